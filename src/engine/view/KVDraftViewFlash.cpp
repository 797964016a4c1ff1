/*
 * Runs the selection flash. flashSelection measures the selection, sets the pane's flashImage flag
 * and starts a KVFlashAnimation. setFlashProgress stores each step and redraws the band, and
 * paintEvent calls drawFlash while flashRect is not empty.
 */
#include "KVDraftView.h"

#include "KVDocument.h"
#include "KVFlashAnimation.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "select/SelectionFlash.h"

#include <QPainter>
#include <QPalette>

void KVDraftView::flashSelection() {
    // A request while a flash runs is dropped.
    if (m_flashAnimation || !m_document || !m_korvelDoc)
        return;
    Pane* pane = m_document->paneForView(this);
    if (!pane)
        return;
    m_flashNoObject = IsNone(pane->selectedObject);
    m_flashRect = FlashRectForSelection(m_korvelDoc, pane);
    if (m_flashRect.isEmpty()) {
        m_flashRect = QRectF();
        return;
    }
    pane->flashImage = 1;
    m_flashProgress = 0;
    m_flashAnimation = new KVFlashAnimation(this);
    // Stopping deletes the animation and nulls the QPointer, so isFlashing turns false.
    m_flashAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool KVDraftView::isFlashing() const {
    return !m_flashAnimation.isNull();
}

QRectF KVDraftView::flashArea() const {
    // Every step redraws the band at swell 1.0, not at the current progress.
    return FlashBand(m_flashRect, 1.0, m_flashNoObject, m_zoomValue);
}

void KVDraftView::setFlashProgress(float progress) {
    // With the pane gone the flash stops instead of redrawing.
    if (!m_document || !m_korvelDoc || !m_document->paneForView(this)) {
        if (m_flashAnimation)
            m_flashAnimation->stop();
        return;
    }
    m_flashProgress = progress;
    setNeedsDisplayInRect(flashArea());
}

void KVDraftView::endFlash() {
    if (m_flashRect.isEmpty())
        return;
    if (m_document) {
        if (Pane* pane = m_document->paneForView(this))
            pane->flashImage = 0;
    }
    // Redrawn before the clear, as flashArea is built from m_flashRect.
    setNeedsDisplayInRect(flashArea());
    m_flashRect = QRectF();
    m_flashProgress = 0;
}

void KVDraftView::drawFlash(QPainter& painter) {
    Pane* pane = m_document && m_korvelDoc ? m_document->paneForView(this) : nullptr;
    if (!pane)
        return;
    const QRectF band =
        FlashBand(m_flashRect, FlashSwell(m_flashProgress), m_flashNoObject, m_zoomValue);
    painter.fillRect(band, palette().color(QPalette::Highlight));
    DrawDragImage(painter, m_korvelDoc, pane);
}
