// A small disclosure triangle drawn by the view that holds it; its value
// turns it: 0 points right, 1 is a quarter turn (pointing down).
#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

class MKDisclosureCell {
public:
    static QSizeF bestSize() { return QSizeF(10, 10); }

    double floatValue() const { return m_value; }
    void setFloatValue(double value) { m_value = value; }

    // Draws the triangle centred in `frame`, its radius half the frame's
    // smaller side.
    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame) const;

private:
    double m_value = 0;
};
