// A record array whose entries each own a string besides the caller's
// fixed-size payload, with search and sorting by that string without regard
// to case. A null QString stands for an entry without a string.
#pragma once

#include "MKArray.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class MKArrayString : private MKArray {
public:
    // Called for each entry; `payload` is null when the payload size is 0.
    using EnumerateBlock =
        std::function<void(const QString& string, void* payload, uint64_t index, bool& stop)>;
    // Answers 1 when the first entry must come after the second.
    using CompareBlock = std::function<int(const QString& a, const void* payloadA, const QString& b,
                                           const void* payloadB, void* context)>;

    // Entries carry `payloadSize` bytes (even, possibly 0) besides the string.
    // The array starts empty with room for at least 10 entries. Null for an
    // odd size or without memory.
    static std::unique_ptr<MKArrayString> create(uint64_t payloadSize,
                                                 uint64_t initialAllocation = 0);
    ~MKArrayString();
    // Same payload size, allocation, payloads and strings; null when out of memory.
    std::unique_ptr<MKArrayString> copy() const;

    using MKArray::allocatedCount;
    using MKArray::count;
    uint64_t entryLength() const { return m_payloadSize; }

    // The payload in place; null when the payload size is 0. An index at or
    // past the count gives the last entry.
    void* entryAtIndex(uint64_t index);
    // Copies the payload out; zeroes at or past the count.
    void getEntry(void* buffer, uint64_t index) const;
    // The string, with the payload copied into `buffer` when one is given;
    // a null string and zeroes at or past the count.
    QString stringAndEntry(void* buffer, uint64_t index) const;
    QString stringAtIndex(uint64_t index) const;

    // Appends; the new index, or kNotFound when the array cannot grow.
    uint64_t addEntry(const void* payload, const QString& string);
    uint64_t addEntry(const void* payload);
    // Inserts at `index` (at most the count). A null payload leaves the
    // slot's old payload bytes for the caller. False when the index is past
    // the count or the array cannot grow.
    bool insertEntry(const void* payload, const QString& string, uint64_t index);
    bool insertEntry(const void* payload, uint64_t index);
    // Inserts at the place findString gives in an array sorted by string.
    bool insertEntry(const void* payload, const QString& sortedString);

    // Overwrites the payload; nothing at or past the count.
    void replaceEntryAtIndex(uint64_t index, const void* payload);
    // A null string deletes the entry at `index`; an index equal to the count
    // appends; otherwise the string and (when given) the payload are
    // replaced. False for an index past the count.
    bool replaceEntry(const void* payload, const QString& string, uint64_t index);

    void deleteEntryAtIndex(uint64_t index);
    void deleteAllEntries();

    // True and the index of an entry whose string equals `string` without
    // regard to case; otherwise false and, in `index`, the insertion point
    // (sorted) or the count (unsorted). An empty or null string gives false
    // and kNotFound. `index` may be null.
    bool findString(const QString& string, bool isSorted, uint64_t* index) const;

    // Sorts by string with `block`, or, without one, ascending without regard
    // to case. An entry without a string is handed over as a null (empty) string.
    void sortStringEntriesWithContext(void* context, const CompareBlock& block);

    void enumerateEntriesAndStringsUsingBlock(const EnumerateBlock& block);

    // Count becomes n, with copies of the first n payloads and strings of
    // `source`. False, with nothing changed, for a different payload size,
    // an n the source does not hold, or when the storage cannot grow.
    bool copyEntries(const MKArrayString& source, uint64_t n);

private:
    MKArrayString(uint64_t payloadSize, uint64_t allocatedCount, uint8_t* entries);

    // Strings live in place at the start of each entry and are moved with
    // the entries' bytes, which Qt allows for QString.
    QString& stringAt(uint64_t index) const;
    uint8_t* payloadAt(uint64_t index) const { return slot(index) + sizeof(QString); }
    void destroyStrings(uint64_t from, uint64_t to);

    uint64_t m_payloadSize;
};
