// Pens are set in full: flat caps and mitred joins keep the ends of each
// side exactly where the geometry puts them, and Qt's dash lengths are
// counted in pen widths, which is how the dotted and dashed styles are
// given.
#include "draw/BorderDrawing.h"

#include "EngineTypes.h"
#include "draw/BorderBands.h"
#include "draw/DoubleBorder.h"
#include "draw/DrawingPrimitives.h"
#include "draw/PainterStateGuard.h"
#include "layout/BorderGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>

namespace {

// A point is 12700 EMU, so a whole-point width is a multiple of this.
constexpr int32_t kEmuPerWholePoint = 12700;
constexpr float kLeastLineWidth = 0.5f;

// Rounds positive values up: 13000 EMU gives 1 + 1 points, that is 25400. Truncating division and
// a non-positive remainder leave a negative value rounded toward zero: -13000 gives -12700.
int32_t roundUpToWholePoints(int32_t emu) {
    const int32_t points = emu / kEmuPerWholePoint + (emu % kEmuPerWholePoint > 0 ? 1 : 0);
    return points * kEmuPerWholePoint;
}

// The rectangle's four edges, and which of the four sides a mask holds.
std::array<qreal, 4> edgesOf(const QRectF& r) {
    return {r.left(), r.top(), r.right(), r.bottom()};
}
// The order here is left, right, top, bottom, unlike edgesOf's left, top, right, bottom. Callers'
// structured bindings rely on each order.
std::array<bool, 4> sidesIn(uint32_t sides) {
    return {(sides & kSideLeft) != 0, (sides & kSideRight) != 0, (sides & kSideTop) != 0,
            (sides & kSideBottom) != 0};
}

// A band of no thickness is drawn one point thick.
float bandThickness(const BorderDrawParams& params) {
    return params.thickness > 0 ? params.thickness : 1.0f;
}

void fillBackground(QPainter& painter, Kolor color, const QRectF& rect) {
    if (IsKolorColor(color)) {
        // The background is snapped to whole points, like the line rectangle.
        painter.fillRect(IntegralRect(rect), ColorFromKolor(color));
    }
}

// Fills the background and strokes the lines of the Single, Dots, Dashes
// and Double styles.
void drawSimpleLine(QPainter& painter, const BorderDrawParams& params, const QPainterPath& path,
                    const QRectF& back) {
    // The background is painted before the early return, so a border with no line colour still
    // shows its background.
    fillBackground(painter, params.backColor, back);
    if (path.isEmpty() || !IsKolorColor(params.lineColor)) {
        return;
    }
    const float w = BorderLineWidth(params);
    QPen pen(ColorFromKolor(params.lineColor), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths are in pen widths: at width 2, dots are 2 points on and 4 off, and dashes 8 on
    // and 4 off.
    if (params.style == kBorderDrawDots) {
        pen.setDashPattern({1, 2});
    } else if (params.style == kBorderDrawDashes) {
        pen.setDashPattern({4, 2});
    }
    // Offset 0 makes every segment of the path start with a dash.
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Saw teeth or scallops: all four sides in one pass that fills and strokes;
// otherwise the background fills the closed band and a second pass strokes
// only the drawn sides.
void drawBandStyle(QPainter& painter, const BorderDrawParams& params, uint32_t lineSides,
                   const QRectF& r) {
    const float t = bandThickness(params);
    const auto path = [&](bool closed) {
        return params.style == kBorderDrawSerrated ? SerrationsPath(t, lineSides, closed, r)
                                                   : ScallopsPath(t, lineSides, closed, r);
    };
    // With all four sides drawn, walk closes the open path too, so a single pass can both fill and
    // stroke it.
    if (lineSides == kAllSides) {
        DrawBand(painter, params, path(false), true);
        return;
    }
    // The fill uses the closed path, with straight undrawn sides, so the whole band area is
    // covered. Setting the other colour to kNoKolor makes DrawBand skip that half.
    if (IsKolorColor(params.backColor)) {
        BorderDrawParams fillOnly = params;
        fillOnly.lineColor = kNoKolor;
        DrawBand(painter, fillOnly, path(true), true);
    }
    if (IsKolorColor(params.lineColor)) {
        BorderDrawParams strokeOnly = params;
        strokeOnly.backColor = kNoKolor;
        DrawBand(painter, strokeOnly, path(false), false);
    }
}

// One trapezoid per drawn side, shaded from the line colour at its outer
// edge to the inner colour where it meets the rectangle.
void drawGradient(QPainter& painter, const BorderDrawParams& params, uint32_t lineSides,
                  const QRectF& r) {
    if (IsKolorColor(params.backColor)) {
        // The background here fills the line rectangle as given, without snapping.
        painter.fillRect(r, ColorFromKolor(params.backColor));
    }
    const float t = bandThickness(params);
    const auto [left, top, right, bottom] = edgesOf(r);
    const auto [hasLeft, hasRight, hasTop, hasBottom] = sidesIn(lineSides);
    const QColor outer = ColorFromKolor(params.lineColor);
    const QColor inner = ColorFromKolor(params.innerColor);
    painter.setPen(Qt::NoPen);
    // The gradient axis runs across the side's thickness, from its outer edge inwards, so the
    // colour changes across the band and not along it.
    const auto shade = [&](const QPolygonF& shape, QPointF from, QPointF to) {
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, outer);
        gradient.setColorAt(1, inner);
        painter.setBrush(gradient);
        painter.drawPolygon(shape);
    };
    // A trapezoid reaches out to the corner only when the neighbouring side is drawn too, so two
    // drawn sides meet at a mitre. An undrawn neighbour leaves a square end.
    if (hasTop) {
        shade(QPolygonF({{hasLeft ? left - t : left, top - t},
                         {hasRight ? right + t : right, top - t},
                         {right, top},
                         {left, top}}),
              {left, top - t}, {left, top});
    }
    // Sides marked noRightLine or noLeftLine get no shading, matching SimpleBorderPath.
    if (hasRight && !params.noRightLine) {
        shade(QPolygonF({{right + t, hasTop ? top - t : top},
                         {right + t, hasBottom ? bottom + t : bottom},
                         {right, bottom},
                         {right, top}}),
              {right + t, top}, {right, top});
    }
    if (hasBottom) {
        shade(QPolygonF({{hasRight ? right + t : right, bottom + t},
                         {hasLeft ? left - t : left, bottom + t},
                         {left, bottom},
                         {right, bottom}}),
              {left, bottom + t}, {left, bottom});
    }
    if (hasLeft && !params.noLeftLine) {
        shade(QPolygonF({{left - t, hasBottom ? bottom + t : bottom},
                         {left - t, hasTop ? top - t : top},
                         {left, top},
                         {left, bottom}}),
              {left - t, top}, {left, top});
    }
}

} // namespace

BorderDrawing MakeBorderDrawing(const BorderProps& border, bool paragraph,
                                const BorderEdges& edges) {
    // The display codes are adjusted for the border's kind. The raw codes in `edges` still decide
    // the outer bits and the first-row bit.
    BorderEdges display = edges;
    ModifyBorderDisplayForKind(border.btype, &display);
    const uint32_t kind = edges.boxJunctions ? uint32_t(kBorderBox) : border.btype;

    BorderDrawing drawing;
    BorderDrawParams& params = drawing.params;
    params.style = border.bline + 2;
    // Only double lines are rounded up to whole points: 19050 EMU (1.5 pt) becomes 25400 EMU,
    // drawn as 2 pt.
    const int32_t width =
        border.bline == kBorderLineDouble ? roundUpToWholePoints(border.bwidth) : border.bwidth;
    params.width = width / kEmuPerPointF;
    params.thickness = border.bthick / kEmuPerPointF;
    params.offset = border.boff / kEmuPerPointF;
    params.lineColor = border.color;
    params.innerColor = border.incolor;
    params.backColor = border.back;
    // Table border kinds cannot draw bands, so saw teeth and scallops become a single line.
    if (kind >= kFirstTableBorderKind &&
        (params.style == kBorderDrawSerrated || params.style == kBorderDrawScallops)) {
        params.style = kBorderDrawSingle;
    }
    if (kind == kBorderRow1BoxBetween) {
        params.noLeftLine = edges.left == kEdgeRow1Sides;
        params.noRightLine = edges.right == kEdgeRow1Sides;
        // kind14 lets SimpleBorderPath stretch the top and bottom lines over the sides left
        // without a line.
        params.kind14 = 1;
    }

    uint32_t& lines = drawing.lineSides;
    // In the line mask, left and top are set for any display code but none. Right needs outer or
    // first-row sides, and bottom needs outer. The offset mask below takes all four for any code
    // but none.
    if (display.left != kEdgeNone) {
        lines |= kSideLeft | (display.left == kEdgeInner ? kSideLeftInner : 0);
    }
    if (display.right == kEdgeOuter || display.right == kEdgeRow1Sides) {
        lines |= kSideRight;
    }
    // These extras are computed once because both masks carry them.
    const uint32_t topExtras = (display.top == kEdgeInner ? kSideTopInner : 0) |
                               (edges.top == kEdgeRow1 ? kSideTopBelowRow1 : 0);
    if (display.top != kEdgeNone) {
        lines |= kSideTop | topExtras;
    }
    if (display.bottom == kEdgeOuter) {
        lines |= kSideBottom;
    }
    lines |= (edges.left == kEdgeOuter ? kSideLeftOuter : 0) |
             (edges.right == kEdgeOuter ? kSideRightOuter : 0) |
             (edges.top == kEdgeOuter ? kSideTopOuter : 0) |
             (edges.bottom == kEdgeOuter ? kSideBottomOuter : 0);

    // Junction pieces are worked out only for a double line that lacks some sides.
    if (params.style == kBorderDrawDouble && lines != kAllSides) {
        params.junction = DoubleJunction(kind, edges);
    }
    if (paragraph && params.style == kBorderDrawDouble) {
        // The offset mask also holds the extra bits here, but BorderLineRect reads only the four
        // side bits.
        drawing.offsetSides = lines;
        return drawing;
    }
    uint32_t& offsets = drawing.offsetSides;
    if (display.left != kEdgeNone) {
        offsets |= kSideLeft | (display.left == kEdgeInner ? kSideLeftInner : 0);
    }
    if (display.right != kEdgeNone) {
        offsets |= kSideRight;
    }
    if (display.top != kEdgeNone) {
        offsets |= kSideTop | topExtras;
    }
    if (display.bottom != kEdgeNone) {
        offsets |= kSideBottom;
    }
    return drawing;
}

void DrawBorder(QPainter& painter, const BorderProps& border, bool paragraph, BorderEdges edges,
                const QRectF& rect) {
    const BorderDrawing drawing = MakeBorderDrawing(border, paragraph, edges);
    DrawBorderCore(painter, drawing.params, drawing.lineSides, drawing.offsetSides, rect);
}

QRectF BorderLineRect(const BorderDrawParams& params, uint32_t offsetSides, const QRectF& rect) {
    // An empty piece keeps its place rather than collapsing to the origin.
    QRectF r = rect.isEmpty() ? rect : IntegralRect(rect);
    const qreal offset = params.offset;
    if (offsetSides & kSideLeft) {
        r.setLeft(r.left() - offset);
    }
    if (offsetSides & kSideRight) {
        r.setRight(r.right() + offset);
    }
    if (offsetSides & kSideTop) {
        r.setTop(r.top() - offset);
    }
    if (offsetSides & kSideBottom) {
        r.setBottom(r.bottom() + offset);
    }
    return r;
}

float BorderLineWidth(const BorderDrawParams& params) {
    return std::max(params.width, kLeastLineWidth);
}

QPainterPath SimpleBorderPath(const BorderDrawParams& params, uint32_t lineSides, const QRectF& r,
                              QRectF* back) {
    // Each line is centred half a width outside the rectangle's edge, so the inner edge of its
    // stroke lies on r.
    const qreal w = BorderLineWidth(params);
    QPainterPath path;
    *back = r;
    if (lineSides == kAllSides) {
        path.addRect(r.adjusted(-w / 2, -w / 2, w / 2, w / 2));
        return path;
    }
    const auto [left, top, right, bottom] = edgesOf(r);
    const auto [hasLeft, hasRight, hasTop, hasBottom] = sidesIn(lineSides);
    const bool rightOuter = lineSides & kSideRightOuter;
    const bool bottomOuter = lineSides & kSideBottomOuter;
    const bool noLeft = params.noLeftLine && params.kind14;
    const bool noRight = params.noRightLine && params.kind14;
    // The top and bottom lines begin half a width out, to cover the left line's corner. They begin
    // a full width out when kind 14 leaves the left side to the band running past.
    const qreal startX = hasLeft ? (noLeft ? left - w : left - w / 2) : left;
    const qreal sideTop = hasTop ? top - w : top;
    // The side lines run a full width below the bottom, covering its line, except where the bottom
    // is undrawn but an outer edge.
    const qreal sideBottom = !hasBottom && bottomOuter ? bottom : bottom + w;
    if (hasTop) {
        const qreal endX =
            hasRight ? (noRight ? right + w : right + w / 2) : (rightOuter ? right : right + w / 2);
        path.moveTo(startX, top - w / 2);
        path.lineTo(endX, top - w / 2);
    }
    if (hasRight) {
        // With no right line, the background is widened by the line width instead. This test reads
        // noRightLine alone, whatever kind14 holds.
        if (params.noRightLine) {
            back->setRight(back->right() + w);
        } else {
            path.moveTo(right + w / 2, sideTop);
            path.lineTo(right + w / 2, sideBottom);
        }
    }
    if (hasBottom) {
        const qreal endX =
            hasRight ? (noRight ? right + w : right) : (rightOuter ? right : right + w / 2);
        path.moveTo(startX, bottom + w / 2);
        path.lineTo(endX, bottom + w / 2);
    }
    if (hasLeft) {
        if (params.noLeftLine) {
            back->setLeft(back->left() - w);
        } else {
            path.moveTo(left - w / 2, sideTop);
            path.lineTo(left - w / 2, sideBottom);
        }
    }
    return path;
}

void DrawBorderCore(QPainter& painter, const BorderDrawParams& params, uint32_t lineSides,
                    uint32_t offsetSides, const QRectF& rect) {
    // Returning before the guard leaves the painter untouched for style 0.
    if (params.style == kBorderDrawNothing) {
        return;
    }
    // The guard puts the painter's pen, brush and other state back when the function returns.
    const PainterStateGuard guard(painter);
    const QRectF r = BorderLineRect(params, offsetSides, rect);
    QRectF back;
    switch (params.style) {
    case kBorderDrawBackground:
        if (IsKolorColor(params.backColor)) {
            painter.fillRect(r, ColorFromKolor(params.backColor));
        }
        break;
    case kBorderDrawDouble: {
        // DoubleBorderPath gives both the double line's path and the background rectangle.
        const QPainterPath path = DoubleBorderPath(params, r, &back);
        drawSimpleLine(painter, params, path, back);
        break;
    }
    case kBorderDrawSerrated:
    case kBorderDrawScallops:
        drawBandStyle(painter, params, lineSides, r);
        break;
    case kBorderDrawGradient:
        drawGradient(painter, params, lineSides, r);
        break;
    // This branch draws Single, Dots, Dashes and any style number not named above.
    default: {
        const QPainterPath path = SimpleBorderPath(params, lineSides, r, &back);
        drawSimpleLine(painter, params, path, back);
        break;
    }
    }
}
