/*
 * Checks how DrawTabLeader fills a tab run with a leader by drawing one run into a 200 by 20 point
 * canvas and reading the ink back column by column. The fixture makes a one-line document and a
 * FormattedLine with baseline 14, which every draw call shares. draw builds a LineRun at x 40
 * whose tab word carries the leader code. inkColumns reduces the image to the left edges of its
 * inked runs. The last test checks FontBoundingWidth, the font bounding-box width that the dot
 * spacing follows.
 */
#include "draw/TabLeaders.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "properties/FontNames.h"
#include "text/LineSegments.h"
#include "layout/FormattedLine.h"

#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

// Packs a 72-point position, in 12700ths of a point, into the low bits and puts the leader code
// from bit 26 up, giving the run's tab word.
constexpr uint32_t leaderWord(uint32_t leader) {
    return 72 * 12700 | leader << 26;
}

// Left edges of the runs of device columns that hold ink.
std::vector<int> inkColumns(const QImage& image) {
    std::vector<int> starts;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) {
            ink = !IsWhite(image, x, y);
        }
        // A column opens a new run only when the column before it had no ink, so a dot several
        // pixels wide is counted once.
        if (ink && !inside) {
            starts.push_back(x);
        }
        inside = ink;
    }
    return starts;
}

class TabLeadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Font names are reset on both sides of each test, so the tests start alike.
        ResetFontNames();
        m_doc = MakeDocument(QStringLiteral("a\tb\n"));
        ASSERT_TRUE(m_doc);
        m_line.document = m_doc.get();
        m_line.baseline = 14;
    }
    void TearDown() override { ResetFontNames(); }
    // A tab run from x 40 to 100 in a line box at (0, 0), 200 by 20 points.
    QImage draw(uint32_t leader, float width = 60, double zoom = 1.0) {
        LineRun run;
        run.kind = kRunTab;
        run.firstCp = int32_t(kMainStart + 1);
        run.limitCp = run.firstCp + 1;
        run.x = 40;
        run.width = width;
        run.tabWord = leaderWord(leader);
        // The canvas is sized in device pixels at the zoom, while the line box passed below stays
        // in points.
        Canvas canvas(int(200 * zoom), int(20 * zoom), zoom);
        DrawTabLeader(*canvas.painter, m_line, run, QRectF(0, 0, 200, 20));
        return canvas.done();
    }

    KorvelDocPtr m_doc;
    FormattedLine m_line;
};

} // namespace

TEST_F(TabLeadersTest, DotsSitOnAGridWithinTheTab) {
    // The step follows the font's bounding box, wider in some families than
    // in others: a tab of 150 points holds at least three dots in any.
    for (const double zoom : {1.0, 1.5}) {
        const std::vector<int> dots = inkColumns(draw(1, 150, zoom));
        ASSERT_GE(dots.size(), 3u) << zoom;
        EXPECT_GE(dots.front(), int(40 * zoom)) << zoom;
        EXPECT_LT(dots.back(), int(190 * zoom)) << zoom;
        // Every gap must match the first within one pixel; at zoom 1.5 the 9-point minimum step is
        // int(13.5) = 13 pixels.
        const int step = dots[1] - dots[0];
        EXPECT_GE(step, int(9 * zoom)) << zoom;
        for (size_t i = 1; i < dots.size(); ++i) {
            EXPECT_NEAR(dots[i] - dots[i - 1], step, 1) << zoom << " dot " << i;
        }
    }
}

TEST_F(TabLeadersTest, RulesAndLeadersThatDrawNothing) {
    // Code 4 is a one-pixel rule on the baseline covering exactly the run, columns 40 through 99;
    // code 5 reaches one row lower, to y 15, but not y 16.
    const QImage thin = draw(4);
    EXPECT_TRUE(IsColor(thin, 40, 14, qRgb(0, 0, 0)));
    EXPECT_TRUE(IsColor(thin, 99, 14, qRgb(0, 0, 0)));
    EXPECT_TRUE(IsWhite(thin, 40, 15));
    EXPECT_TRUE(IsWhite(thin, 39, 14));
    EXPECT_TRUE(IsWhite(thin, 100, 14));
    const QImage thick = draw(5);
    EXPECT_TRUE(IsColor(thick, 60, 15, qRgb(0, 0, 0)));
    EXPECT_TRUE(IsWhite(thick, 60, 16));
    // Codes 0, 6 and 7 leave no ink, and neither does a rule over a zero-width run.
    for (const uint32_t leader : {0u, 6u, 7u}) {
        EXPECT_TRUE(inkColumns(draw(leader)).empty()) << leader;
    }
    EXPECT_TRUE(inkColumns(draw(4, 0)).empty());
}

TEST_F(TabLeadersTest, TheBoundingBoxOfAFont) {
    QFont font(QStringLiteral("DejaVu Sans"));
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // DejaVu Sans spans from x -2090 to 3673 in 2048 units per em.
    EXPECT_NEAR(FontBoundingWidth(font, 20), (3673 + 2090) * 20.0 / 2048, 0.01);
}
