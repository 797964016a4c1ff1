/*
 * Tests DrawDecorationSpan by drawing underlines, strikes and mark ranges of one formatted line
 * onto a white canvas and reading its pixels. The fixture builds a line whose first run holds the
 * shaped text "ab cd" and whose second run is a decoration span over the same cps. draw() sets the
 * span's underline and strike and the pane's zoom, then draws only that span. Checks find columns
 * of ink and count bands of ink rows, with character edges taken from textX.
 */
#include "draw/DecorationDrawing.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "properties/FontNames.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

namespace {

// Device rows that hold ink in column x.
std::vector<int> inkRows(const QImage& image, int x) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (!IsWhite(image, x, y)) {
            rows.push_back(y);
        }
    }
    return rows;
}

// Separate bands of ink in column x.
int bandsIn(const QImage& image, int x) {
    int bands = 0;
    // Starting at -2 makes the first inked row open a band even when it is row 0.
    int last = -2;
    for (const int y : inkRows(image, x)) {
        bands += y != last + 1;
        last = y;
    }
    return bands;
}

class DecorationDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontNames();
        // "ab cd" at cps 14-19.
        m_doc = MakeDocument(QStringLiteral("ab cd\n"));
        ASSERT_TRUE(m_doc);
        PropertyRecord chr;
        FetchCharProps(m_doc.get(), kMainStart, nullptr, &chr);
        // The test at DoubleAndThickUnderlines takes this as 12-point text.
        chr.body.chr.size = 96;
        const QString text = QStringLiteral("ab cd");
        std::shared_ptr<LineSegment> segment = NewLineSegment(14, 0);
        AddRunToLineSegment(segment.get(), reinterpret_cast<const char16_t*>(text.utf16()), 5, 14,
                            19, chr);
        // The segment's width is then copied into both runs, so text and decoration cover the same
        // span.
        EndLineSegment(segment.get(), 14, nullptr, 1000);
        m_line.document = m_doc.get();
        m_line.pane = &m_pane;
        m_line.leftX = 10;
        m_line.baseline = 24;
        // Past the newline at 19; SpansPastTheLineOrWithoutTextDrawNothing moves it onto the
        // span's start.
        m_line.nextCp = 20;
        LineRun text_;
        text_.kind = kRunTextSegment;
        text_.firstCp = 14;
        text_.limitCp = 19;
        text_.width = segment->width;
        text_.segment = segment;
        m_line.runs.push_back(text_);
        LineRun span;
        span.kind = kRunDecoration;
        span.firstCp = 14;
        span.limitCp = 19;
        span.width = segment->width;
        m_line.runs.push_back(span);
    }
    void TearDown() override { ResetFontNames(); }
    QImage draw(uint32_t underline, bool strike = false, double zoom = 1.0) {
        // The canvas grows with zoom, while the clip rectangle stays in line units.
        m_pane.scale = static_cast<float>(zoom);
        m_line.runs[1].underline = underline;
        m_line.runs[1].strike = strike;
        Canvas canvas(int(120 * zoom), int(36 * zoom), zoom);
        // Run index 1 is the decoration span; run 0 supplies the text positions it follows.
        DrawDecorationSpan(*canvas.painter, m_line, 1, QRectF(0, 0, 120, 36));
        return canvas.done();
    }
    float textX(uint32_t index) const {
        return 10 + PositionOfLineSegmentIndex(m_line.runs[0].segment->line.get(), index);
    }

    KorvelDocPtr m_doc;
    Pane m_pane{};
    FormattedLine m_line;
};

} // namespace

TEST_F(DecorationDrawingTest, UnderlinesBelowTheBaselineAndStrikesThroughTheText) {
    for (const double zoom : {1.0, 1.5}) {
        // Inset a device pixel or two from the text's ends to stay off antialiased edge pixels.
        const int first = int(std::ceil(textX(0) * zoom)) + 1;
        const int last = int(textX(5) * zoom) - 2;
        const QImage single = draw(kUnderlineSingle, false, zoom);
        for (const int x : {first, last}) {
            ASSERT_FALSE(inkRows(single, x).empty()) << zoom;
            // Baseline is 24 in line units; one device pixel of slack allows for antialiasing.
            EXPECT_GE(inkRows(single, x).front(), int(24 * zoom) - 1) << zoom;
            EXPECT_EQ(bandsIn(single, x), 1) << zoom;
        }
        EXPECT_TRUE(inkRows(single, first - 3).empty()) << zoom;
        // Underline code 7 is expected to draw the same pixels as single.
        EXPECT_EQ(draw(7, false, zoom), single) << zoom;
        const QImage strike = draw(kUnderlineNone, true, zoom);
        ASSERT_FALSE(inkRows(strike, first).empty()) << zoom;
        EXPECT_LT(inkRows(strike, first).back(), int(24 * zoom)) << zoom;
        // The strike lies between y 8 and the baseline, through the letters.
        EXPECT_GT(inkRows(strike, first).front(), int(8 * zoom)) << zoom;
    }
}

TEST_F(DecorationDrawingTest, DoubleAndThickUnderlines) {
    // Large enough for the half-point lines of 12-point text to stand apart.
    const double zoom = 4;
    const int x = int(textX(1) * zoom);
    EXPECT_EQ(bandsIn(draw(kUnderlineSingle, false, zoom), x), 1);
    EXPECT_EQ(bandsIn(draw(kUnderlineDouble, false, zoom), x), 2);
    EXPECT_GT(inkRows(draw(kUnderlineThick, false, zoom), x).size(),
              inkRows(draw(kUnderlineSingle, false, zoom), x).size() + 1);
    // Counts columns that start a run of ink, that is, separate dots.
    int dots = 0;
    const QImage dotted = draw(kUnderlineDotted, false, zoom);
    for (int column = int(textX(0) * zoom); column < int(textX(5) * zoom); ++column) {
        dots += !inkRows(dotted, column).empty() && inkRows(dotted, column - 1).empty();
    }
    EXPECT_GT(dots, 3);
}

TEST_F(DecorationDrawingTest, WordUnderlinesLeaveTheSpaceOut) {
    for (const double zoom : {1.0, 1.5}) {
        const QImage word = draw(kUnderlineWord, false, zoom);
        // Midway between the space's start and the start of "c".
        const int space = int((textX(2) + textX(3)) / 2 * zoom);
        EXPECT_TRUE(inkRows(word, space).empty()) << zoom;
        EXPECT_FALSE(inkRows(word, int((textX(0) + 2) * zoom)).empty()) << zoom;
        EXPECT_FALSE(inkRows(word, int((textX(4) + 1) * zoom)).empty()) << zoom;
        EXPECT_FALSE(inkRows(draw(kUnderlineSingle, false, zoom), space).empty()) << zoom;
    }
}

TEST_F(DecorationDrawingTest, MarkRangesShowOnlyInAnActiveDocument) {
    const int x = int(textX(1));
    // Underline codes 8 to 10 must draw nothing while the document is inactive, checked at two
    // columns.
    for (const uint32_t kind : {8u, 9u, 10u}) {
        m_doc->active = 0;
        EXPECT_TRUE(inkRows(draw(kind), x).empty() && inkRows(draw(kind), x + 2).empty()) << kind;
        m_doc->active = 1;
        const QImage image = draw(kind);
        int inked = 0;
        for (int column = int(textX(0)); column < int(textX(5)); ++column) {
            inked += !inkRows(image, column).empty();
        }
        EXPECT_GT(inked, 0) << kind;
        // Fewer inked columns than the text is wide means the line has gaps.
        EXPECT_LT(inked, int(textX(5) - textX(0))) << kind; // dashed
    }
}

TEST_F(DecorationDrawingTest, SpansPastTheLineOrWithoutTextDrawNothing) {
    // The span now begins at the line's next cp, so it lies past the line.
    m_line.nextCp = 14;
    EXPECT_TRUE(inkRows(draw(kUnderlineSingle), int(textX(1))).empty());
    m_line.nextCp = 20;
    // No text run now covers the span's cps.
    m_line.runs[0].firstCp = 30;
    EXPECT_TRUE(inkRows(draw(kUnderlineSingle), int(textX(1))).empty());
}
