/*
 * Holds one view's document, its KorvelDoc and the owner's service, and turns widget pixels into
 * view units by dividing by the zoom, and back by multiplying. Painting fills the dirty area with
 * the base colour, lets the document draw the pane, then lays the flash and the link focus frame
 * on top. The flash observer lives as long as the view. The closing observer follows each
 * setDocument and runs shutDown, after which only the background is painted.
 */
#include "KVDraftView.h"

#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVFlashAnimation.h"
#include "KVViewService.h"
#include "document/KorvelDoc.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "select/Selection.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

KVDraftView::KVDraftView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every dirty rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button held set the cursor.
    setMouseTracking(true);
    // Registered once for the view's life and removed in the destructor, so the lambda never
    // outlives the view it captures.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kFlashNotification),
        [this](const Notification&) { flashSelection(); }, static_cast<QObject*>(this));
}

KVDraftView::~KVDraftView() {
    // Removes every observer of the view, the flash and closing ones alike; stopping the animation
    // deletes it, as flashSelection starts it with DeleteWhenStopped.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_flashAnimation)
        m_flashAnimation->stop();
}

KVDocument* KVDraftView::document() const {
    return m_document;
}

void KVDraftView::setDocument(KVDocument* document) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The old document's closing observer goes first, so a switch leaves no lambda tied to it and
    // setting the same document twice adds no second one.
    center.removeObserver(this, QString::fromLatin1(kDocClosingNotification));
    m_document = document;
    m_korvelDoc = document ? document->korvelDoc() : nullptr;
    if (document)
        center.addObserver(
            this, QString::fromLatin1(kDocClosingNotification),
            [this](const Notification&) { shutDown(); }, document);
}

void KVDraftView::shutDown() {
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(kDocClosingNotification));
    m_document = nullptr;
    m_korvelDoc = nullptr;
    setViewService(nullptr);
}

void KVDraftView::setViewService(KVViewService* service) {
    m_viewService = service;
    m_canBlockBlink = service && service->respondsTo(KVViewService::Optional::SetBlockBlink);
    m_doesStatusMessage = service && service->respondsTo(KVViewService::Optional::SetStatusMessage);
}

void KVDraftView::menuWillOpen() {
    if (m_canBlockBlink)
        m_viewService->setBlockBlink(true);
}

void KVDraftView::menuDidClose() {
    if (m_canBlockBlink)
        m_viewService->setBlockBlink(false);
}

void KVDraftView::setZoomValue(double zoom) {
    // Zero or negative zooms become 1.0, which keeps the divisions in bounds, visibleRect and
    // paintEvent finite: setZoomValue(-2) stores 1.0.
    m_zoomValue = zoom > 0 ? zoom : 1.0;
}

bool KVDraftView::shouldTrashOnResize() const {
    return m_document && m_korvelDoc && m_document->paneForView(this) &&
           m_document->draftFitsToWindow(const_cast<KVDraftView*>(this));
}

void KVDraftView::didResize() {
    if (shouldTrashOnResize())
        m_document->trashDisplay(this);
}

void KVDraftView::horizontalScrolling() {
    if (m_document)
        m_document->trashDisplay(this);
}

QRect KVDraftView::widgetRectFromView(const QRectF& rect) const {
    // With zoom 1.5, (10, 10, 3, 3) becomes (15, 15, 4.5, 4.5), and toAlignedRect widens it to
    // (15, 15, 5, 5) so the fractional edge is redrawn too.
    const QRectF r(rect.x() * m_zoomValue, rect.y() * m_zoomValue, rect.width() * m_zoomValue,
                   rect.height() * m_zoomValue);
    return r.toAlignedRect();
}

QPointF KVDraftView::viewPointFromWidget(const QPointF& point) const {
    return point / m_zoomValue;
}

QRectF KVDraftView::bounds() const {
    return QRectF(0, 0, width() / m_zoomValue, height() / m_zoomValue);
}

QRectF KVDraftView::visibleRect() const {
    const QRect visible = visibleRegion().boundingRect();
    // A hidden or fully covered widget has an empty visible region; the whole widget is answered
    // then.
    const QRect shown = visible.isEmpty() ? rect() : visible;
    return QRectF(shown.x() / m_zoomValue, shown.y() / m_zoomValue, shown.width() / m_zoomValue,
                  shown.height() / m_zoomValue);
}

void KVDraftView::setNeedsDisplayInRect(const QRectF& rect) {
    update(widgetRectFromView(rect));
}

void KVDraftView::setNeedsDisplay() {
    update();
}

KVDraftScrollView* KVDraftView::scrollView() const {
    return dynamic_cast<KVDraftScrollView*>(parentWidget());
}

double KVDraftView::horizontalScrollPosition() const {
    const KVDraftScrollView* scroll = scrollView();
    return scroll ? std::max(scroll->currentPosition(false), 0.0) : 0.0;
}

void KVDraftView::scrollToVertical(double position, bool relative, bool redraw) {
    if (KVDraftScrollView* scroll = scrollView())
        scroll->scrollToVertical(position, relative, redraw);
}

void KVDraftView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // At zoom 2 an event rectangle (20, 40, 100, 60) becomes (10, 20, 50, 30) in view units.
    const QRectF dirty(event->rect().x() / m_zoomValue, event->rect().y() / m_zoomValue,
                       event->rect().width() / m_zoomValue, event->rect().height() / m_zoomValue);
    painter.scale(m_zoomValue, m_zoomValue);
    painter.fillRect(dirty, palette().color(QPalette::Base));
    if (!m_document || !m_korvelDoc || !m_document->paneForView(this))
        return;
    // drawSetup and the document may change the painter; the restore keeps that off the flash,
    // while the zoom scale, set before the save, stays.
    painter.save();
    drawSetup(dirty);
    m_document->drawView(this, painter, dirty);
    painter.restore();
    if (!m_flashRect.isEmpty())
        drawFlash(painter);
    drawLinkFocus(painter);
}

void KVDraftView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt resizes in one step, never live: a new width lays the lines out anew.
    didResize();
}
