// A record array keyed by character position. Each entry is a run that starts
// at its position (cp) and ends where the next one starts; the entries stand
// in non-decreasing cp order and are always followed by a terminal entry whose
// cp is the end of the covered range (maxCp). The terminal is not counted:
// run indexes go from 0 to count() - 1 and the terminal's index is count().
#pragma once

#include "MKArray.h"

#include <cstdint>
#include <functional>
#include <memory>

class MKArrayCP : private MKArray {
public:
    // Option bits.
    // A lookup that lands on several runs with the same start answers the first of them.
    static constexpr uint64_t kFirstOfSharedCp = 1;
    // adjustCpsAfter also moves runs that start exactly at the given position.
    static constexpr uint64_t kAdjustAtCp = 2;

    // Called for each run (not the terminal); `payload` is null when the payload size is 0.
    using EnumerateBlock =
        std::function<void(int32_t cp, void* payload, uint64_t index, bool& stop)>;

    // Runs carry `payloadSize` bytes (even, possibly 0). The array starts with
    // room for initialAllocation + 1 entries (at least 10) and holds only the
    // terminal {maxCp, zero payload}. Null for an odd size or without memory.
    static std::unique_ptr<MKArrayCP> create(uint64_t payloadSize, uint64_t initialAllocation,
                                             int32_t maxCp, uint64_t options);
    // Same payload size, allocation, options and entries; null when out of memory.
    std::unique_ptr<MKArrayCP> copy() const;

    uint64_t count() const { return usedCount() - 1; }
    uint64_t entryLength() const { return m_payloadSize; }
    uint64_t options() const { return m_options; }
    using MKArray::allocatedCount;

    int32_t maxCp() const { return cpAt(count()); }
    void setMaxCp(int32_t cp) { setCpAt(count(), cp); }
    // The start of run `index`; maxCp for index count(); -1 past the terminal.
    int32_t cpAtIndex(uint64_t index) const;

    // The payload of a run in place. An index at or past the count gives the
    // last run, or the terminal's (zero) payload when there are no runs.
    void* entryAtIndex(uint64_t index);
    const void* entryAtIndex(uint64_t index) const;
    // Copies a run's payload out; zeroes at or past the count.
    void getEntry(void* buffer, uint64_t index) const;
    // The same, answering the run's start; 0 with zeroes at or past the count.
    // `buffer` may be null.
    int32_t cpGetEntry(void* buffer, uint64_t index) const;

    // The run that holds `cp`: the last run starting at or before it (the
    // first of several sharing that start under kFirstOfSharedCp). 0 when
    // there are no runs; the last run for a cp past maxCp; count() (the
    // terminal) for cp == maxCp unless a run starts there; kNotFound for a
    // cp before the first run, which callers that may ask avoid by using
    // indexOfCpSafe.
    uint64_t indexOfCp(int32_t cp) const;
    // The same, also giving the start of the entry found (-1 when none).
    uint64_t indexOfCp(int32_t cp, int32_t* actualCp) const;
    // indexOfCp for a cp strictly between the first start and maxCp; 0 for a
    // cp equal to the first start; kNotFound for anything else.
    uint64_t indexOfCpSafe(int32_t cp) const;
    // The first entry, the terminal included, whose start is at or after cp;
    // kNotFound when maxCp lies before cp.
    uint64_t indexOfCpAfter(int32_t cp) const;
    // The start and index of the first run at or after cp; -1 and kNotFound
    // when that would be the terminal or there is none. `index` may be null.
    int32_t cpAfterCp(int32_t cp, uint64_t* index) const;

    // Shifts positions after an edit at `cp`: adds `delta` to maxCp and to the
    // start of every run after cp (at cp too under kAdjustAtCp). `startIndex`
    // is the first run that may move, or kNotFound to have it looked up.
    void adjustCpsAfter(int32_t cp, int32_t delta, uint64_t startIndex);

    // Inserts a run at `index` (count() puts it just before the terminal).
    // A null payload leaves the slot's old payload bytes for the caller.
    // False when the index is past the count or the array cannot grow.
    bool insertEntry(const void* payload, uint64_t index, int32_t cp);
    // Opens n runs at `index` for the caller to fill with replaceCp and
    // replaceEntryAtIndex. False when the index is past the count or the
    // array cannot grow.
    bool insertEntries(uint64_t n, uint64_t index);

    // Overwrites a run's payload (not its cp); nothing at or past the count.
    void replaceEntryAtIndex(uint64_t index, const void* payload);
    // Sets the start of any entry up to and including the terminal.
    void replaceCp(int32_t cp, uint64_t index);

    // Removes a run; never the terminal.
    void deleteEntryAtIndex(uint64_t index);
    // Removes up to n runs from `index`; the terminal always stays.
    void deleteEntries(uint64_t n, uint64_t index);
    // Leaves only the terminal {maxCp, zero payload}.
    void deleteAllEntries();
    // For n <= count(): keeps the first n runs and makes entry n the terminal
    // {cp, zero payload}; otherwise nothing.
    void setCount(uint64_t n, int32_t cp);
    void setCount(uint64_t n) { setCount(n, maxCp()); }

    void enumerateEntriesAndCPsUsingBlock(const EnumerateBlock& block);

    // Copies the first n entries of `source` (n counts the terminal, so at
    // least 1); the last one copied becomes the terminal. False, with
    // nothing changed, for a different payload size, an n the source does
    // not hold, or when the storage cannot grow.
    bool copyEntries(const MKArrayCP& source, uint64_t n);

private:
    MKArrayCP(uint64_t payloadSize, uint64_t options, uint64_t allocatedCount, uint64_t usedCount,
              uint8_t* entries);

    int32_t cpAt(uint64_t index) const;
    void setCpAt(uint64_t index, int32_t cp);
    uint8_t* payloadAt(uint64_t index) const { return slot(index) + m_payloadOffset; }
    // Makes entry `index` the terminal {cp, zero payload}.
    void setTerminal(uint64_t index, int32_t cp);
    // The first stored entry whose start is at or after cp (the terminal
    // when none); the caller has made sure maxCp >= cp.
    uint64_t lowerBound(int32_t cp) const;

    uint64_t m_payloadSize;
    // Where the payload begins inside an entry: after the cp, or after the cp
    // and four bytes of padding when the payload size is a multiple of 8, so
    // that payloads holding pointers or doubles are aligned.
    uint64_t m_payloadOffset;
    uint64_t m_options;
};
