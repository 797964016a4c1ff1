/*
 * Finds the next or previous variable knot that refers to a bookmark that is no longer present,
 * and selects it. nextBrokenLink turns the selection into a range of knot-table indices, limited
 * to entries before the end of the user text, and brokenLinkIn walks that range testing each entry
 * with IsBrokenLinkKnot. When nothing is found and the find options ask for wrapping, the rest of
 * the candidates is searched as well. FindBrokenLink sets the search type, beeps when there is no
 * hit and otherwise selects the found cp.
 */
#include "find/BrokenLinkFind.h"

#include "text/Bookmarks.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "SystemBeep.h"
#include "find/FoundSelection.h"

#include <algorithm>
#include <optional>

namespace {

// The variable kinds that name a bookmark by the guid index in field b; any other kind is never a
// broken link.
bool refersToBookmark(int32_t variableType) {
    switch (uint32_t(variableType)) {
    case kBookrefVariable:
    case kLinkVariable:
    case kBookPageVariable:
    case kBookrefPageVariable:
    case kLinkPageVariable:
        return true;
    default:
        return false;
    }
}

// The index of the first knot entry at or after cp; the count when none.
uint64_t firstKnotAtOrAfter(const KorvelDoc* doc, uint32_t cp) {
    // Clamps to the count when the lookup gives none or an index past the end, so callers can use
    // the result as an exclusive bound.
    const uint64_t count = doc->knots->count();
    const uint64_t index = doc->knots->indexOfCpAfter(int32_t(cp));
    return IsNone(index) || index > count ? count : index;
}

std::optional<DocRange> brokenLinkIn(KorvelDoc* doc, uint64_t from, uint64_t to, bool forward) {
    DocRange hit;
    if (forward) {
        for (uint64_t i = from; i < to; ++i) {
            if (IsBrokenLinkKnot(doc, i, &hit))
                return hit;
        }
    } else {
        // Walks from from - 1 down to to, inclusive; testing before the decrement keeps the
        // unsigned index from wrapping below zero, e.g. from 3 to 0 visits 2, 1 and 0.
        for (uint64_t i = from; i-- > to;) {
            if (IsBrokenLinkKnot(doc, i, &hit))
                return hit;
        }
    }
    return std::nullopt;
}

std::optional<DocRange> nextBrokenLink(KorvelDoc* doc, bool forward, bool fromStart) {
    const Pane* pane = CurrentPane(doc);
    // A negative user length is treated as 0.
    const auto userLength = uint32_t(std::max(doc->userLength, 0));
    // The candidates: every entry before the first one at or past the user
    // text's end.
    const uint64_t end = firstKnotAtOrAfter(doc, userLength);
    const bool wrap = (CurrentFindState().findOptions & kFindWrapAround) != 0;
    if (forward || fromStart) {
        // The forward search starts at the selection's end, clamped into the user text; fromStart
        // searches forward from cp 0 even when forward is false.
        const uint32_t from =
            fromStart ? 0u : std::min(uint32_t(std::max(pane->selLimit, 0)), userLength);
        const uint64_t begin = std::min(firstKnotAtOrAfter(doc, from), end);
        if (auto hit = brokenLinkIn(doc, begin, end, true))
            return hit;
        // Wrapping covers the entries before the starting one.
        return wrap ? brokenLinkIn(doc, 0, begin, true) : std::nullopt;
    }
    // Backward from the entry holding the cp before the selection; one past
    // it bounds the walk down.
    const auto selStart = std::min(uint32_t(std::max(pane->selStart, 0)), userLength);
    // Entries below begin all lie before the selection's start, so walking down from begin finds
    // the nearest one first; wrapping then walks from the end down to begin.
    const uint64_t begin = selStart == 0 ? 0 : std::min(firstKnotAtOrAfter(doc, selStart), end);
    if (auto hit = brokenLinkIn(doc, begin, 0, false))
        return hit;
    return wrap ? brokenLinkIn(doc, end, begin, false) : std::nullopt;
}

} // namespace

bool IsBrokenLinkKnot(KorvelDoc* doc, uint64_t index, DocRange* range) {
    const KnotEntry& entry = KnotEntryAt(doc, index);
    if (entry.type != kVariableKnot || !refersToBookmark(entry.a))
        return false;
    // A table entry may still name a bookmark index that no longer exists.
    const uint32_t bookmark = BookmarkIndexForGuidIndex(doc, uint32_t(entry.b));
    // The link is intact when the guid index maps to a bookmark index below the bookmark count; no
    // mapping, or an index past the count, makes it broken.
    if (!IsNone(bookmark) && bookmark < doc->bookmarkStarts->count())
        return false;
    const uint32_t cp = KnotCpAt(doc, index);
    *range = DocRange{doc, cp, cp + 1};
    return true;
}

bool FindBrokenLink(KorvelDoc* doc, bool forward, bool fromStart) {
    CurrentFindState().findType = kFindBrokenReference;
    // No document, or a document without panes, counts as not found.
    const std::optional<DocRange> hit =
        doc && doc->paneCount > 0 ? nextBrokenLink(doc, forward, fromStart) : std::nullopt;
    if (!hit) {
        SystemBeep();
        return false;
    }
    SelectFoundText(*hit, true, false);
    return true;
}
