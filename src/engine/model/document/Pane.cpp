/*
 * Keeps each document's pane records and answers which pane is current and what span of text it
 * shows. CurrentPane is the usual entry point: it prefers an override pane, then the indexed pane,
 * and otherwise adds a main pane through SetupPane and InitPane, falling back to a shared failsafe
 * record. Panes sit in the document's array of kMaxPanes slots, packed from index 0 with paneCount
 * in use, and FreePane keeps them packed. InvalText walks every pane's line cache and uses
 * SafeIndexOfCp to find the cached lines that a changed range can touch.
 */
#include "document/Pane.h"

#include "text/EditPieces.h"
#include "properties/InsertionProps.h"
#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "text/TextStore.h"

#include <algorithm>

// A single static record shared by every caller; CurrentPane wipes and reinitialises it each time
// it hands it out, so nothing kept in it lasts to the next fallback.
Pane& FailsafePane() {
    static Pane pane;
    return pane;
}

Pane* CurrentPane(KorvelDoc* doc) {
    if (!doc)
        return nullptr;
    if (doc->overridePane)
        return doc->overridePane;
    if (doc->paneCount > 0) {
        // An index left out of range, for example after panes were freed, is snapped back to the
        // first pane instead of being rejected.
        if (doc->currentPaneIndex >= doc->paneCount)
            doc->currentPaneIndex = 0;
        return &doc->panes[doc->currentPaneIndex];
    }
    doc->currentPaneIndex = 0;
    // No pane exists yet, so a main pane with no view and no story is added.
    if (SetupPane(doc, nullptr, kMainPane, kNone))
        return &doc->panes[0];
    // The array is full or InitPane failed, so the shared failsafe is reset, initialised in place
    // and returned.
    Pane& failsafe = FailsafePane();
    failsafe = Pane{};
    InitPane(doc, &failsafe, nullptr, kMainPane, kNone);
    return &failsafe;
}

bool SetupPane(KorvelDoc* doc, QObject* view, uint32_t paneType, uint32_t storyIndex) {
    if (doc->paneCount >= kMaxPanes)
        return false;
    // The new pane is made current and counted before InitPane runs, so a CurrentPane call during
    // setup returns this record unless an override pane is set; on failure the slot, count and
    // current index are put back.
    const uint32_t oldCurrent = doc->currentPaneIndex;
    const uint32_t index = doc->paneCount;
    doc->currentPaneIndex = index;
    Pane* pane = &doc->panes[index];
    *pane = Pane{};
    ++doc->paneCount;
    if (InitPane(doc, pane, view, paneType, storyIndex))
        return true;
    *pane = Pane{};
    doc->currentPaneIndex = oldCurrent;
    doc->paneCount = index;
    return false;
}

bool InitPane(KorvelDoc* doc, Pane* pane, QObject* view, uint32_t paneType, uint32_t storyIndex) {
    if (!pane)
        return false;
    Pane fresh{};
    fresh.view = view;
    fresh.scale = 1.0f;
    fresh.paraCacheStart = -1;
    fresh.paraCacheLimit = -1;
    fresh.paneType = paneType;
    // Types 0 and 1 never carry a story index, whatever was passed.
    fresh.storyIndex = paneType <= kMainPane ? kNone : storyIndex;
    *pane = std::move(fresh);

    DocRange range;
    GetPaneRange(doc, pane, &range);
    pane->topCp = static_cast<int32_t>(range.start);
    // The selection starts collapsed at the first cp a caret may stand on, which can lie after the
    // pane's top cp.
    const uint32_t first = VisibleCpCore(doc, pane, range.start, true, false);
    pane->selStart = pane->selLimit = static_cast<int32_t>(first);
    pane->lineCache = MKArrayCP::create(
        sizeof(LineCacheEntry), 50, static_cast<int32_t>(range.limit), MKArrayCP::kFirstOfSharedCp);
    if (!pane->lineCache)
        return false;
    pane->cellSelStart = pane->cellSelLimit = kNone;
    pane->selectedObject = kNone;
    SetInsertionPropsFromText(doc, pane);
    // Reset again after SetInsertionPropsFromText, so the pane starts with no paragraph cache
    // whatever that call left.
    pane->paraCacheStart = pane->paraCacheLimit = -1;
    pane->sideMargin = 12.0f;
    return true;
}

// Clears the slot, then shifts later panes down one place so the used slots stay packed from 0; an
// out-of-range index does nothing.
void FreePane(KorvelDoc* doc, uint32_t index) {
    if (index >= doc->paneCount)
        return;
    doc->panes[index] = Pane{};
    --doc->paneCount;
    // Example: with two panes, freeing index 0 moves pane 1 into slot 0 and clears slot 1; freeing
    // index 1 only clears it and lowers a current index above 0.
    if (index < doc->paneCount) {
        for (uint32_t i = index; i < doc->paneCount; ++i)
            doc->panes[i] = std::move(doc->panes[i + 1]);
        doc->panes[doc->paneCount] = Pane{};
    } else if (doc->currentPaneIndex > 0) {
        --doc->currentPaneIndex;
    }
}

void FreeAllPanes(KorvelDoc* doc) {
    // Freed from the last slot down, so no pane has to be shifted.
    for (uint32_t i = doc->paneCount; i > 0; --i)
        FreePane(doc, i - 1);
    doc->currentPaneIndex = 0;
    doc->paneCount = 0;
}

void GetPaneRange(KorvelDoc* doc, const Pane* pane, DocRange* out) {
    const MKArrayCP& chapters = *doc->chapterStarts;
    // A pane is held to one chapter only when the document allows it and its story index names an
    // existing chapter; that chapter runs from its start cp to the next chapter's start.
    if (!doc->wholeTextPanes && pane && pane->storyIndex < chapters.count()) {
        *out = {doc, static_cast<uint32_t>(chapters.cpAtIndex(pane->storyIndex)),
                static_cast<uint32_t>(chapters.cpAtIndex(pane->storyIndex + 1))};
        return;
    }
    *out = {doc, 0, static_cast<uint32_t>(doc->userLength)};
}

DocRange PaneRange(KorvelDoc* doc, const Pane* pane) {
    DocRange range;
    GetPaneRange(doc, pane, &range);
    return range;
}

void GetScanRange(KorvelDoc* doc, bool fromPaneStart, uint32_t, DocRange* out) {
    const Pane* pane = CurrentPane(doc);
    GetPaneRange(doc, pane, out);
    // Without a selected object, a scan that need not start at the pane's start begins at the
    // selection's limit; the unnamed third argument is ignored.
    if (!fromPaneStart && IsNone(pane->selectedObject))
        out->start = static_cast<uint32_t>(pane->selLimit);
}

uint32_t FirstVisibleCp(KorvelDoc* doc) {
    const Pane* pane = CurrentPane(doc);
    if (pane->showHidden || pane->paneType == kPaneType3 || pane->paneType == kPaneType6)
        return 0;
    // A throwaway main pane with no story, so the scan starts from cp 0 regardless of the current
    // pane's story.
    Pane scratch{};
    scratch.paneType = kMainPane;
    scratch.storyIndex = kNone;
    return FirstVisibleCpInPara(doc, &scratch, 0);
}

uint32_t SafeIndexOfCp(const MKArrayCP& table, uint32_t cp, bool pastEndGivesCount) {
    const uint64_t count = table.count();
    if (count == 0 || static_cast<int64_t>(cp) < table.cpAtIndex(0))
        return 0;
    if (static_cast<int64_t>(cp) >= table.maxCp())
        return pastEndGivesCount ? static_cast<uint32_t>(count) : 0;
    // The last entry starting at or before cp: one before the first later
    // entry that starts past it (entries are in order of their starts).
    uint64_t lo = 1;
    uint64_t hi = count;
    // Example: entries start at 0, 10 and 20, the table ends past 15, and cp is 15: mid 2 starts
    // at 20, so hi becomes 2; mid 1 starts at 10, so lo becomes 2; the result is index 1.
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (table.cpAtIndex(mid) <= static_cast<int64_t>(cp))
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<uint32_t>(lo - 1);
}

uint64_t FirstIndexAtOrAfter(const MKArrayCP& table, uint32_t cp) {
    uint64_t lo = 0;
    uint64_t hi = table.count();
    // A lower-bound search. Example: with entries at 0, 10 and 20, cp 10 gives 1, cp 11 gives 2
    // and cp 25 gives 3, the count.
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (table.cpAtIndex(mid) < static_cast<int64_t>(cp))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void InvalText(const DocRange& range, bool backToParagraph) {
    KorvelDoc* doc = range.doc;
    // A document without a window has no laid-out lines to mark.
    if (!doc || !doc->window)
        return;
    uint32_t from = 0;
    if (backToParagraph) {
        // Walks back from the range start to just after the nearest unit 0x0001 or 0x000A to
        // 0x000C, giving cp 0 when none comes before it.
        for (uint32_t cp = std::min(range.start, static_cast<uint32_t>(doc->totalLength)); cp > 0;
             --cp) {
            const char16_t unit = UnitAt(doc, cp - 1);
            if (unit == 0x0001 || (unit >= 0x000A && unit <= 0x000C)) {
                from = cp;
                break;
            }
        }
    } else {
        // Otherwise one cp before the start is included, so the line ending just before the change
        // is marked too.
        from = range.start > 0 ? range.start - 1 : 0;
    }
    for (uint32_t p = 0; p < doc->paneCount; ++p) {
        Pane& pane = doc->panes[p];
        MKArrayCP* cache = pane.lineCache.get();
        // Panes with no view or no cached lines, or whose first cached line begins after the
        // range, are left alone.
        if (!pane.view || !cache || cache->count() == 0 ||
            static_cast<int64_t>(cache->cpAtIndex(0)) > static_cast<int64_t>(range.limit))
            continue;
        const uint32_t count = static_cast<uint32_t>(cache->count());
        // One past the cached line that holds range.limit + 1, capped at the count, bounds the
        // marked lines from above.
        const uint32_t hi = std::min(count, SafeIndexOfCp(*cache, range.limit + 1, true) + 1);
        if (static_cast<int64_t>(cache->cpAtIndex(hi)) < static_cast<int64_t>(from))
            continue;
        uint32_t lo = SafeIndexOfCp(*cache, from, false);
        if (lo >= count)
            continue;
        if (lo > 0) {
            const auto* above = static_cast<const LineCacheEntry*>(cache->entryAtIndex(lo - 1));
            // The line above is marked too when its look-ahead reaches past from: with line lo at
            // cp 100, a look-ahead of 3 and from 101, 103 > 101, so lo steps back.
            if (static_cast<int64_t>(cache->cpAtIndex(lo)) + above->lookAhead >
                static_cast<int64_t>(from))
                --lo;
        }
        for (uint32_t i = lo; i < hi; ++i)
            static_cast<LineCacheEntry*>(cache->entryAtIndex(i))->dirty = 1;
    }
}
