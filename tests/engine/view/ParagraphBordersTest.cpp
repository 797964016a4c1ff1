/*
 * Checks how paragraph borders are laid out and drawn: the room FormatLine reserves for a border,
 * when neighbouring boxed paragraphs merge into one group, how the Between kind keeps only inner
 * top edges, how a table cell ends a group, and how a background without a border is painted.
 * ParagraphBordersTest works on the two paragraphs "one" and "two". setBorder writes border
 * properties with FetchParaProps and ApplyPropsToRange and clears the pane's paragraph cache, so
 * it has to run before format for the new border to be seen. format lays a paragraph out 200
 * points wide. The drawings go onto a Canvas and are checked by counting dark stretches down one
 * pixel column.
 */
#include "layout/BorderGeometry.h"
#include "layout/FormatLine.h"
#include "layout/ParagraphBorderEdges.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "MKKernel.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "ScopedPalette.h"
#include "TableDocs.h"
#include "draw/LineDrawing.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests use this as one point in property units. A bwidth of kBorderPoint is the "1 pt" line,
// and a line width of 200 * kBorderPoint makes rightEdge come out against 200.
constexpr int32_t kBorderPoint = 12700;
// "one\n" then "two\n".
constexpr int32_t kFirst = int32_t(kMainStart);
// "one\n" takes 4 cps, so the second paragraph starts 4 after the first.
constexpr int32_t kSecond = int32_t(kMainStart) + 4;

class ParagraphBordersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc = MakeDocument(QStringLiteral("one\ntwo\n"));
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        // The pane just set up is the last one in the array. A scale of 1 keeps drawing
        // coordinates equal to points until a zoom case changes it.
        m_pane = &m_doc->panes[m_doc->paneCount - 1];
        m_pane->scale = 1;
    }
    // Gives the paragraph at cp a border and a right indent.
    void setBorder(int32_t cp, uint32_t kind, float rightIndent) {
        DocRange range;
        PropertyRecord record;
        // Fetching first fills range with the paragraph's extent and record with its current
        // properties, so only the border fields and the right indent change.
        FetchParaProps(m_doc.get(), m_pane, uint32_t(cp), &range, &record);
        BorderProps& border = record.body.para.border;
        border.btype = kind;
        border.bline = kBorderLineSingle;
        border.bwidth = kBorderPoint;
        // A 1-point line plus a 2-point offset gives the 3 points a side that the tests expect.
        border.boff = 2 * kBorderPoint;
        border.color = kBlackKolor;
        border.incolor = kNoKolor;
        border.back = kNoKolor;
        // The indent arrives in points and is stored in property units; 10 becomes 127000.
        record.body.para.indentr = int32_t(rightIndent * kBorderPoint);
        ASSERT_TRUE(ApplyPropsToRange(range, record));
        // Setting both cache bounds to -1 makes the next format fetch the paragraph again. Without
        // it the line would be laid out with the old properties.
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
    }
    FormattedLine format(int32_t cp) {
        FormattedLine line;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(InitFormatLine(m_doc.get(), m_pane, &line, kFormatKeepRuns));
        // At 200 points wide, rightEdge is 200 minus the right indent minus any border room.
        FormatLine(cp, 200 * kBorderPoint, &line);
        return line;
    }
    BorderEdges displayOf(const FormattedLine& line) {
        // The check works on a copy adjusted for the Box kind, so the line's own edges stay
        // untouched.
        BorderEdges display = line.borderEdges;
        ModifyBorderDisplayForKind(kBorderBox, &display);
        return display;
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

// The dark stretches down column x of an image.
int darkStretches(const QImage& image, int x) {
    // A stretch is counted when a row turns dark (red below 128) after a light one. For example,
    // dark rows 10–11 and 40 give 2.
    int stretches = 0;
    bool inDark = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool dark = qRed(image.pixel(x, y)) < 128;
        stretches += dark && !inDark;
        inDark = dark;
    }
    return stretches;
}

} // namespace

// Both paragraphs carry the same Box border. A right indent of 10 on the second matches the first
// and joins them; 20 does not, and each then keeps its own box.
TEST_F(ParagraphBordersTest, ConsecutiveBoxedParagraphsJoinWhenTheyShareIndents) {
    // Single 1 pt, offset 2 pt: 3 points on each drawn side.
    const struct {
        float secondRightIndent;
        bool joined;
    } cases[] = {{10, true}, {20, false}};
    for (const auto& c : cases) {
        // Both paragraphs are written again in every case, so the second case does not build on
        // the first.
        setBorder(kFirst, kBorderBox, 10);
        setBorder(kSecond, kBorderBox, c.secondRightIndent);
        const FormattedLine first = format(kFirst);
        const FormattedLine second = format(kSecond);
        ASSERT_TRUE(first.hasBorder);
        ASSERT_TRUE(second.hasBorder);
        EXPECT_EQ(first.spaceAbove, 3.0f) << c.joined;
        EXPECT_EQ(first.spaceBelow, c.joined ? 0.0f : 3.0f) << c.joined;
        EXPECT_EQ(second.spaceAbove, c.joined ? 0.0f : 3.0f) << c.joined;
        EXPECT_EQ(second.spaceBelow, 3.0f) << c.joined;
        EXPECT_EQ(displayOf(first).bottom, c.joined ? kEdgeNone : kEdgeOuter) << c.joined;
        EXPECT_EQ(displayOf(second).top, c.joined ? kEdgeNone : kEdgeOuter) << c.joined;
        // The sides take their room from the text on every line.
        EXPECT_EQ(first.leftX, 3.0f);
        EXPECT_EQ(first.indentX, 3.0f);
        // 200 minus the 10-point indent minus 3 points of border gives 187.
        EXPECT_EQ(first.rightEdge, 200.0f - 10 - 3);

        // Drawing at zoom 1.5 checks that the joined and separate edges survive scaling to device
        // pixels.
        for (const double zoom : {1.0, 1.5}) {
            m_pane->scale = float(zoom);
            // The canvas is sized in device pixels: 220 by 80 points times the zoom.
            Canvas canvas(int(220 * zoom), int(80 * zoom), zoom);
            // DrawFormattedLine is given mutable copies, so first and second stay as they were
            // formatted for the next zoom.
            FormattedLine upper = first;
            FormattedLine lower = second;
            DrawFormattedLine(*canvas.painter, upper, kNoKolor, 0, QRectF(0, 10, 220, upper.height),
                              {});
            // The lower line starts where the upper one ends, so a joined group draws as one
            // continuous box.
            DrawFormattedLine(*canvas.painter, lower, kNoKolor, 0,
                              QRectF(0, 10 + upper.height, 220, lower.height), {});
            const QImage& image = canvas.done();
            // Down the middle: the group's top and bottom, or two boxes.
            EXPECT_EQ(darkStretches(image, int(120 * zoom)), c.joined ? 2 : 3)
                << c.joined << " at " << zoom;
        }
        // The scale is reset so the next case formats at zoom 1.
        m_pane->scale = 1;
    }
}

// ShareParagraphBorder ignores the background colour, but a change in the border's offset or in
// the left indent separates the paragraphs.
TEST_F(ParagraphBordersTest, NeighboursShareABorderWhateverItsBackground) {
    ParaBody a{};
    a.border.btype = kBorderBox;
    a.border.color = kBlackKolor;
    a.border.back = MakeKolor(255, 0, 0);
    // b starts as a copy, so each check differs from a in one field only.
    ParaBody b = a;
    b.border.back = MakeKolor(0, 0, 255);
    EXPECT_TRUE(ShareParagraphBorder(a, b));
    b.border.boff = 1;
    EXPECT_FALSE(ShareParagraphBorder(a, b));
    // b is reset before indentl changes, so the offset change from the previous check does not
    // carry over.
    b = a;
    b.indentl = 1;
    EXPECT_FALSE(ShareParagraphBorder(a, b));
}

// With the Between kind the first paragraph has no top edge and the second an inner one. No room
// is taken for sides: leftX is 0, and rightEdge is 200 minus only the 10-point indent.
TEST_F(ParagraphBordersTest, BetweenDrawsOnlyOnTheTopOfFollowingParagraphs) {
    setBorder(kFirst, kBorderBetween, 10);
    setBorder(kSecond, kBorderBetween, 10);
    const FormattedLine first = format(kFirst);
    const FormattedLine second = format(kSecond);
    BorderEdges firstDisplay = first.borderEdges;
    ModifyBorderDisplayForKind(kBorderBetween, &firstDisplay);
    BorderEdges secondDisplay = second.borderEdges;
    ModifyBorderDisplayForKind(kBorderBetween, &secondDisplay);
    EXPECT_EQ(firstDisplay.top, kEdgeNone);
    EXPECT_EQ(secondDisplay.top, kEdgeInner);
    EXPECT_EQ(first.leftX, 0.0f);
    EXPECT_EQ(second.rightEdge, 190.0f);
}

namespace {

// Paragraphs with the same Box border inside table cells: "one" and "two"
// share the first cell, "x" fills the second.
class CellBordersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is a 2 by 2 table whose first cell holds two paragraphs.
        m_table = MakeTableDoc({{QStringLiteral("one\ntwo"), QStringLiteral("x")},
                                {QStringLiteral("y"), QStringLiteral("z")}});
        ASSERT_TRUE(m_table.doc);
        ASSERT_TRUE(SetupPane(m_table.doc.get(), nullptr, kMainPane, 0));
        m_pane = &m_table.doc->panes[m_table.doc->paneCount - 1];
        // m_one is taken one cp past the row's start. m_two follows the 4 cps of "one\n". m_x is
        // one past the first cell's end.
        m_one = m_table.rowStarts[0] + 1;
        m_two = m_one + 4;
        m_x = m_table.cellEnds[0][0] + 1;
        for (const int32_t cp : {m_one, m_two, m_x}) {
            boxParagraphAt(cp);
        }
    }
    // A paragraph takes its record from the run at its last unit, which for
    // the last paragraph of a cell is the cell's closing marker.
    void boxParagraphAt(int32_t cp) {
        KorvelDoc* doc = m_table.doc.get();
        DocRange range;
        PropertyRecord record;
        FetchParaProps(doc, m_pane, uint32_t(cp), &range, &record);
        record.body.para.border.btype = kBorderBox;
        record.body.para.border.bwidth = kBorderPoint;
        record.body.para.border.color = kBlackKolor;
        const uint32_t index = IndexForProperties(doc, record);
        ASSERT_FALSE(IsNone(index));
        // A none result from SplitRuns means the run could not be given the index.
        ASSERT_FALSE(IsNone(
            SplitRuns(DocRange{doc, range.limit - 1, range.limit}, nullptr, true, nullptr, index)));
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        doc->paraPropsCache = {};
    }
    // The rows (index, count) of the line that holds the whole paragraph at cp.
    std::pair<uint32_t, uint32_t> rowsAt(int32_t cp) {
        DocRange paragraph;
        PropertyRecord record;
        FetchParaProps(m_table.doc.get(), m_pane, uint32_t(cp), &paragraph, &record);
        BorderEdges edges{};
        GetParagraphBorderEdges(m_table.doc.get(), m_pane, paragraph, record.body.para, cp,
                                int32_t(paragraph.limit), 0, m_table.tableLimit + 10, &edges);
        return {edges.rowIndex, edges.rowCount};
    }

    TableDoc m_table;
    Pane* m_pane = nullptr;
    int32_t m_one = 0;
    int32_t m_two = 0;
    int32_t m_x = 0;
};

} // namespace

// "one" opens a group of two and "two" closes it. "x" has the same border and comes right after,
// but it lies in another cell, so it stands alone.
TEST_F(CellBordersTest, ACellBoundsTheGroupOfItsParagraphs) {
    const std::pair<uint32_t, uint32_t> opens{0, 2};
    const std::pair<uint32_t, uint32_t> closes{1, 2};
    const std::pair<uint32_t, uint32_t> alone{0, 1};
    EXPECT_EQ(rowsAt(m_one), opens);
    EXPECT_EQ(rowsAt(m_two), closes);
    EXPECT_EQ(rowsAt(m_x), alone);
}

TEST_F(ParagraphBordersTest, ABackgroundWithoutABorderFillsTheParagraph) {
    // The palette's Base colour is dark blue for the whole test. This is the colour a white
    // background must turn into in dark mode.
    const ScopedPaletteColor base(QPalette::Base, QColor(0, 0, 128));
    const struct {
        bool dark;
        Kolor back;
        QRgb drawn;
    } cases[] = {
        {false, MakeKolor(255, 0, 0), qRgb(255, 0, 0)},
        {false, MakeKolor(255, 255, 255), qRgb(255, 255, 255)},
        {true, MakeKolor(255, 255, 255), qRgb(0, 0, 128)}, // the system text background
        {true, MakeKolor(255, 0, 0), qRgb(255, 0, 0)},
    };
    // g_darkMode is global, so its value is saved and put back right after each format. The
    // expectations that follow then cannot leave it changed.
    const bool wasDark = g_darkMode;
    for (const auto& c : cases) {
        DocRange range;
        PropertyRecord record;
        FetchParaProps(m_doc.get(), m_pane, uint32_t(kFirst), &range, &record);
        // There is no border kind, only a background colour, yet the line still reports hasBorder
        // so that the background is drawn.
        record.body.para.border.btype = kBorderNone;
        record.body.para.border.back = c.back;
        ASSERT_TRUE(ApplyPropsToRange(range, record));
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        g_darkMode = c.dark;
        // Dark mode is read while the line is formatted, which is why it is switched only around
        // this call.
        FormattedLine line = format(kFirst);
        g_darkMode = wasDark;
        EXPECT_TRUE(line.hasBorder);
        Canvas canvas(220, 40, 1.0);
        // A green fill shows any pixel the line's background leaves unpainted.
        canvas.painter->fillRect(QRectF(0, 0, 220, 40), Qt::green);
        DrawFormattedLine(*canvas.painter, line, kNoKolor, 0, QRectF(0, 10, 220, line.height), {});
        // Point (150, 12) lies inside the line, which is drawn from y 10. White in dark mode comes
        // out as the palette's Base colour; the other colours are drawn as given.
        EXPECT_TRUE(IsColor(canvas.done(), 150, 12, c.drawn)) << c.dark << " " << c.back;
    }
}
