/*
 * Keeps a record array in which each slot holds a QString built in place at its start, followed by
 * the caller's payload bytes. MKArray, a private base, manages the raw slots, the count and
 * growth. Each method that adds a slot constructs its string with placement new, and each one that
 * removes a slot destroys the string first. The strings from 0 to count() are therefore live, and
 * the bytes past it are treated as raw. Lookups by string ignore case, and use a binary search
 * when the caller says the strings are sorted.
 */
#include "MKArrayString.h"

#include <QTypeInfo>

#include <algorithm>
#include <cstring>
#include <new>

// MKArray shifts and sorts slots as plain bytes, so the build stops unless Qt marks QString as
// relocatable, meaning a byte copy moves it.
static_assert(QTypeInfo<QString>::isRelocatable, "strings are moved with the entries' bytes");

namespace {

// The slot length is the string plus the payload, rounded up to QString's alignment so the string
// in every slot stays aligned. With a 24-byte, 8-aligned QString, a 6-byte payload gives (24 + 6 +
// 7) / 8 * 8 = 32.
uint64_t entryLengthFor(uint64_t payloadSize) {
    const uint64_t align = alignof(QString);
    return (sizeof(QString) + payloadSize + align - 1) / align * align;
}

int compareIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

MKArrayString::MKArrayString(uint64_t payloadSize, uint64_t allocatedCount, uint8_t* entries)
    : MKArray(entryLengthFor(payloadSize), allocatedCount, 0, entries), m_payloadSize(payloadSize) {
}

MKArrayString::~MKArrayString() {
    // Runs before MKArray's destructor, while the slots still exist, so that each live string
    // releases its data.
    destroyStrings(0, count());
}

std::unique_ptr<MKArrayString> MKArrayString::create(uint64_t payloadSize,
                                                     uint64_t initialAllocation) {
    // Odd payload sizes and sizes beyond 32 bits are rejected before any memory is taken.
    if (payloadSize % 2 != 0 || payloadSize > UINT32_MAX)
        return nullptr;
    // At least 10 slots are allocated, so asking for 0 or 3 still gives 10.
    const uint64_t allocation = std::max<uint64_t>(initialAllocation, 10);
    uint8_t* entries = allocateEntries(allocation, entryLengthFor(payloadSize));
    if (!entries)
        return nullptr;
    return std::unique_ptr<MKArrayString>(new MKArrayString(payloadSize, allocation, entries));
}

std::unique_ptr<MKArrayString> MKArrayString::copy() const {
    std::unique_ptr<MKArrayString> array = create(m_payloadSize, allocatedCount());
    if (!array || !array->copyEntries(*this, count()))
        return nullptr;
    return array;
}

QString& MKArrayString::stringAt(uint64_t index) const {
    // The slot's bytes hold a QString made by placement new and possibly moved since by a byte
    // copy, so the pointer is laundered before use.
    return *std::launder(reinterpret_cast<QString*>(slot(index)));
}

void MKArrayString::destroyStrings(uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i)
        stringAt(i).~QString();
}

void* MKArrayString::entryAtIndex(uint64_t index) {
    if (m_payloadSize == 0)
        return nullptr;
    // Clamps the index to the last entry. An empty array hands out the first slot's payload, which
    // exists because create always allocates room for at least 10.
    return payloadAt(count() == 0 ? 0 : std::min(index, count() - 1));
}

void MKArrayString::getEntry(void* buffer, uint64_t index) const {
    stringAndEntry(buffer, index);
}

QString MKArrayString::stringAndEntry(void* buffer, uint64_t index) const {
    const bool inUse = index < count();
    // Without a buffer or a payload, nothing is written. Past the count, the buffer is zeroed so
    // the caller does not read stale bytes.
    if (buffer && m_payloadSize > 0) {
        if (inUse)
            std::memcpy(buffer, payloadAt(index), m_payloadSize);
        else
            std::memset(buffer, 0, m_payloadSize);
    }
    return inUse ? stringAt(index) : QString();
}

QString MKArrayString::stringAtIndex(uint64_t index) const {
    return stringAndEntry(nullptr, index);
}

uint64_t MKArrayString::addEntry(const void* payload, const QString& string) {
    const uint64_t index = count();
    return insertEntry(payload, string, index) ? index : kNotFound;
}

uint64_t MKArrayString::addEntry(const void* payload) {
    return addEntry(payload, QString());
}

bool MKArrayString::insertEntry(const void* payload, const QString& string, uint64_t index) {
    // An index equal to the count appends. Anything past it is refused before the array changes.
    if (index > count() || !openSlots(index, 1))
        return false;
    // After openSlots the new slot's bytes are raw, so the string is constructed in them;
    // assigning would treat those bytes as a live string.
    new (slot(index)) QString(string);
    if (payload && m_payloadSize > 0)
        std::memcpy(payloadAt(index), payload, m_payloadSize);
    return true;
}

bool MKArrayString::insertEntry(const void* payload, uint64_t index) {
    return insertEntry(payload, QString(), index);
}

bool MKArrayString::insertEntry(const void* payload, const QString& sortedString) {
    uint64_t index = kNotFound;
    // On a match, the index is the matching entry's place, so the new entry goes in ahead of it.
    // Otherwise the index is the insertion point.
    findString(sortedString, true, &index);
    return insertEntry(payload, sortedString, index);
}

void MKArrayString::replaceEntryAtIndex(uint64_t index, const void* payload) {
    if (index < count() && m_payloadSize > 0)
        std::memcpy(payloadAt(index), payload, m_payloadSize);
}

bool MKArrayString::replaceEntry(const void* payload, const QString& string, uint64_t index) {
    // A null string means deletion whatever the index. An out-of-range index is ignored by
    // deleteEntryAtIndex, yet the call still answers true.
    if (string.isNull()) {
        deleteEntryAtIndex(index);
        return true;
    }
    if (index == count())
        return addEntry(payload, string) != kNotFound;
    if (index > count())
        return false;
    // The slot already holds a live string, so plain assignment replaces it.
    stringAt(index) = string;
    if (payload && m_payloadSize > 0)
        std::memcpy(payloadAt(index), payload, m_payloadSize);
    return true;
}

void MKArrayString::deleteEntryAtIndex(uint64_t index) {
    if (index >= count())
        return;
    // The string is destroyed while it is still at index; then closeSlots shifts the later entries
    // down.
    destroyStrings(index, index + 1);
    closeSlots(index, 1);
}

void MKArrayString::deleteAllEntries() {
    // The strings are destroyed while count() still covers them, and only then is the count
    // dropped.
    destroyStrings(0, count());
    setUsedCount(0);
}

bool MKArrayString::findString(const QString& string, bool isSorted, uint64_t* index) const {
    const auto answer = [index](bool equal, uint64_t at) {
        if (index)
            *index = at;
        return equal;
    };
    // An empty or null string never matches, not even an entry whose string is empty.
    if (string.isEmpty())
        return answer(false, kNotFound);
    if (!isSorted) {
        for (uint64_t i = 0; i < count(); ++i) {
            const QString& entry = stringAt(i);
            if (!entry.isNull() && compareIgnoringCase(string, entry) == 0)
                return answer(true, i);
        }
        return answer(false, count());
    }
    uint64_t lo = 0;
    uint64_t hi = count();
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        const QString& entry = stringAt(mid);
        // A null entry counts as less than any string, so entries without strings are expected at
        // the front of a sorted array.
        const int order = entry.isNull() ? 1 : compareIgnoringCase(string, entry);
        if (order == 0)
            return answer(true, mid);
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // lo is the first entry greater than the string. With entries a, c, e and string d, mid 1
    // gives lo = 2, then mid 2 gives hi = 2, so the answer is 2.
    return answer(false, lo);
}

void MKArrayString::sortStringEntriesWithContext(void* context, const CompareBlock& block) {
    const bool hasPayload = m_payloadSize > 0;
    sortSlots([&](const uint8_t* a, const uint8_t* b) {
        const QString& first = *std::launder(reinterpret_cast<const QString*>(a));
        const QString& second = *std::launder(reinterpret_cast<const QString*>(b));
        if (!block)
            return compareIgnoringCase(first, second) > 0 ? 1 : -1;
        // Payloads sit right after the string, as payloadAt lays them out. With a payload size of
        // 0, the block gets null.
        return block(first, hasPayload ? a + sizeof(QString) : nullptr, second,
                     hasPayload ? b + sizeof(QString) : nullptr, context);
    });
}

void MKArrayString::enumerateEntriesAndStringsUsingBlock(const EnumerateBlock& block) {
    bool stop = false;
    // count() is read again before each call, and the loop ends once the block sets stop.
    for (uint64_t i = 0; i < count() && !stop; ++i)
        block(stringAt(i), m_payloadSize > 0 ? payloadAt(i) : nullptr, i, stop);
}

bool MKArrayString::copyEntries(const MKArrayString& source, uint64_t n) {
    if (source.m_payloadSize != m_payloadSize || n > source.count())
        return false;
    // Copying from itself only truncates: strings past n are destroyed, and the first n are kept
    // as they are.
    if (&source == this) {
        destroyStrings(n, count());
        setUsedCount(n);
        return true;
    }
    // Room is made before anything is deleted, so a failed growth leaves this array unchanged.
    if (!ensureRoom(n))
        return false;
    deleteAllEntries();
    for (uint64_t i = 0; i < n; ++i) {
        // Each string is copy-constructed rather than byte-copied, so both arrays hold their own
        // reference to the shared string data.
        new (slot(i)) QString(source.stringAt(i));
        std::memcpy(payloadAt(i), source.payloadAt(i), m_payloadSize);
    }
    setUsedCount(n);
    return true;
}
