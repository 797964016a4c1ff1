/*
 * Sets the current pane's selection and keeps its display in step. StartSelection clamps start and
 * limit to the pane's range and to visible text and resets the selection state; SelectCpsCore
 * builds on it, widening to list knots, scrolling and redrawing. ToggleSel does the drawing, while
 * TurnOnSel, TurnOffSel and InvalidateSel decide when to call it, and MarkCps turns a cp range
 * into redraw requests for the cached lines. caretShown is the state they share for whether the
 * caret is drawn.
 */
#include "select/Selection.h"

#include "text/EditPieces.h"
#include "properties/InsertionProps.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"

#include <QString>

#include <algorithm>

namespace {

// Whether the caret and highlight may be drawn at all.
bool mayShow(const KorvelDoc* doc, const Pane& pane) {
    return doc->window && !doc->noSelectionDisplay && pane.drawable;
}

void markRect(Pane* pane, const QRectF& rect) {
    if (PaneView* view = PaneViewOf(pane))
        view->setNeedsDisplayInRect(rect);
}

} // namespace

bool HasSelectedObject(const Pane& pane) {
    return !IsNone(pane.selectedObject);
}

bool SelectionIsEmpty(const Pane& pane) {
    return pane.selStart == pane.selLimit;
}

bool IsSelectionPicture(KorvelDoc* doc, uint32_t* pictureIndex) {
    const Pane* pane = CurrentPane(doc);
    // Requires exactly one selected cp and no selected object; the picture knot must also start at
    // that cp.
    if (!pane || HasSelectedObject(*pane) || pane->selLimit != pane->selStart + 1)
        return false;
    KnotRecord knot;
    FetchKnot(doc, uint32_t(pane->selStart), &knot, 0);
    if (!KnotFound(knot) || knot.entry.type != kPictureKnot ||
        knot.range.start != uint32_t(pane->selStart))
        return false;
    if (pictureIndex)
        *pictureIndex = uint32_t(knot.entry.a);
    return true;
}

// An empty or reversed range returns start. Otherwise the cp limit - 1 is mapped to a visible cp,
// and one past it, clamped to [start, limit], is the end. Example: start 10, limit 20, visible cp
// 14 gives 15.
int32_t VisibleSelectionEnd(KorvelDoc* doc, int32_t limit, int32_t start) {
    if (limit <= start)
        return start;
    Pane* pane = CurrentPane(doc);
    const uint32_t lastVisible = VisibleCpCore(doc, pane, uint32_t(limit - 1), false, false);
    return std::clamp(int32_t(lastVisible) + 1, start, limit);
}

void StartSelection(KorvelDoc* doc, int32_t start, int32_t limit) {
    Pane* pane = CurrentPane(doc);
    // The old start becomes selectionOrigin, the caret position ShowSelection collapses to.
    const int32_t previousStart = pane->selStart;
    TurnOffSel(doc);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    int32_t rangeLimit = int32_t(range.limit);
    // Panes other than type 0, main and default leave their last cp out of reach.
    if (pane->paneType != kPaneType0 && pane->paneType != kMainPane &&
        pane->paneType != kDefaultPane)
        rangeLimit -= 1;
    pane->caretShown = 0;
    pane->lineEndAffinity = 0;
    pane->movingEnd = kMovingEndUndecided;
    pane->cellSelStart = pane->cellSelLimit = kNone;
    pane->selectedObject = kNone;
    pane->granularity = 0;
    // start is clamped into [range.start, rangeLimit - 1], then moved onto visible text. Example:
    // a non-main pane over [0, 100) has rangeLimit 99, so a start of 120 becomes 98.
    const int32_t first = std::max(std::min(start, rangeLimit - 1), int32_t(range.start));
    const int32_t visibleStart = int32_t(VisibleCpCore(doc, pane, uint32_t(first), true, false));
    int32_t end = std::min(limit, rangeLimit);
    // An equal start and limit makes a caret; otherwise the limit is clamped to rangeLimit, raised
    // to at least the visible start, and pulled back from hidden text.
    end = start == limit ? visibleStart
                         : VisibleSelectionEnd(doc, std::max(visibleStart, end), visibleStart);
    pane->selStart = visibleStart;
    pane->selLimit = end;
    pane->selectionOrigin = previousStart;
    // A caret takes its insertion properties from the text around it.
    if (visibleStart == end)
        SetInsertionPropsFromText(doc, pane);
}

bool SelectStreamEdge(KorvelDoc* doc, const Pane& pane, DocRange* out) {
    DocRange list;
    // First case: the selection starts just after the list's first cp and reaches its limit - 1.
    // Example: for a list [50, 80), [51, 79) matches.
    if (CpIsWithinKnot(doc, uint32_t(pane.selStart), kListKnot, &list) &&
        pane.selStart == int32_t(list.start) + 1 && pane.selLimit >= int32_t(list.limit) - 1) {
        if (out)
            *out = list;
        return true;
    }
    // Second case: the last selected cp is in a list whose start the selection covers and whose
    // limit - 1 it reaches.
    if (pane.selLimit > 0 && CpIsWithinKnot(doc, uint32_t(pane.selLimit - 1), kListKnot, &list) &&
        pane.selLimit >= int32_t(list.limit) - 1 && pane.selStart <= int32_t(list.start)) {
        if (out)
            *out = list;
        return true;
    }
    return false;
}

void SelectCpsCore(KorvelDoc* doc, int32_t start, int32_t limit, bool scroll, bool lineEnd) {
    if (!doc)
        return;
    // In field mode a limit at userLength drops by one, leaving the final cp out.
    if (doc->fieldMode && limit == doc->userLength)
        limit -= 1;
    StartSelection(doc, start, limit);
    Pane* pane = CurrentPane(doc);
    pane->lineEndAffinity = lineEnd;
    DocRange list;
    if (!SelectionIsEmpty(*pane) && SelectStreamEdge(doc, *pane, &list)) {
        pane->selStart = int32_t(list.start);
        pane->selLimit = int32_t(list.limit);
    }
    bool caretOn = false;
    // Scrolling needs a window and a view; for a caret it also turns the caret on at once, and the
    // redraw below is then skipped.
    if (scroll && doc->window && pane->view) {
        Locator locator;
        locator.doc = doc;
        locator.pane = pane;
        locator.cp = pane->selStart;
        IsLocationVisible(&locator, nullptr, true);
        if (SelectionIsEmpty(*pane)) {
            pane->caretShown = 0;
            TurnOnSel(doc);
            caretOn = true;
        }
    }
    pane->paraCacheStart = pane->paraCacheLimit = -1;
    if (doc->window && !doc->noSelectionDisplay && !caretOn)
        InvalidateSel(doc);
}

void MarkCps(KorvelDoc* doc, Pane* pane, int32_t from, int32_t to) {
    if (!doc || !pane || !pane->lineCache)
        return;
    PaneView* view = PaneViewOf(pane);
    if (!view)
        return;
    // With a cell selection set, the whole view is redrawn instead of single lines.
    if (!IsNone(pane->cellSelStart)) {
        view->setNeedsDisplay();
        return;
    }
    const MKArrayCP& cache = *pane->lineCache;
    const uint64_t count = cache.count();
    if (count == 0)
        return;
    // The range is clipped to the cps the cache spans, from its first entry to cpAtIndex(count); a
    // range outside it marks nothing.
    from = std::max(from, cache.cpAtIndex(0));
    to = std::min(to, cache.cpAtIndex(count));
    if (to <= from)
        return;
    uint64_t i = cache.indexOfCp(from);
    if (IsNone(i) || i >= count)
        return;
    // A row line stands for every cell of the row: the whole row is redrawn,
    // which covers whichever cell lines the range reaches.
    for (; i < count && cache.cpAtIndex(i) < to; ++i)
        view->setNeedsDisplayInRect(CacheEntryRect(*CacheEntryAt(pane, i)));
}

void ToggleSel(KorvelDoc* doc) {
    Pane* pane = CurrentPane(doc);
    if (!pane || !mayShow(doc, *pane))
        return;
    // A range or object does not blink: caretShown is set to 1 and the range's cps are marked,
    // while an object marks none.
    if (HasSelectedObject(*pane) || !SelectionIsEmpty(*pane)) {
        pane->caretShown = 1;
        if (!HasSelectedObject(*pane))
            MarkCps(doc, pane, pane->selStart, pane->selLimit);
        return;
    }
    // A caret flips; when it turns on in an inactive document nothing is drawn.
    pane->caretShown = !pane->caretShown;
    if (pane->caretShown && !doc->active)
        return;
    Locator locator;
    locator.doc = doc;
    locator.pane = pane;
    // With line-end affinity the caret sits at the right edge of the cp before selStart.
    locator.cp = pane->selStart - (pane->lineEndAffinity ? 1 : 0);
    QRectF rect;
    if (locator.cp < 0 || !GetRectContainingCp(&locator, &rect, true))
        return;
    const double scale = PaneScale(pane);
    // Otherwise it sits one unit left of the cp, but not left of the side margin in view units.
    const double x =
        pane->lineEndAffinity ? rect.right() : std::max(pane->sideMargin / scale, rect.x() - 1.0);
    // The marked rect is five caret widths wide around x. Example: wide drawing aids at scale 2
    // give width 1.5 and a rect from x - 3, 7.5 wide.
    const double width = (g_korvelConfig.wideDrawingAids ? 3.0 : 1.0) / scale;
    markRect(pane, QRectF(x - 2 * width, rect.y(), 5 * width, rect.height()));
}

void TurnOffSel(KorvelDoc* doc) {
    Pane* pane = CurrentPane(doc);
    if (!pane)
        return;
    // A caret already off has nothing to toggle.
    if (!HasSelectedObject(*pane) && !pane->caretShown && SelectionIsEmpty(*pane)) {
        pane->caretShown = 0;
        return;
    }
    // Otherwise the toggle hides a shown caret or redraws a highlight, and caretShown ends at 0
    // either way.
    ToggleSel(doc);
    pane->caretShown = 0;
}

void TurnOnSel(KorvelDoc* doc) {
    Pane* pane = CurrentPane(doc);
    // A caret already shown is not toggled, which would hide it.
    if (pane && (HasSelectedObject(*pane) || !pane->caretShown || !SelectionIsEmpty(*pane)))
        ToggleSel(doc);
}

void InvalidateSel(KorvelDoc* doc) {
    Pane* pane = CurrentPane(doc);
    if (!pane)
        return;
    if (HasSelectedObject(*pane) || SelectionIsEmpty(*pane))
        TurnOffSel(doc);
    else
        MarkCps(doc, pane, pane->selStart, pane->selLimit);
}

bool ShowSelection(KorvelDoc* doc, bool collapse, bool flash) {
    Pane* pane = CurrentPane(doc);
    if (!pane)
        return false;
    if (collapse)
        SelectCpsCore(doc, pane->selectionOrigin, pane->selectionOrigin, false, false);
    Locator locator;
    locator.doc = doc;
    locator.pane = pane;
    locator.cp = pane->selStart;
    // Visibility is checked at selStart after any collapse, and the flash is posted whether or not
    // it is in view.
    const bool shown = IsLocationVisible(&locator, nullptr, true);
    if (flash)
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kFlashNotification),
                                                 pane->view);
    return shown;
}
