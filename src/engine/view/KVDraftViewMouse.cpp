/*
 * Turns mouse input into selection calls on the document: a press picks a selection type and
 * starts a selection, moves continue it, and the release ends it. m_selectionType, set by a press
 * and cleared at release, decides whether a move drags or only sets the cursor. A drag outside the
 * view scrolls a line per timer tick. The caret's blink is held from press to release when the
 * service can do it.
 */
#include "KVDraftView.h"

#include "KVDocument.h"
#include "KVViewService.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "scroll/VerticalScroll.h"
#include "select/KeyboardSelection.h"
#include "select/MouseSelection.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {

// How often a drag held outside the view scrolls it by a line.
constexpr int kAutoScrollInterval = 50;

QPointF flooredPoint(const QPointF& point) {
    return {std::floor(point.x()), std::floor(point.y())};
}

} // namespace

void KVDraftView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A click that gives the view focus makes the next press a focusing click.
    if (event->reason() == Qt::MouseFocusReason)
        m_initialClick = true;
}

void KVDraftView::startMouseSelection(QMouseEvent* event, int clickCount) {
    // Other buttons, and a view with no pane, start nothing and cancel a pending focusing click.
    if (event->button() != Qt::LeftButton || !m_document || !m_korvelDoc ||
        !m_document->paneForView(this)) {
        m_initialClick = false;
        return;
    }
    if (m_viewService && !m_viewService->mayRespond())
        return;
    if (m_canBlockBlink)
        m_viewService->setBlockBlink(true);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPointF point = flooredPoint(viewPointFromWidget(event->position()));
    int32_t type;
    // The first match wins: a Shift double-click is a double click, and Ctrl+Shift is a sentence
    // click.
    if (clickCount == 2)
        type = kSelectDoubleClick;
    else if (modifiers & Qt::ControlModifier || clickCount >= 3)
        type = kSelectSentenceClick;
    else if (modifiers & Qt::ShiftModifier)
        type = kSelectShiftClick;
    else if (m_initialClick)
        type = kSelectFocusingClick;
    else if (m_tableHover)
        type = kSelectColumnClick;
    else
        type = onColumnEdge(point) ? kSelectColumnEdgeClick : kSelectPlainClick;
    m_selectionType = type;
    m_document->startSelection(point, this, type, KVDocument::convertModifiers(modifiers));
    m_tableHover = false;
    m_initialClick = false;
    // When the document declines the selection, the view goes back to idle and the blink is freed.
    if (!m_korvelDoc->selectionStarted) {
        m_selectionType = 0;
        if (m_canBlockBlink)
            m_viewService->setBlockBlink(false);
    }
    event->accept();
}

void KVDraftView::mousePressEvent(QMouseEvent* event) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A press within the double-click interval of the last double click counts as a third click:
    // with a 400 ms interval, a press 300 ms after it qualifies. The reset makes a fourth press
    // single.
    const bool triple =
        m_lastDoubleClick >= 0 && now - m_lastDoubleClick <= QApplication::doubleClickInterval();
    m_lastDoubleClick = -1;
    startMouseSelection(event, triple ? 3 : 1);
}

void KVDraftView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second click of a pair here; its time lets the next press count as a third.
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    startMouseSelection(event, 2);
}

void KVDraftView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_document)
        return;
    if (m_selectionType == 0) {
        m_tableHover = false;
        if (m_korvelDoc) {
            // The cursor is set from what lies under the point; the locator it fills is not used.
            Locator scratch;
            m_document->setCursor(flooredPoint(viewPointFromWidget(event->position())), this,
                                  &scratch);
        }
        return;
    }
    m_dragPoint = flooredPoint(viewPointFromWidget(event->position()));
    m_document->continueSelection(m_dragPoint);
    const bool outside = !rect().contains(event->position().toPoint());
    // Made once, on the first drag outside, and parented to the view.
    if (outside && !m_autoScrollTimer) {
        m_autoScrollTimer = new QTimer(this);
        m_autoScrollTimer->setInterval(kAutoScrollInterval);
        connect(m_autoScrollTimer, &QTimer::timeout, this, [this] { autoScrollTick(); });
    }
    // Running while the point is outside, stopped once it comes back.
    if (m_autoScrollTimer) {
        if (outside && !m_autoScrollTimer->isActive())
            m_autoScrollTimer->start();
        else if (!outside)
            m_autoScrollTimer->stop();
    }
}

void KVDraftView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_tableHover = false;
    setCursor(Qt::ArrowCursor);
}

bool KVDraftView::onColumnEdge(QPointF point) const {
    Locator locator;
    locator.doc = m_korvelDoc;
    locator.pane = m_document->paneForView(this);
    LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, point.x(), point.y());
    return locator.columnEdge >= 0 && !m_document->isLocked();
}

void KVDraftView::tableHovering() {
    if (!m_document || !m_korvelDoc || !isVisible() || m_korvelDoc->paneCount == 0)
        return;
    Locator locator;
    locator.doc = m_korvelDoc;
    locator.pane = CurrentPane(m_korvelDoc);
    const QPointF point = flooredPoint(viewPointFromWidget(mapFromGlobal(QCursor::pos())));
    LocatePointInDoc(&locator, kLocateCp, point.x(), point.y());
    // Only sets the flag; moves, presses and leaving clear it.
    if (locator.headerColumn >= 0)
        m_tableHover = true;
}

void KVDraftView::autoScrollTick() {
    Pane* pane = m_document ? m_document->paneForView(this) : nullptr;
    // The timer stops when the selection has ended, the pane is gone or the left button is no
    // longer down.
    if (m_selectionType == 0 || !pane || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_autoScrollTimer->stop();
        return;
    }
    const QRectF visible = visibleRect();
    // A drag point inside the visible rect scrolls nothing but still continues the selection.
    if (m_dragPoint.y() < visible.top())
        ScrollVertDraft(m_korvelDoc, pane, -1, kScrollByLine);
    else if (m_dragPoint.y() >= visible.bottom())
        ScrollVertDraft(m_korvelDoc, pane, 1, kScrollByLine);
    // The point is located in the lines now shown, before any drawing.
    CalculateLines(m_korvelDoc, pane, nullptr);
    m_document->continueSelection(m_dragPoint);
}

void KVDraftView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_autoScrollTimer)
        m_autoScrollTimer->stop();
    if (m_selectionType == 0 || !m_document)
        return;
    if (m_canBlockBlink)
        m_viewService->setBlockBlink(false);
    if (m_doesStatusMessage)
        m_viewService->setStatusMessage(QString(), false, true);
    m_document->endSelection();
    m_selectionType = 0;
    event->accept();
}
