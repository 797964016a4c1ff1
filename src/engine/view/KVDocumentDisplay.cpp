// The display side of KVDocument: drawing a view's pane from its line cache,
// measuring and scrolling it, and the show-bounds and show-marks switches.
#include "KVDocument.h"

#include "text/Bookmarks.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "text/Replace.h"
#include "draw/LineDrawing.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "scroll/VerticalScroll.h"
#include "select/Selection.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// This is the most lines one wheel event scrolls; wheelLines also raises any count below 1 to 1.
constexpr int64_t kMostWheelLines = 40;

DocRange rangeOfPane(KorvelDoc* doc, const Pane* pane) {
    DocRange range;
    GetPaneRange(doc, pane, &range);
    return range;
}

int64_t wheelLines(int64_t count) {
    return std::clamp<int64_t>(count, 1, kMostWheelLines);
}

// The sender is the view's top-level window, or null when the view is not a widget.
void postToWindowController(const char* name, QObject* view) {
    const QWidget* widget = qobject_cast<const QWidget*>(view);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name),
                                             widget ? widget->window() : nullptr);
}

} // namespace

// Searches the used panes linearly, up to kMaxPanes; a null or unknown view gives null.
Pane* KVDocument::paneForView(const QObject* view) const {
    if (!view)
        return nullptr;
    for (uint32_t i = 0; i < m_doc->paneCount && i < kMaxPanes; ++i) {
        if (m_doc->panes[i].view == view)
            return &m_doc->panes[i];
    }
    return nullptr;
}

Pane* KVDocument::currentPane() const {
    return CurrentPane(m_doc.get());
}

QObject* KVDocument::currentPaneView() const {
    // Dereferences currentPane() without a check, so a current pane must exist.
    return currentPane()->view;
}

void KVDocument::closeAllPanes() {
    FreeAllPanes(m_doc.get());
}

// Clears the line cache when the top cp moved, the display was trashed, or the cache starts below
// the top. It then draws the cached lines that touch the clip, formatting each again, and fills
// any clip area below the last cached line with newly formatted and cached lines. If the end of
// the text leaves room below while text lies above the top, it resets to the last page position
// and draws itself once more.
void KVDocument::drawView(QWidget* view, QPainter& painter, const QRectF& dirty) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = paneForView(view);
    if (!pane || doc->drawSuspended != 0 || !pane->lineCache)
        return;
    MKArrayCP& cache = *pane->lineCache;
    const DocRange range = rangeOfPane(doc, pane);
    const bool topMoved =
        ShouldSetNewFirstCp(doc, pane, int32_t(range.start), int32_t(range.limit), false);
    // A cache that starts below the top line cannot be filled upward to it.
    const bool startsBelowTop = cache.count() > 0 && cache.cpAtIndex(0) < pane->topCp;
    if (topMoved || doc->displayTrashed || startsBelowTop) {
        cache.deleteAllEntries();
        cache.setMaxCp(int32_t(range.limit));
    }
    // The trashed flag is used up here, so only this draw reacts to it.
    doc->displayTrashed = 0;

    const QRectF bounds = PaneBounds(pane);
    QRectF clip = dirty & bounds;
    if (!(clip.width() > 0 && clip.height() > 0))
        return;
    // The clip never starts left of the side margin, which is divided by the pane's scale.
    clip.setLeft(std::max(clip.left(), double(pane->sideMargin / PaneScale(pane))));
    const double viewBottom = bounds.y() + bounds.height();

    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatMeasurePass | kFormatKeepRuns))
        return;
    bool newLines = false;
    uint64_t index = 0;
    int32_t cp = pane->topCp;
    // Template for the first line: the pane's left edge, its top raised by partialOffset so a
    // partly scrolled first line shows its lower part, the pane width, and the top inset.
    const LineCacheEntry start{0,
                               0,
                               0,
                               0,
                               bounds.x(),
                               bounds.y() - pane->partialOffset,
                               bounds.width(),
                               TopInset(doc, pane)};
    // An empty cache, or one not starting at topCp, is filled from the top; DrawNewLines returns
    // the cache index the loop below continues from.
    if (cache.count() == 0 || cache.cpAtIndex(0) != pane->topCp) {
        const uint64_t before = cache.count();
        index = DrawNewLines(doc, pane, &line, &cp, start, true, clip, viewBottom, &painter);
        // Recording new lines here makes NoteNewScrollPosition run after drawing.
        newLines = cache.count() != before || index > 0;
    }

    const int32_t width = DraftWidth(doc, pane);
    const float clipRight = float(bounds.x() + bounds.width());
    cp = cache.cpAtIndex(index);
    // cpAtIndex(index) gives each cached line's start; at index == count it gives the cp just past
    // the last cached line.
    while (index < cache.count() && cp < int32_t(range.limit)) {
        const LineCacheEntry entry = *CacheEntryAt(pane, index);
        // A line starting at or below the view's bottom is hidden, so the cache is cut back to end
        // before it.
        if (entry.top >= viewBottom) {
            cache.setCount(index, cp);
            break;
        }
        const QRectF lineRect = CacheEntryRect(entry);
        // Only vertical overlap matters: the test rectangle is made very wide, so any line in the
        // clip's band is redrawn.
        if (QRectF(entry.x, entry.top, 1000000, entry.height).intersects(clip)) {
            FormatLine(cp, width, &line);
            DrawFormattedLine(painter, line, kNoKolor, clipRight, lineRect, clip);
            ReleaseLineRuns(&line);
        }
        ++index;
        cp = cache.cpAtIndex(index);
        // A line reaching the bottom is the last visible one, so the cache ends after it.
        if (entry.top + entry.height >= viewBottom) {
            cache.setCount(index, cp);
            break;
        }
    }

    // When text continues and the clip extends below the last cached line, new lines are formatted
    // from there downward; with nothing cached they start at topCp under the start template.
    if (cp < int32_t(range.limit)) {
        const LineCacheEntry last =
            cache.count() > 0 ? *CacheEntryAt(pane, cache.count() - 1) : start;
        if (clip.bottom() > last.top + last.height) {
            cp = cache.cpAtIndex(cache.count());
            if (cache.count() == 0)
                cp = pane->topCp;
            const uint64_t before = cache.count();
            DrawNewLines(doc, pane, &line, &cp, last, false, clip, viewBottom, &painter);
            newLines = newLines || cache.count() != before;
        }
    }
    ReleaseLineRuns(&line);
    if (topMoved || newLines)
        NoteNewScrollPosition(doc, pane);
    PaneScrollPosition end;
    // Refills only when not already refilling, when blank space lies below the end of the text,
    // and when the last-page position is above the current top (a smaller topCp, or the same topCp
    // with a smaller partialOffset).
    if (!m_refillingView && roomBelowText(pane, range, viewBottom) &&
        LastPagePosition(doc, pane, &end) &&
        (end.topCp < pane->topCp ||
         (end.topCp == pane->topCp && end.partialOffset < pane->partialOffset))) {
        // The last line never rises above the view's bottom while text lies
        // above the top (a larger window, the knob dragged to the end, a
        // tall picture scrolled through): the view goes back to where the
        // last line is at its bottom and is drawn again.
        pane->topCp = end.topCp;
        pane->partialOffset = end.partialOffset;
        cache.deleteAllEntries();
        cache.setMaxCp(int32_t(range.limit));
        // Blanks the clip with the base colour, so the second draw does not paint over the old
        // lines.
        painter.fillRect(clip, view->palette().color(QPalette::Base));
        m_refillingView = true;
        // m_refillingView blocks a further refill inside this call.
        drawView(view, painter, dirty);
        m_refillingView = false;
        NoteNewScrollPosition(doc, pane);
        // A dirty rectangle smaller than the pane covered only part of the moved text, so the
        // whole view repaints.
        if (!dirty.contains(bounds))
            view->update();
    }
}

// True only when text lies above the top, the cache reaches the pane's end, and the last line ends
// more than half a unit above viewBottom. For example, top 400, height 20 and viewBottom 500 give
// 420 < 499.5, so true.
bool KVDocument::roomBelowText(const Pane* pane, const DocRange& range, double viewBottom) const {
    const MKArrayCP& cache = *pane->lineCache;
    if ((pane->partialOffset == 0 && pane->topCp <= int32_t(range.start)) || cache.count() == 0 ||
        cache.cpAtIndex(cache.count()) < int32_t(range.limit))
        return false;
    const LineCacheEntry& last = *CacheEntryAt(pane, cache.count() - 1);
    return last.top + last.height < viewBottom - 0.5;
}

int32_t KVDocument::draftWidth(QObject* view) const {
    Pane* pane = paneForView(view);
    return pane ? DraftWidth(m_doc.get(), pane) : 0;
}

// Hides the current pane's selection first. A pane with a PaneView trashes its draft. Otherwise
// displayTrashed is set only while the user text from KnotLimitCp(doc, 0) to userLength is
// invalidated.
void KVDocument::trashDisplay(QObject* view) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = paneForView(view);
    if (!pane || !pane->drawable)
        return;
    if (pane == currentPane())
        TurnOffSel(doc);
    if (PaneViewOf(pane)) {
        TrashDraft(doc, pane, false);
        return;
    }
    doc->displayTrashed = 1;
    InvalText(DocRange{doc, KnotLimitCp(doc, 0), uint32_t(doc->userLength)}, false);
    doc->displayTrashed = 0;
}

// True when the document's ignorem property is set, or for a notes pane.
bool KVDocument::draftFitsToWindow(QObject* view) const {
    if (m_doc->docProps.ignorem)
        return true;
    const Pane* pane = paneForView(view);
    return pane && pane->paneType == kNotesPane;
}

bool KVDocument::showingBounds() const {
    const Pane* pane = currentPane();
    return pane->showTextBounds || pane->showParaBounds;
}

void KVDocument::toggleShowBounds() {
    Pane* pane = currentPane();
    // Both switches move together: if either is on, both turn off; otherwise both turn on.
    const uint8_t show = !pane->showTextBounds && !pane->showParaBounds ? 1 : 0;
    pane->showTextBounds = show;
    pane->showParaBounds = show;
    TurnOffSel(m_doc.get());
    postToWindowController("krv.boundsTool", pane->view);
    if (PaneView* view = PaneViewOf(pane))
        view->setNeedsDisplay();
}

bool KVDocument::showingMarks() const {
    return currentPane()->showMarks != 0;
}

void KVDocument::toggleShowMarks() {
    Pane* pane = currentPane();
    pane->showMarks = pane->showMarks ? 0 : 1;
    TurnOffSel(m_doc.get());
    postToWindowController("krv.marksTool", pane->view);
    if (PaneView* view = PaneViewOf(pane))
        view->setNeedsDisplay();
}

double KVDocument::leftPaneEdge(QObject* view) const {
    const Pane* pane = paneForView(view);
    return pane ? pane->sideMargin : 0.0;
}

// Returns the start and length; an unknown view gives zero and zero.
KVDocument::PaneSpan KVDocument::paneRange(QObject* view) const {
    const Pane* pane = paneForView(view);
    if (!pane)
        return {0, 0};
    const DocRange range = rangeOfPane(m_doc.get(), pane);
    return {range.start, range.limit - range.start};
}

// Counts the cps from the first fully shown cached line to the end of the last fully shown one.
// The last line is dropped if it reaches the pane's bottom, unless it is the only line. For
// example, lines at 0, 30 and 60 ending at 90, the last reaching the bottom, with nonzero
// partialOffset: n=2, first=1, result 60-30=30.
uint32_t KVDocument::draftHeight(QObject* view) const {
    const Pane* pane = paneForView(view);
    if (!pane || !pane->lineCache || pane->lineCache->count() == 0)
        return 0;
    const MKArrayCP& cache = *pane->lineCache;
    uint64_t n = cache.count();
    const LineCacheEntry& last = *CacheEntryAt(pane, n - 1);
    if (n != 1 && last.top + last.height >= PaneBounds(pane).height())
        --n;
    // A partly scrolled first line does not count.
    const uint64_t first = pane->partialOffset != 0 ? 1 : 0;
    return uint32_t(cache.cpAtIndex(n) - cache.cpAtIndex(first));
}

// Paper width minus the left and right margins, which are stored in EMU and converted to points; a
// zero paper width uses a fixed fallback.
float KVDocument::maxDraftWidth(QObject*) const {
    if (m_doc->paperWidth == 0)
        return 612.0f;
    return float(m_doc->paperWidth) -
           float(m_doc->docProps.left + m_doc->docProps.right) / float(kEmuPerPoint);
}

// Horizontal scrolling only trashes the draft for redrawing. A vertical scroll by cp is relative
// to the pane's range start and is made absolute; other units pass through unchanged.
void KVDocument::scrollDraft(QWidget* view, int32_t position, int unit, bool vertical) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = paneForView(view);
    if (!pane)
        return;
    if (!vertical) {
        TrashDraft(doc, pane, false);
        return;
    }
    const int32_t amount =
        unit == kScrollToCp ? position + int32_t(rangeOfPane(doc, pane).start) : position;
    ScrollVertDraft(doc, pane, amount, unit);
}

// Turns a wheel delta into a line count from 1 to kMostWheelLines. With a partial offset, the tall
// top line scrolls in TallLinePartialScroll steps: delta 100 with step 30 gives ceil(3.33)=4.
int64_t KVDocument::lineCountForDelta(double delta, QWidget* view) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = paneForView(view);
    if (!pane || !pane->lineCache)
        return 1;
    MKArrayCP& cache = *pane->lineCache;
    // Fills the cache on demand and reports false if it stays empty.
    const auto filled = [&] {
        if (cache.count() == 0)
            CalculateLines(doc, pane, nullptr);
        return cache.count() > 0;
    };
    if (pane->partialOffset != 0) {
        if (!filled())
            return 1;
        const float step =
            TallLinePartialScroll(doc, pane, pane->topCp, float(CacheEntryAt(pane, 0)->height));
        return step == 0 ? 1 : wheelLines(int64_t(std::ceil(std::fabs(delta) / step)));
    }
    // Negative deltas count cached lines from the top until their heights cover -delta; for
    // example, -50 with heights of 20 gives 3.
    if (delta < 0) {
        if (!filled())
            return 1;
        int64_t count = 0;
        double sum = 0;
        while (uint64_t(count) < cache.count() && sum < -delta)
            sum += CacheEntryAt(pane, uint64_t(count++))->height;
        return wheelLines(count);
    }
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatKeepRuns))
        return 1;
    const int32_t firstVisible = int32_t(FirstVisibleCp(doc));
    const int32_t limit = int32_t(rangeOfPane(doc, pane).limit);
    int64_t count = 0;
    // Positive deltas measure the lines above the top, going back paragraph by paragraph, until
    // their heights cover delta.
    if (delta > 0 && pane->topCp > firstVisible) {
        std::unique_ptr<MKArrayCP> heights;
        double sum = 0;
        int32_t cp = pane->topCp;
        // Whole paragraphs are measured, so only the lines above the top count.
        while (sum < delta && count < kMostWheelLines) {
            const int32_t start = GetParaLineHeights(doc, pane, cp, limit, &line, nullptr, heights);
            if (start < 0)
                break;
            // Goes from the last line to the first, skipping lines at or after topCp, so the lines
            // nearest above the top count first.
            for (uint64_t i = heights->count(); i-- > 0 && sum < delta;) {
                if (heights->cpAtIndex(i) >= pane->topCp)
                    continue;
                sum += *static_cast<const float*>(heights->entryAtIndex(i));
                ++count;
            }
            // Stops at the first visible cp; otherwise it continues with the paragraph ending just
            // before this one.
            if (start <= firstVisible)
                break;
            cp = start - 1;
        }
    }
    ReleaseLineRuns(&line);
    return wheelLines(count);
}

// Moving down, or with a partly scrolled top, this is the tall-line step or the top line's height.
// Moving up, it is the height of the last line starting above topCp, searched in at most two
// paragraphs. Returns 0 when nothing can be measured.
double KVDocument::lineStepHeight(QWidget* view, bool towardStart) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = paneForView(view);
    if (!pane || !pane->lineCache)
        return 0;
    MKArrayCP& cache = *pane->lineCache;
    if (cache.count() == 0)
        CalculateLines(doc, pane, nullptr);
    if (cache.count() == 0)
        return 0;
    const double top = CacheEntryAt(pane, 0)->height;
    if (pane->partialOffset != 0 || !towardStart) {
        const float step = TallLinePartialScroll(doc, pane, pane->topCp, float(top));
        return step > 0 ? double(step) : top;
    }
    const int32_t firstVisible = int32_t(FirstVisibleCp(doc));
    if (pane->topCp <= firstVisible)
        return 0;
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatKeepRuns))
        return 0;
    const int32_t limit = int32_t(rangeOfPane(doc, pane).limit);
    std::unique_ptr<MKArrayCP> heights;
    double height = 0;
    // The last line that starts above the top, in the top's paragraph or
    // the one before it.
    for (int32_t cp = pane->topCp, walks = 0; height == 0 && walks < 2; ++walks) {
        const int32_t start = GetParaLineHeights(doc, pane, cp, limit, &line, nullptr, heights);
        if (start < 0)
            break;
        for (uint64_t i = heights->count(); i-- > 0;) {
            if (heights->cpAtIndex(i) < pane->topCp) {
                height = *static_cast<const float*>(heights->entryAtIndex(i));
                break;
            }
        }
        if (start <= firstVisible)
            break;
        cp = start - 1;
    }
    ReleaseLineRuns(&line);
    return height;
}

// The pane's index comes from pointer subtraction into the panes array.
void KVDocument::focusView(QObject* view) {
    if (const Pane* pane = paneForView(view))
        focusPane(uint32_t(pane - m_doc->panes));
}

// An out-of-range index is ignored. Keyboard focus moves to the view only if it lacks it; the pane
// becomes current, its caret flag is cleared, and the selection is invalidated for redrawing.
void KVDocument::focusPane(uint32_t index) {
    KorvelDoc* doc = m_doc.get();
    if (index >= doc->paneCount || index >= kMaxPanes)
        return;
    Pane* pane = &doc->panes[index];
    if (QWidget* view = qobject_cast<QWidget*>(pane->view);
        view && view->window()->focusWidget() != view)
        view->setFocus(Qt::OtherFocusReason);
    doc->currentPaneIndex = index;
    pane->caretShown = 0;
    InvalidateSel(doc);
    postToWindowController("krv.boundsTool", pane->view);
}

void KVDocument::unfocusView(QObject* view) {
    if (m_doc->paneCount > 0 && paneForView(view))
        InvalidateSel(m_doc.get());
}

// Hides the selection only when it is a bare caret: no selected object and an empty range.
void KVDocument::hideInsertionPoint() {
    const Pane* pane = currentPane();
    if (IsNone(pane->selectedObject) && pane->selStart == pane->selLimit)
        TurnOffSel(m_doc.get());
}

// Resets the locator and hit-tests point in the pane; below the text or on a line the cursor
// starts as an I-beam, then the knot at the hit cp can change it.
void KVDocument::setCursor(QPointF point, QWidget* view, Locator* locator) {
    Pane* pane = paneForView(view);
    if (!pane)
        return;
    *locator = Locator{};
    locator->doc = m_doc.get();
    locator->pane = pane;
    locator->characterHit = 1;
    LocatePointInDoc(locator, kLocateAnyway | kLocateCp, point.x(), point.y());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (locator->kind == kLocatedBelowText) {
        shape = Qt::IBeamCursor;
    } else if (locator->kind == kLocatedOnLine) {
        shape = Qt::IBeamCursor;
        KnotRecord knot;
        FetchKnot(m_doc.get(), uint32_t(locator->cp), &knot, kNoKnot);
        const uint32_t type = KnotFound(knot) ? knot.entry.type : uint32_t(kNoKnot);
        const auto pointOnCp = [&] { return PointOnKnotCp(locator, knot, point); };
        switch (type) {
        case kCheckboxKnot:
            shape = Qt::ArrowCursor;
            break;
        // The hand shows inside the link, past its start cp, or at the start cp when the point is
        // over that character.
        case kLinkKnot:
            if (uint32_t(locator->cp) > knot.range.start || pointOnCp())
                shape = Qt::PointingHandCursor;
            break;
        case kPictureKnot:
        case kTagKnot:
            if (pointOnCp())
                shape = Qt::ArrowCursor;
            break;
        // The resize cursor shows only on a column edge in an unlocked document.
        case kRowKnot:
            if (!m_locked && locator->columnEdge >= 0)
                shape = Qt::SizeHorCursor;
            break;
        case kVariableKnot:
            if (VariableKind(knot.entry) == kLinkVariable)
                shape = Qt::PointingHandCursor;
            break;
        // Plain text shows the arrow over a list checkbox or list mark.
        default:
            if (locator->onListCheckbox || locator->onListMark)
                shape = Qt::ArrowCursor;
            break;
        }
    }
    view->setCursor(shape);
}
