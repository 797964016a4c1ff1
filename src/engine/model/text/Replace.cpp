/*
 * Replaces a range of a document's text and then brings every structure keyed by cp into line with
 * the new text. ReplaceRangeSimple first splits pieces at the range's edges, plans where the new
 * units go and replaces the piece entries between those edges. The new units go into the free tail
 * of the newest text block when they fit, and otherwise partly or wholly into a fresh block. It
 * then updates the knot and start tables, find marks, mark ranges, the list-number cache,
 * character and paragraph runs, panes and live ranges. Each of these is adjusted by delta = count
 * − (limit − start), using the pre-edit start and limit. The process-wide EditingState decides
 * whether cp 0 may be edited and whether the list cache is invalidated.
 */
#include "text/Replace.h"

#include "document/PaneView.h"

#include "document/FindState.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"
#include "text/TextStore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A one-shot failure switch set by detail::FailNextBlockAllocation; planNewPieces clears it only
// when a fresh block is actually needed.
bool s_failNextBlock = false;

// Whether removing the unit may change the paragraphs around it: a
// paragraph's end, or the knot marker U+0001.
bool endsParagraphOrIsMarker1(char16_t unit) {
    return unit == 0x0001 || EndsParagraph(unit);
}

// Each piece entry stores a raw char16_t pointer into a text block, so the pointer is copied out
// of the entry's bytes with memcpy.
const char16_t* pieceAddress(const KorvelDoc* doc, uint64_t index) {
    const char16_t* address = nullptr;
    std::memcpy(&address, doc->pieces->entryAtIndex(index), sizeof(address));
    return address;
}

// Writes both halves of a piece entry; callers must keep the cps ascending across the table.
void setPiece(KorvelDoc* doc, uint64_t index, uint32_t cp, const char16_t* address) {
    doc->pieces->replaceCp(static_cast<int32_t>(cp), index);
    doc->pieces->replaceEntryAtIndex(index, &address);
}

// The index of the piece that starts at cp, splitting the piece that holds
// it when none does; the terminal's index for the text's end.
bool splitPieceAt(KorvelDoc* doc, uint32_t cp, uint64_t* index) {
    // Example: with a piece at cp 10 and cp 14 asked for, the new entry goes at holding + 1 with
    // cp 14 and points 4 units into the same block. No text is copied, and both halves still read
    // the same units.
    MKArrayCP& pieces = *doc->pieces;
    // A cp at or past the text's end maps to count(), the terminal entry's index.
    if (cp >= static_cast<uint32_t>(doc->totalLength)) {
        *index = pieces.count();
        return true;
    }
    int32_t pieceCp = 0;
    const uint64_t holding = pieces.indexOfCp(static_cast<int32_t>(cp), &pieceCp);
    if (static_cast<uint32_t>(pieceCp) == cp) {
        *index = holding;
        return true;
    }
    const char16_t* address = pieceAddress(doc, holding) + (cp - static_cast<uint32_t>(pieceCp));
    if (!pieces.insertEntry(&address, holding + 1, static_cast<int32_t>(cp)))
        return false;
    *index = holding + 1;
    return true;
}

// With noquotes set, the curly single and double quotes become straight ' and ". The unit count
// never changes, so the callers' counts stay valid.
void storeUnits(const KorvelDoc* doc, char16_t* to, const char16_t* from, uint32_t count) {
    if (!doc->docProps.noquotes) {
        std::memcpy(to, from, count * sizeof(char16_t));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        char16_t unit = from[i];
        if (unit == 0x2018 || unit == 0x2019)
            unit = 0x0027;
        else if (unit == 0x201C || unit == 0x201D)
            unit = 0x0022;
        to[i] = unit;
    }
}

// Adds delta to the cps of the entries from `index` on, the terminal included.
void shiftFrom(MKArrayCP& table, uint64_t index, int64_t delta) {
    if (delta == 0)
        return;
    for (uint64_t i = index; i <= table.count(); ++i)
        table.replaceCp(static_cast<int32_t>(table.cpAtIndex(i) + delta), i);
}

// Deletes the entries at [start, limit - 1]; answers their count and first index.
uint64_t deleteWithin(MKArrayCP& table, uint32_t start, uint32_t limit, uint64_t* first,
                      bool keepFirst = false) {
    // Example: with cps 0, 5, 9, 12, start 5 and limit 12, entries 5 and 9 are deleted, the answer
    // is 2 and first is 1. keepFirst never lets entry 0 be deleted.
    uint64_t i = FirstIndexAtOrAfter(table, start);
    if (keepFirst && i == 0)
        i = 1;
    uint64_t j = i;
    while (j < table.count() && static_cast<int64_t>(table.cpAtIndex(j)) < limit)
        ++j;
    if (first)
        *first = i;
    if (j > i)
        table.deleteEntries(j - i, i);
    return j > i ? j - i : 0;
}

// Shifts the entries after start (at it too) and the terminal by delta.
void shiftAfter(MKArrayCP& table, uint32_t start, int64_t delta) {
    shiftFrom(table, FirstIndexAtOrAfter(table, start), delta);
}

// A GUID value below -1 encodes the marked bookmark index -2 − value; any other value is a plain
// index. Indexes below first stay as they are. Deleted ones become kNone, and later ones drop by
// `deleted` in the same encoding. Example: -5 is marked index 3; with first 1 and deleted 1 it
// becomes index 2, which is -4.
uint32_t renumberedGuid(uint32_t value, uint64_t first, uint64_t deleted) {
    if (IsNone(value))
        return value;
    const auto asSigned = static_cast<int32_t>(value);
    const bool mark = asSigned < -1;
    const uint64_t index =
        mark ? static_cast<uint64_t>(-2 - static_cast<int64_t>(asSigned)) : value;
    if (index < first)
        return value;
    if (index < first + deleted)
        return kNone;
    const auto lowered = static_cast<int64_t>(index - deleted);
    return mark ? static_cast<uint32_t>(static_cast<int32_t>(-2 - lowered))
                : static_cast<uint32_t>(lowered);
}

void emptyTableCaches(KorvelDoc* doc) {
    ClearKnotRecord(doc->tableCache.get(), doc);
    ClearKnotRecord(doc->rowCache.get(), doc);
}

// Keeps the knot table and the per-type start tables in step; answers
// whether the current pane's line cache must be emptied at the end.
bool adjustKnots(KorvelDoc* doc, uint32_t start, uint32_t limit, int64_t delta) {
    // Every deletion uses the pre-edit cps, and only then are the five tables shifted by delta.
    // Removing a chapter start resets each pane's paragraph cache and the table caches. Trashing
    // is asked for only when a single chapter start is left and the current pane is the main pane.
    bool trash = false;
    deleteWithin(*doc->knots, start, limit, nullptr);
    if (deleteWithin(*doc->chapterStarts, start, limit, nullptr) > 0) {
        for (uint32_t p = 0; p < doc->paneCount; ++p)
            doc->panes[p].paraCacheStart = doc->panes[p].paraCacheLimit = -1;
        emptyTableCaches(doc);
        trash = doc->chapterStarts->count() == 1 && CurrentPane(doc)->paneType == kMainPane;
    }
    uint64_t first = 0;
    // The GUID table refers to bookmarks by their index in bookmarkStarts, so the deleted span
    // (first, deleted) renumbers every reference.
    const uint64_t deleted = deleteWithin(*doc->bookmarkStarts, start, limit, &first);
    if (deleted > 0) {
        MKArrayString& guids = *doc->bookmarkGuids;
        for (uint64_t i = 0; i < guids.count(); ++i) {
            uint32_t value = 0;
            guids.getEntry(&value, i);
            value = renumberedGuid(value, first, deleted);
            guids.replaceEntryAtIndex(i, &value);
        }
        ForgetBookmarkSearches();
    }
    deleteWithin(*doc->tableStarts, start, limit, nullptr);
    deleteWithin(*doc->listStarts, start, limit, nullptr);
    for (MKArrayCP* table : {doc->bookmarkStarts.get(), doc->chapterStarts.get(), doc->knots.get(),
                             doc->listStarts.get(), doc->tableStarts.get()})
        shiftAfter(*table, start, delta);
    return trash;
}

// Flags the list holding cp (beginning before it) for renumbering and marks
// its cache entry there invalid.
void invalidateListAt(KorvelDoc* doc, uint32_t cp, bool atLimit) {
    // Does nothing when cp is not inside a list, or when the list begins at cp. Setting the low
    // byte of the list knot's `a` to 1 keeps its upper bits.
    DocRange list{doc, cp, cp};
    if (!CpIsWithinKnot(doc, cp, kListKnot, &list) || list.start >= cp)
        return;
    const uint32_t index = KnotIndexAtCp(doc, list.start);
    if (!IsNone(index)) {
        auto* entry = static_cast<KnotEntry*>(doc->knots->entryAtIndex(index));
        entry->a = static_cast<int32_t>((static_cast<uint32_t>(entry->a) & ~0xFFu) | 1u);
    }
    MKArrayCP& cache = *doc->listNumberCache;
    const uint32_t invalid = kNone;
    // At the limit, an invalid entry is made to sit exactly at cp, by replacing or inserting one.
    // It survives the later deleteWithin(start, limit) and then shifts with the text after the
    // edit.
    if (atLimit) {
        const uint64_t i = FirstIndexAtOrAfter(cache, cp);
        if (i < cache.count() && static_cast<uint32_t>(cache.cpAtIndex(i)) == cp)
            cache.replaceEntryAtIndex(i, &invalid);
        else
            cache.insertEntry(&invalid, i, static_cast<int32_t>(cp));
        return;
    }
    // At the start, the entry before the first one at or after cp is invalidated, which is the
    // entry covering cp.
    const uint64_t i = FirstIndexAtOrAfter(cache, cp);
    if (i > 0)
        cache.replaceEntryAtIndex(i - 1, &invalid);
}

void adjustListCache(KorvelDoc* doc, uint32_t start, uint32_t limit, int64_t delta) {
    // Under knotEditing the list knots and cache entries are not touched; only the positions
    // shift.
    if (!CurrentEditingState().knotEditing) {
        invalidateListAt(doc, limit, true);
        invalidateListAt(doc, start, false);
    }
    deleteWithin(*doc->listNumberCache, start, limit, nullptr);
    shiftAfter(*doc->listNumberCache, start, delta);
}

uint32_t runValue(const MKArrayCP& runs, uint64_t index) {
    uint32_t value = 0;
    runs.getEntry(&value, index);
    return value;
}

// Character or paragraph runs: runs that began inside the replaced range
// go, the run covering the limit starts at the limit (so inserted text
// takes the run before it), later runs shift, the first run stays at cp 0,
// and runs after the one holding start that carry its record merge into it.
void adjustPropIndexes(MKArrayCP& runs, uint32_t start, uint32_t limit, int64_t delta) {
    // Example: runs at 0, 4, 8 and 12, start 3, limit 10, delta -7. Here first is 1 and end is 3.
    // The run at 8 is moved to 10 and the run at 4 is deleted, giving 0, 10, 12. The shift then
    // gives 0, 3, 5, so 8's record now begins where the old text at 10 does.
    const uint64_t first = FirstIndexAtOrAfter(runs, start);
    uint64_t end = first;
    while (end < runs.count() && static_cast<int64_t>(runs.cpAtIndex(end)) <= limit)
        ++end;
    // When the limit reaches maxCp(), no later text needs a run, so the runs in range are dropped.
    // Entry 0 is never among them.
    if (static_cast<int64_t>(limit) >= runs.maxCp()) {
        const uint64_t from = std::max<uint64_t>(first, 1);
        if (end > from)
            runs.deleteEntries(end - from, from);
    } else if (end > first) {
        runs.replaceCp(static_cast<int32_t>(limit), end - 1);
        if (end - 1 > first)
            runs.deleteEntries(end - 1 - first, first);
    }
    shiftFrom(runs, FirstIndexAtOrAfter(runs, limit), delta);
    // When start is 0, the run moved to the limit can be entry 0; this resets it to cp 0.
    if (runs.count() > 0 && runs.cpAtIndex(0) != 0)
        runs.replaceCp(0, 0);
    // The run now holding start is looked up in the shifted cps, and identical neighbours after it
    // are folded in.
    const uint64_t holding = SafeIndexOfCp(runs, start, false);
    while (holding + 1 < runs.count() && runValue(runs, holding + 1) == runValue(runs, holding))
        runs.deleteEntryAtIndex(holding + 1);
}

void adjustPanes(KorvelDoc* doc, uint32_t start, uint32_t limit, int64_t delta) {
    for (uint32_t p = 0; p < doc->paneCount; ++p) {
        Pane& pane = doc->panes[p];
        const int64_t ps = pane.paraCacheStart;
        const int64_t pl = pane.paraCacheLimit;
        // Panes without a window or view only lose their paragraph cache.
        if (!doc->window || !pane.view) {
            pane.paraCacheStart = pane.paraCacheLimit = -1;
            continue;
        }
        if (MKArrayCP* cache = pane.lineCache.get()) {
            // Entry 0 is kept. Shifting from start + 1 leaves a line that begins exactly at the
            // edit point where it is.
            deleteWithin(*cache, start, limit, nullptr, true);
            shiftAfter(*cache, start + 1, delta);
        }
        if (IsNone(pane.selectedObject)) {
            // A start before the range stays where it is, a start past the limit shifts, and a
            // start inside [start, limit] collapses to start. Negative values pass through
            // unchanged.
            auto moveStart = [&](int32_t s) {
                if (s < 0 || static_cast<uint32_t>(s) < start)
                    return s;
                return static_cast<uint32_t>(s) > limit ? static_cast<int32_t>(s + delta)
                                                        : static_cast<int32_t>(start);
            };
            // Example: selection 5..15, replacement of 8..12 by 1 unit (delta -3) gives 5..12. A
            // limit inside [start, limit) collapses to start.
            auto moveLimit = [&](int32_t e) {
                if (e < 0 || static_cast<uint32_t>(e) < start)
                    return e;
                return static_cast<uint32_t>(e) < limit ? static_cast<int32_t>(start)
                                                        : static_cast<int32_t>(e + delta);
            };
            const bool empty = pane.selStart == pane.selLimit;
            pane.selStart = moveStart(pane.selStart);
            // An empty selection stays a caret at the moved start.
            pane.selLimit = empty ? pane.selStart : moveLimit(pane.selLimit);
            pane.selectionOrigin = -1;
        }
        if (ps < 0)
            continue;
        // A paragraph cache entirely after the edit shifts. With keepParaCacheOnEdit, an edit
        // whose limit lies inside the cache only moves the cache's limit. Any other overlap (pl >
        // start) drops the cache, and a cache ending at or before start is untouched.
        if (ps > static_cast<int64_t>(limit)) {
            pane.paraCacheStart = static_cast<int32_t>(ps + delta);
            pane.paraCacheLimit = static_cast<int32_t>(pl + delta);
        } else if (doc->keepParaCacheOnEdit && ps < limit && limit + 1 < pl) {
            pane.paraCacheLimit = static_cast<int32_t>(pl + delta);
        } else if (pl > static_cast<int64_t>(start)) {
            pane.paraCacheStart = pane.paraCacheLimit = -1;
        }
    }
}

// Stores the new units after the pieces before `index` and answers the
// number of piece entries that now describe them.
struct NewPieces {
    uint32_t inRoom = 0;        // units put in the newest block's free room
    bool growsPrevious = false; // the piece before simply grows over them
    char16_t* room = nullptr;   // where they go
    // The block is allocated during planning and moved into doc->blocks only after its units are
    // stored.
    std::unique_ptr<char16_t[]> block;
    uint32_t blockUnits = 0;
    uint32_t rest = 0;
    // growsPrevious means the room continues the previous piece's text, so it needs no entry.
    // Example: 3 units in the room, not growing, plus 5 in a fresh block, gives 2 entries.
    uint32_t entries() const { return (inRoom > 0 && !growsPrevious ? 1 : 0) + (rest > 0 ? 1 : 0); }
};

// A count of 0 plans nothing, so entries() is 0 and the edit is a pure deletion.
bool planNewPieces(KorvelDoc* doc, uint64_t index, uint32_t start, uint32_t count,
                   NewPieces* plan) {
    if (count == 0)
        return true;
    plan->inRoom = std::min(count, doc->lastBlockFree);
    if (plan->inRoom > 0) {
        plan->room = doc->blocks.back().get() + (doc->lastBlockCapacity - doc->lastBlockFree);
        if (index > 0) {
            const uint32_t previousCp = static_cast<uint32_t>(doc->pieces->cpAtIndex(index - 1));
            // The previous piece grows over the new units only if its text, read up to start, ends
            // exactly at the block's first free unit.
            plan->growsPrevious = pieceAddress(doc, index - 1) + (start - previousCp) == plan->room;
        }
    }
    plan->rest = count - plan->inRoom;
    if (plan->rest == 0)
        return true;
    // The fresh block holds at least kTextBlockUnits, so its leftover room serves later inserts.
    plan->blockUnits = std::max(kTextBlockUnits, plan->rest);
    if (s_failNextBlock) {
        s_failNextBlock = false;
        return false;
    }
    plan->block.reset(new (std::nothrow) char16_t[plan->blockUnits]);
    if (!plan->block)
        return false;
    // Reserving here means the later push_back cannot throw after units have been stored and piece
    // entries rewritten.
    try {
        doc->blocks.reserve(doc->blocks.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

EditingState& CurrentEditingState() {
    // A function-local static that is built on first use and shared by every caller.
    static EditingState state;
    return state;
}

void ResetEditingState() {
    CurrentEditingState() = EditingState{};
}

void detail::FailNextBlockAllocation() {
    s_failNextBlock = true;
}

void TrashDraft(KorvelDoc* doc, Pane* pane, bool resetTop) {
    // Without a window, a pane or a line cache there is nothing to redraw.
    if (!doc || !doc->window || !pane || !pane->lineCache)
        return;
    DocRange range;
    GetPaneRange(doc, pane, &range);
    if (resetTop || pane->topCp >= static_cast<int32_t>(range.limit))
        pane->topCp = static_cast<int32_t>(range.start);
    pane->partialOffset = 0;
    pane->lineCache->setCount(0, static_cast<int32_t>(range.limit));
    if (PaneView* view = PaneViewOf(pane))
        view->setNeedsDisplay();
    NoteNewScrollPosition(doc, pane);
}

void DeleteEntriesInRange(const DocRange& target, MKArrayCP* table, bool keepFirst) {
    if (!table || !target.doc)
        return;
    uint64_t first = 0;
    // first < count() means some entry remains after the deleted ones, so its lines may now show
    // different text.
    if (deleteWithin(*table, target.start, target.limit, &first, keepFirst) > 0 &&
        first < table->count())
        InvalText({target.doc, target.start, static_cast<uint32_t>(target.doc->userLength)}, false);
}

bool ReplaceRangeSimple(const DocRange& target, DocRange* out, const char16_t* text,
                        uint32_t count) {
    KorvelDoc* doc = target.doc;
    if (!doc)
        return false;
    const uint32_t start = target.start;
    const uint32_t limit = target.limit;
    const auto total = static_cast<uint32_t>(doc->totalLength);
    // Because start must be below totalLength, an empty range at the text's very end is refused as
    // well.
    if (start >= total || limit < start || limit > total)
        return false;
    // A null text means a pure deletion of the range.
    if (!text)
        count = 0;
    // Example: replacing 10..14 by 2 units gives delta -2.
    const int64_t delta = static_cast<int64_t>(count) - (limit - start);
    // Both the user length and totalLength are checked against their limits, the latter so that
    // the int32 cps cannot overflow.
    if (static_cast<int64_t>(doc->userLength) + delta > kMaxUserLength ||
        static_cast<int64_t>(doc->totalLength) + delta > INT32_MAX) {
        doc->sizeLimitHit = 1;
        return false;
    }
    if (start == 0 && !CurrentEditingState().forceEdit)
        return false;

    uint64_t atLimit = 0;
    uint64_t atStart = 0;
    // Splitting at the start may add a piece before the limit's, so the
    // limit's index is taken again afterwards.
    if (!splitPieceAt(doc, limit, &atLimit) || !splitPieceAt(doc, start, &atStart) ||
        !splitPieceAt(doc, limit, &atLimit))
        return false;
    bool paraEndRemoved = false;
    // Only the removed units are scanned, and the scan stops at the first paragraph end or marker;
    // the answer tells InvalText how widely to invalidate.
    for (uint32_t cp = start; cp < limit && !paraEndRemoved;) {
        uint32_t pieceEnd = 0;
        const char16_t* units = DocumentTextPtr(doc, cp, &pieceEnd);
        const uint32_t end = std::min(pieceEnd, limit);
        for (uint32_t i = 0; i < end - cp && !paraEndRemoved; ++i)
            paraEndRemoved = endsParagraphOrIsMarker1(units[i]);
        cp = end;
    }

    NewPieces plan;
    // Planning happens before any piece entry is replaced or any unit stored, so a failed
    // allocation leaves the piece texts intact.
    if (!planNewPieces(doc, atStart, start, count, &plan))
        return false;
    const uint64_t removed = atLimit - atStart;
    const uint64_t wanted = plan.entries();
    // Resizes the entries between the two edges to the count the plan needs. Example: 3 removed
    // pieces and 2 wanted entries delete one entry.
    if (wanted > removed) {
        if (!doc->pieces->insertEntries(wanted - removed, atStart))
            return false;
    } else if (removed > wanted) {
        doc->pieces->deleteEntries(removed - wanted, atStart);
    }
    uint64_t next = atStart;
    // The room's units come first and the fresh block's after them, in text order.
    if (plan.inRoom > 0) {
        storeUnits(doc, plan.room, text, plan.inRoom);
        doc->lastBlockFree -= plan.inRoom;
        if (!plan.growsPrevious)
            setPiece(doc, next++, start, plan.room);
    }
    if (plan.rest > 0) {
        storeUnits(doc, plan.block.get(), text + plan.inRoom, plan.rest);
        setPiece(doc, next++, start + plan.inRoom, plan.block.get());
        // The fresh block becomes the newest, so its free tail is offered to the next insert.
        doc->lastBlockCapacity = plan.blockUnits;
        doc->lastBlockFree = plan.blockUnits - plan.rest;
        doc->blocks.push_back(std::move(plan.block));
    }
    // Invalidation happens before the shifts, while the target's cps still describe the old text.
    InvalText(target, paraEndRemoved);
    // Only the pieces after the new ones, the terminal included, move by delta.
    shiftFrom(*doc->pieces, next, delta);

    const bool trash = adjustKnots(doc, start, limit, delta);
    for (MKArrayCP* table : {doc->findMarks.get(), doc->markRanges.get()}) {
        DeleteEntriesInRange(target, table, false);
        shiftAfter(*table, start, delta);
    }
    adjustListCache(doc, start, limit, delta);
    adjustPropIndexes(*doc->charRuns, start, limit, delta);
    adjustPropIndexes(*doc->paraRuns, start, limit, delta);

    doc->textChanged = 1;
    // The table and row caches are emptied when caching is off or either cached range reaches the
    // edit's start.
    if (doc->noKnotCaches || doc->tableCache->range.limit >= start ||
        doc->rowCache->range.limit >= start)
        emptyTableCaches(doc);
    adjustPanes(doc, start, limit, delta);
    MoveLiveRanges(doc, start, limit, delta);

    // `out` may be the target itself, so it is written only after the last read of the target.
    if (out)
        *out = {doc, start, start + count};
    doc->totalLength = static_cast<int32_t>(doc->totalLength + delta);
    // The user length changes only when the edit begins within the user text.
    if (start <= static_cast<uint32_t>(doc->userLength))
        doc->userLength = static_cast<int32_t>(doc->userLength + delta);
    if (DeferralLevel() > 0)
        AccumulateDefer({doc, start, start + count});
    // Trashing comes last, once the pane range reflects the new text.
    if (trash)
        TrashDraft(doc, CurrentPane(doc), false);
    return true;
}

bool ReplaceRangeSimpleWithString(const DocRange& target, DocRange* out, const QString& text) {
    // QString stores UTF-16, so its units and size() pass straight through.
    return ReplaceRangeSimple(target, out, reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<uint32_t>(text.size()));
}
