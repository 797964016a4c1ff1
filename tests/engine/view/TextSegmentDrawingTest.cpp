/*
 * Draws one text-segment run, "Shadow" in red DejaVu Sans at size 48, onto a Canvas and checks
 * where its ink falls at zoom 1 and 1.5. SetUp builds the segment with NewLineSegment,
 * AddRunToLineSegment and EndLineSegment and hands it to m_run, with the line's baseline at 16.
 * Each test changes one field of the run or line, draws again and then puts the field back. Font
 * names are reset before and after, so the font index taken here stays out of other tests.
 */
#include "draw/TextSegmentDrawing.h"

#include "Canvas.h"
#include "properties/FontNames.h"
#include "properties/Properties.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

namespace {

class TextSegmentDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontNames();
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
        chr.body.chr.size = 48;
        chr.body.chr.color = MakeKolor(255, 0, 0);
        const QString text = QStringLiteral("Shadow");
        std::shared_ptr<LineSegment> segment = NewLineSegment(0, 0);
        AddRunToLineSegment(segment.get(), reinterpret_cast<const char16_t*>(text.utf16()),
                            uint32_t(text.size()), 0, 6, chr);
        EndLineSegment(segment.get(), 0, nullptr, 1000);
        m_run.kind = kRunTextSegment;
        m_run.width = segment->width;
        m_run.segment = segment;
        m_line.baseline = 16;
    }
    void TearDown() override { ResetFontNames(); }
    QImage draw(double zoom) {
        Canvas canvas(int(120 * zoom), int(30 * zoom), zoom);
        // The run starts at x 10 in unzoomed units and the canvas scales by zoom, so the ink is
        // expected to start at 10 * zoom.
        DrawTextSegmentRun(*canvas.painter, m_line, m_run, 10, QRectF(0, 0, 120, 24));
        return canvas.done();
    }

    LineRun m_run;
    FormattedLine m_line;
};

} // namespace

TEST_F(TextSegmentDrawingTest, TextSitsOnTheBaselineFromItsLeftEdge) {
    for (const double zoom : {1.0, 1.5}) {
        const QRect ink = InkOf(draw(zoom));
        ASSERT_FALSE(ink.isEmpty()) << zoom;
        EXPECT_NEAR(ink.left(), 10 * zoom, 2 * zoom) << zoom;
        // InkOf's bottom is the last inked row, so adding 1 gives the baseline: 16 * zoom, or 19 *
        // zoom once baselineOffset is 3.
        EXPECT_NEAR(ink.bottom() + 1, 16 * zoom, 1 * zoom) << zoom;
        m_run.segment->baselineOffset = 3; // lowered text
        EXPECT_NEAR(InkOf(draw(zoom)).bottom() + 1, 19 * zoom, 1 * zoom) << zoom;
        m_run.segment->baselineOffset = 0;
    }
}

TEST_F(TextSegmentDrawingTest, AShadowFallsFourPointsRightAndDown) {
    for (const double zoom : {1.0, 1.5}) {
        const QRect plain = InkOf(draw(zoom));
        // With true as its second argument, InkOf finds nothing until the run has a shadow, and
        // then it finds the shadow's extent.
        EXPECT_TRUE(InkOf(draw(zoom), true).isEmpty()) << zoom;
        m_run.shadow = 1;
        const QRect shadow = InkOf(draw(zoom), true);
        m_run.shadow = 0;
        ASSERT_FALSE(shadow.isEmpty()) << zoom;
        // The shadow's right and bottom edges lie 4 * zoom beyond the plain text's, that is 4 at
        // zoom 1 and 6 at zoom 1.5, within 1.5 pixels.
        EXPECT_NEAR(shadow.right() - plain.right(), 4 * zoom, 1.5) << zoom;
        EXPECT_NEAR(shadow.bottom() - plain.bottom(), 4 * zoom, 1.5) << zoom;
    }
}

TEST_F(TextSegmentDrawingTest, PlainRunsLeaveOutPrefixText) {
    m_run.prefix = 1;
    EXPECT_FALSE(InkOf(draw(1.0)).isEmpty());
    // A prefix run draws ink until the line asks for plain runs; clearing prefix brings the ink
    // back under the same flag.
    m_line.flags = kFormatPlainRuns;
    EXPECT_TRUE(InkOf(draw(1.0)).isEmpty());
    m_run.prefix = 0;
    EXPECT_FALSE(InkOf(draw(1.0)).isEmpty());
}
