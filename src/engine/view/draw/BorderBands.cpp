// Both bands walk the sides clockwise in a top-left view: the top left to
// right, the right side downwards, the bottom right to left and the left
// side upwards, so that "outwards" is always to the walker's left.
#include "draw/BorderBands.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A side never carries more teeth or scallops than this, however thin the
// band: a band thickness read from a document could otherwise ask for
// millions of them.
constexpr qreal kMostPerSide = 4096;

struct Side {
    uint32_t bit;
    QPointF start;
    // Unit step along the side and unit step outwards.
    QPointF along;
    QPointF out;
    qreal length;
};

std::array<Side, 4> sidesOf(const QRectF& r) {
    return {{
        {kSideTop, r.topLeft(), {1, 0}, {0, -1}, r.width()},
        {kSideRight, r.topRight(), {0, 1}, {1, 0}, r.height()},
        {kSideBottom, r.bottomRight(), {-1, 0}, {0, 1}, r.width()},
        {kSideLeft, r.bottomLeft(), {0, -1}, {-1, 0}, r.height()},
    }};
}

qreal countAlong(qreal length, float thickness) {
    const qreal n = thickness > 0 ? std::trunc(length / thickness) : 1;
    return std::clamp(n, qreal(1), kMostPerSide);
}

// Walks the four sides, calling addSide for those in `sides` and otherwise
// drawing straight along the edge (closed) or moving past it.
template <typename AddSide>
QPainterPath walk(uint32_t sides, bool closed, const QRectF& r, AddSide addSide) {
    QPainterPath path;
    path.moveTo(r.topLeft());
    for (const Side& side : sidesOf(r)) {
        const QPointF end = side.start + side.along * side.length;
        if (sides & side.bit) {
            addSide(path, side);
        } else if (closed) {
            path.lineTo(end);
        } else {
            path.moveTo(end);
        }
    }
    if (closed || (sides & kAllSides) == kAllSides) {
        path.closeSubpath();
    }
    return path;
}

} // namespace

QPainterPath SerrationsPath(float thickness, uint32_t sides, bool closed, const QRectF& r) {
    return walk(sides, closed, r, [thickness](QPainterPath& path, const Side& side) {
        const qreal n = countAlong(side.length, thickness);
        const qreal half = side.length / (2 * n);
        for (qreal k = 0; k < n; ++k) {
            path.lineTo(side.start + side.along * ((2 * k + 1) * half) + side.out * thickness);
            path.lineTo(side.start + side.along * ((2 * k + 2) * half));
        }
    });
}

QPainterPath ScallopsPath(float thickness, uint32_t sides, bool closed, const QRectF& r) {
    return walk(sides, closed, r, [thickness](QPainterPath& path, const Side& side) {
        const qreal n = countAlong(side.length, thickness);
        const qreal d = side.length / n;
        // Qt counts angles anticlockwise on the screen from three o'clock;
        // each half circle starts where the walk stands and turns clockwise
        // through the outward direction.
        const qreal start = std::atan2(side.along.y(), -side.along.x()) * 180 / M_PI;
        for (qreal k = 0; k < n; ++k) {
            const QPointF centre = side.start + side.along * (d / 2 + k * d);
            path.arcTo(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d), start, -180);
        }
    });
}

void DrawBand(QPainter& painter, const BorderDrawParams& params, const QPainterPath& path,
              bool filled) {
    if (filled && IsKolorColor(params.backColor)) {
        painter.fillPath(path, ColorFromKolor(params.backColor));
    }
    if (IsKolorColor(params.lineColor)) {
        painter.setPen(QPen(ColorFromKolor(params.lineColor), BorderLineWidth(params),
                            Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}
