/*
 * Finds stretches of text whose properties equal those remembered in the current FindState.
 * PropertiesMatch compares one run and reports where the next run begins. NextPropertiesHit steps
 * through runs from the scan range's start, wraps once to the pane range's start, and joins
 * consecutive matches into one hit. FindProperties then either selects that hit or only records it
 * in the pane.
 */
#include "find/PropertyFind.h"

#include "text/EditPieces.h"
#include "document/FindState.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "find/FindCancelled.h"
#include "select/Selection.h"

#include <algorithm>
#include <cstring>

bool PropertiesMatch(KorvelDoc* doc, uint32_t cp, uint32_t* next) {
    const FindState& state = CurrentFindState();
    PropertyRecord record{};
    // The run starts one cp wide, so if a fetch leaves it unchanged, the step is a single cp.
    DocRange run{doc, cp, cp + 1};
    bool same = false;
    if (state.findType == kFindParaProps) {
        FetchParaProps(doc, nullptr, cp, &run, &record);
        same =
            std::memcmp(&record.body.para, &state.findProps.body.para, kPropSizes[kParaGroup]) == 0;
    } else {
        FetchCharProps(doc, cp, &run, &record);
        same = state.findType == kFindCharStyle
                   ? record.body.chr.style == state.findProps.body.chr.style
                   : std::memcmp(&record.body.chr, &state.findProps.body.chr,
                                 kPropSizes[kCharGroup]) == 0;
    }
    // Every step moves on, whatever the run tables say.
    *next = std::max(run.limit, cp + 1);
    return same;
}

std::optional<DocRange> NextPropertiesHit(KorvelDoc* doc, bool fromStart, const bool* cancel) {
    if (!doc || doc->paneCount == 0)
        return std::nullopt;
    const FindState& state = CurrentFindState();
    if (state.findType != kFindCharProps && state.findType != kFindParaProps &&
        state.findType != kFindCharStyle)
        return std::nullopt;
    Pane* pane = CurrentPane(doc);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    DocRange range;
    GetScanRange(doc, fromStart, 0, &range);
    // The scan never starts before the pane range, and a non-empty range is moved to start at a
    // visible cp.
    range.start = std::max(range.start, paneRange.start);
    if (range.start < range.limit)
        range.start = VisibleCpCore(doc, pane, range.start, true, false);
    const bool wrap = (state.findOptions & kFindWrapAround) != 0;
    const uint32_t first = range.start;
    bool wrapped = false;
    uint32_t cp = first;
    while (!FindCancelled(cancel)) {
        if (cp >= range.limit) {
            if (!wrap)
                return std::nullopt;
            wrapped = true;
            cp = paneRange.start;
        }
        // After wrapping, the scan stops once it reaches its starting point. With first 100, a
        // range limit of 500 and a pane start of 0, it covers 100..499, then 0..99, then gives up.
        if (wrapped && cp >= first)
            return std::nullopt;
        uint32_t next = cp;
        if (PropertiesMatch(doc, cp, &next)) {
            DocRange hit{doc, cp, std::min(next, range.limit)};
            // Adjacent matching runs are joined until a run differs or the scan range ends; the
            // hit never passes range.limit.
            while (hit.limit < range.limit && !FindCancelled(cancel) &&
                   PropertiesMatch(doc, hit.limit, &next))
                hit.limit = std::min(next, range.limit);
            // A cancel during joining yields no hit rather than a partial one.
            if (FindCancelled(cancel))
                return std::nullopt;
            if (state.findType == kFindParaProps)
                ExpandDocRange(&hit, kExpandToParagraphs);
            return hit;
        }
        cp = next;
    }
    return std::nullopt;
}

bool FindProperties(KorvelDoc* doc, bool fromStart, const bool* cancel, bool recordOnly) {
    const std::optional<DocRange> hit = NextPropertiesHit(doc, fromStart, cancel);
    if (!hit)
        return false;
    if (!recordOnly) {
        SelectCpsCore(doc, int32_t(hit->start), int32_t(hit->limit), true, false);
    } else if (doc->window) {
        Pane* pane = CurrentPane(doc);
        pane->selStart = int32_t(hit->start);
        pane->selLimit = int32_t(hit->limit);
    }
    return true;
}
