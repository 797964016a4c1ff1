/*
 * Checks how borders are built and drawn. MakeBorderDrawing turns stored BorderProps, plus the
 * edges that SetBorderDisplay marks for a cell's row and column, into draw params and side flags.
 * BorderLineRect, SimpleBorderPath, DoubleBorderPath and SerrationsPath give geometry that is
 * checked segment by segment. DrawBorderCore and DrawBorder paint onto a Canvas, checked pixel by
 * pixel, mostly at zoom 1 and 1.5. DoubleJunction picks the code that shapes double lines from the
 * border kind and the cell's edges, and painting must leave the painter's pen, brush and transform
 * as they were.
 */
#include "draw/BorderBands.h"
#include "draw/BorderDrawing.h"
#include "draw/DoubleBorder.h"
#include "layout/BorderGeometry.h"

#include "Canvas.h"

#include <gtest/gtest.h>

#include <QLineF>

namespace {

constexpr Kolor kRed = MakeKolor(255, 0, 0);
constexpr Kolor kBlue = MakeKolor(0, 0, 255);
constexpr Kolor kGreen = MakeKolor(0, 255, 0);
// Stored widths and offsets are in units of 1/12700 point, so borderOf's 1-point width becomes
// 12700.
constexpr int32_t kPoint = 12700;

// Red line with no inner colour and no background, so only the line itself shows.
BorderProps borderOf(uint32_t kind, uint32_t line, float width, float offset = 0) {
    BorderProps border{};
    border.btype = kind;
    border.bline = line;
    border.bwidth = static_cast<int32_t>(width * kPoint);
    border.boff = static_cast<int32_t>(offset * kPoint);
    border.color = kRed;
    border.incolor = kNoKolor;
    border.back = kNoKolor;
    return border;
}

// Row 0 of 1 and column 0 of 1: a lone cell, all of whose edges are outer.
BorderEdges loneEdges(uint32_t kind) {
    BorderEdges edges{};
    SetBorderDisplay(kind, 0, 1, 0, 1, &edges);
    return edges;
}

// The straight pieces of a path, in order.
QList<QLineF> segmentsOf(const QPainterPath& path) {
    QList<QLineF> lines;
    QPointF at;
    // Each element updates the current point, so a lineTo gives a segment from the element before
    // it; other elements only move the point.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isLineTo()) {
            lines.append(QLineF(at, e));
        }
        at = e;
    }
    return lines;
}

} // namespace

TEST(BorderDrawingTest, SingleBoxLinesMeetAtTheirOuterCorners) {
    const BorderDrawing drawing =
        MakeBorderDrawing(borderOf(kBorderBox, kBorderLineSingle, 1), true, loneEdges(kBorderBox));
    EXPECT_EQ(drawing.lineSides,
              kAllSides | kSideLeftOuter | kSideRightOuter | kSideTopOuter | kSideBottomOuter);
    EXPECT_EQ(drawing.params.style, kBorderDrawSingle);
    // With no offset the line rectangle equals the input. The 1-point lines are centred half a
    // point outside it.
    const QRectF r = BorderLineRect(drawing.params, drawing.offsetSides, QRectF(10, 10, 100, 20));
    EXPECT_EQ(r, QRectF(10, 10, 100, 20));
    QRectF back;
    const QList<QLineF> lines =
        segmentsOf(SimpleBorderPath(drawing.params, drawing.lineSides, r, &back));
    // The top line runs on past the right edge to 110.5 and the bottom line stops at 110; the
    // sides span 9 to 31.
    const QList<QLineF> expected = {
        QLineF(9.5, 9.5, 110.5, 9.5),
        QLineF(110.5, 9, 110.5, 31),
        QLineF(9.5, 30.5, 110, 30.5),
        QLineF(9.5, 9, 9.5, 31),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(back, r);
}

TEST(BorderDrawingTest, TheOffsetGrowsTheRectangleOnItsSides) {
    const struct {
        uint32_t sides;
        QRectF grown;
    } cases[] = {
        {kAllSides, QRectF(7, 7, 106, 26)},
        {kSideTop, QRectF(10, 7, 100, 23)},
        {kSideLeft | kSideBottom, QRectF(7, 10, 103, 23)},
        {0, QRectF(10, 10, 100, 20)},
    };
    BorderDrawParams params;
    params.offset = 3;
    for (const auto& c : cases) {
        // The rectangle is snapped outward to whole points (10.2→10, 10.5→10, 109.8→110, 29.5→30),
        // then only the named sides move out by the offset of 3. With no sides it stays (10, 10,
        // 100, 20).
        EXPECT_EQ(BorderLineRect(params, c.sides, QRectF(10.2, 10.5, 99.6, 19)), c.grown)
            << c.sides;
    }
}

TEST(BorderDrawingTest, TopLineEndsByWhetherTheRightEdgeIsOuter) {
    BorderDrawParams params;
    params.style = kBorderDrawSingle;
    params.width = 2;
    const QRectF r(0, 0, 50, 10);
    QRectF back;
    // A 2-point top line is centred at -1. With only the top side it runs a point past the right
    // edge to 51; with kSideRightOuter also set it stops at 50.
    EXPECT_EQ(segmentsOf(SimpleBorderPath(params, kSideTop, r, &back)),
              QList<QLineF>{QLineF(0, -1, 51, -1)});
    EXPECT_EQ(segmentsOf(SimpleBorderPath(params, kSideTop | kSideRightOuter, r, &back)),
              QList<QLineF>{QLineF(0, -1, 50, -1)});
    // A width below half a point is drawn half a point wide.
    params.width = 0.25f;
    EXPECT_EQ(BorderLineWidth(params), 0.5f);
}

TEST(BorderDrawingTest, DoubleLoneBoxIsTwoRectanglesOverAGrownBackground) {
    BorderProps border = borderOf(kBorderBox, kBorderLineDouble, 1.2f);
    const BorderDrawing drawing = MakeBorderDrawing(border, false, loneEdges(kBorderBox));
    // For a lone box the junction code is 21.
    EXPECT_EQ(drawing.params.width, 2.0f); // rounded up to whole points
    EXPECT_EQ(drawing.params.junction, 21u);
    QRectF back;
    const QRectF r(0, 0, 50, 50);
    const QPainterPath path = DoubleBorderPath(drawing.params, r, &back);
    const QList<QPolygonF> rings = path.toSubpathPolygons();
    ASSERT_EQ(rings.size(), 2);
    // The inner ring is centred 1 point outside the 50-point square and the outer ring 5 points
    // outside; the background reaches 6 points out, three line widths.
    EXPECT_EQ(rings[0].boundingRect(), QRectF(-1, -1, 52, 52));
    EXPECT_EQ(rings[1].boundingRect(), QRectF(-5, -5, 60, 60));
    EXPECT_EQ(back, QRectF(-6, -6, 62, 62));
}

TEST(BorderDrawingTest, DoubleJunctionZeroDrawsOnlyTheBackground) {
    for (const double zoom : {1.0, 1.5}) {
        BorderDrawParams params;
        params.style = kBorderDrawDouble;
        params.width = 2;
        params.lineColor = kRed;
        params.backColor = kBlue;
        params.junction = 0;
        // With junction 0 only the blue background is painted, inside the rectangle, and 2 points
        // above its top stays white.
        Canvas canvas(120, 120, zoom);
        DrawBorderCore(*canvas.painter, params, kSideTop, 0, QRectF(20, 20, 40, 40));
        const QImage& image = canvas.done();
        EXPECT_TRUE(IsColor(image, int(40 * zoom), int(40 * zoom), qRgb(0, 0, 255))) << zoom;
        EXPECT_TRUE(IsWhite(image, int(40 * zoom), int(18 * zoom))) << zoom;
        // With junction 21 the red lines sit 0 to 2 and 4 to 6 points above the top, with blue
        // showing between them at 17.
        params.junction = 21;
        Canvas boxed(120, 120, zoom);
        DrawBorderCore(*boxed.painter, params, kSideTop, 0, QRectF(20, 20, 40, 40));
        const QImage& lined = boxed.done();
        // Inner line 0 to 2 points outside, outer line 4 to 6 points outside.
        EXPECT_TRUE(IsColor(lined, int(40 * zoom), int(19 * zoom), qRgb(255, 0, 0))) << zoom;
        EXPECT_TRUE(IsColor(lined, int(40 * zoom), int(15 * zoom), qRgb(255, 0, 0))) << zoom;
        EXPECT_TRUE(IsColor(lined, int(40 * zoom), int(17 * zoom), qRgb(0, 0, 255))) << zoom;
    }
}

TEST(BorderDrawingTest, JunctionFollowsKindAndPosition) {
    const struct {
        uint32_t kind, r, n, c, m, code;
    } cases[] = {
        {kBorderLeft, 1, 3, 0, 1, 1},
        {kBorderLeftRight, 0, 1, 0, 1, 30},
        {kBorderTopBottom, 0, 1, 0, 1, 25},
        {kBorderTopBottom, 2, 3, 0, 1, 4},
        {kBorderBox, 0, 1, 0, 1, 21},
        {kBorderBox, 0, 2, 0, 1, 27},
        {kBorderBox, 1, 2, 0, 1, 28},
        {kBorderBox, 1, 3, 0, 1, 30},
        {kBorderBox, 0, 1, 1, 3, 25},
        {kBorderBox, 1, 3, 2, 3, 2},
        {kBorderBox, 2, 3, 0, 3, 7},
        {kBorderBetween, 0, 3, 0, 3, 0},
        {kBorderBetween, 2, 3, 2, 3, 9},
        {kBorderBoxBetween, 2, 3, 2, 3, 16},
        {kBorderBoxBetween, 1, 3, 1, 3, 9},
        {kBorderBoxBetween, 0, 3, 1, 3, 10},
        {kBorderBoxRow1, 1, 2, 0, 1, 29},
        {kBorderBoxRow1, 1, 2, 2, 3, 34},
        {kBorderBoxRow1, 1, 3, 2, 3, 17},
        {kBorderBoxColumn1, 0, 1, 1, 2, 24},
        {kBorderBoxColumn1, 2, 3, 1, 2, 33},
        {kBorderBoxColumn1, 1, 3, 1, 3, 1},
        {kBorderBoxRow1Column1, 1, 2, 1, 2, 16},
        {kBorderBoxRow1Column1, 1, 2, 1, 3, 15},
        {kBorderBoxRow1Column1, 1, 3, 1, 3, 9},
        {kBorderBoxRow1Column1, 2, 3, 1, 3, 18},
        {kBorderRow1, 0, 1, 0, 1, 4},
        {kBorderRow1, 1, 3, 0, 1, 3},
        {kBorderRow1BoxBetween, 1, 2, 0, 1, 36},
        {kBorderRow1BoxBetween, 1, 2, 0, 3, 37},
        {kBorderRow1BoxBetween, 2, 3, 0, 3, 25},
        {kBorderRow1Columns, 0, 1, 1, 3, 18},
        {kBorderRow1Columns, 1, 3, 1, 3, 9},
        {16, 0, 1, 0, 1, 0},
    };
    // Each case places a cell at row r of n and column c of m for a border kind and expects a
    // junction code; kind 16 is not known and gives 0.
    for (const auto& c : cases) {
        BorderEdges edges{};
        SetBorderDisplay(c.kind, c.r, c.n, c.c, c.m, &edges);
        EXPECT_EQ(DoubleJunction(c.kind, edges), c.code)
            << "kind " << c.kind << " row " << c.r << "/" << c.n << " column " << c.c << "/" << c.m;
    }
}

TEST(BorderDrawingTest, EveryJunctionDrawsOutsideTheRectangleWithinItsBackground) {
    BorderDrawParams params;
    params.style = kBorderDrawDouble;
    params.width = 1;
    const QRectF r(100, 100, 40, 30);
    // Every code from 1 to 37 gives a path, and a background strictly larger than the rectangle.
    for (uint32_t code = 1; code <= 37; ++code) {
        params.junction = code;
        QRectF back;
        const QPainterPath path = DoubleBorderPath(params, r, &back);
        ASSERT_FALSE(path.isEmpty()) << code;
        EXPECT_TRUE(back.contains(r)) << code;
        EXPECT_NE(back, r) << code;
        // Both lines of every side lie in the three line widths outside
        // the rectangle: none crosses into it, none strays past the band.
        for (const QLineF& line : segmentsOf(path)) {
            for (const QPointF p : {line.p1(), line.p2(), line.center()}) {
                EXPECT_FALSE(r.adjusted(0.1, 0.1, -0.1, -0.1).contains(p)) << code;
                EXPECT_TRUE(r.adjusted(-3, -3, 3, 3).contains(p)) << code;
            }
        }
    }
    // Code 38 is past the known codes and gives an empty path.
    params.junction = 38;
    QRectF back;
    EXPECT_TRUE(DoubleBorderPath(params, r, &back).isEmpty());
}

TEST(BorderDrawingTest, SerrationsFitWholeTeethOnEachSide) {
    // A 6-point band on the top of a 100-wide rectangle puts the tips at y = 4. Since 100 / 6 ≈
    // 16.7, 16 whole teeth fit, each stretched to 6.25, and the first tip sits half a tooth in, at
    // 3.125.
    const QPainterPath path = SerrationsPath(6, kSideTop, false, QRectF(0, 10, 100, 40));
    QList<QPointF> tips;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).y == 4) {
            tips.append(path.elementAt(i));
        }
    }
    ASSERT_EQ(tips.size(), 16);
    EXPECT_DOUBLE_EQ(tips[0].x(), 3.125);
    EXPECT_DOUBLE_EQ(tips[1].x() - tips[0].x(), 6.25);
    // A band far thinner than the side still gives a bounded number of teeth.
    EXPECT_LE(SerrationsPath(1e-6f, kAllSides, false, QRectF(0, 0, 1000, 1000)).elementCount(),
              4 * 2 * 4096 + 2);
}

TEST(BorderDrawingTest, ScallopsBulgeOutwards) {
    // Rectangle {20, 20, 60, 40} with a 10-point band: half circles of
    // diameter 10 on the long sides, 10 on the short ones.
    for (const double zoom : {1.0, 1.5}) {
        BorderDrawParams params;
        params.style = kBorderDrawScallops;
        params.width = 2;
        params.thickness = 10;
        params.lineColor = kRed;
        Canvas canvas(150, 120, zoom);
        DrawBorderCore(*canvas.painter, params, kAllSides, 0, QRectF(20, 20, 60, 40));
        const QImage& image = canvas.done();
        // A pixel counts as red if its red channel is high and its green low, which allows for
        // antialiased edges.
        const auto red = [&](double x, double y) {
            return qRed(image.pixel(int(x * zoom), int(y * zoom))) > 200 &&
                   qGreen(image.pixel(int(x * zoom), int(y * zoom))) < 120;
        };
        // The tops of the first scallop on each side, 5 points out.
        EXPECT_TRUE(red(25, 15)) << zoom; // top
        EXPECT_TRUE(red(85, 25)) << zoom; // right
        EXPECT_TRUE(red(75, 65)) << zoom; // bottom
        EXPECT_TRUE(red(15, 55)) << zoom; // left
        // Where an inward scallop would be, nothing.
        EXPECT_TRUE(IsWhite(image, int(25 * zoom), int(24 * zoom))) << zoom;
        EXPECT_TRUE(IsWhite(image, int(75 * zoom), int(25 * zoom))) << zoom;
    }
}

TEST(BorderDrawingTest, GradientRunsFromTheLineColourOutsideToTheInnerColour) {
    for (const double zoom : {1.0, 1.5}) {
        // A 20-point band above a rectangle whose top is at 40 spans y 20 to 40. Near its outer
        // edge it is red and near the rectangle blue; above the band and inside the rectangle it
        // is white.
        BorderProps border = borderOf(kBorderTop, kBorderLineGradient, 1);
        border.bthick = 20 * kPoint;
        border.incolor = kBlue;
        BorderEdges edges{};
        SetBorderDisplay(kBorderTop, 0, 2, 1, 3, &edges);
        Canvas canvas(120, 80, zoom);
        DrawBorder(*canvas.painter, border, true, edges, QRectF(20, 40, 60, 20));
        const QImage& image = canvas.done();
        const QRgb outer = image.pixel(int(50 * zoom), int(21 * zoom));
        const QRgb inner = image.pixel(int(50 * zoom), int(39 * zoom));
        EXPECT_GT(qRed(outer), 200) << zoom;
        EXPECT_LT(qBlue(outer), 40) << zoom;
        EXPECT_GT(qBlue(inner), 200) << zoom;
        EXPECT_LT(qRed(inner), 40) << zoom;
        EXPECT_TRUE(IsWhite(image, int(50 * zoom), int(18 * zoom))) << zoom;
        EXPECT_TRUE(IsWhite(image, int(50 * zoom), int(45 * zoom))) << zoom;
    }
}

TEST(BorderDrawingTest, DotsAndDashesRepeatInLineWidths) {
    const struct {
        uint32_t style;
        QList<int> inked, clear;
    } cases[] = {
        {kBorderDrawDots, {10, 13, 16, 19}, {11, 12, 14, 15}},
        {kBorderDrawDashes, {10, 13, 16, 19}, {14, 15, 20, 21}},
    };
    for (const auto& c : cases) {
        BorderDrawParams params;
        params.style = c.style;
        params.width = 1;
        params.lineColor = kGreen;
        Canvas canvas(60, 30, 1.0);
        DrawBorderCore(*canvas.painter, params, kSideTop | kSideRightOuter, 0,
                       QRectF(10, 10, 30, 10));
        const QImage& image = canvas.done();
        for (const int x : c.inked) {
            EXPECT_TRUE(IsColor(image, x, 9, qRgb(0, 255, 0))) << c.style << " at " << x;
        }
        for (const int x : c.clear) {
            EXPECT_TRUE(IsWhite(image, x, 9)) << c.style << " at " << x;
        }
    }
}

TEST(BorderDrawingTest, BandStylesOfTableKindsDrawAsSingle) {
    // For the kBorderBoxBetween kind, serrated and scallop lines fall back to the single style;
    // for a plain box the draw style is the line kind plus 2.
    for (const uint32_t line : {kBorderLineSerrated, kBorderLineScallops}) {
        EXPECT_EQ(MakeBorderDrawing(borderOf(kBorderBoxBetween, line, 1), false,
                                    loneEdges(kBorderBoxBetween))
                      .params.style,
                  kBorderDrawSingle);
        EXPECT_EQ(MakeBorderDrawing(borderOf(kBorderBox, line, 1), false, loneEdges(kBorderBox))
                      .params.style,
                  line + 2);
    }
}

TEST(BorderDrawingTest, DrawingLeavesThePainterAsItWas) {
    Canvas canvas(100, 100, 1.5);
    const QPen pen(Qt::green, 3);
    canvas.painter->setPen(pen);
    canvas.painter->setBrush(Qt::yellow);
    const QTransform transform = canvas.painter->transform();
    // Each line kind from single to gradient, with a band and a background, is drawn in turn, and
    // the painter is checked after each one.
    for (uint32_t line = kBorderLineSingle; line <= kBorderLineGradient; ++line) {
        BorderProps border = borderOf(kBorderBox, line, 1);
        border.bthick = 4 * kPoint;
        border.back = kBlue;
        DrawBorder(*canvas.painter, border, true, loneEdges(kBorderBox), QRectF(20, 20, 40, 30));
        EXPECT_EQ(canvas.painter->pen(), pen) << line;
        EXPECT_EQ(canvas.painter->brush(), QBrush(Qt::yellow)) << line;
        EXPECT_EQ(canvas.painter->transform(), transform) << line;
    }
}

TEST(BorderDrawingTest, Row1BoxBetweenRowsCarryTheBandOnPastTheirSides) {
    BorderProps border = borderOf(kBorderRow1BoxBetween, kBorderLineSingle, 1);
    BorderEdges edges{};
    // Row 2 of 4 in a Row1BoxBetween border sets kind14 and drops the left and right lines.
    SetBorderDisplay(kBorderRow1BoxBetween, 2, 4, 0, 1, &edges);
    const BorderDrawing drawing = MakeBorderDrawing(border, false, edges);
    EXPECT_TRUE(drawing.params.kind14);
    EXPECT_TRUE(drawing.params.noLeftLine);
    EXPECT_TRUE(drawing.params.noRightLine);
    QRectF back;
    const QRectF r(10, 10, 40, 20);
    const QList<QLineF> lines =
        segmentsOf(SimpleBorderPath(drawing.params, drawing.lineSides, r, &back));
    // Only the top line (this row's inner top), running a line width past
    // both sides; the sides widen the background instead of being drawn.
    EXPECT_EQ(lines, QList<QLineF>{QLineF(9, 9.5, 51, 9.5)});
    // The background reaches one point past each side, horizontally only.
    EXPECT_EQ(back, QRectF(9, 10, 42, 20));
}

TEST(BorderDrawingTest, Row1BoxBetweenDoubleLinesRunOnAcrossTheBand) {
    BorderDrawParams params;
    params.style = kBorderDrawDouble;
    params.width = 1;
    params.kind14 = 1;
    const QRectF r(10, 10, 40, 20);
    const struct {
        uint32_t code;
        uint8_t noLeft, noRight;
        QList<QLineF> lines;
        QRectF back;
    } cases[] = {
        {3, 1, 1, {QLineF(7, 9.5, 53, 9.5), QLineF(7, 7.5, 53, 7.5)}, QRectF(7, 7, 46, 23)},
        {3, 0, 1, {QLineF(10, 9.5, 53, 9.5), QLineF(10, 7.5, 53, 7.5)}, QRectF(10, 7, 43, 23)},
        // Code 9 runs on only to the right.
        {9,
         1,
         1,
         {QLineF(9.5, 30, 9.5, 9.5), QLineF(9.5, 9.5, 53, 9.5), QLineF(7, 7.5, 8, 7.5),
          QLineF(9, 7.5, 53, 7.5), QLineF(7.5, 9, 7.5, 30)},
         QRectF(7, 7, 46, 23)},
    };
    for (const auto& c : cases) {
        params.junction = c.code;
        params.noLeftLine = c.noLeft;
        params.noRightLine = c.noRight;
        QRectF back;
        EXPECT_EQ(segmentsOf(DoubleBorderPath(params, r, &back)), c.lines) << c.code;
        EXPECT_EQ(back, c.back) << c.code;
    }
}
