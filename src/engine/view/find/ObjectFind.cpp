/*
 * Scans the knot table for objects and drives those scans from the selection. ScanKnotTable walks
 * table indexes in either direction, asking a test about each entry and asking MaySearchAtCp about
 * its cp. The divider and picture finds wrap it through singleKnot, and findObject runs them over
 * the current pane's range. FindObjectInUserText runs scans with wider hits over the whole user
 * text. Both drivers read the wrap option from the current FindState and skip the wrapped pass
 * once the cancel flag is set.
 */
#include "find/ObjectFind.h"

#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "find/FindCancelled.h"

#include <algorithm>

namespace {

// A test that takes the one cp of a single knot of which `wanted` approves.
KnotHitTest singleKnot(KorvelDoc* doc, bool (*wanted)(const KnotEntry&)) {
    return [doc, wanted](uint64_t index, uint32_t cp, DocRange* hit) {
        if (!wanted(KnotEntryAt(doc, index)))
            return false;
        *hit = DocRange{doc, cp, cp + 1};
        return true;
    };
}

bool isDivider(const KnotEntry& entry) {
    return entry.type == kDividerKnot;
}

bool isPictureWanted(const KnotEntry& entry) {
    // With knotIndex set, every picture knot counts; otherwise only one whose a value is 0 counts.
    return entry.type == kPictureKnot && (CurrentFindState().knotIndex || entry.a == 0);
}

bool scanSingleKnots(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward, const bool* cancel,
                     bool (*wanted)(const KnotEntry&)) {
    DocRange hit;
    // Only the hit's start is handed back through `cp`, since the hit singleKnot builds is always
    // one cp wide.
    if (!ScanKnotTable(doc, *cp, bound, forward, cancel, singleKnot(doc, wanted), &hit))
        return false;
    *cp = hit.start;
    return true;
}

using Scan = bool (*)(KorvelDoc*, uint32_t*, uint32_t, bool, const bool*);

std::optional<DocRange> findObject(KorvelDoc* doc, bool forward, bool fromStart, const bool* cancel,
                                   Scan scan) {
    Pane* pane = CurrentPane(doc);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    const auto hit = [doc](uint32_t cp) { return DocRange{doc, cp, cp + 1}; };
    // Negative selection ends are read as 0; unlike in FindObjectInUserText, they are not clamped
    // to the user length.
    const auto selStart = uint32_t(std::max(pane->selStart, 0));
    const auto selLimit = uint32_t(std::max(pane->selLimit, 0));
    const bool wrap = (CurrentFindState().findOptions & kFindWrapAround) != 0;
    uint32_t cp = range.start;
    if (fromStart) {
        // Starting over scans from the pane range's start to the end of the user text, not just to
        // the range's limit, and it never wraps.
        return scan(doc, &cp, uint32_t(doc->userLength), true, cancel) ? hit(cp)
                                                                       : std::optional<DocRange>();
    }
    if (forward) {
        cp = selLimit;
        if (scan(doc, &cp, range.limit, true, cancel)) {
            return hit(cp);
        }
        cp = range.start;
        if (wrap && !FindCancelled(cancel) && scan(doc, &cp, selStart, true, cancel)) {
            return hit(cp);
        }
        return std::nullopt;
    }
    cp = selStart;
    if (scan(doc, &cp, range.start, false, cancel)) {
        return hit(cp);
    }
    cp = range.limit;
    // The wrapped backward pass runs from the range's limit down to selLimit, so the selection
    // itself is never searched. For example, with range 0..500 and selection 100..120, the first
    // pass covers 100 down to 0 and the second covers 500 down to 120.
    if (wrap && !FindCancelled(cancel) && scan(doc, &cp, selLimit, false, cancel)) {
        return hit(cp);
    }
    return std::nullopt;
}

} // namespace

bool ScanKnotTable(KorvelDoc* doc, uint32_t cp, uint32_t bound, bool forward, const bool* cancel,
                   const KnotHitTest& wanted, DocRange* hit) {
    const MKArrayCP& knots = *doc->knots;
    const uint64_t count = knots.count();
    // An index that is none, or past the table, becomes count: a forward scan then tests nothing,
    // and a backward scan starts from the last entry.
    uint64_t first = knots.indexOfCpAfter(int32_t(cp));
    if (IsNone(first) || first > count) {
        first = count;
    }
    const auto found = [&](uint64_t i) {
        const uint32_t at = KnotCpAt(doc, i);
        // The test runs before the pane check, so a rejected entry may already have written `hit`;
        // `hit` is meaningful only when true is answered.
        return wanted(i, at, hit) && MaySearchAtCp(doc, at);
    };
    if (forward) {
        for (uint64_t i = first; i < count && KnotCpAt(doc, i) < bound; ++i) {
            if (FindCancelled(cancel)) {
                return false;
            }
            if (found(i)) {
                return true;
            }
        }
        return false;
    }
    // The condition i-- > 1 ends the walk before index 0 is tested: with first = 3, indexes 2 and
    // 1 are tried, and 0 never is.
    for (uint64_t i = first; i-- > 1 && KnotCpAt(doc, i) >= bound;) {
        if (FindCancelled(cancel)) {
            return false;
        }
        if (found(i)) {
            return true;
        }
    }
    return false;
}

bool MaySearchAtCp(KorvelDoc* doc, uint32_t cp) {
    const Pane* pane = CurrentPane(doc);
    // Without a pane, the main pane's type decides.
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
    return scanSingleKnots(doc, cp, bound, forward, cancel, isDivider);
}

bool FindPictureInText(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward,
                       const bool* cancel) {
    return scanSingleKnots(doc, cp, bound, forward, cancel, isPictureWanted);
}

std::optional<DocRange> FindDivider(KorvelDoc* doc, bool forward, bool fromStart,
                                    const bool* cancel) {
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
    if (!CurrentFindState().knotIndex && !fromStart && !IsNone(CurrentPane(doc)->selectedObject)) {
        return std::nullopt;
    }
    return findObject(doc, forward, fromStart, cancel, FindPictureInText);
}

std::optional<DocRange> FindObjectInUserText(KorvelDoc* doc, bool forward, bool fromStart,
                                             const bool* cancel, ObjectRangeScan scan) {
    if (!doc || doc->paneCount == 0) {
        return std::nullopt;
    }
    const Pane* pane = CurrentPane(doc);
    const auto userLength = uint32_t(std::max(doc->userLength, 0));
    // Both selection ends are clamped to 0..userLength, so no scan starts past the end of the
    // text.
    const auto selStart = std::min(uint32_t(std::max(pane->selStart, 0)), userLength);
    const auto selLimit = std::min(uint32_t(std::max(pane->selLimit, 0)), userLength);
    const bool wrap = (CurrentFindState().findOptions & kFindWrapAround) != 0;
    DocRange hit;
    if (fromStart) {
        return scan(doc, 0, userLength, true, &hit, cancel) ? hit : std::optional<DocRange>();
    }
    if (forward) {
        if (scan(doc, selLimit, userLength, true, &hit, cancel) ||
            (wrap && !FindCancelled(cancel) && scan(doc, 0, selStart, true, &hit, cancel))) {
            return hit;
        }
        return std::nullopt;
    }
    if (scan(doc, selStart, 0, false, &hit, cancel) ||
        (wrap && !FindCancelled(cancel) && scan(doc, userLength, selLimit, false, &hit, cancel))) {
        return hit;
    }
    return std::nullopt;
}
