/*
 * Tests DrawInvisibleChar by drawing one run into a Canvas and finding its ink with InkOf. SetUp
 * and TearDown both reset the font names and the invisible-character state, so each test starts
 * with no cached glyph lines and leaves none behind. draw sets the pane's scale to the zoom,
 * places a run at x 20 in a line whose leftX is 10, and returns the finished image. Every expected
 * position therefore starts from 30 points, times the zoom.
 */
#include "draw/InvisibleChars.h"

#include "Canvas.h"
#include "properties/FontNames.h"
#include "document/Pane.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

namespace {

class InvisibleCharsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontNames();
        ResetInvisibleChars();
        m_line.pane = &m_pane;
        m_line.leftX = 10;
        m_line.baseline = 14;
    }
    void TearDown() override {
        ResetInvisibleChars();
        ResetFontNames();
    }
    // Draws a mark run at x 20 from leftX, `width` wide, in a line box at
    // (0, 0) 200 by 20 points.
    QImage draw(uint32_t markClass, uint32_t code, float width, double zoom = 1.0,
                uint32_t kind = kRunMark) {
        m_pane.scale = static_cast<float>(zoom);
        LineRun run;
        run.kind = kind;
        run.markClass = static_cast<uint8_t>(markClass);
        run.markCode = static_cast<uint16_t>(code);
        run.x = 20;
        run.width = width;
        // The canvas size is given in pixels, so 220 by 24 points is scaled here: at zoom 1.5 it
        // is 330 by 36, a margin past the 200 by 20 line box.
        Canvas canvas(int(220 * zoom), int(24 * zoom), zoom);
        DrawInvisibleChar(*canvas.painter, m_line, run, QRectF(0, 0, 200, 20));
        return canvas.done();
    }

    Pane m_pane{};
    FormattedLine m_line;
};

} // namespace

TEST_F(InvisibleCharsTest, KnotMarkersShowTheirTextFromTheirCp) {
    for (const double zoom : {1.0, 1.5}) {
        const QImage begin = draw(kMarkKnotBegin, 6, 0, zoom);
        const QImage end = draw(kMarkKnotEnd, 6, 0, zoom);
        const QImage variable = draw(kMarkSingleKnot, 16, 0, zoom);
        for (const QImage* image : {&begin, &end, &variable}) {
            const QRect ink = InkOf(*image);
            ASSERT_FALSE(ink.isEmpty()) << zoom;
            // Marker text starts at leftX 10 plus the run's x 20, so at zoom 1.5 the left edge
            // must fall between pixel 45 and pixel 48.
            EXPECT_GE(ink.left(), int(30 * zoom)) << zoom;
            EXPECT_LE(ink.left(), int(32 * zoom)) << zoom;
            EXPECT_LE(ink.bottom(), int(12 * zoom)) << zoom; // 9-point text at the top
            // The centre pixel must have equal red and green parts.
            EXPECT_EQ(qRed(image->pixel(ink.center())), qGreen(image->pixel(ink.center())));
        }
        // The same code must draw differently as a begin marker, an end marker and a single knot.
        EXPECT_NE(begin, end) << zoom;
        EXPECT_NE(begin, variable) << zoom;
    }
}

TEST_F(InvisibleCharsTest, SpacesAreCentredAndTabsStartAtTheirEdge) {
    for (const double zoom : {1.0, 1.5}) {
        const QRect space = InkOf(draw(kMarkCharacter, 0x20, 30, zoom));
        ASSERT_FALSE(space.isEmpty());
        // The space run spans 30 to 60 points, so its centre is at 45, or 67.5 pixels at zoom 1.5.
        // One is added because QRect's right edge is inclusive.
        EXPECT_NEAR((space.left() + space.right() + 1) / 2.0, 45 * zoom, 1.5 * zoom) << zoom;
        // A tab is told apart by its run kind rather than its mark class, and its mark starts at
        // the run's left edge.
        const QRect tab = InkOf(draw(0, 0, 30, zoom, kRunTab));
        ASSERT_FALSE(tab.isEmpty());
        EXPECT_NEAR(tab.left(), 30 * zoom, 1.5 * zoom) << zoom;
        // A line separator has zero width but still draws, starting near the run's x.
        const QRect separator = InkOf(draw(kMarkCharacter, 0x2028, 0, zoom));
        ASSERT_FALSE(separator.isEmpty());
        EXPECT_NEAR(separator.left(), 30 * zoom, 2 * zoom) << zoom;
        // A printing character gets no mark at all.
        EXPECT_TRUE(InkOf(draw(kMarkCharacter, 'a', 10, zoom)).isEmpty()) << zoom;
    }
}

// Each distinct code builds its glyph line once. Drawing the same code again reuses it and gives
// an identical image, and only a new code raises the count.
TEST_F(InvisibleCharsTest, GlyphLinesAreBuiltOncePerGlyph) {
    EXPECT_EQ(CharacterLineCount(), 0u);
    const QImage first = draw(kMarkCharacter, 10, 0);
    EXPECT_EQ(CharacterLineCount(), 1u);
    EXPECT_EQ(draw(kMarkCharacter, 10, 0), first);
    EXPECT_EQ(CharacterLineCount(), 1u);
    draw(kMarkCharacter, 0x2028, 0);
    EXPECT_EQ(CharacterLineCount(), 2u);
}

TEST_F(InvisibleCharsTest, AVariablesTextIsOutlined) {
    // At zoom 1.5 the 40-point run spans pixels 45 to 105. The outline is therefore at columns 45
    // and 104, and the pixels just outside it and just inside it stay white.
    const QImage image = draw(kMarkVariableText, 0, 40, 1.5);
    EXPECT_TRUE(IsColor(image, 45, 10, qRgb(192, 192, 192)));
    EXPECT_TRUE(IsColor(image, 104, 10, qRgb(192, 192, 192)));
    EXPECT_TRUE(IsWhite(image, 46, 10));
    EXPECT_TRUE(IsWhite(image, 44, 10));
}
