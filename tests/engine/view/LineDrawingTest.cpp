/*
 * Draws one formatted line with DrawFormattedLine into a Canvas and checks pixel colors. The line
 * box is filled with a blue ground, and the line's runs are painted from leftX within that box and
 * within an optional clip. The fixture builds one line over "some text" with two red background
 * runs and a find-mark run. draw() sets the pane zoom, sizes the canvas at 120 by 40 points times
 * that zoom, and returns the finished image.
 */
#include "draw/LineDrawing.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "document/Pane.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

namespace {

constexpr Kolor kLineBlue = MakeKolor(0, 0, 255);
constexpr Kolor kLineRed = MakeKolor(255, 0, 0);

class LineDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc = MakeDocument(QStringLiteral("some text\n"));
        ASSERT_TRUE(m_doc);
        m_line.document = m_doc.get();
        m_line.pane = &m_pane;
        m_line.firstCp = int32_t(kMainStart);
        // The line spans the document's ten units, "some text" and its mark.
        m_line.nextCp = int32_t(kMainStart) + 10;
        m_line.leftX = 10;
        m_line.flags = kFormatKeepRuns;
        LineRun background;
        background.kind = kRunBackground;
        background.x = 0;
        background.width = 20;
        background.fill = kLineRed;
        m_line.runs.push_back(background);
        LineRun find;
        find.kind = kRunFindMark;
        // Run x values count from leftX 10: the first red run covers 10..30, the find mark 40..50,
        // and the wide run starts at 70 and passes the 100-point box.
        find.x = 30;
        find.width = 10;
        m_line.runs.push_back(find);
        LineRun wide;
        wide.kind = kRunBackground;
        wide.x = 60;
        wide.width = 200;
        wide.fill = kLineRed;
        m_line.runs.push_back(wide);
    }
    QImage draw(double zoom, QRectF box, QRectF clip = {}) {
        m_pane.scale = float(zoom);
        Canvas canvas(int(120 * zoom), int(40 * zoom), zoom);
        DrawFormattedLine(*canvas.painter, m_line, kLineBlue, 0, box, clip);
        return canvas.done();
    }

    KorvelDocPtr m_doc;
    Pane m_pane{};
    FormattedLine m_line;
};

} // namespace

TEST_F(LineDrawingTest, TheGroundIsSnappedToDevicePixels) {
    // At zoom 1.5 the box at y 10.5, 15.4 high covers y 10 to 26: device rows 15 to 38.
    const QImage image = draw(1.5, QRectF(0, 10.5, 100, 15.4));
    EXPECT_TRUE(IsColor(image, 3, 15, qRgb(0, 0, 255)));
    EXPECT_TRUE(IsColor(image, 3, 38, qRgb(0, 0, 255)));
    EXPECT_TRUE(IsWhite(image, 3, 14));
    EXPECT_TRUE(IsWhite(image, 3, 39));
}

TEST_F(LineDrawingTest, RunsAreDrawnFromLeftXWithinTheLineBox) {
    for (const double zoom : {1.0, 1.5}) {
        const QImage image = draw(zoom, QRectF(0, 10, 100, 16));
        // y is the middle of the 10..26 box, scaled to device pixels.
        const int y = int(18 * zoom);
        EXPECT_TRUE(IsColor(image, int(12 * zoom), y, qRgb(255, 0, 0))) << zoom;
        EXPECT_TRUE(IsColor(image, int(5 * zoom), y, qRgb(0, 0, 255))) << zoom;
        // The find mark is expected in gray 192.
        EXPECT_TRUE(IsColor(image, int(45 * zoom), y, qRgb(192, 192, 192))) << zoom;
        EXPECT_TRUE(IsColor(image, int(99 * zoom), y, qRgb(255, 0, 0))) << zoom;
        EXPECT_TRUE(IsWhite(image, int(101 * zoom), y)) << zoom; // clipped to the box
    }
}

TEST_F(LineDrawingTest, AClipThatMissesTheRedrawnAreaDrawsNoRuns) {
    const QImage image = draw(1.0, QRectF(0, 10, 100, 16), QRectF(0, 30, 100, 5));
    // A clip that misses the box leaves only the blue ground at x 12, with no red run.
    EXPECT_TRUE(IsColor(image, 12, 18, qRgb(0, 0, 255)));
    const QImage part = draw(1.0, QRectF(0, 10, 100, 16), QRectF(0, 0, 15, 40));
    EXPECT_TRUE(IsColor(part, 12, 18, qRgb(255, 0, 0)));
    // With a clip ending at x 15 the red run shows at 12 but not at 16, where the ground is still
    // drawn.
    EXPECT_TRUE(IsColor(part, 16, 18, qRgb(0, 0, 255)));
    m_line.flags |= kFormatPlainRuns;
    const QImage plain = draw(1.0, QRectF(0, 10, 100, 16));
    // With kFormatPlainRuns set, the point at x 12 stays white.
    EXPECT_TRUE(IsWhite(plain, 12, 18));
}
