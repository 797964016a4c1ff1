/*
 * Replaces a target range by the contents of a source range, or deletes it, building every step on
 * ReplaceRangeSimple. The target is walked in pieces from NextEditRange, so that knots are cut
 * whole. A deletion keeps the table and row markers that tables reaching outside the piece still
 * need. A copy goes copySource → copyPiece → copyText, copyProperties (paragraph, then character
 * runs) and copyKnots, and then has stray table markers dropped and bookmark GUIDs repaired. A
 * same-document source is first copied into a scratch document. ScopedLiveRange keeps the working
 * ranges in line while the edits move text under them.
 */
#include "text/Replace.h"

#include "text/Bookmarks.h"
#include "text/EditPieces.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "MKStrings.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "properties/StyleText.h"
#include "properties/StyleUpdate.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

uint32_t u32At(const MKArrayCP& table, uint64_t index) {
    uint32_t value = 0;
    table.getEntry(&value, index);
    return value;
}

// Styles are copied only when neither document forbids style copying and the source allows
// property copying.
bool copiesStyles(const KorvelDoc* destination, const KorvelDoc* source) {
    return !destination->noStyleCopy && !source->noStyleCopy && !source->noPropertyCopy;
}

// An index with no stored record stands for the group's default properties.
PropertyRecord recordAt(KorvelDoc* doc, uint32_t index, uint32_t group) {
    PropertyRecord record{};
    if (const PropertyRecord* stored = PropertiesAt(doc, index))
        record = *stored;
    else
        SetDefaultProperties(doc, group, &record);
    return record;
}

// Copies the units of `source` over `destination`, chunk by chunk of the
// text store; `out` ends up covering everything inserted.
bool copyText(DocRange destination, const DocRange& source, DocRange* out) {
    *out = {destination.doc, destination.start, destination.start};
    // Only the first chunk replaces the destination's own content. Each later chunk is inserted at
    // the end of the previous one, because destination becomes the empty range at chunk.limit.
    // Example: destination 10..13 and source chunks of 4 and 2 units first give 10..14 and then
    // 14..16, with out at 10..16.
    for (uint32_t cp = source.start; cp < source.limit;) {
        uint32_t pieceEnd = 0;
        const char16_t* units = DocumentTextPtr(source.doc, cp, &pieceEnd);
        const uint32_t n = std::min(pieceEnd, source.limit) - cp;
        DocRange chunk;
        if (!ReplaceRangeSimple(destination, &chunk, units, n))
            return false;
        destination = {destination.doc, chunk.limit, chunk.limit};
        out->limit = chunk.limit;
        cp += n;
    }
    return true;
}

// Gives [destination start, + source length) the runs of the source range.
bool copyProperties(const DocRange& destination, const DocRange& source, bool paragraphs,
                    bool* newStyles) {
    KorvelDoc* dst = destination.doc;
    KorvelDoc* src = source.doc;
    // An empty source copies no runs.
    if (source.limit <= source.start)
        return true;
    MKArrayCP& runs = paragraphs ? *dst->paraRuns : *dst->charRuns;
    const MKArrayCP& sourceRuns = paragraphs ? *src->paraRuns : *src->charRuns;
    const uint32_t group = paragraphs ? kParaGroup : kCharGroup;
    const uint32_t ds = destination.start;
    const uint32_t de = ds + (source.limit - source.start);

    std::vector<std::pair<uint32_t, uint32_t>> copied;
    // Each source run overlapping the source range becomes a pair of destination cp and
    // destination record index. The first run is clipped to source.start.
    for (uint64_t k = SafeIndexOfCp(sourceRuns, source.start, false);
         k < sourceRuns.count() && static_cast<uint32_t>(sourceRuns.cpAtIndex(k)) < source.limit;
         ++k) {
        PropertyRecord record = recordAt(src, u32At(sourceRuns, k), group);
        const uint32_t from =
            std::max(static_cast<uint32_t>(sourceRuns.cpAtIndex(k)), source.start);
        if (copiesStyles(dst, src)) {
            const uint32_t sourceStyle = RecordStyle(record);
            if (!CopyStyle(dst, src, &record, newStyles) ||
                !MakePropsRelative(dst, src, sourceStyle, from, source.limit, &record))
                return false;
        }
        const uint32_t index = IndexForProperties(dst, record);
        if (IsNone(index))
            return false;
        copied.emplace_back(from - source.start + ds, index);
    }
    // When de lies inside the text and no run starts exactly there, a run carrying the record that
    // covered de is added at de, so the text after the copy keeps its properties.
    const bool splitAtEnd =
        static_cast<int64_t>(de) < runs.maxCp() &&
        (FirstIndexAtOrAfter(runs, de) >= runs.count() ||
         static_cast<uint32_t>(runs.cpAtIndex(FirstIndexAtOrAfter(runs, de))) != de);
    // The value is read before the runs are resized, while the run covering de is still in place.
    const uint32_t valueAtEnd = u32At(runs, SafeIndexOfCp(runs, de, false));
    const uint64_t first = FirstIndexAtOrAfter(runs, ds);
    // The runs starting in [ds, de) are replaced by the copied ones. Example: source runs A at 0
    // and B at 5, a source of 3..8 and ds 20 give A at 20 and B at 22, with de 25.
    const uint64_t removed = FirstIndexAtOrAfter(runs, de) - first;
    const uint64_t wanted = copied.size() + (splitAtEnd ? 1 : 0);
    if (wanted > removed) {
        if (!runs.insertEntries(wanted - removed, first))
            return false;
    } else if (removed > wanted) {
        runs.deleteEntries(removed - wanted, first);
    }
    uint64_t i = first;
    for (const auto& [cp, index] : copied) {
        runs.replaceCp(static_cast<int32_t>(cp), i);
        runs.replaceEntryAtIndex(i++, &index);
    }
    if (splitAtEnd) {
        runs.replaceCp(static_cast<int32_t>(de), i);
        runs.replaceEntryAtIndex(i, &valueAtEnd);
    }
    return true;
}

// The bookmark index a GUID-table value refers to (a mark encodes one); kNone for none.
uint32_t referredBookmark(uint32_t value) {
    if (IsNone(value))
        return kNone;
    const auto asSigned = static_cast<int32_t>(value);
    return asSigned < -1 ? static_cast<uint32_t>(-2 - static_cast<int64_t>(asSigned)) : value;
}

// Keeps the value's form, marked or plain, while pointing it at a new bookmark index.
uint32_t withBookmark(uint32_t value, uint32_t bookmark) {
    return static_cast<int32_t>(value) < -1
               ? static_cast<uint32_t>(-2 - static_cast<int64_t>(bookmark))
               : bookmark;
}

// An unknown GUID gets a new plain entry, and a known GUID whose value is kNone is reused. A GUID
// already in use gets a second entry marked -2 − bookmark, which repairBookmarks later gives a
// fresh GUID.
void enterBookmarkGuid(KorvelDoc* dst, uint32_t bookmark, const QString& guid) {
    MKArrayString& guids = *dst->bookmarkGuids;
    uint64_t entry = kNone;
    for (uint64_t i = 0; i < guids.count() && IsNone(entry); ++i) {
        if (guids.stringAtIndex(i) == guid)
            entry = i;
    }
    uint32_t value = bookmark;
    if (IsNone(entry)) {
        entry = guids.addEntry(&value, guid);
    } else {
        uint32_t old = kNone;
        guids.getEntry(&old, entry);
        if (IsNone(old)) {
            guids.replaceEntryAtIndex(entry, &value);
        } else {
            value = static_cast<uint32_t>(-2 - static_cast<int64_t>(bookmark));
            entry = guids.addEntry(&value, guid);
        }
    }
    // A start was inserted at index `bookmark`, so every other reference to that index or above
    // rises by one.
    for (uint64_t i = 0; i < guids.count(); ++i) {
        if (i == entry)
            continue;
        uint32_t other = kNone;
        guids.getEntry(&other, i);
        const uint32_t referred = referredBookmark(other);
        if (!IsNone(referred) && referred >= bookmark) {
            other = withBookmark(other, referred + 1);
            guids.replaceEntryAtIndex(i, &other);
        }
    }
}

// Enters the knots of the source range into the destination's tables,
// moved to the destination cp.
bool copyKnots(KorvelDoc* dst, uint32_t destinationCp, const DocRange& source, bool* newStyles) {
    KorvelDoc* src = source.doc;
    std::map<int32_t, uint32_t> pictureMap;
    const MKArrayCP& knots = *src->knots;
    for (uint64_t k = FirstIndexAtOrAfter(knots, source.start);
         k < knots.count() && static_cast<uint32_t>(knots.cpAtIndex(k)) < source.limit; ++k) {
        KnotEntry entry = KnotEntryAt(src, k);
        // The knot's property record is interned again in the destination. Styles are copied along
        // only for groups below kNoGroup.
        if (!IsNone(entry.propIndex)) {
            const PropertyRecord* stored = PropertiesAt(src, entry.propIndex);
            if (!stored)
                return false;
            PropertyRecord record = *stored;
            if (record.group < kNoGroup && copiesStyles(dst, src) &&
                !CopyStyle(dst, src, &record, newStyles))
                return false;
            entry.propIndex = IndexForProperties(dst, record);
            if (IsNone(entry.propIndex))
                return false;
        }
        const uint32_t cp =
            static_cast<uint32_t>(knots.cpAtIndex(k)) - source.start + destinationCp;
        // Each source picture is appended to the destination once, however many copied knots share
        // it.
        if (entry.type == kPictureKnot) {
            auto found = pictureMap.find(entry.a);
            if (found == pictureMap.end()) {
                if (entry.a < 0 || static_cast<size_t>(entry.a) >= src->pictures.size())
                    return false;
                try {
                    dst->pictures.push_back(src->pictures[static_cast<size_t>(entry.a)]);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                found = pictureMap.emplace(entry.a, dst->pictures.size() - 1).first;
            }
            entry.a = static_cast<int32_t>(found->second);
        }
        // Only variable types 0..31 fit the bitmask.
        if (entry.type == kVariableKnot && entry.a >= 0 && entry.a < 32)
            dst->usedVariableTypes |= 1u << entry.a;
        if (!dst->knots->insertEntry(&entry, FirstIndexAtOrAfter(*dst->knots, cp),
                                     static_cast<int32_t>(cp)))
            return false;
        // Only a knot's first kink enters its type's start table, and only for types that have
        // one.
        MKArrayCP* starts = entry.kink == kFirstKink ? KnotStartTable(dst, entry.type) : nullptr;
        if (!starts)
            continue;
        const uint64_t at = FirstIndexAtOrAfter(*starts, cp);
        if (!starts->insertEntry(nullptr, at, static_cast<int32_t>(cp)))
            return false;
        if (entry.type == kBookmarkKnot) {
            // The source bookmark is found by cp in the source's start table. Its destination
            // index is `at`, which was just inserted.
            const uint64_t sourceIndex = FirstIndexAtOrAfter(
                *src->bookmarkStarts, static_cast<uint32_t>(knots.cpAtIndex(k)));
            enterBookmarkGuid(dst, static_cast<uint32_t>(at),
                              BookmarkGuid(src, static_cast<uint32_t>(sourceIndex)));
        }
    }
    return true;
}

// Points copied variables at the destination's entries for their
// bookmarks' GUIDs, then gives clashing copied bookmarks new GUIDs.
void repairBookmarks(KorvelDoc* dst, KorvelDoc* src, DocRange* work) {
    MKArrayString& guids = *dst->bookmarkGuids;
    // The first pass rewrites only knot fields. The text edits of the second pass come after it,
    // so no entry pointer is held across an edit.
    for (uint64_t k = FirstIndexAtOrAfter(*dst->knots, work->start);
         k < dst->knots->count() && static_cast<uint32_t>(dst->knots->cpAtIndex(k)) < work->limit;
         ++k) {
        auto* entry = static_cast<KnotEntry*>(dst->knots->entryAtIndex(k));
        if (entry->type != kVariableKnot ||
            entry->a == static_cast<int32_t>(kPictureNumberVariable) || IsNone(entry->b))
            continue;
        // A bookmark copied along with its variables shares its GUID text
        // with the original until it is renewed below; the variables follow
        // the copy, the entry still marked for renewal.
        const QString guid = src->bookmarkGuids->stringAtIndex(static_cast<uint32_t>(entry->b));
        entry->b = -1;
        for (uint64_t i = 0; i < guids.count(); ++i) {
            if (guids.stringAtIndex(i) != guid)
                continue;
            uint32_t value = kNone;
            guids.getEntry(&value, i);
            const bool marked = !IsNone(value) && static_cast<int32_t>(value) < -1;
            if (entry->b < 0 || marked)
                entry->b = static_cast<int32_t>(i);
            if (marked)
                break;
        }
    }
    // Each marked entry gets a new GUID and a plain index. The bookmark's text, from just after
    // its first marker up to its second marker, is then replaced by that GUID.
    for (uint64_t i = 0; i < guids.count(); ++i) {
        uint32_t value = kNone;
        guids.getEntry(&value, i);
        if (IsNone(value) || static_cast<int32_t>(value) >= -1)
            continue;
        const uint32_t bookmark = referredBookmark(value);
        const QString guid = guidString();
        guids.replaceEntry(&bookmark, guid, i);
        if (bookmark >= dst->bookmarkStarts->count())
            continue;
        KnotRecord record;
        FetchKnot(dst, static_cast<uint32_t>(dst->bookmarkStarts->cpAtIndex(bookmark)), &record,
                  kBookmarkKnot);
        if (!KnotFound(record) || record.markerCount < 2)
            continue;
        DocRange text{dst, record.range.start + 1, record.markers[1]};
        ScopedLiveRange live(&text, 0);
        ReplaceRangeSimpleWithString(text, nullptr, guid);
    }
}

// The table and row markers in the piece that a deletion of the piece keeps,
// in cp order: those of every table or row that reaches outside the piece,
// and the markers of a table's first row when all its rows lie in the piece
// but the table does not. Deleting the rest empties the cells the piece
// covers and leaves every table with its rows.
std::vector<uint32_t> keptTableMarkers(KorvelDoc* doc, const DocRange& piece) {
    std::vector<uint32_t> kept;
    // Pieces without any table marker keep nothing.
    if (!HoldsTableMarker(piece))
        return kept;
    const std::vector<TableKnot> knots = TablesAndRows(doc);
    const auto inside = [&](const TableKnot& knot) {
        return knot.markers.front() >= piece.start && knot.markers.back() < piece.limit;
    };
    std::map<size_t, std::pair<uint32_t, uint32_t>> rows; // table: rows, rows in the piece
    for (const TableKnot& knot : knots) {
        if (knot.type != kRowKnot || IsNone(knot.table))
            continue;
        // For each table, counts its rows and how many of them lie wholly inside the piece.
        auto& [count, within] = rows[knot.table];
        ++count;
        within += inside(knot) ? 1 : 0;
    }
    std::vector<bool> keeps(knots.size(), false);
    for (size_t i = 0; i < knots.size(); ++i) {
        const TableKnot& knot = knots[i];
        if (knot.type == kTableKnot && !inside(knot)) {
            const auto found = rows.find(i);
            // Example: a table whose marker lies outside the piece but whose 3 rows are all inside
            // keeps its first row's markers, so it still has a row.
            if (found != rows.end() && found->second.first == found->second.second) {
                for (size_t r = i + 1; r < knots.size(); ++r) {
                    if (knots[r].type == kRowKnot && knots[r].table == i) {
                        keeps[r] = true;
                        break;
                    }
                }
            }
        }
        if (!inside(knot))
            keeps[i] = true;
    }
    for (size_t i = 0; i < knots.size(); ++i) {
        if (!keeps[i])
            continue;
        for (const uint32_t cp : knots[i].markers)
            if (cp >= piece.start && cp < piece.limit)
                kept.push_back(cp);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Deletes the piece but for the table structure it has to keep (`kept`, from
// keptTableMarkers); `out` as for ReplaceRangeSimple.
bool deleteKeepingTables(const DocRange& piece, const std::vector<uint32_t>& kept, DocRange* out) {
    KorvelDoc* doc = piece.doc;
    if (kept.empty())
        return ReplaceRangeSimple(piece, out, nullptr, 0);
    uint32_t limit = piece.limit;
    // Deletes from the back, between kept markers, so the earlier cps stay valid. Example: kept
    // {12, 20} in 10..25 deletes 21..25, then 13..20, then 10..12.
    for (size_t i = kept.size(); i-- > 0;) {
        if (kept[i] + 1 < limit &&
            !ReplaceRangeSimple({doc, kept[i] + 1, limit}, nullptr, nullptr, 0))
            return false;
        limit = kept[i];
    }
    return ReplaceRangeSimple({doc, piece.start, limit}, out, nullptr, 0);
}

// After a copy, the table and row markers among the copied text that make
// no whole table or row where they landed (a piece of a row, a row outside
// a table) go: a marker that closed a cell becomes a line feed, the others
// are removed, so the cells' text stays as paragraphs.
bool dropStrayTableMarkers(DocRange* inserted) {
    KorvelDoc* doc = inserted->doc;
    // The live range keeps `inserted` in step while markers are removed or replaced.
    ScopedLiveRange live(inserted, 0);
    // Each pass removes at least one marker, so the passes end.
    for (;;) {
        if (!HoldsTableMarker(*inserted))
            return true;
        std::vector<uint32_t> stray;
        const std::vector<TableKnot> knots = TablesAndRows(doc, &stray);
        const auto within = [&](uint32_t cp) {
            return cp >= inserted->start && cp < inserted->limit;
        };
        for (const TableKnot& knot : knots) {
            const auto in = std::count_if(knot.markers.begin(), knot.markers.end(), within);
            const bool closed = knot.markers.size() >= 2;
            const bool outsideTable = knot.type == kRowKnot &&
                                      (IsNone(knot.table) || knots[knot.table].type != kTableKnot);
            // A knot's markers are stray when only some of them lie in the copy, when it has fewer
            // than two markers, or when it is a row with no enclosing table.
            if (in > 0 && (size_t(in) < knot.markers.size() || !closed || outsideTable))
                std::copy_if(knot.markers.begin(), knot.markers.end(), std::back_inserter(stray),
                             within);
        }
        std::erase_if(stray, [&](uint32_t cp) { return !within(cp); });
        if (stray.empty())
            return true;
        std::sort(stray.begin(), stray.end());
        // Works from the highest cp down so the lower stray cps stay valid. A line feed has the
        // same length as the marker it replaces, so the range keeps its size in that case.
        for (size_t i = stray.size(); i-- > 0;) {
            const uint32_t cp = stray[i];
            const uint32_t index = KnotIndexAtCp(doc, cp);
            const bool closesCell = !IsNone(index) && KnotEntryAt(doc, index).type == kRowKnot &&
                                    KnotEntryAt(doc, index).kink != kFirstKink;
            const char16_t lineFeed = 0x000A;
            if (!ReplaceRangeSimple({doc, cp, cp + 1}, nullptr, closesCell ? &lineFeed : nullptr,
                                    closesCell ? 1 : 0))
                return false;
        }
    }
}

// Copies one source piece into the destination piece.
bool copyPiece(const DocRange& destination, const DocRange& source, DocRange* out,
               bool* newStyles) {
    // Properties and knots are laid over the inserted text afterwards, using the destination start
    // as their base.
    if (!copyText(destination, source, out))
        return false;
    const DocRange inserted{destination.doc, destination.start, out->limit};
    return copyProperties(inserted, source, true, newStyles) &&
           copyProperties(inserted, source, false, newStyles) &&
           copyKnots(destination.doc, destination.start, source, newStyles);
}

// Whether rows may go at cp: directly inside a table, not inside a row.
bool rowsBelongAt(KorvelDoc* doc, uint32_t cp) {
    std::vector<uint32_t> open;
    const MKArrayCP& knots = *doc->knots;
    // Keeps a stack of the table and row knots still open before cp. Rows belong only when the
    // innermost open one is a table.
    for (uint64_t k = 0; k < knots.count() && KnotCpAt(doc, k) < cp; ++k) {
        const KnotEntry& entry = KnotEntryAt(doc, k);
        if (entry.type != kTableKnot && entry.type != kRowKnot)
            continue;
        if (entry.kink == kFirstKink)
            open.push_back(entry.type);
        else if (entry.kink == kLastKink && !open.empty())
            open.pop_back();
    }
    return !open.empty() && open.back() == kTableKnot;
}

// The source row when the piece is one whole row.
bool wholeRow(const DocRange& piece, KnotRecord* row) {
    FetchKnot(piece.doc, piece.start, row, kRowKnot);
    return KnotFound(*row) && row->range.start == piece.start &&
           row->range.limit == piece.limit && row->markerCount >= 2;
}

bool copySource(const DocRange& destination, const DocRange& source, DocRange* out,
                bool* newStyles);

// A whole row copied where rows do not belong (outside a table) leaves its
// structure behind: each cell's contents become paragraphs of their own.
bool copyRowContents(DocRange* target, const KnotRecord& row, DocRange* out, bool* newStyles) {
    KorvelDoc* dst = target->doc;
    // Each pair of adjacent markers bounds one cell. Every cell, even an empty one, is followed by
    // a line feed.
    for (uint32_t i = 0; i + 1 < row.markerCount; ++i) {
        const DocRange cell{row.range.doc, row.markers[i] + 1, row.markers[i + 1]};
        if (cell.limit > cell.start) {
            DocRange copied;
            if (!copySource(*target, cell, &copied, newStyles))
                return false;
            *target = {dst, copied.limit, copied.limit};
        }
        DocRange mark;
        if (!ReplaceRangeSimpleWithString(*target, &mark, QStringLiteral("\n")))
            return false;
        *target = {dst, mark.limit, mark.limit};
        out->limit = std::max(out->limit, target->limit);
    }
    return true;
}

// Copies the whole source range over the destination, walking the source
// in pieces that keep knots whole.
bool copySource(const DocRange& destination, const DocRange& source, DocRange* out,
                bool* newStyles) {
    DocRange walk = source;
    // The live range keeps the walk valid while the destination document is being edited.
    ScopedLiveRange live(&walk, 0);
    DocRange target = destination;
    *out = {destination.doc, destination.start, destination.start};
    for (bool more = true; more;) {
        DocRange piece;
        more = NextEditRange(&walk, &piece, nullptr, kReadForCopy, nullptr);
        if (piece.limit <= piece.start)
            continue;
        KnotRecord row;
        // A whole row is copied as a row only where rows belong. Elsewhere it is either clipped to
        // the source or broken into its cells' contents.
        if (wholeRow(piece, &row) && !rowsBelongAt(destination.doc, target.start)) {
            // A row around the whole source (the walk widened a cell to it)
            // gives only the source's own text.
            if (piece.start < source.start || piece.limit > source.limit) {
                piece.start = std::max(piece.start, source.start);
                piece.limit = std::min(piece.limit, source.limit);
                if (piece.limit <= piece.start)
                    continue;
                DocRange copied{destination.doc, target.start, target.start};
                const bool copiedPiece = copyPiece(target, piece, &copied, newStyles);
                out->limit = std::max(out->limit, copied.limit);
                if (!copiedPiece)
                    return false;
                target = {destination.doc, copied.limit, copied.limit};
                continue;
            }
            if (!copyRowContents(&target, row, out, newStyles))
                return false;
            continue;
        }
        DocRange copied{destination.doc, target.start, target.start};
        const bool copiedPiece = copyPiece(target, piece, &copied, newStyles);
        out->limit = std::max(out->limit, copied.limit);
        if (!copiedPiece)
            return false;
        target = {destination.doc, copied.limit, copied.limit};
    }
    return true;
}

// Inserts the line feed that a deletion took from the end of the story
// before a chapter boundary.
bool keepStoryEnd(KorvelDoc* doc, uint32_t cp, bool* answered) {
    const MKArrayCP& chapters = *doc->chapterStarts;
    // Needs at least two chapters and a cp of 2 or more.
    if (chapters.count() < 2 || cp < 2)
        return true;
    const uint32_t chapter = SafeIndexOfCp(chapters, cp, false);
    const uint32_t before = SafeIndexOfCp(chapters, cp - 2, false);
    // This acts only when cp − 2 and cp fall in adjacent chapters, that is, when a chapter
    // boundary lies just before cp.
    if (chapter == 0 || before + 1 != chapter)
        return true;
    const auto boundary = static_cast<uint32_t>(chapters.cpAtIndex(chapter));
    if (boundary == 0 || UnitAt(doc, boundary - 1) == 0x000A)
        return true;
    *answered = true;
    const char16_t lineFeed = 0x000A;
    return ReplaceRangeSimple({doc, boundary, boundary}, nullptr, &lineFeed, 1);
}

// A same-document source is copied through a scratch document first, so
// that the edits of the copy never move or grow the text being read.
KorvelDocPtr scratchCopy(const DocRange& source) {
    return NewDocWithRangeCopy(source, kExtractDoc);
}

bool replaceInForceMode(DocRange* target, DocRange* work, const DocRange* source, bool* newStyles) {
    // The force flag lets ReplaceRangeSimple edit at cp 0 for this scope and is restored
    // afterwards.
    ScopedEditFlag force(&EditingState::forceEdit);
    if (!source)
        return ReplaceRangeSimple(*work, target, nullptr, 0);
    DocRange copied{work->doc, work->start, work->start};
    if (copyPiece(*work, *source, &copied, newStyles)) {
        target->limit = copied.limit;
        return true;
    }
    // On failure, whatever part of the copy was inserted is removed again.
    ReplaceRangeSimple({work->doc, work->start, std::max(copied.limit, work->start)}, nullptr,
                       nullptr, 0);
    return false;
}

} // namespace

bool ReplaceRangeCore(DocRange* target, const DocRange* source, bool force) {
    KorvelDoc* doc = target->doc;
    if (!doc || target->limit < target->start ||
        target->limit > static_cast<uint32_t>(doc->totalLength))
        return false;
    DocRange clamped;
    if (source) {
        if (!source->doc)
            return false;
        // The source is clamped to its document's text. An empty source counts as no source unless
        // force is set.
        clamped = *source;
        clamped.limit = std::min(clamped.limit, static_cast<uint32_t>(source->doc->totalLength));
        clamped.start = std::min(clamped.start, clamped.limit);
        source = (force || clamped.limit > clamped.start) ? &clamped : nullptr;
    }
    const int64_t length = source ? source->limit - source->start : 0;
    if (static_cast<int64_t>(doc->userLength) + length - (target->limit - target->start) >
        kMaxUserLength) {
        doc->sizeLimitHit = 1;
        return false;
    }
    KorvelDocPtr scratch;
    // The scratch copy's text runs from the end of the knot at cp 0 to one unit before its user
    // length.
    if (source && source->doc == doc) {
        scratch = scratchCopy(*source);
        if (!scratch)
            return false;
        clamped = {scratch.get(), KnotLimitCp(scratch.get(), 0),
                   static_cast<uint32_t>(scratch->userLength) - 1};
        source = &clamped;
    }

    DocRange work = *target;
    // The working range's start follows text inserted at it, so pieces come after each copy.
    ScopedLiveRange live(&work, kLiveRangeStartFollowsInsert);
    // The list cache is invalidated over at least one unit, even for an empty target.
    InvalListCache({doc, work.start, std::max(work.start + 1, work.limit)});
    bool newStyles = false;
    bool ok = true;
    if (force) {
        ok = replaceInForceMode(target, &work, source, &newStyles);
    } else {
        EditingState& editing = CurrentEditingState();
        editing.postReplaceCp = kNone;
        ScopedDeferral deferral(doc->window != nullptr);
        Pane* pane = CurrentPane(doc);
        DocRange paneRange;
        GetPaneRange(doc, pane, &paneRange);
        // When the target runs from the pane's visible start to the pane's limit, the range stops
        // one unit short, so the pane's last unit stays.
        if (work.start == VisibleCpCore(doc, pane, paneRange.start, true, false) &&
            work.limit == paneRange.limit && work.limit > work.start)
            --work.limit;
        if (work.start >= static_cast<uint32_t>(doc->totalLength))
            return false;
        uint32_t mode = source ? kReplaceWithSource : kDeletePieces;
        bool sourcePending = source != nullptr;
        // The first piece is always handled, even when NextEditRange already reports that it is
        // the last, so an empty target still receives the source.
        for (bool firstPiece = true;; firstPiece = false) {
            DocRange piece;
            const bool more = NextEditRange(&work, &piece, nullptr, mode, source);
            if (!firstPiece && !more)
                break;
            if (source)
                mode = kReplaceAfterFirstPiece;
            // The target's start moves down to the first piece edited.
            if (piece.limit > piece.start || sourcePending) {
                target->start = std::min(target->start, piece.start);
                if (!sourcePending) {
                    if (!deleteKeepingTables(piece, keptTableMarkers(doc, piece), target)) {
                        ok = false;
                        break;
                    }
                    if (IsNone(editing.postReplaceCp))
                        editing.postReplaceCp = piece.start;
                } else {
                    sourcePending = false;
                    // What the copy replaces goes first, keeping the tables it cuts.
                    if (const std::vector<uint32_t> kept = keptTableMarkers(doc, piece);
                        !kept.empty()) {
                        if (!deleteKeepingTables(piece, kept, nullptr)) {
                            ok = false;
                            break;
                        }
                        // With the cut tables already handled, the piece is emptied so that the
                        // copy is purely inserted.
                        piece.limit = piece.start;
                    }
                    DocRange copied{doc, piece.start, piece.start};
                    if (!copySource(piece, *source, &copied, &newStyles)) {
                        // Undoes the partial copy on failure.
                        ReplaceRangeSimple(
                            {doc, target->start, std::max(copied.limit, target->start)}, nullptr,
                            nullptr, 0);
                        ok = false;
                        break;
                    }
                    DocRange inserted{doc, piece.start, copied.limit};
                    if (!dropStrayTableMarkers(&inserted)) {
                        ok = false;
                        break;
                    }
                    copied.limit = inserted.limit;
                    target->limit = copied.limit;
                    editing.postReplaceCp = copied.limit;
                    // The walk resumes after the copy, so the inserted text is never deleted.
                    work.start = std::max(work.start, copied.limit);
                    work.limit = std::max(work.limit, work.start);
                }
            }
            if (!more)
                break;
        }
        if (ok) {
            if (IsNone(editing.postReplaceCp))
                editing.postReplaceCp = target->start;
            if (!source) {
                bool answered = false;
                // Only deletions can take the line feed from the end of a story.
                const bool inserted = keepStoryEnd(doc, editing.postReplaceCp, &answered);
                if (answered)
                    ok = inserted;
            }
        }
    }
    if (ok && source) {
        // The repair covers everything from the target's start to the furthest point that the work
        // or the copy reached.
        DocRange repaired{doc, target->start, std::max(work.limit, target->limit)};
        ScopedLiveRange repairedLive(&repaired, 0);
        repairBookmarks(doc, source->doc, &repaired);
    }
    // The style list is rebuilt only when copying added styles and the document has a window.
    if (newStyles && doc->window)
        RebuildStyleList(doc);
    return ok;
}
