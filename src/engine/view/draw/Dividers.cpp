// The divider knot's entry holds the style in `a` and the page flag in the
// low byte of `b`. Lengths are computed in single precision, as the figures
// of the ornaments (a pyramid's 89.78 points) depend on it.
#include "draw/Dividers.h"

#include "text/EditPieces.h"
#include "EngineTypes.h"
#include "text/KnotTypes.h"
#include "document/KorvelDoc.h"
#include "text/LineSegments.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "draw/DrawingPrimitives.h"
#include "draw/PainterStateGuard.h"
#include "draw/SelectionHighlight.h"
#include "layout/FormattedLine.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Caps the arm, which is min(w/3, 144): a 600-point band gets 144 and a 300-point band gets 100.
constexpr float kMaxArm = 144.0f;
// The gap, in points, between a diamond and the lines beside it.
constexpr float kSideGap = 8.0f;
constexpr float kOrnamentLineWidth = 0.5f;
// Each pyramid stroke's half-length is 0.67 of the previous one's. From an arm of 144 this gives
// 144, 96.48 and about 64.64.
constexpr float kPyramidStep = 0.67f;
constexpr uint32_t kPageFlagMask = 0xFF;

// A knot entry together with the cp it begins at, as cpGetEntry reports it.
struct DividerKnot {
    int32_t cp = 0;
    KnotEntry entry{};
};

// Returns whichever knot covers `cp`, whatever its type. Returns nothing when there is no knot
// table, the cp is negative, or the index is none or out of range.
std::optional<DividerKnot> knotAt(KorvelDoc* doc, int32_t cp) {
    if (!doc->knots || cp < 0) {
        return std::nullopt;
    }
    int32_t start = -1;
    const uint64_t index = doc->knots->indexOfCp(cp, &start);
    if (IsNone(index) || index >= doc->knots->count()) {
        return std::nullopt;
    }
    DividerKnot knot;
    // The stored cp is the one cpGetEntry returns for the entry, not the cp that was asked for.
    knot.cp = doc->knots->cpGetEntry(&knot.entry, index);
    return knot;
}

// The divider knot a divider line was made from: the one ending the line,
// else the first one shown at or after the line's start.
std::optional<DividerKnot> dividerOf(const FormattedLine& line) {
    // nextCp - 1 is the last cp of the line.
    std::optional<DividerKnot> knot = knotAt(line.document, line.nextCp - 1);
    if (knot && knot->entry.type == kDividerKnot) {
        return knot;
    }
    // A negative firstCp is clamped to 0 before looking for the first shown cp.
    const uint32_t first = VisibleCpCore(
        line.document, line.pane, static_cast<uint32_t>(std::max(line.firstCp, 0)), true, false);
    return knotAt(line.document, static_cast<int32_t>(first));
}

// A page divider shows only at the edges of the shown range.
bool atRangeEdge(const FormattedLine& line, int32_t cp) {
    // A line ending at paneLimit is the last line of the shown range.
    if (line.nextCp == line.paneLimit) {
        return true;
    }
    // Otherwise the knot counts as an edge only if it is the first shown cp from the pane's start.
    const uint32_t first = VisibleCpCore(
        line.document, line.pane, static_cast<uint32_t>(std::max(line.paneStart, 0)), true, false);
    return static_cast<uint32_t>(cp) == first;
}

// Has a side effect: when the knot lies in the pane's text selection and no object is selected, it
// draws the line highlight and returns true. It must therefore run before the ornament is painted,
// so the divider lands on top.
bool shouldDraw(QPainter& painter, const FormattedLine& line, const DividerKnot& knot,
                const QRectF& band) {
    const bool page = (static_cast<uint32_t>(knot.entry.b) & kPageFlagMask) != 0;
    Pane* pane = line.pane;
    // Plain panes skip the selection and marks tests: other dividers always show, and page
    // dividers only at range edges.
    if (line.plainPane) {
        return !page || atRangeEdge(line, knot.cp);
    }
    if (pane && IsNone(pane->selectedObject) && knot.cp >= pane->selStart &&
        knot.cp < pane->selLimit) {
        DrawLineHighlight(painter, line.document, pane, band);
        return true;
    }
    if (page && !(pane && pane->showMarks)) {
        return atRangeEdge(line, knot.cp);
    }
    return true;
}

// A single segment from x1 to x2. x2 may lie left of x1, as it does for the leftmost line of two
// diamonds.
QPainterPath horizontal(float x1, float x2, float y) {
    QPainterPath path;
    path.moveTo(x1, y);
    path.lineTo(x2, y);
    return path;
}

} // namespace

// Everything is placed from the band's centre (cx, cy). Styles built from text, the pyramid and
// "The End" return early. The others fall through to add the shared path as one filled 0.5-point
// stroke. An unknown style returns an empty ornament.
DividerOrnament MakeDividerOrnament(uint32_t style, const QRectF& band, const QFont& font) {
    const float x = static_cast<float>(band.x());
    const float top = static_cast<float>(band.y());
    const float w = static_cast<float>(band.width());
    const float h = static_cast<float>(band.height());
    const float cx = x + w / 2;
    const float cy = top + h / 2;
    const float arm = std::min(w / 3, kMaxArm);
    const QFontMetricsF metrics(font);
    DividerOrnament ornament;
    QPainterPath path;
    switch (style) {
    case kDividerAsterisk: {
        const QString star = QStringLiteral("*");
        const float sw = static_cast<float>(metrics.horizontalAdvance(star));
        // The font's height is centred in the band, and each star is centred on its own advance at
        // cx - arm, cx and cx + arm.
        const float y = top + (h - static_cast<float>(metrics.height())) / 2;
        for (const float centre : {cx - arm, cx, cx + arm}) {
            ornament.texts.append({star, QPointF(centre - sw / 2, y)});
        }
        return ornament;
    }
    case kDividerTwoDiamonds: {
        // d is w/12. For a band 480 wide, d is 40 and the diamonds are centred at cx ± 48.
        const float d = (w / 6) * 0.5f;
        QRectF a;
        QRectF b;
        AddDiamondToPath(path, &a, cx - d - kSideGap, top, h);
        AddDiamondToPath(path, &b, cx + d + kSideGap, top, h);
        const float ax = static_cast<float>(a.x());
        const float aRight = static_cast<float>(a.x() + a.width());
        const float bRight = static_cast<float>(b.x() + b.width());
        // The gap between the diamonds, less two side gaps. The middle line thus runs from aRight
        // + 8 to exactly b.x - 8, and the outer lines take the same length.
        const float length = static_cast<float>(b.x()) - ax - static_cast<float>(a.width()) - 16;
        // (height + 0.5) / 2 puts the lines a quarter point below the diamond's middle.
        const float y = static_cast<float>(a.y()) + (static_cast<float>(a.height()) + 0.5f) / 2;
        path.addPath(horizontal(ax - kSideGap, ax - kSideGap - length, y));
        path.addPath(horizontal(aRight + kSideGap, aRight + kSideGap + length, y));
        path.addPath(horizontal(bRight + kSideGap, bRight + kSideGap + length, y));
        break;
    }
    case kDividerDiamond: {
        QRectF bounds;
        AddDiamondToPath(path, &bounds, cx, top, h);
        AddSideLines(path, true, bounds, w);
        break;
    }
    case kDividerDiamondLine: {
        QRectF bounds;
        AddDiamondToPath(path, &bounds, cx, top, h);
        const float y =
            static_cast<float>(bounds.y()) + (static_cast<float>(bounds.height()) + 0.5f) / 2;
        path.addPath(horizontal(cx - arm, cx + arm, y));
        break;
    }
    case kDividerSquare:
    case kDividerSquareLine:
    case kDividerCircle:
    case kDividerCircleLine: {
        // The side is always odd, 2·floor(h/8) + 1. For example, h = 30 gives 7.
        const float s = 2 * std::floor(h * 0.125f) + 1;
        const QRectF shape(cx - s / 2, cy - s / 2, s, s);
        if (style == kDividerSquare || style == kDividerSquareLine) {
            path.addRect(shape);
        } else {
            path.addEllipse(shape);
        }
        if (style == kDividerSquare || style == kDividerCircle) {
            AddSideLines(path, true, shape, w);
        } else {
            const float y = static_cast<float>(shape.y()) + (s + 0.5f) / 2;
            path.addPath(horizontal(cx - arm, cx + arm, y));
        }
        break;
    }
    case kDividerPyramid: {
        // The pyramid's three strokes are 0.5, 2 and 4 points thick, each shorter than the last,
        // and none is filled.
        const float y = cy + 0.25f;
        float half = arm;
        for (const float width : {0.5f, 2.0f, 4.0f}) {
            ornament.strokes.append({horizontal(cx - half, cx + half, y), width, false});
            half *= kPyramidStep;
        }
        return ornament;
    }
    case kDividerPlainLine:
        // The plain line spans the whole band width.
        path.addPath(horizontal(x, x + w, top + (h + 0.5f) / 2));
        break;
    case kDividerTheEnd: {
        const QString text = QStringLiteral("The End");
        const float tw = static_cast<float>(metrics.horizontalAdvance(text));
        const float th = static_cast<float>(metrics.height());
        ornament.texts.append({text, QPointF(cx - tw / 2, top + (h - th) / 2)});
        // The side lines are laid beside a box as wide as the text, so they stop at its ends.
        AddSideLines(path, false, QRectF(cx - tw / 2, top, tw, h), w);
        ornament.strokes.append({path, kOrnamentLineWidth, false});
        return ornament;
    }
    default:
        return ornament;
    }
    // For the shapes, filling first and stroking after gives solid diamonds, squares and circles.
    ornament.strokes.append({path, kOrnamentLineWidth, true});
    return ornament;
}

void DrawDivider(QPainter& painter, const FormattedLine& line, const QRectF& lineRect) {
    // The band is the line box inset by leftX, running to rightEdge, without the space above and
    // below.
    const QRectF band(lineRect.x() + line.leftX, lineRect.y() + line.spaceAbove,
                      line.rightEdge - line.leftX,
                      lineRect.height() - (line.spaceAbove + line.spaceBelow));
    // Without a document there is no knot, but the marks outline below is still drawn.
    const std::optional<DividerKnot> knot = line.document ? dividerOf(line) : std::nullopt;
    if (knot && shouldDraw(painter, line, *knot, band)) {
        PropertyRecord chr;
        FetchCharProps(line.document, static_cast<uint32_t>(knot->cp), nullptr, &chr);
        const Kolor kolor = chr.body.chr.color;
        // Only a colour value draws the ornament. Any other value leaves just the outline.
        if (IsKolorColor(kolor)) {
            // In dark-adjusted lines, black is replaced by the palette's text colour.
            const QColor color = line.darkAdjust && kolor == kBlackKolor
                                     ? QApplication::palette().color(QPalette::Text)
                                     : ColorFromKolor(kolor);
            const QFont font = FontForProperties(chr);
            const DividerOrnament ornament =
                MakeDividerOrnament(static_cast<uint32_t>(knot->entry.a), band, font);
            // The guard restores the painter's font and pen after the ornament is drawn.
            const PainterStateGuard guard(painter);
            painter.setFont(font);
            for (const DividerText& text : ornament.texts) {
                painter.setPen(color);
                // Drawing into a huge top-left-aligned rectangle places the text's top-left corner
                // at `at` without wrapping or clipping it.
                painter.drawText(QRectF(text.at, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop,
                                 text.text);
            }
            for (const DividerStroke& stroke : ornament.strokes) {
                // Filled strokes are filled first, so the outline stroked next lies over the fill.
                if (stroke.filled) {
                    painter.fillPath(stroke.path, color);
                }
                painter.strokePath(stroke.path, QPen(color, stroke.width, Qt::SolidLine,
                                                     Qt::FlatCap, Qt::MiterJoin));
            }
        }
    }
    // The band is outlined whenever marks are shown, even when no divider was drawn.
    if (!line.plainPane && line.pane && line.pane->showMarks) {
        DrawOutline(painter, line.pane->scale, band);
    }
}
