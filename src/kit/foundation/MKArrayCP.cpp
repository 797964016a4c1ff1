/*
 * Stores runs as records of a private MKArray: a 32-bit start at offset 0, then the payload, plus
 * one terminal record whose start is maxCp. The base class's used count is therefore always
 * count() + 1. Lookups binary-search the starts, relying on their non-decreasing order. Inserts
 * and deletes go through openSlots and closeSlots, so the terminal stays at the end, and
 * adjustCpsAfter shifts starts after an edit.
 */
#include "MKArrayCP.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr uint64_t kMinimumCPAllocation = 10;

// E.g. a 16-byte payload gets offset 8 and entries of 24 bytes. A 6-byte one gets offset 4 and
// entries of (4 + 6 + 3) / 4 * 4 = 12. No payload gives entries of 4.
uint64_t payloadOffsetFor(uint64_t payloadSize) {
    return payloadSize > 0 && payloadSize % 8 == 0 ? 8 : 4;
}

// Entries are whole multiples of four bytes so that every cp is aligned.
uint64_t cpEntryLengthFor(uint64_t payloadSize) {
    return (payloadOffsetFor(payloadSize) + payloadSize + 3) / 4 * 4;
}

} // namespace

MKArrayCP::MKArrayCP(uint64_t payloadSize, uint64_t options, uint64_t allocatedCount,
                     uint64_t usedCount, uint8_t* entries)
    : MKArray(cpEntryLengthFor(payloadSize), allocatedCount, usedCount, entries),
      m_payloadSize(payloadSize), m_payloadOffset(payloadOffsetFor(payloadSize)),
      m_options(options) {}

std::unique_ptr<MKArrayCP> MKArrayCP::create(uint64_t payloadSize, uint64_t initialAllocation,
                                             int32_t maxCp, uint64_t options) {
    if (payloadSize % 2 != 0 || payloadSize > UINT32_MAX)
        return nullptr;
    // The + 1 is room for the terminal; e.g. 20 gives 21, and 0 gives the minimum of 10.
    const uint64_t allocation =
        std::max(std::min(initialAllocation, uint64_t(UINT32_MAX)) + 1, kMinimumCPAllocation);
    uint8_t* entries = allocateEntries(allocation, cpEntryLengthFor(payloadSize));
    if (!entries)
        return nullptr;
    // A used count of 1 is the terminal alone.
    std::unique_ptr<MKArrayCP> array(new MKArrayCP(payloadSize, options, allocation, 1, entries));
    array->setTerminal(0, maxCp);
    return array;
}

std::unique_ptr<MKArrayCP> MKArrayCP::copy() const {
    uint8_t* entries = duplicateStorage();
    if (!entries)
        return nullptr;
    return std::unique_ptr<MKArrayCP>(
        new MKArrayCP(m_payloadSize, m_options, allocatedCount(), usedCount(), entries));
}

int32_t MKArrayCP::cpAt(uint64_t index) const {
    int32_t cp;
    // Copies the entry's first four bytes rather than casting the byte pointer.
    std::memcpy(&cp, slot(index), sizeof cp);
    return cp;
}

void MKArrayCP::setCpAt(uint64_t index, int32_t cp) {
    std::memcpy(slot(index), &cp, sizeof cp);
}

void MKArrayCP::setTerminal(uint64_t index, int32_t cp) {
    // Zeroing the whole entry first leaves no stale payload or padding bytes in the terminal.
    std::memset(slot(index), 0, MKArray::entryLength());
    setCpAt(index, cp);
}

int32_t MKArrayCP::cpAtIndex(uint64_t index) const {
    return index < usedCount() ? cpAt(index) : -1;
}

void* MKArrayCP::entryAtIndex(uint64_t index) {
    return const_cast<void*>(std::as_const(*this).entryAtIndex(index));
}

const void* MKArrayCP::entryAtIndex(uint64_t index) const {
    const uint64_t runs = count();
    return payloadAt(runs == 0 ? 0 : std::min(index, runs - 1));
}

void MKArrayCP::getEntry(void* buffer, uint64_t index) const {
    cpGetEntry(buffer, index);
}

int32_t MKArrayCP::cpGetEntry(void* buffer, uint64_t index) const {
    if (index >= count()) {
        if (buffer && m_payloadSize > 0)
            std::memset(buffer, 0, m_payloadSize);
        return 0;
    }
    if (buffer && m_payloadSize > 0)
        std::memcpy(buffer, payloadAt(index), m_payloadSize);
    return cpAt(index);
}

uint64_t MKArrayCP::indexOfCp(int32_t cp) const {
    const uint64_t runs = count();
    if (runs == 0)
        return 0;
    uint64_t found = kNotFound;
    if (cp > maxCp()) {
        found = runs - 1;
    } else {
        uint64_t lo = 0;
        // The terminal is searched too, so a cp equal to maxCp can match it.
        uint64_t hi = usedCount();
        while (lo < hi && found == kNotFound) {
            const uint64_t mid = (lo + hi) / 2;
            const int32_t start = cpAt(mid);
            if (start == cp)
                found = mid;
            else if (start < cp)
                lo = mid + 1;
            else
                hi = mid;
        }
        // With no exact match, lo is the first entry starting after cp, so lo - 1 holds it. E.g.
        // starts 0, 5, 9 with maxCp 12 give index 1 for cp 7. lo of 0 means cp lies before every
        // start.
        if (found == kNotFound) {
            if (lo == 0)
                return kNotFound;
            found = lo - 1;
        }
    }
    // The binary search may land on any of several equal starts, so this walks back to the first
    // of them.
    if (m_options & kFirstOfSharedCp) {
        while (found > 0 && cpAt(found - 1) == cpAt(found))
            --found;
    }
    return found;
}

uint64_t MKArrayCP::indexOfCp(int32_t cp, int32_t* actualCp) const {
    const uint64_t index = indexOfCp(cp);
    if (actualCp)
        *actualCp = cpAtIndex(index);
    return index;
}

uint64_t MKArrayCP::indexOfCpSafe(int32_t cp) const {
    // With no runs, cpAt(0) is maxCp itself, so only cp == maxCp answers 0.
    const int32_t first = cpAt(0);
    if (cp == first)
        return 0;
    if (cp > first && cp < maxCp())
        return indexOfCp(cp);
    return kNotFound;
}

uint64_t MKArrayCP::lowerBound(int32_t cp) const {
    uint64_t lo = 0;
    uint64_t hi = count();
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (cpAt(mid) < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint64_t MKArrayCP::indexOfCpAfter(int32_t cp) const {
    // Checking both ends first means lowerBound stops no later than the terminal.
    if (cpAt(0) > cp)
        return 0;
    if (maxCp() < cp)
        return kNotFound;
    // The first of the entries that start at or after cp, even where several
    // share a start: position shifts rely on moving every one of them.
    return lowerBound(cp);
}

int32_t MKArrayCP::cpAfterCp(int32_t cp, uint64_t* index) const {
    const uint64_t found = indexOfCpAfter(cp);
    const bool isRun = found < count();
    if (index)
        *index = isRun ? found : kNotFound;
    return isRun ? cpAt(found) : -1;
}

void MKArrayCP::adjustCpsAfter(int32_t cp, int32_t delta, uint64_t startIndex) {
    if (delta == 0)
        return;
    // Done in 64 bits so that cp + 1 cannot overflow. Without kAdjustAtCp, a run starting exactly
    // at cp stays put.
    const int64_t threshold = int64_t(cp) + ((m_options & kAdjustAtCp) ? 0 : 1);
    if (startIndex == kNotFound) {
        if (threshold > std::numeric_limits<int32_t>::max())
            return;
        startIndex = indexOfCpAfter(int32_t(threshold));
        if (startIndex == kNotFound)
            return;
    }
    const auto shifted = [delta](int32_t start) { return int32_t(int64_t(start) + delta); };
    const uint64_t terminal = count();
    // maxCp always moves, even when no run does.
    setCpAt(terminal, shifted(cpAt(terminal)));
    // Walks down from the last run and stops at the first start below the threshold. E.g. starts
    // 0, 5, 9, maxCp 12, cp 5, delta 3: threshold 6, so maxCp becomes 15 and 9 becomes 12. Under
    // kAdjustAtCp, 5 also becomes 8.
    for (uint64_t i = terminal; i > startIndex; --i) {
        const int32_t start = cpAt(i - 1);
        if (start < threshold)
            break;
        setCpAt(i - 1, shifted(start));
    }
}

bool MKArrayCP::insertEntry(const void* payload, uint64_t index, int32_t cp) {
    // openSlots moves the terminal up with the tail, so it stays last.
    if (index > count() || !openSlots(index, 1))
        return false;
    setCpAt(index, cp);
    if (payload && m_payloadSize > 0)
        std::memcpy(payloadAt(index), payload, m_payloadSize);
    return true;
}

bool MKArrayCP::insertEntries(uint64_t n, uint64_t index) {
    if (index > count())
        return false;
    return n == 0 || openSlots(index, n);
}

void MKArrayCP::replaceEntryAtIndex(uint64_t index, const void* payload) {
    if (index < count() && m_payloadSize > 0)
        std::memcpy(payloadAt(index), payload, m_payloadSize);
}

void MKArrayCP::replaceCp(int32_t cp, uint64_t index) {
    // <= count() so the terminal's start, and with it maxCp, can be set too.
    if (index <= count())
        setCpAt(index, cp);
}

void MKArrayCP::deleteEntryAtIndex(uint64_t index) {
    deleteEntries(1, index);
}

void MKArrayCP::deleteEntries(uint64_t n, uint64_t index) {
    const uint64_t runs = count();
    // n is clipped to the runs from index on, so the terminal after them is never closed.
    if (index < runs)
        closeSlots(index, std::min(n, runs - index));
}

void MKArrayCP::deleteAllEntries() {
    if (count() == 0)
        return;
    // maxCp() is read before entry 0 is overwritten. The used count of 1 then drops every run.
    setTerminal(0, maxCp());
    setUsedCount(1);
}

void MKArrayCP::setCount(uint64_t n, int32_t cp) {
    if (n > count())
        return;
    setTerminal(n, cp);
    setUsedCount(n + 1);
}

void MKArrayCP::enumerateEntriesAndCPsUsingBlock(const EnumerateBlock& block) {
    bool stop = false;
    for (uint64_t i = 0; i < count() && !stop; ++i)
        block(cpAt(i), m_payloadSize > 0 ? payloadAt(i) : nullptr, i, stop);
}

bool MKArrayCP::copyEntries(const MKArrayCP& source, uint64_t n) {
    if (source.m_payloadSize != m_payloadSize || n == 0 || n > source.usedCount())
        return false;
    // An equal payload size means an equal entry length, so the records copy as raw bytes.
    if (!MKArray::copyEntries(source.slot(0), n))
        return false;
    // The base copy set the used count to n, which makes entry n - 1 the terminal. Its start is
    // kept and its payload cleared.
    setTerminal(n - 1, cpAt(n - 1));
    return true;
}
