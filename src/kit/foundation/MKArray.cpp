/*
 * Keeps fixed-length records in one block from AllocateMemory, released with std::free, tracked by
 * a used count and an allocated count. ensureRoom grows by allocating a larger block, copying the
 * entries in use and freeing the old one. openSlots and closeSlots shift the tail with memmove for
 * inserts and deletes. The public calls check or clip indexes against the used count before
 * reaching these helpers.
 */
#include "MKArray.h"

#include "MKMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Floor for an empty array's first allocation and for each growth step.
constexpr uint64_t kMinimumAllocation = 10;
// Entry counts are kept to 32 bits, so an array never grows past this.
constexpr uint64_t kMaximumAllocation = UINT32_MAX;

} // namespace

MKArray::MKArray(uint64_t entryLength, uint64_t allocatedCount, uint64_t usedCount,
                 uint8_t* entries)
    : m_usedCount(usedCount), m_allocatedCount(allocatedCount), m_entryLength(entryLength),
      m_entries(entries) {}

MKArray::~MKArray() {
    std::free(m_entries);
}

std::unique_ptr<MKArray> MKArray::create(uint64_t entrySize, uint64_t initialAllocation,
                                         bool useAllEntries) {
    // A zero entry size would put every slot at the same address.
    if (entrySize == 0 || entrySize % 2 != 0)
        return nullptr;
    if (useAllEntries && initialAllocation == 0)
        return nullptr;
    const uint64_t allocation =
        useAllEntries ? initialAllocation : std::max(initialAllocation, kMinimumAllocation);
    uint8_t* entries = allocateEntries(allocation, entrySize);
    if (!entries)
        return nullptr;
    return std::unique_ptr<MKArray>(
        new MKArray(entrySize, allocation, useAllEntries ? allocation : 0, entries));
}

std::unique_ptr<MKArray> MKArray::copy() const {
    uint8_t* entries = duplicateStorage();
    if (!entries)
        return nullptr;
    return std::unique_ptr<MKArray>(
        new MKArray(m_entryLength, m_allocatedCount, m_usedCount, entries));
}

uint8_t* MKArray::allocateEntries(uint64_t count, uint64_t length) {
    // Checks before multiplying: count 2^62 with length 8 would wrap to a tiny block.
    if (count > UINT64_MAX / length) {
        LogString("Allocation failed for %lu entries of %lu bytes.",
                  static_cast<unsigned long>(count), static_cast<unsigned long>(length));
        return nullptr;
    }
    return static_cast<uint8_t*>(AllocateMemory(count * length));
}

uint8_t* MKArray::duplicateStorage() const {
    uint8_t* entries = allocateEntries(m_allocatedCount, m_entryLength);
    // Only the entries in use are copied; the rest of the new block is left as allocated.
    if (entries && m_usedCount > 0)
        std::memcpy(entries, m_entries, m_usedCount * m_entryLength);
    return entries;
}

bool MKArray::ensureRoom(uint64_t needed) {
    if (needed <= m_allocatedCount)
        return true;
    // E.g. 100 allocated and 101 needed: step = max(25, 10, 1) = 25, giving 125; 100 allocated and
    // 300 needed: step 200, giving 300.
    const uint64_t step =
        std::max({m_allocatedCount / 4, kMinimumAllocation, needed - m_allocatedCount});
    const uint64_t allocation = std::min(m_allocatedCount + step, kMaximumAllocation);
    // Only reachable when the UINT32_MAX cap cut the allocation short; the old block stays as it
    // was.
    if (allocation < needed) {
        LogString("Record array cannot hold %lu entries.", static_cast<unsigned long>(needed));
        return false;
    }
    uint8_t* entries = allocateEntries(allocation, m_entryLength);
    if (!entries)
        return false;
    if (m_usedCount > 0)
        std::memcpy(entries, m_entries, m_usedCount * m_entryLength);
    // The old block goes only after the copy, and members change only once the new block exists,
    // so a failed allocation leaves the array intact.
    std::free(m_entries);
    m_entries = entries;
    m_allocatedCount = allocation;
    return true;
}

bool MKArray::openSlots(uint64_t index, uint64_t n) {
    // The first test keeps m_usedCount + n from wrapping before ensureRoom sees it.
    if (n > UINT64_MAX - m_usedCount || !ensureRoom(m_usedCount + n))
        return false;
    // memmove because the ranges overlap; with index equal to the count it moves zero bytes.
    std::memmove(slot(index + n), slot(index), (m_usedCount - index) * m_entryLength);
    m_usedCount += n;
    return true;
}

void MKArray::closeSlots(uint64_t index, uint64_t n) {
    // Requires index + n <= count, so that the byte count of the tail stays non-negative.
    std::memmove(slot(index), slot(index + n), (m_usedCount - index - n) * m_entryLength);
    m_usedCount -= n;
}

void* MKArray::firstEntry() {
    return m_usedCount ? m_entries : nullptr;
}

void* MKArray::lastEntry() {
    return m_usedCount ? slot(m_usedCount - 1) : nullptr;
}

void* MKArray::entryAtIndex(uint64_t index) {
    return const_cast<void*>(std::as_const(*this).entryAtIndex(index));
}

const void* MKArray::entryAtIndex(uint64_t index) const {
    // An empty array still answers a writable address, but its bytes are not an entry.
    if (m_usedCount == 0)
        return m_entries;
    return slot(std::min(index, m_usedCount - 1));
}

void MKArray::getEntry(void* buffer, uint64_t index) const {
    if (index < m_usedCount)
        std::memcpy(buffer, slot(index), m_entryLength);
    else
        std::memset(buffer, 0, m_entryLength);
}

void MKArray::enumerateEntriesUsingBlock(const EnumerateBlock& block) {
    bool stop = false;
    for (uint64_t i = 0; i < m_usedCount && !stop; ++i)
        block(slot(i), i, stop);
}

uint64_t MKArray::addEntry(const void* entry) {
    const uint64_t index = m_usedCount;
    return insertEntry(entry, index) ? index : kNotFound;
}

bool MKArray::insertEntry(const void* entry, uint64_t index) {
    if (index > m_usedCount || !openSlots(index, 1))
        return false;
    if (entry)
        std::memcpy(slot(index), entry, m_entryLength);
    return true;
}

void MKArray::replaceEntryAtIndex(uint64_t index, const void* entry) {
    if (index < m_usedCount)
        std::memcpy(slot(index), entry, m_entryLength);
}

void MKArray::deleteEntryAtIndex(uint64_t index) {
    if (index < m_usedCount)
        closeSlots(index, 1);
}

void MKArray::deleteAllEntries() {
    m_usedCount = 0;
}

void MKArray::setCount(uint64_t n) {
    // Clipped so the used range never reaches past the block.
    m_usedCount = std::min(n, m_allocatedCount);
}

void MKArray::sortSlots(const std::function<int(const uint8_t*, const uint8_t*)>& swapAfter) {
    const uint64_t count = m_usedCount;
    if (count < 2)
        return;
    const std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(AllocateMemory(m_entryLength)), &std::free);
    if (!buffer)
        return;
    // power ends as the smallest power of two above count / 2; for 10 entries it is 8, so the gaps
    // are 7, 3 and 1.
    uint64_t power = 1;
    while (power <= count / 2)
        power *= 2;
    for (uint64_t gap = power - 1; gap > 0; gap /= 2) {
        for (uint64_t i = 0; i + gap < count; ++i) {
            // Step back by the gap while the pair is out of order.
            for (uint64_t j = i; swapAfter(slot(j), slot(j + gap)) == 1; j -= gap) {
                std::memcpy(buffer.get(), slot(j), m_entryLength);
                std::memcpy(slot(j), slot(j + gap), m_entryLength);
                std::memcpy(slot(j + gap), buffer.get(), m_entryLength);
                // j is unsigned, so this stops before j -= gap would wrap below zero.
                if (j < gap)
                    break;
            }
        }
    }
}

void MKArray::sortEntriesWithContext(void* context, const CompareBlock& block) {
    sortSlots([&](const uint8_t* a, const uint8_t* b) { return block(a, b, context); });
}

bool MKArray::copyEntries(const void* source, uint64_t n) {
    if (n > m_allocatedCount) {
        // Copy into the new block before the old one goes: `source` may lie in it.
        uint8_t* entries = allocateEntries(n, m_entryLength);
        if (!entries)
            return false;
        std::memcpy(entries, source, n * m_entryLength);
        std::free(m_entries);
        m_entries = entries;
        m_allocatedCount = n;
    } else if (n > 0) {
        // memmove because source may overlap this array's own storage; n of 0 only empties the
        // array.
        std::memmove(m_entries, source, n * m_entryLength);
    }
    m_usedCount = n;
    return true;
}

void SortDynamicArray(MKArray& array, MKArrayCompareFunction compare, void* context) {
    array.sortEntriesWithContext(context, [compare](const void* a, const void* b, void* c) {
        // The sort swaps only on exactly 1, so any non-zero answer becomes 1 and zero becomes -1.
        return compare(a, b, c) != 0 ? 1 : -1;
    });
}
