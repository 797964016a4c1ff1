/*
 * Draws a grey-framed swatch of one Kolor and keeps the widget's accessible name in step with that
 * colour's spoken name.
 */
#include "fields/MKColorSwatchCell.h"

#include "fields/MKColorNames.h"

#include <QPainter>

MKColorSwatchCell::MKColorSwatchCell(QWidget* parent) : QWidget(parent) {
    setKolor(kNoKolor);
}

void MKColorSwatchCell::setKolor(Kolor kolor) {
    m_kolor = kolor;
    // Set on every change, including the kNoKolor that the constructor sets.
    setAccessibleName(SpokenColorName(ColorFromKolor(kolor)));
}

void MKColorSwatchCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame = rect();
    painter.fillRect(frame.adjusted(3, 3, -3, -3), ColorFromKolor(m_kolor));
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(3.5, 3.5, -3.5, -3.5));
}
