/*
 * Reads the knot table: the doc's array of marker entries keyed by cp, each with a type and a kink
 * (single, first, middle or last). Knots nest like brackets, so the lookups walk the array
 * counting first and last markers as depth to skip knots nested inside or beside the one sought.
 * FetchKnot fills a KnotRecord with a knot's range and sorted marker cps. CpIsWithinKnot,
 * FindOuterKnot and KnotLimitCp answer narrower questions, and TablesAndRows rebuilds how tables
 * and rows nest. Alone among these, SetPropsOnKink writes an entry, and it clears the doc's table
 * and row record caches when it does.
 */
#include "text/Knots.h"

#include "document/KorvelDoc.h"

#include <algorithm>
#include <cstring>

// Reads by index; the caller keeps the index below count().
const KnotEntry& KnotEntryAt(const KorvelDoc* doc, uint64_t index) {
    return *static_cast<const KnotEntry*>(doc->knots->entryAtIndex(index));
}

uint32_t KnotCpAt(const KorvelDoc* doc, uint64_t index) {
    return static_cast<uint32_t>(doc->knots->cpAtIndex(index));
}

// indexOfCpSafe may give an entry at a lower cp. Only an entry exactly at cp counts; anything else
// gives kNone.
uint32_t KnotIndexAtCp(const KorvelDoc* doc, uint32_t cp) {
    const uint64_t index = doc->knots->indexOfCpSafe(static_cast<int32_t>(cp));
    if (IsNone(index) || index >= doc->knots->count() || KnotCpAt(doc, index) != cp)
        return kNone;
    return static_cast<uint32_t>(index);
}

void ClearKnotRecord(KnotRecord* record, KorvelDoc* doc) {
    *record = KnotRecord{};
    record->range = {doc, kNone, kNone};
    record->tableIndex = kNone;
}

namespace {

// Marker cps gathered during a fetch, in any order, bounded by the record.
class MarkerList {
public:
    // Holds up to kMaxKnotMarkers cps. add returns false when full, which makes FetchKnot fail.
    bool add(uint32_t cp) {
        if (m_count == kMaxKnotMarkers)
            return false;
        m_cps[m_count++] = cp;
        return true;
    }
    uint32_t count() const { return m_count; }
    // Markers are gathered both backward and forward from the piece, so they are sorted before
    // they go into the record.
    void storeSorted(KnotRecord* record) {
        std::sort(m_cps, m_cps + m_count);
        std::copy(m_cps, m_cps + m_count, record->markers);
        record->markerCount = m_count;
    }

private:
    uint32_t m_cps[kMaxKnotMarkers] = {};
    uint32_t m_count = 0;
};

// Leaves a cleared record with its doc set.
void fail(KnotRecord* record, KorvelDoc* doc) {
    ClearKnotRecord(record, doc);
    record->range.doc = doc;
}

} // namespace

// Finds the knot holding cp, on a marker or between markers. Type 0 accepts any type; for any
// other type, a knot that differs leaves a cleared record.
void FetchKnot(KorvelDoc* doc, uint32_t cp, KnotRecord* record, uint32_t type) {
    const MKArrayCP& knots = *doc->knots;
    const uint64_t count = knots.count();
    // containing is the entry at or before cp; with none, the record stays cleared.
    const uint64_t containing = knots.indexOfCpSafe(static_cast<int32_t>(cp));
    ClearKnotRecord(record, doc);
    if (IsNone(containing) || containing >= count)
        return;

    const KnotEntry& at = KnotEntryAt(doc, containing);
    const bool exact = KnotCpAt(doc, containing) == cp;
    int64_t found = -1; // index of the marker the backward walk stopped at
    bool startedAtLast = false;
    // A single marker exactly at cp is a knot one unit long.
    if (exact && at.kink == kSingleKink) {
        if (type != 0 && type != at.type)
            return;
        record->range = {doc, cp, cp + 1};
        record->entry = at;
        record->tableIndex = static_cast<uint32_t>(containing);
        record->shape = kSingleShape;
        record->markerCount = 1;
        record->markers[0] = cp;
        record->part = 0;
        return;
    }
    // A last marker exactly at cp means the knot ends there, so the backward walk starts from it.
    if (exact && at.kink == kLastKink) {
        found = static_cast<int64_t>(containing);
        startedAtLast = true;
    } else {
        // Walking back, each last marker opens a knot nested before cp and raises depth. Each
        // first marker closes one or, at depth 0, is the knot's start. A middle marker at depth 0
        // is the piece's own marker. A chapter's last marker met on the way fails the fetch.
        uint32_t depth = 0;
        for (int64_t i = static_cast<int64_t>(containing); i >= 0 && found < 0; --i) {
            const KnotEntry& e = KnotEntryAt(doc, i);
            if (e.kink == kFirstKink) {
                if (depth == 0)
                    found = i;
                else
                    --depth;
            } else if (e.kink == kLastKink) {
                if (e.type == kChapterKnot)
                    return fail(record, doc);
                ++depth;
            } else if (e.kink == kMiddleKink && depth == 0) {
                found = i;
            }
        }
        if (found < 0)
            return;
    }
    const KnotEntry& foundEntry = KnotEntryAt(doc, found);
    const uint32_t knotType = foundEntry.type;
    if (type != 0 && type != knotType)
        return fail(record, doc);

    // Collects markers back from found to the first marker, skipping nested knots the same way. A
    // middle or first marker of another type at depth 0 fails.
    MarkerList markers;
    int64_t first = found;
    if (foundEntry.kink != kFirstKink) {
        markers.add(KnotCpAt(doc, found));
        first = -1;
        uint32_t depth = 0;
        for (int64_t i = found - 1; i >= 0 && first < 0; --i) {
            const KnotEntry& e = KnotEntryAt(doc, i);
            if (e.kink == kLastKink) {
                ++depth;
            } else if (e.kink == kFirstKink) {
                if (depth > 0) {
                    --depth;
                } else {
                    if (e.type != knotType)
                        return fail(record, doc);
                    first = i;
                }
            } else if (e.kink == kMiddleKink && depth == 0) {
                if (e.type != knotType || !markers.add(KnotCpAt(doc, i)))
                    return fail(record, doc);
            }
        }
        if (first < 0)
            return fail(record, doc);
    }
    // part counts the markers after the first, up to and including the piece's own, so it is the
    // piece's ordinal. With markers at 10 (first), 20 and 30 (middles) and 40 (last): cp 25 finds
    // 20, giving part 1; cp 35 collects 30 and 20, giving part 2; cp 40 gives part 3.
    const uint32_t part = markers.count();
    if (!markers.add(KnotCpAt(doc, first)))
        return fail(record, doc);

    uint32_t limit = kNone;
    if (startedAtLast) {
        limit = KnotCpAt(doc, found) + 1;
    } else {
        // Walks forward from containing to the knot's last marker at depth 0, adding middles.
        // Nested first markers raise depth, and a chapter's first marker fails.
        uint32_t depth = 0;
        for (uint64_t i = containing + 1; i < count && IsNone(limit); ++i) {
            const KnotEntry& e = KnotEntryAt(doc, i);
            if (e.kink == kLastKink) {
                if (depth > 0) {
                    --depth;
                    continue;
                }
                if (e.type != knotType || !markers.add(KnotCpAt(doc, i)))
                    return fail(record, doc);
                limit = KnotCpAt(doc, i) + 1;
            } else if (e.kink == kFirstKink) {
                if (e.type == kChapterKnot)
                    return fail(record, doc);
                ++depth;
            } else if (e.kink == kMiddleKink && depth == 0) {
                if (e.type != knotType || !markers.add(KnotCpAt(doc, i)))
                    return fail(record, doc);
            }
        }
        if (IsNone(limit))
            return fail(record, doc);
    }

    // The record takes the first marker's entry and index, and its range ends one past the last
    // marker: [10, 41) in the example above.
    const KnotEntry& firstEntry = KnotEntryAt(doc, first);
    record->range = {doc, KnotCpAt(doc, first), limit};
    record->entry = firstEntry;
    record->tableIndex = static_cast<uint32_t>(first);
    record->shape = KnotDescFor(knotType).shape;
    record->part = part;
    markers.storeSorted(record);
}

namespace {

// Walks back from `index` to the first marker of `type`; -1 when none.
int64_t firstMarkerBack(const KorvelDoc* doc, int64_t index, uint32_t type) {
    // Takes the nearest match, with no count of nested knots.
    for (int64_t i = index; i >= 0; --i) {
        const KnotEntry& e = KnotEntryAt(doc, i);
        if (e.type == type && e.kink == kFirstKink)
            return i;
    }
    return -1;
}

// Walks forward from `index` to the last marker of `type`; -1 when none.
int64_t lastMarkerForward(const KorvelDoc* doc, uint64_t index, uint32_t type) {
    // Takes the nearest match, with no count of nested knots.
    for (uint64_t i = index; i < doc->knots->count(); ++i) {
        const KnotEntry& e = KnotEntryAt(doc, i);
        if (e.type == type && e.kink == kLastKink)
            return static_cast<int64_t>(i);
    }
    return -1;
}

// For tables and rows. A row is never found when cp's entry is a table marker. Walking back, a
// chapter marker or a table's last marker below cp ends the search with false. A table's first or
// middle marker, or any row marker, ends the check, and the nearest first and last markers of the
// type then bound the range.
bool cellKnotWithin(KorvelDoc* doc, uint32_t cp, uint32_t type, uint64_t index, DocRange* out) {
    const KnotEntry& at = KnotEntryAt(doc, index);
    if (type == kRowKnot && at.type == kTableKnot)
        return false;
    for (int64_t i = static_cast<int64_t>(index); i >= 0; --i) {
        const KnotEntry& e = KnotEntryAt(doc, i);
        if (e.type == kChapterKnot)
            return false;
        if (e.type == kTableKnot && e.kink == kLastKink && KnotCpAt(doc, i) < cp)
            return false;
        if ((e.type == kTableKnot && (e.kink == kFirstKink || e.kink == kMiddleKink)) ||
            e.type == kRowKnot)
            break;
    }
    const int64_t first = firstMarkerBack(doc, static_cast<int64_t>(index), type);
    const int64_t last = lastMarkerForward(doc, index, type);
    if (first < 0 || last < 0)
        return false;
    *out = {doc, KnotCpAt(doc, first), KnotCpAt(doc, last) + 1};
    return true;
}

// When cp's entry is of another type, only chapters, lists, notes, shorts and tocs are sought
// further back. That walk stops with false at a chapter, and for a list also at a table or row.
bool rangeKnotWithin(KorvelDoc* doc, uint32_t cp, uint32_t type, uint64_t index, DocRange* out) {
    int64_t i = static_cast<int64_t>(index);
    const KnotEntry& at = KnotEntryAt(doc, index);
    if (at.type != type) {
        if (at.type == kChapterKnot)
            return false;
        if (type != kChapterKnot && type != kListKnot && type != kNoteKnot && type != kShortKnot &&
            type != kTocKnot)
            return false;
        for (; i >= 0; --i) {
            const KnotEntry& e = KnotEntryAt(doc, i);
            if (e.type == type)
                break;
            if (e.type == kChapterKnot)
                return false;
            if (type == kListKnot && (e.type == kTableKnot || e.type == kRowKnot))
                return false;
        }
        // Reaching a last marker of the type means that knot closed before cp.
        if (i < 0 || KnotEntryAt(doc, i).kink == kLastKink)
            return false;
    } else if (at.kink == kLastKink && KnotCpAt(doc, index) < cp) {
        return false;
    }
    const KnotEntry& e = KnotEntryAt(doc, i);
    int64_t first;
    int64_t last;
    // From a last marker the range runs back to the nearest first marker; from a first or middle
    // marker it runs forward to the nearest last marker.
    if (e.kink == kLastKink) {
        first = firstMarkerBack(doc, i, type);
        last = i;
    } else {
        first = e.kink == kFirstKink ? i : firstMarkerBack(doc, i, type);
        last = lastMarkerForward(doc, static_cast<uint64_t>(i), type);
    }
    if (first < 0 || last < 0)
        return false;
    *out = {doc, KnotCpAt(doc, first), KnotCpAt(doc, last) + 1};
    return true;
}

} // namespace

// out may be null. It is set to [cp, cp) and changed only on success. The search follows the shape
// of `type`, not that of the knot at cp. Single-shape types match only a marker of that type
// exactly at cp.
bool CpIsWithinKnot(KorvelDoc* doc, uint32_t cp, uint32_t type, DocRange* out) {
    DocRange scratch{doc, cp, cp};
    DocRange* result = out ? out : &scratch;
    *result = {doc, cp, cp};
    const uint64_t index = doc->knots->indexOfCpSafe(static_cast<int32_t>(cp));
    if (IsNone(index) || index >= doc->knots->count())
        return false;
    DocRange found{doc, cp, cp};
    bool within = false;
    switch (KnotDescFor(type).shape) {
    case kCellShape:
        within = cellKnotWithin(doc, cp, type, index, &found);
        break;
    case kRangeShape:
        within = rangeKnotWithin(doc, cp, type, index, &found);
        break;
    default: {
        const KnotEntry& e = KnotEntryAt(doc, index);
        within = e.type == type && KnotCpAt(doc, index) == cp;
        found = {doc, cp, cp + 1};
        break;
    }
    }
    if (within)
        *result = found;
    return within;
}

// Gives the cp of the next single or first marker after cp that lies below userLength, else kNone.
// The scan stops at the entry that holds userLength - 1.
uint32_t NextKnotCp(const KorvelDoc* doc, uint32_t cp) {
    if (doc->userLength <= 0)
        return kNone;
    const uint64_t last = doc->knots->indexOfCpSafe(doc->userLength - 1);
    if (IsNone(last) || doc->knots->count() == 0)
        return kNone;
    const uint64_t lastIndex = std::min<uint64_t>(last, doc->knots->count() - 1);
    const uint64_t from = doc->knots->indexOfCpAfter(static_cast<int32_t>(cp));
    if (IsNone(from))
        return kNone;
    for (uint64_t i = from; i <= lastIndex; ++i) {
        const KnotEntry& e = KnotEntryAt(doc, i);
        if (e.kink == kSingleKink || e.kink == kFirstKink) {
            const uint32_t at = KnotCpAt(doc, i);
            return at < static_cast<uint32_t>(doc->userLength) ? at : kNone;
        }
    }
    return kNone;
}

// Defined only at a single or first marker; other cps give kNone. A first marker's limit is one
// past the nearest later last marker of its type.
uint32_t KnotLimitCp(const KorvelDoc* doc, uint32_t cp) {
    const uint32_t index = KnotIndexAtCp(doc, cp);
    if (IsNone(index))
        return kNone;
    const KnotEntry& e = KnotEntryAt(doc, index);
    if (e.kink == kSingleKink)
        return cp + 1;
    if (e.kink != kFirstKink)
        return kNone;
    const int64_t last = lastMarkerForward(doc, index + 1, e.type);
    return last < 0 ? kNone : KnotCpAt(doc, last) + 1;
}

// Steps over a knot that starts at cp, else by one cp.
uint32_t CpAfterKnot(const KorvelDoc* doc, uint32_t cp) {
    const uint32_t limit = KnotLimitCp(doc, cp);
    return IsNone(limit) ? cp + 1 : limit;
}

// Expects knot.start and knot.limit - 1 to be the knot's own first and last markers. Walking back
// with depth 1, the first marker that brings depth to 0 is the outer start. Walking forward from
// the knot's last marker, the last marker that does so is its end. Types are not compared.
// Example: outer markers at 5 and 30 and a knot [10, 21) give [5, 31).
bool FindOuterKnot(const DocRange& knot, DocRange* out) {
    const KorvelDoc* doc = knot.doc;
    const uint64_t index = doc->knots->indexOfCpSafe(static_cast<int32_t>(knot.start));
    if (IsNone(index) || index == 0 || index >= doc->knots->count())
        return false;
    uint32_t start = kNone;
    uint32_t depth = 1;
    for (int64_t i = static_cast<int64_t>(index) - 1; i >= 0 && IsNone(start); --i) {
        const uint32_t kink = KnotEntryAt(doc, i).kink;
        if (kink == kFirstKink && --depth == 0)
            start = KnotCpAt(doc, i);
        else if (kink == kLastKink)
            ++depth;
    }
    // A limit of 0 would make limit - 1 wrap.
    if (IsNone(start) || knot.limit == 0)
        return false;
    const uint64_t lastIndex = doc->knots->indexOfCpSafe(static_cast<int32_t>(knot.limit - 1));
    if (IsNone(lastIndex))
        return false;
    depth = 1;
    for (uint64_t i = lastIndex + 1; i < doc->knots->count(); ++i) {
        const uint32_t kink = KnotEntryAt(doc, i).kink;
        if (kink == kLastKink && --depth == 0) {
            *out = {knot.doc, start, KnotCpAt(doc, i) + 1};
            return true;
        }
        if (kink == kFirstKink)
            ++depth;
    }
    return false;
}

// Writes the entry in place. The table and row caches are cleared, since a fetched record holds a
// copy of the entry.
void SetPropsOnKink(KorvelDoc* doc, uint32_t index, uint32_t propIndex) {
    if (index >= doc->knots->count())
        return;
    auto* entry = static_cast<KnotEntry*>(doc->knots->entryAtIndex(index));
    entry->propIndex = propIndex;
    if (entry->type == kTableKnot || entry->type == kRowKnot) {
        ClearKnotRecord(doc->tableCache.get(), doc);
        ClearKnotRecord(doc->rowCache.get(), doc);
    }
}

// Only bookmarks, chapters, lists and tables keep a start table; other types get null.
MKArrayCP* KnotStartTable(KorvelDoc* doc, uint32_t type) {
    switch (type) {
    case kBookmarkKnot:
        return doc->bookmarkStarts.get();
    case kChapterKnot:
        return doc->chapterStarts.get();
    case kListKnot:
        return doc->listStarts.get();
    case kTableKnot:
        return doc->tableStarts.get();
    default:
        return nullptr;
    }
}

// Checks entries whose cp lies in [start, limit).
bool HoldsTableMarker(const DocRange& range) {
    const KorvelDoc* doc = range.doc;
    const MKArrayCP& knots = *doc->knots;
    for (uint64_t k = FirstIndexAtOrAfter(knots, range.start);
         k < knots.count() && KnotCpAt(doc, k) < range.limit; ++k) {
        const uint32_t type = KnotEntryAt(doc, k).type;
        if (type == kTableKnot || type == kRowKnot)
            return true;
    }
    return false;
}

// Lists tables and rows in the order of their first markers. A stack of open knots gives each new
// one its owner: the index of the innermost open knot, or kNone at top level. A later marker joins
// the top knot when the types match, and a last marker closes it; a mismatch goes to unmatched
// when that is given. Example: a table at 0 and 10 with rows 1–5 and 6–9 gives table {0, 10} owned
// by kNone, and rows {1, 5} and {6, 9} owned by 0.
std::vector<TableKnot> TablesAndRows(KorvelDoc* doc, std::vector<uint32_t>* unmatched) {
    std::vector<TableKnot> knots;
    std::vector<size_t> open;
    const MKArrayCP& table = *doc->knots;
    for (uint64_t k = 0; k < table.count(); ++k) {
        const KnotEntry& entry = KnotEntryAt(doc, k);
        if (entry.type != kTableKnot && entry.type != kRowKnot)
            continue;
        const uint32_t cp = KnotCpAt(doc, k);
        if (entry.kink == kFirstKink) {
            const size_t owner = open.empty() ? size_t(kNone) : open.back();
            knots.push_back({entry.type, owner, {cp}});
            open.push_back(knots.size() - 1);
            continue;
        }
        if (open.empty() || knots[open.back()].type != entry.type) {
            if (unmatched)
                unmatched->push_back(cp);
            continue;
        }
        knots[open.back()].markers.push_back(cp);
        if (entry.kink == kLastKink)
            open.pop_back();
    }
    return knots;
}
