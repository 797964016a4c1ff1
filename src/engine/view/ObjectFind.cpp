/*
 * Finds the next divider or picture knot in a document, relative to the current pane's selection.
 * FindDivider and FindPicture first refuse a document with no panes, then hand findObject one of
 * the two text scanners. findObject chooses each pass's start cp and bound from the pane's range
 * and selection, and runs a second, wrapping pass when the find options ask. Both scanners walk
 * the knot table through scanKnots with a type test, and MaySearchAtCp drops knots the current
 * pane may not show. The optional cancel flag is read before each knot is examined.
 */
#include "ObjectFind.h"

#include "FindState.h"
#include "KnotTypes.h"
#include "Knots.h"
#include "KorvelDoc.h"
#include "MKArrayCP.h"
#include "Pane.h"

#include <algorithm>
#include <functional>

namespace {

using KnotTest = std::function<bool(const KnotEntry&)>;

// A null cancel pointer means the scan can never be cancelled.
bool isCancelled(const bool* cancel) {
    return cancel && *cancel;
}

// On a miss or a cancel, *cp is left as it was; it is written only when a knot passes both tests.
bool scanKnots(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward, const bool* cancel,
               const KnotTest& wanted) {
    const MKArrayCP& knots = *doc->knots;
    const uint64_t count = knots.count();
    uint64_t first = knots.indexOfCpAfter(int32_t(*cp));
    // When no knot lies after cp, first becomes count, so a forward scan examines nothing and a
    // backward scan starts at the last entry.
    if (IsNone(first) || first > count) {
        first = count;
    }
    // A knot must pass the caller's type test and be searchable in the current pane before it
    // counts as a hit.
    const auto found = [&](uint64_t i) {
        const uint32_t at = KnotCpAt(doc, i);
        if (!wanted(KnotEntryAt(doc, i)) || !MaySearchAtCp(doc, at)) {
            return false;
        }
        *cp = at;
        return true;
    };
    if (forward) {
        for (uint64_t i = first; i < count && KnotCpAt(doc, i) < bound; ++i) {
            if (isCancelled(cancel)) {
                return false;
            }
            if (found(i)) {
                return true;
            }
        }
        return false;
    }
    // The table's first entry is the chapter knot at the head of the text.
    for (uint64_t i = first; i-- > 1 && KnotCpAt(doc, i) >= bound;) {
        if (isCancelled(cancel)) {
            return false;
        }
        if (found(i)) {
            return true;
        }
    }
    return false;
}

bool isPictureWanted(const KnotEntry& entry) {
    return entry.type == kPictureKnot && (CurrentFindState().knotIndex || entry.a == 0);
}

using Scan = bool (*)(KorvelDoc*, uint32_t*, uint32_t, bool, const bool*);

// With a selection of 10 to 15 in a range of 0 to 100, a forward find scans [15, 100) and then,
// when wrapping, [0, 10). A backward find scans from 15 down to 0 and then from 100 down to 10. A
// find from the start scans from the range start to the document's user length. A hit is returned
// as a one-cp range.
std::optional<DocRange> findObject(KorvelDoc* doc, bool forward, bool fromStart, const bool* cancel,
                                   Scan scan) {
    Pane* pane = CurrentPane(doc);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    const auto hit = [doc](uint32_t cp) { return DocRange{doc, cp, cp + 1}; };
    // Negative selection ends are clamped to 0 before being used as unsigned cps.
    const auto selStart = uint32_t(std::max(pane->selStart, 0));
    const auto selLimit = uint32_t(std::max(pane->selLimit, 0));
    const bool wrap = (CurrentFindState().findOptions & kFindWrapAround) != 0;
    uint32_t cp = range.start;
    if (fromStart) {
        return scan(doc, &cp, uint32_t(doc->userLength), true, cancel) ? hit(cp)
                                                                       : std::optional<DocRange>();
    }
    if (forward) {
        cp = selLimit;
        if (scan(doc, &cp, range.limit, true, cancel)) {
            return hit(cp);
        }
        cp = range.start;
        // A cancel during the first pass stops the wrapping pass from starting.
        if (wrap && !isCancelled(cancel) && scan(doc, &cp, selStart, true, cancel)) {
            return hit(cp);
        }
        return std::nullopt;
    }
    cp = selStart;
    if (scan(doc, &cp, range.start, false, cancel)) {
        return hit(cp);
    }
    cp = range.limit;
    if (wrap && !isCancelled(cancel) && scan(doc, &cp, selLimit, false, cancel)) {
        return hit(cp);
    }
    return std::nullopt;
}

} // namespace

bool MaySearchAtCp(KorvelDoc* doc, uint32_t cp) {
    const Pane* pane = CurrentPane(doc);
    // Without a current pane, cps are judged as in the main pane.
    const uint32_t type = pane ? pane->paneType : kMainPane;
    const bool inHeading = CpIsWithinKnot(doc, cp, kChapterKnot, nullptr);
    const bool inNote = CpIsWithinKnot(doc, cp, kNoteKnot, nullptr);
    switch (type) {
    case kNotesPane:
        return !inHeading;
    case kPaneType0:
    case kPaneType3:
        return !inNote;
    default:
        return !inHeading && !inNote;
    }
}

bool FindDividerInText(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward,
                       const bool* cancel) {
    return scanKnots(doc, cp, bound, forward, cancel,
                     [](const KnotEntry& entry) { return entry.type == kDividerKnot; });
}

bool FindPictureInText(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward,
                       const bool* cancel) {
    return scanKnots(doc, cp, bound, forward, cancel, isPictureWanted);
}

std::optional<DocRange> FindDivider(KorvelDoc* doc, bool forward, bool fromStart,
                                    const bool* cancel) {
    // The check comes first because findObject reads the current pane without testing it.
    if (!doc || doc->paneCount == 0) {
        return std::nullopt;
    }
    return findObject(doc, forward, fromStart, cancel, FindDividerInText);
}

std::optional<DocRange> FindPicture(KorvelDoc* doc, bool forward, bool fromStart,
                                    const bool* cancel) {
    if (!doc || doc->paneCount == 0) {
        return std::nullopt;
    }
    // This refusal applies only when the find takes pictures with a first value of 0 only, an
    // object is selected, and the find does not start over.
    if (!CurrentFindState().knotIndex && !fromStart && !IsNone(CurrentPane(doc)->selectedObject)) {
        return std::nullopt;
    }
    return findObject(doc, forward, fromStart, cancel, FindPictureInText);
}
