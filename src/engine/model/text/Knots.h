// Knots: objects embedded in the text as marker units (links, bookmarks,
// chapters, notes, pictures, tables and rows, lists, ...). The knot table
// holds one entry per marker; the functions here find a knot around a cp,
// measure it and walk to its neighbours. On a table whose markers do not
// balance, every walk stops at the table's ends and answers not found.
#pragma once

#include "EngineTypes.h"
#include "text/KnotTypes.h"

class MKArrayCP;

#include <cstddef>
#include <cstdint>
#include <vector>

// The payload of each entry of a document's knot table.
struct KnotEntry {
    uint32_t type;
    uint32_t kink;
    uint32_t propIndex; // kNone for none
    int32_t a;
    int32_t b;
    int16_t c;
    int16_t d;
};
static_assert(sizeof(KnotEntry) == 24);

// Markers a knot record holds; a larger knot is not found.
inline constexpr uint32_t kMaxKnotMarkers = 101;

// A knot as FetchKnot finds it. Its first member is the knot's whole range,
// so a record can be registered as a live range.
struct KnotRecord {
    DocRange range;      // first marker's cp to one past the last marker
    KnotEntry entry;     // copy of the first marker's entry
    uint32_t tableIndex; // index of the first marker's entry; kNone when none was found
    uint32_t shape;
    uint32_t markerCount;
    uint32_t part; // index of the marker at or before the fetched cp
    uint32_t markers[kMaxKnotMarkers];
    uint32_t pad0;
};
static_assert(sizeof(KnotRecord) == 464);

inline bool KnotFound(const KnotRecord& record) {
    return !IsNone(record.tableIndex);
}
// A cleared record of `doc` answering not found.
void ClearKnotRecord(KnotRecord* record, KorvelDoc* doc);

// The innermost knot whose range holds cp (of `type` unless it is 0).
void FetchKnot(KorvelDoc* doc, uint32_t cp, KnotRecord* record, uint32_t type);
// Whether cp lies inside a knot of `type`; `out` (may be null) gets its range.
bool CpIsWithinKnot(KorvelDoc* doc, uint32_t cp, uint32_t type, DocRange* out);
// The first first or single marker at or after cp within the user text; kNone when none.
uint32_t NextKnotCp(const KorvelDoc* doc, uint32_t cp);
// One past a knot that starts at cp; kNone when no knot starts there.
uint32_t KnotLimitCp(const KorvelDoc* doc, uint32_t cp);
// The cp after the knot that starts at cp, or after cp itself when no knot
// starts there: where a caret or a redisplay stepping over cp's unit ends.
uint32_t CpAfterKnot(const KorvelDoc* doc, uint32_t cp);
// The range of the knot that encloses the given knot's range.
bool FindOuterKnot(const DocRange& knot, DocRange* out);
// Gives a knot entry a property index; a table or row empties the table caches.
void SetPropsOnKink(KorvelDoc* doc, uint32_t index, uint32_t propIndex);

// The entry at a table index and its cp; callers ask for indexes below the count.
const KnotEntry& KnotEntryAt(const KorvelDoc* doc, uint64_t index);
uint32_t KnotCpAt(const KorvelDoc* doc, uint64_t index);
// The index of the entry exactly at cp; kNone when no marker sits there.
uint32_t KnotIndexAtCp(const KorvelDoc* doc, uint32_t cp);
// The start table kept for knots of `type` (bookmarks, chapters, lists and
// tables); null for every other type.
MKArrayCP* KnotStartTable(KorvelDoc* doc, uint32_t type);

// A table or a row as the nesting of the knot table gives it: its marker
// cps and, for a row, the index of the knot it lies in (kNone at the top).
struct TableKnot {
    uint32_t type;
    size_t table;
    std::vector<uint32_t> markers;
};
// Whether any table or row marker lies in the range: the cheap test that
// spares a walk of every table (TablesAndRows) for the many ranges without.
bool HoldsTableMarker(const DocRange& range);
// Every table and row of the document in the order of their first markers;
// `unmatched` (may be null) gets the cps of markers that close nothing open.
std::vector<TableKnot> TablesAndRows(KorvelDoc* doc, std::vector<uint32_t>* unmatched = nullptr);
