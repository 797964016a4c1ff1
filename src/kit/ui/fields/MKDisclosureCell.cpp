#include "fields/MKDisclosureCell.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kFillColor(128, 128, 128);
const QColor kEdgeColor(85, 85, 85);
constexpr double kSin60 = 0.8660254;

} // namespace

void MKDisclosureCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame) const {
    const float r = float(std::min(frame.width(), frame.height())) / 2.0f;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    painter.rotate(m_value * 90.0);
    // Tip along the turned x axis. The path stays open: the fill closes
    // it, the stroke draws two of the three sides.
    QPainterPath path(QPointF(r, 0));
    path.lineTo(-0.5 * r, kSin60 * r);
    path.lineTo(-0.5 * r, -kSin60 * r);
    painter.fillPath(path, kFillColor);
    painter.strokePath(path, QPen(kEdgeColor, 1.0));
    painter.restore();
}
