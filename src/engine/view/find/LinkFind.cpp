/*
 * Recognises links in the knot table and finds them, and finds references to the document's first
 * bookmark. IsLinkKnot is the test that FindLinkInText hands to ScanKnotTable. FindLink runs that
 * scan over the whole user text through FindObjectInUserText. FindBookmarkReference runs its own
 * test straight through ScanKnotTable, forward from the scan range's start, with one wrapped pass.
 */
#include "find/LinkFind.h"

#include "text/Bookmarks.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "find/ObjectFind.h"

#include <algorithm>

namespace {

bool refersToBookmark(const KnotEntry& entry) {
    return entry.type == kVariableKnot &&
           (entry.a == int32_t(kLinkVariable) || entry.a == int32_t(kLinkPageVariable));
}

} // namespace

bool IsLinkKnot(KorvelDoc* doc, uint64_t index, uint32_t cp, DocRange* range) {
    const KnotEntry& entry = KnotEntryAt(doc, index);
    if (refersToBookmark(entry)) {
        *range = DocRange{doc, cp, cp + 1};
        return true;
    }
    // A link knot counts only at its first marker, and only when the link fetched at cp starts
    // exactly there; a cp inside a link that began earlier is skipped.
    if (entry.type != kLinkKnot || entry.kink != kFirstKink)
        return false;
    KnotRecord link;
    FetchKnot(doc, cp, &link, kLinkKnot);
    if (!KnotFound(link) || link.range.start != cp)
        return false;
    *range = link.range;
    return true;
}

bool FindLinkInText(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward, DocRange* range,
                    const bool* cancel) {
    if (forward)
        from = std::max(from, FirstVisibleCp(doc));
    return ScanKnotTable(
        doc, from, bound, forward, cancel,
        [doc](uint64_t index, uint32_t cp, DocRange* hit) {
            return IsLinkKnot(doc, index, cp, hit);
        },
        range);
}

std::optional<DocRange> FindLink(KorvelDoc* doc, bool forward, bool fromStart, const bool* cancel) {
    return FindObjectInUserText(doc, forward, fromStart, cancel, FindLinkInText);
}

std::optional<DocRange> FindBookmarkReference(KorvelDoc* doc, bool fromStart, const bool* cancel) {
    const FindState& state = CurrentFindState();
    if (!doc || doc->paneCount == 0 || state.knotIndex)
        return std::nullopt;
    const auto refersToFirst = [doc](uint64_t index, uint32_t cp, DocRange* hit) {
        const KnotEntry& entry = KnotEntryAt(doc, index);
        // Any variable knot except a picture number qualifies when its b value maps to bookmark
        // index 0.
        if (entry.type != kVariableKnot || entry.a == int32_t(kPictureNumberVariable) ||
            BookmarkIndexForGuidIndex(doc, uint32_t(entry.b)) != 0)
            return false;
        *hit = DocRange{doc, cp, cp + 1};
        return true;
    };
    DocRange range;
    GetScanRange(doc, fromStart, 0, &range);
    const auto userLength = uint32_t(std::max(doc->userLength, 0));
    DocRange hit;
    // The wrapped pass covers 0 up to the scan start. With a scan start of 200 and 1000 user cps,
    // the first pass tries knots at 200..999 and the second tries knots at 0..199.
    if (ScanKnotTable(doc, range.start, userLength, true, cancel, refersToFirst, &hit) ||
        ((state.findOptions & kFindWrapAround) != 0 &&
         ScanKnotTable(doc, 0, range.start, true, cancel, refersToFirst, &hit)))
        return hit;
    return std::nullopt;
}
