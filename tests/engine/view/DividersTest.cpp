/*
 * Checks the divider ornaments built from a style and a band: asterisk spacing, the tapering rules
 * of a pyramid, shape sizes and side lines, the rules either side of the end text, and empty
 * output for unknown styles. The fixture then lays out a one-divider document by hand as a
 * FormattedLine. It draws that line through DrawFormattedLine onto a Canvas and checks where ink
 * falls at two zooms, when a page divider hides, how a selection is layered and which colour dark
 * mode gives. setDivider rewrites the divider's knot entry in place, so each case can change the
 * style between draws without reopening the document.
 */
#include "draw/Dividers.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "ScopedPalette.h"
#include "draw/LineDrawing.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fixed family at 12 pixels, so every ornament and every expected width in these tests is
// measured with one and the same font.
QFont testFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// Where a path's lines run, as (x1, x2, y) of each horizontal piece.
struct Rule {
    double x1, x2, y;
};

// Walks the path's elements, keeping the previous point. A line-to at the previous point's height
// becomes a rule with its ends ordered, so a piece drawn right to left still gives x1 < x2.
// Move-tos, slanted and vertical pieces add nothing but still become the previous point.
QList<Rule> rulesOf(const QPainterPath& path) {
    QList<Rule> rules;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isLineTo() && e.y == at.y()) {
            rules.append({std::min(at.x(), e.x), std::max(at.x(), e.x), e.y});
        }
        at = e;
    }
    return rules;
}

} // namespace

TEST(DividersTest, AsterisksSpreadWithTheBandUpToALimit) {
    // Spacing is a third of the band width up to 144: 300 gives 100 and 90 gives 30, while 600
    // would give 200 but is held at 144.
    const struct { double width, apart; } cases[] = {{300, 100}, {600, 144}, {90, 30}};
    for (const auto& c : cases) {
        const DividerOrnament ornament =
            MakeDividerOrnament(kDividerAsterisk, QRectF(10, 0, c.width, 20), testFont());
        ASSERT_EQ(ornament.texts.size(), 3);
        EXPECT_TRUE(ornament.strokes.isEmpty());
        EXPECT_NEAR(ornament.texts[1].at.x() - ornament.texts[0].at.x(), c.apart, 1e-4) << c.width;
        EXPECT_NEAR(ornament.texts[2].at.x() - ornament.texts[1].at.x(), c.apart, 1e-4) << c.width;
        // The middle one is centred in the band.
        const double starWidth = QFontMetricsF(testFont()).horizontalAdvance(u'*');
        // For width 300 the band runs from 10 to 310, so the star's centre must sit at 160.
        EXPECT_NEAR(ornament.texts[1].at.x() + starWidth / 2, 10 + c.width / 2, 1e-4) << c.width;
    }
}

TEST(DividersTest, APyramidTapersInThreeRules) {
    const DividerOrnament ornament =
        MakeDividerOrnament(kDividerPyramid, QRectF(0, 0, 300, 20), testFont());
    ASSERT_EQ(ornament.strokes.size(), 3);
    // Each rule is 0.67 of the one before: 200 in the 300-wide band, then 200 × 0.67 = 134, then
    // 134 × 0.67 = 89.78.
    const double lengths[] = {200, 134, 89.78};
    // Widths grow as lengths shrink, so the shortest rule is the heaviest.
    const float widths[] = {0.5f, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const QList<Rule> rules = rulesOf(ornament.strokes[i].path);
        ASSERT_EQ(rules.size(), 1) << i;
        EXPECT_NEAR(rules[0].x2 - rules[0].x1, lengths[i], 0.005) << i;
        EXPECT_NEAR((rules[0].x1 + rules[0].x2) / 2, 150, 1e-4) << i;
        // All three share one y, 0.25 below the band's middle at 10.
        EXPECT_EQ(rules[0].y, 10.25) << i;
        EXPECT_EQ(ornament.strokes[i].width, widths[i]) << i;
        EXPECT_FALSE(ornament.strokes[i].filled) << i;
    }
}

TEST(DividersTest, ShapesTakeTheirSizeFromTheBandHeight) {
    // A band 20 high: diamonds of half-diagonal 5, squares and circles of side 5.
    const struct {
        uint32_t style;
        QRectF shape;
    } cases[] = {
        {kDividerDiamond, QRectF(145, 5, 10, 10)},  {kDividerDiamondLine, QRectF(145, 5, 10, 10)},
        {kDividerSquare, QRectF(147.5, 7.5, 5, 5)}, {kDividerSquareLine, QRectF(147.5, 7.5, 5, 5)},
        {kDividerCircle, QRectF(147.5, 7.5, 5, 5)}, {kDividerCircleLine, QRectF(147.5, 7.5, 5, 5)},
    };
    for (const auto& c : cases) {
        const DividerOrnament ornament =
            MakeDividerOrnament(c.style, QRectF(0, 0, 300, 20), testFont());
        ASSERT_EQ(ornament.strokes.size(), 1) << c.style;
        EXPECT_TRUE(ornament.strokes[0].filled) << c.style;
        const QList<QPolygonF> pieces = ornament.strokes[0].path.toSubpathPolygons();
        ASSERT_FALSE(pieces.isEmpty()) << c.style;
        // The first subpath is the shape itself, centred on the band's centre (150, 10).
        EXPECT_EQ(pieces[0].boundingRect(), c.shape) << c.style;
        // Side lines reach the centre ± the arm of 100 points either way.
        double least = 1e9, most = -1e9;
        // rulesOf keeps only horizontal pieces, so a diamond's slanted edges and a circle's curves
        // add nothing; the extremes come from the outer ends of the side lines.
        for (const Rule& rule : rulesOf(ornament.strokes[0].path)) {
            least = std::min(least, rule.x1);
            most = std::max(most, rule.x2);
        }
        EXPECT_NEAR(least, 50, 1e-4) << c.style;
        EXPECT_NEAR(most, 250, 1e-4) << c.style;
    }
}

TEST(DividersTest, TheEndSitsBetweenTwoRulesEightPointsOff) {
    const DividerOrnament ornament =
        MakeDividerOrnament(kDividerTheEnd, QRectF(0, 0, 600, 30), testFont());
    ASSERT_EQ(ornament.texts.size(), 1);
    EXPECT_EQ(ornament.texts[0].text, QStringLiteral("The End"));
    const double tw = QFontMetricsF(testFont()).horizontalAdvance(QStringLiteral("The End"));
    // The band is 600 wide and centred at 300. Each rule ends 8 points from the text and runs 144,
    // the capped arm for a wide band.
    const QList<Rule> rules = rulesOf(ornament.strokes.at(0).path);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_NEAR(rules[0].x2, 300 - tw / 2 - 8, 1e-3);
    EXPECT_NEAR(rules[0].x2 - rules[0].x1, 144, 1e-3);
    EXPECT_NEAR(rules[1].x1, 300 + tw / 2 + 8, 1e-3);
    EXPECT_NEAR(rules[1].x2 - rules[1].x1, 144, 1e-3);
    EXPECT_FALSE(ornament.strokes[0].filled);
}

TEST(DividersTest, StylesPastTheLastDrawNothing) {
    // Style values from 11 up to the largest uint32_t give neither strokes nor texts.
    for (const uint32_t style : {11u, 12u, 255u, 0xFFFFFFFFu}) {
        const DividerOrnament ornament =
            MakeDividerOrnament(style, QRectF(0, 0, 300, 20), testFont());
        EXPECT_TRUE(ornament.strokes.isEmpty()) << style;
        EXPECT_TRUE(ornament.texts.isEmpty()) << style;
    }
}

namespace {

// A document holding one divider, laid out by hand as a divider line.
class DividerLineTest : public ::testing::Test {
protected:
    // The document is one marker character followed by "\nafter\n", with a single divider knot on
    // the marker.
    void SetUp() override {
        m_doc = MakeDocument(QString(QChar(0)) + QStringLiteral("\nafter\n"),
                             {{kMainStart, kDividerKnot, kSingleKink}});
        ASSERT_TRUE(m_doc);
        // The knot index is kept so that setDivider can rewrite this entry later.
        m_index = m_doc->knots->indexOfCp(int32_t(kMainStart));
        setDivider(kDividerPyramid, 0);
        m_line.document = m_doc.get();
        m_line.pane = &m_pane;
        m_line.objectKind = kLineObjectDivider;
        // The line covers just the marker. The shown range starts one past it, so the divider is
        // not the first shown cp, and ends at kMainStart + 8, just past the seven characters after
        // it.
        m_line.firstCp = int32_t(kMainStart);
        m_line.nextCp = int32_t(kMainStart) + 1;
        m_line.paneStart = int32_t(kMainStart) + 1;
        m_line.paneLimit = int32_t(kMainStart) + 8;
        // rightEdge 300 sets the layout width, not the 320-wide band drawn into. The ornament
        // centres at the band's left 10 plus 150, which gives x 160 in the tests below.
        m_line.rightEdge = 300;
        m_pane.selectedObject = 0xFFFFFFFF;
    }
    // Reads the knot entry, puts the style in field a and the page in field b, and writes the
    // entry back, so the next draw uses them.
    void setDivider(int32_t style, int32_t page) {
        KnotEntry entry{};
        m_doc->knots->getEntry(&entry, m_index);
        entry.a = style;
        entry.b = page;
        m_doc->knots->replaceEntryAtIndex(m_index, &entry);
    }
    // The canvas is 340 by 40 points at the given zoom. The line goes into a band at (10, 10), 320
    // wide and 20 high, whose middle is y 20.
    QImage draw(double zoom) {
        m_pane.scale = float(zoom);
        Canvas canvas(int(340 * zoom), int(40 * zoom), zoom);
        DrawFormattedLine(*canvas.painter, m_line, kNoKolor, 0, QRectF(10, 10, 320, 20), {});
        return canvas.done();
    }

    KorvelDocPtr m_doc;
    uint64_t m_index = 0;
    Pane m_pane{};
    FormattedLine m_line;
};

} // namespace

TEST_F(DividerLineTest, APyramidIsDrawnCentredInTheBand) {
    for (const double zoom : {1.0, 1.5}) {
        const QImage image = draw(zoom);
        // Centre x 160, rules on y 20.25: the widest reaches 100 either way.
        const QRect ink = InkOf(image);
        // Tolerances of one point allow for antialiasing at the rules' ends and edges.
        EXPECT_NEAR(ink.left() / zoom, 60, 1.0) << zoom;
        EXPECT_NEAR((ink.right() + 1) / zoom, 260, 1.0) << zoom;
        EXPECT_NEAR(ink.top() / zoom, 18.25, 1.0) << zoom;
        EXPECT_NEAR((ink.bottom() + 1) / zoom, 22.25, 1.0) << zoom;
        // The centre pixel must be inked as well as the bounds, since all three rules cross x 160.
        EXPECT_FALSE(IsWhite(image, int(160 * zoom), int(20.25 * zoom)));
    }
}

TEST_F(DividerLineTest, APageDividerShowsOnlyAtTheEdgesOfTheShownRange) {
    const struct {
        int32_t page;
        int32_t paneStart;
        uint8_t showMarks;
        bool ornament;
    } cases[] = {
        {0, int32_t(kMainStart) + 1, 0, true},
        {1, int32_t(kMainStart) + 1, 0, false}, // inside the range
        {1, int32_t(kMainStart), 0, true},      // first shown cp of the range
        {1, int32_t(kMainStart) + 1, 1, true},  // marks shown
    };
    // Page 0 always draws. With page 1 the rule is missing when the shown range starts one past
    // the divider, and it is drawn when the range starts on the divider's own cp or when marks are
    // shown.
    for (const auto& c : cases) {
        // The plain line style makes a single half-point rule at y 20.25 the whole ornament.
        setDivider(kDividerPlainLine, c.page);
        m_line.paneStart = c.paneStart;
        m_pane.showMarks = c.showMarks;
        const QImage image = draw(1.0);
        // The rule lies on y 20.25, half a point wide.
        EXPECT_EQ(!IsWhite(image, 100, 20), c.ornament)
            << c.page << " " << c.paneStart << " " << int(c.showMarks);
        // The band's outline while marks are shown.
        EXPECT_EQ(!IsWhite(image, 100, 10), c.showMarks != 0) << int(c.showMarks);
    }
}

TEST_F(DividerLineTest, ASelectedDividerIsDrawnOverTheHighlight) {
    setDivider(kDividerPlainLine, 1);
    // The selection covers exactly the divider's cp.
    m_pane.selStart = int32_t(kMainStart);
    m_pane.selLimit = int32_t(kMainStart) + 1;
    const QImage image = draw(1.0);
    // The pixel on the rule stays dark, so the rule is drawn after the grey highlight, not under
    // it.
    EXPECT_LT(qRed(image.pixel(100, 20)), 150);
    // Off the rule, at y 15, the highlight grey shows.
    EXPECT_TRUE(IsColor(image, 100, 15, qRgb(192, 192, 192)));
}

TEST_F(DividerLineTest, ABlackDividerTakesTheSystemTextColourInDarkMode) {
    // Gives the palette's text colour a known value for this test's scope, so the dark-mode rule
    // has a colour to match.
    const ScopedPaletteColor text(QPalette::Text, QColor(200, 30, 30));
    const struct {
        uint8_t darkAdjust;
        QRgb color;
    } cases[] = {{0, qRgb(0, 0, 0)}, {1, qRgb(200, 30, 30)}};
    for (const auto& c : cases) {
        // With darkAdjust 0 the black rule stays black; with 1 it takes the palette's text colour
        // 200, 30, 30.
        m_line.darkAdjust = c.darkAdjust;
        // The pyramid's 4-point rule covers y 18.25 to 22.25.
        EXPECT_TRUE(IsColor(draw(1.0), 160, 20, c.color)) << int(c.darkAdjust);
    }
}
