/*
 * Puts knots into the text marker by marker and takes them out again. InsertKnotCore picks where
 * the knot goes: clipped so it nests with tables, or moved out of knots that must not hold it. It
 * then calls insertMarker once per marker, which adds the text unit, the knot-table entry and, for
 * a first marker, the start-table entry, renumbering bookmark GUIDs. A failure partway removes
 * what went in. DeleteKnot gathers the markers to remove, widening a row or table to the markers
 * that must go with it, and deletes them from the highest cp down.
 */
#include "text/KnotEditing.h"

#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"

#include <algorithm>
#include <vector>

namespace {

// A new bookmark at `index` moves the GUID entries of later bookmarks up.
void renumberGuidsFrom(KorvelDoc* doc, uint32_t index) {
    MKArrayString& guids = *doc->bookmarkGuids;
    for (uint64_t i = 0; i < guids.count(); ++i) {
        uint32_t value = kNone;
        guids.getEntry(&value, i);
        if (IsNone(value))
            continue;
        const auto asSigned = static_cast<int32_t>(value);
        // A value below -1 holds an index as -2 - value, so it is lowered by one to raise that
        // index; a plain value at or past index is raised; -1 stays. With index 3: 5 becomes 6, -7
        // (index 5) becomes -8 (index 6), while 2 and -4 (index 2) stay.
        if (asSigned < -1 && static_cast<uint32_t>(-2 - static_cast<int64_t>(asSigned)) >= index)
            value = static_cast<uint32_t>(asSigned - 1);
        else if (asSigned >= 0 && value >= index)
            ++value;
        // Every entry is written back, changed or not.
        guids.replaceEntryAtIndex(i, &value);
    }
}

// Moves an insertion point out of the knots that must not hold a new knot.
uint32_t pointOutsideKnots(KorvelDoc* doc, uint32_t point, bool* moved) {
    // Walks from the knot at point outward, at most 64 levels, each time testing the point as
    // moved so far against the next enclosing knot.
    KnotRecord record;
    FetchKnot(doc, point, &record, 0);
    bool tableMoved = false;
    bool innermost = true;
    for (int depth = 0; KnotFound(record) && depth < 64; ++depth) {
        const DocRange knot = record.range;
        if (point > knot.start && point < knot.limit) {
            switch (record.entry.type) {
            case kBookmarkKnot:
            case kLinkKnot:
            case kTagKnot:
                // Inside a bookmark, link or tag the point goes to the knot's start when it lies
                // at or before the second marker, else to its limit; after a table move it always
                // goes to the limit so it stays past the table.
                point = record.markerCount > 1 && point <= record.markers[1] && !tableMoved
                            ? knot.start
                            : knot.limit;
                *moved = true;
                break;
            case kTableKnot:
                // Only a table directly around the starting point pushes it out; outer tables
                // leave it where it is.
                if (innermost) {
                    point = knot.limit;
                    tableMoved = true;
                    *moved = true;
                }
                break;
            case kRowKnot:
                // In a row the point may not stand on the row's first marker, so it goes at least
                // one cp past it.
                point = std::max(point, knot.start + 1);
                break;
            default:
                break;
            }
        }
        innermost = false;
        DocRange outer;
        // With no enclosing knot the walk ends.
        if (!FindOuterKnot(knot, &outer))
            break;
        FetchKnot(doc, outer.start, &record, 0);
    }
    return point;
}

// Where a knot wrapped around the range may end so that it nests with the
// tables and rows: before the first of their markers in the range whose
// table or row reaches outside it (a knot never straddles a cell's edge).
uint32_t wrapLimitInsideTables(const DocRange& range) {
    // Without table or row markers in the range the limit stays.
    if (!HoldsTableMarker(range))
        return range.limit;
    uint32_t limit = range.limit;
    for (const TableKnot& knot : TablesAndRows(range.doc)) {
        // A table or row lying wholly inside the range can be wrapped whole. For any other, each
        // of its markers in the range pulls the limit down to it. Example: range [10, 50) and a
        // row with markers 30 and 60 give a limit of 30.
        const bool whole = knot.markers.front() >= range.start && knot.markers.back() < range.limit;
        if (whole)
            continue;
        for (const uint32_t cp : knot.markers)
            if (cp >= range.start && cp < limit)
                limit = cp;
    }
    return limit;
}

// Inserts one marker at cp: its unit into the text, then its knot-table entry, then for a first
// marker its start-table entry. It takes the property record and value set at index `marker` when
// they exist.
bool insertMarker(KorvelDoc* doc, uint32_t cp, uint32_t type, uint32_t kink, uint32_t marker,
                  uint32_t propCount, const PropertyRecord* props, uint32_t valueCount,
                  const KnotValues* values) {
    const KnotDesc& desc = KnotDescFor(type);
    // A first marker is always kMarker0; a middle uses the type's middleUnit; a last or single
    // uses its lastUnit.
    const char16_t unit = kink == kFirstKink    ? kMarker0
                          : kink == kMiddleKink ? desc.middleUnit
                                                : desc.lastUnit;
    KnotEntry entry{type, kink, kNone, 0, 0, 0, 0};
    // The property record is interned first, so a failure there returns before the text is
    // touched.
    if (marker < propCount && props[marker].group != kEmptyRecordGroup) {
        entry.propIndex = IndexForProperties(doc, props[marker]);
        if (IsNone(entry.propIndex))
            return false;
    }
    if (marker < valueCount) {
        entry.a = values[marker].a;
        entry.b = values[marker].b;
        entry.c = values[marker].c;
        entry.d = values[marker].d;
    }
    // The text goes in first, so the entry is inserted at a cp that already holds its unit.
    if (!ReplaceRangeSimple({doc, cp, cp}, nullptr, &unit, 1))
        return false;
    if (!doc->knots->insertEntry(&entry, FirstIndexAtOrAfter(*doc->knots, cp),
                                 static_cast<int32_t>(cp))) {
        // If the entry cannot be inserted, the unit just added is deleted again under forceEdit,
        // so text and knot table stay in step.
        ScopedEditFlag force(&EditingState::forceEdit);
        ReplaceRangeSimple({doc, cp, cp + 1}, nullptr, nullptr, 0);
        return false;
    }
    // Only first markers enter a start table, and only for the types that keep one.
    MKArrayCP* starts = kink == kFirstKink ? KnotStartTable(doc, type) : nullptr;
    if (!starts)
        return true;
    const uint64_t at = FirstIndexAtOrAfter(*starts, cp);
    // A failure here leaves the marker in place; InsertKnotCore's cleanup then removes it.
    if (!starts->insertEntry(nullptr, at, static_cast<int32_t>(cp)))
        return false;
    // Bookmark GUID entries refer to start-table indexes, so those at or past the new one move up.
    if (type == kBookmarkKnot)
        renumberGuidsFrom(doc, static_cast<uint32_t>(at));
    return true;
}

} // namespace

// Rejects a null doc and types outside 1 to kKnotTypeCount - 1. A type whose default count is 0,
// such as rows, needs an explicit count.
bool InsertKnotCore(const DocRange& range, uint32_t type, uint32_t markers, uint32_t propCount,
                    const PropertyRecord* props, uint32_t valueCount, const KnotValues* values,
                    uint32_t placement, DocRange* inserted) {
    KorvelDoc* doc = range.doc;
    if (!doc || type == kNoKnot || type >= kKnotTypeCount)
        return false;
    ScopedEditFlag knotEditing(&EditingState::knotEditing);
    if (markers == 0)
        markers = KnotDescFor(type).markers;
    if (markers == 0)
        return false;
    ScopedDeferral deferral;
    // Display work is deferred for the whole insertion, and the range's text is invalidated first.
    InvalText(range, false);

    DocRange knot = range;
    if (placement == kWrapRange)
        knot.limit = wrapLimitInsideTables(knot);
    if (placement == kInsertAtPoint) {
        // With kInsertAtPoint the range's text is deleted and the point moved out of knots that
        // may not hold it. If it moved, the current pane's selection collapses to it.
        if (knot.limit > knot.start && !ReplaceRangeCore(&knot, nullptr, false))
            return false;
        bool moved = false;
        const uint32_t point = pointOutsideKnots(doc, knot.start, &moved);
        knot = {doc, point, point};
        if (moved) {
            Pane* pane = CurrentPane(doc);
            pane->selStart = pane->selLimit = static_cast<int32_t>(point);
        }
    }
    bool ok = true;
    {
        // knot is registered as a live range while its markers go in. The first marker goes at its
        // start and all later ones at its limit.
        ScopedLiveRange live(&knot, 0);
        const uint32_t first = knot.start;
        for (uint32_t m = 0; m < markers && ok; ++m) {
            // Kinks by position: with 3 markers, m=0 is first, m=1 middle and m=2 last; with 1
            // marker it is single.
            const uint32_t kink = markers == 1       ? kSingleKink
                                  : m == 0           ? kFirstKink
                                  : m + 1 == markers ? kLastKink
                                                     : kMiddleKink;
            const uint32_t cp = m == 0 ? knot.start : knot.limit;
            ok = insertMarker(doc, cp, type, kink, m, propCount, props, valueCount, values);
            // At a point the range is empty, so after the first marker its limit is set just past
            // it and later markers follow it.
            if (m == 0 && ok && placement == kInsertAtPoint)
                knot.limit = first + 1;
        }
        // On failure after something went in: a wrapped range still holds the user's text, so only
        // cps holding a marker of this type are deleted. The walk goes downward, so each deletion
        // leaves lower cps in place. At a point the stretch holds only new markers and is deleted
        // whole.
        if (!ok && knot.limit > first) {
            DocRange partial{doc, first, knot.limit};
            if (placement == kWrapRange) {
                ScopedEditFlag force(&EditingState::forceEdit);
                for (uint32_t cp = partial.limit; cp-- > partial.start;) {
                    if (!IsNone(KnotIndexAtCp(doc, cp)) &&
                        KnotEntryAt(doc, KnotIndexAtCp(doc, cp)).type == type)
                        ReplaceRangeSimple({doc, cp, cp + 1}, nullptr, nullptr, 0);
                }
            } else {
                ReplaceRangeCore(&partial, nullptr, true);
            }
        }
        // The start is set back to the first marker before the live range is released.
        knot.start = first;
    }
    if (!ok)
        return false;
    // Runs are split only over knots of more than one marker; the list cache is invalidated over
    // every knot.
    if (markers > 1)
        SplitRuns(knot, nullptr, true, nullptr, kNone);
    InvalListCache(knot);
    if (inserted)
        *inserted = knot;
    return true;
}

void DeleteKnot(KnotRecord* record) {
    KorvelDoc* doc = record->range.doc;
    // A record with no doc or no knot found is left as it is.
    if (!doc || !KnotFound(*record))
        return;
    // Registration decides at the end whether the record's limit is lowered here.
    const bool registered = IsLiveRangeRegistered(&record->range);
    // A deferral is opened only when none is active.
    ScopedDeferral deferral(DeferralLevel() == 0);
    AccumulateDefer(record->range);
    ScopedEditFlag knotEditing(&EditingState::knotEditing);
    // By default only the record's own markers are removed.
    std::vector<uint32_t> markers(record->markers, record->markers + record->markerCount);
    if ((record->entry.type == kRowKnot || record->entry.type == kTableKnot) &&
        record->markerCount >= 2) {
        // Tables and rows as they nest. A table goes with its rows' markers:
        // rows never stand outside a table. A row's text joins the next
        // row's first cell, or the last cell of the row before; a table's
        // only row goes with its table.
        const std::vector<TableKnot> knots = TablesAndRows(doc);
        // The record's own table or row is the one of its type whose first marker stands at the
        // record's start. If there is none, nothing is removed.
        auto self = std::find_if(knots.begin(), knots.end(), [&](const TableKnot& knot) {
            return knot.type == record->entry.type && knot.markers.front() == record->range.start;
        });
        if (self == knots.end())
            return;
        std::vector<const TableKnot*> rows;
        if (self->type == kRowKnot) {
            // A row whose owner is missing or is not a table is left alone.
            if (IsNone(self->table) || knots[self->table].type != kTableKnot)
                return;
            // rows holds the table's rows in the order of their first markers, as TablesAndRows
            // lists them.
            for (const TableKnot& knot : knots)
                if (knot.type == kRowKnot && knot.table == self->table)
                    rows.push_back(&knot);
            const auto at = std::find(rows.begin(), rows.end(), &*self);
            markers = self->markers;
            // A table's only row is removed by removing its table, which the next branch handles.
            if (rows.size() == 1)
                self = knots.begin() + std::ptrdiff_t(self->table);
            else if (at != rows.begin())
                markers.back() = (*std::prev(at))->markers.back(); // this row's last stays
            else
                markers.front() = (*std::next(at))->markers.front(); // this row's first stays
        }
        if (self->type == kTableKnot) {
            // A table's removal list is its own markers plus every marker of each row it owns.
            const auto index = size_t(self - knots.begin());
            markers = self->markers;
            for (const TableKnot& knot : knots)
                if (knot.type == kRowKnot && knot.table == index)
                    markers.insert(markers.end(), knot.markers.begin(), knot.markers.end());
        }
        // Sorted so that removal can run from the highest cp down.
        std::sort(markers.begin(), markers.end());
    }
    uint32_t removed = 0;
    // Deleting from the end keeps the cps of markers not yet removed valid. Markers 10, 20 and 30
    // are removed as 30, 20, 10; removing 10 first would shift the others to 19 and 29.
    for (size_t i = markers.size(); i-- > 0;) {
        const uint32_t cp = markers[i];
        if (ReplaceRangeSimple({doc, cp, cp + 1}, nullptr, nullptr, 0))
            ++removed;
    }
    // Only an unregistered range is lowered here, by the count actually removed and clamped at
    // zero.
    if (!registered)
        record->range.limit -= std::min(removed, record->range.limit);
}
