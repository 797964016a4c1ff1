// A growable array of fixed-size records kept in one block of memory. Entries
// are copied in and out by value; a pointer into the array stays valid until
// the next insertion, which may move the block. The position-keyed and
// string-owning arrays (MKArrayCP, MKArrayString) are built on it.
#pragma once

#include "MKNotFound.h"

#include <cstdint>
#include <functional>
#include <memory>

class MKArray {
public:
    // Called for each entry in order; setting `stop` ends the walk.
    using EnumerateBlock = std::function<void(void* entry, uint64_t index, bool& stop)>;
    // Answers 1 when entry `a` must come after entry `b`, anything else otherwise.
    using CompareBlock = std::function<int(const void* a, const void* b, void* context)>;

    // Null when `entrySize` is 0 or odd, or when the storage cannot be had.
    // Without `useAllEntries` the array starts empty with room for at least
    // 10 entries. With it every one of the `initialAllocation` entries (which
    // must be more than 0) is in use at once, contents undefined until the
    // caller fills them.
    static std::unique_ptr<MKArray> create(uint64_t entrySize, uint64_t initialAllocation = 0,
                                           bool useAllEntries = false);
    ~MKArray();
    MKArray(const MKArray&) = delete;
    MKArray& operator=(const MKArray&) = delete;

    // Same entry size, allocation and entries; null when out of memory.
    std::unique_ptr<MKArray> copy() const;

    uint64_t count() const { return m_usedCount; }
    uint64_t entryLength() const { return m_entryLength; }
    uint64_t allocatedCount() const { return m_allocatedCount; }

    // Null when the array is empty.
    void* firstEntry();
    void* lastEntry();
    // Never null: an index at or past the count gives the last entry, or the
    // first slot of the storage when the array is empty.
    void* entryAtIndex(uint64_t index);
    const void* entryAtIndex(uint64_t index) const;
    // Copies entry `index` into `buffer`; zeroes when the index is at or past the count.
    void getEntry(void* buffer, uint64_t index) const;

    void enumerateEntriesUsingBlock(const EnumerateBlock& block);

    // Appends a copy of `entry`; its index, or kNotFound when the array cannot grow.
    uint64_t addEntry(const void* entry);
    // Opens a slot at `index` (at most the count) and copies `entry` in; a
    // null entry leaves the slot's old bytes for the caller to overwrite.
    // False when the index is past the count or the array cannot grow.
    bool insertEntry(const void* entry, uint64_t index);
    // Overwrites an entry in use; nothing at or past the count.
    void replaceEntryAtIndex(uint64_t index, const void* entry);
    // Removes an entry, moving later ones down; nothing at or past the count.
    void deleteEntryAtIndex(uint64_t index);
    // Count 0; the storage stays allocated.
    void deleteAllEntries();
    // Count becomes min(n, allocation); entries coming into use keep their bytes.
    void setCount(uint64_t n);

    // Shell sort in place with gaps 2^k - 1; not stable. Nothing happens for
    // fewer than two entries or when the one-entry swap buffer cannot be had.
    void sortEntriesWithContext(void* context, const CompareBlock& block);

    // Count becomes n and the first n entries are copied from `source`
    // (entries laid out as this array's); the storage grows when it must.
    // False, with nothing changed, when it cannot grow.
    bool copyEntries(const void* source, uint64_t n);

protected:
    MKArray(uint64_t entryLength, uint64_t allocatedCount, uint64_t usedCount, uint8_t* entries);

    // A block for `count` entries of `length` bytes from AllocateMemory; null
    // (logged) on failure, including a size that does not fit 64 bits.
    static uint8_t* allocateEntries(uint64_t count, uint64_t length);
    // A new block of the same allocation holding copies of the entries in use.
    uint8_t* duplicateStorage() const;

    uint8_t* slot(uint64_t index) const { return m_entries + index * m_entryLength; }
    uint64_t usedCount() const { return m_usedCount; }
    void setUsedCount(uint64_t n) { m_usedCount = n; }

    // Makes room for `needed` entries in all, growing by the larger of a
    // quarter of the allocation, 10 entries and the shortfall.
    bool ensureRoom(uint64_t needed);
    // Moves the entries from `index` on up by n (growing first); the opened
    // slots keep stale bytes. `index` must not exceed the entries in use.
    bool openSlots(uint64_t index, uint64_t n);
    // Removes n entries from `index`, which the caller has clipped to those in use.
    void closeSlots(uint64_t index, uint64_t n);
    // The shell sort over the raw entries; `swapAfter(a, b)` answers 1 to swap.
    void sortSlots(const std::function<int(const uint8_t* a, const uint8_t* b)>& swapAfter);

private:
    uint64_t m_usedCount;
    uint64_t m_allocatedCount;
    uint64_t m_entryLength;
    uint8_t* m_entries;
};

// Sorts `array` with a plain comparison function, as C-style callers keep
// them: entries are swapped when `compare` answers non-zero.
using MKArrayCompareFunction = uint8_t (*)(const void* a, const void* b, void* context);
void SortDynamicArray(MKArray& array, MKArrayCompareFunction compare, void* context);
