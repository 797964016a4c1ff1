/*
 * Marked opaque, the view fills every damaged rectangle itself, with the set colour or else
 * g_formatPanelBackground.
 */
#include "views/MKContainerView.h"

#include "MKKernel.h"

#include <QPaintEvent>
#include <QPainter>

MKContainerView::MKContainerView(QWidget* parent) : QWidget(parent) {
    MKKernel::sharedInstance();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MKContainerView::setBackgroundColor(const std::optional<QColor>& color) {
    m_backgroundColor = color;
    update();
}

void MKContainerView::paintEvent(QPaintEvent* event) {
    // A set colour counts when it is valid and not exactly transparent; a half-transparent one
    // still counts.
    const bool own = m_backgroundColor && m_backgroundColor->isValid() &&
                     *m_backgroundColor != QColor(Qt::transparent);
    QPainter painter(this);
    painter.fillRect(event->rect(), own ? *m_backgroundColor : g_formatPanelBackground);
}
