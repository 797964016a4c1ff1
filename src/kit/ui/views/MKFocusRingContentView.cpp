/*
 * Paints the window colour, then a ring kRingWidth wide when the window's focus widget lies inside
 * this view and is no control. The ring goes round the focus widget's frame, or round its
 * enclosing scroll area. focusRingFrame picks the rectangle and paintEvent draws it; nothing here
 * reacts to focus changes.
 */
#include "views/MKFocusRingContentView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Controls draw their own focus indication.
bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

// The scroll area whose viewport holds `widget`, below `top`; else `widget`.
QWidget* enclosingScrollArea(QWidget* widget, const QWidget* top) {
    for (QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            // Only a widget inside the area's viewport counts, so a widget in the area but outside
            // its viewport keeps its own frame.
            if (area->viewport()->isAncestorOf(widget))
                return area;
        }
    }
    return widget;
}

} // namespace

MKFocusRingContentView::MKFocusRingContentView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

std::optional<QRectF> MKFocusRingContentView::focusRingFrame() const {
    QWidget* focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus) || isControl(focus))
        return std::nullopt;
    const QWidget* target = enclosingScrollArea(focus, this);
    const QRectF frame(target->mapTo(this, QPoint(0, 0)), QSizeF(target->size()));
    return frame.adjusted(-1, -1, 1, 1);
}

void MKFocusRingContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const std::optional<QRectF> frame = focusRingFrame();
    if (!frame)
        return;
    // Example: a target at (10, 10) sized 100 × 50 gives a frame at (9, 9) sized 102 × 52, and an
    // outer edge at (6, 6) sized 108 × 58.
    const QRectF outer = frame->adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth);
    if (!outer.intersects(event->rect()))
        return;
    QPainterPath ring;
    ring.addRect(outer);
    // Two rectangles in one path fill by the odd-even rule, so only the band between them is
    // painted.
    ring.addRect(*frame);
    painter.fillPath(ring, palette().color(QPalette::Highlight));
}
