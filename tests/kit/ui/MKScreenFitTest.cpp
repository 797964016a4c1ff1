/*
 * Tests FitFrameInside, which moves a window's outer frame into the visible screen area and
 * shrinks it when it is too large, but never below the minimum contents size plus the frame's
 * margins.
 */
#include "views/MKScreenFit.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenFit, AFrameIsMovedAndMadeSmallerToLieInsideTheVisibleArea) {
    // A screen of 1400 × 1000 whose panel takes the top 30 pixels; windows
    // framed with a title bar of 24 and borders of 1.
    const QRect visible(0, 30, 1400, 970);
    // Margins between the outer frame and its contents: 1 left, 24 top, 1 right, 1 bottom.
    const QMargins frame(1, 24, 1, 1);
    const struct {
        const char* name;
        QRect frame;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"inside already", QRect(100, 100, 600, 400), QSize(), QRect(100, 100, 600, 400)},
        {"the contents as high as the area", QRect(0, 30, 1000, 995), QSize(),
         QRect(0, 30, 1000, 970)},
        {"below the bottom", QRect(300, 800, 500, 400), QSize(), QRect(300, 600, 500, 400)},
        {"under the panel", QRect(300, 0, 500, 400), QSize(), QRect(300, 30, 500, 400)},
        {"beyond the right", QRect(1200, 100, 500, 400), QSize(), QRect(900, 100, 500, 400)},
        {"wider and higher", QRect(-50, -50, 1600, 1200), QSize(), visible},
        {"not below its minimum", QRect(0, 30, 600, 1200), QSize(400, 1000),
         QRect(0, 30, 600, 1025)},
    };
    // "below the bottom" moves up to y = 1000 − 400 = 600, so that it ends at the area's bottom at
    // 30 + 970. "not below its minimum" keeps a height of 1000 + 24 + 1 = 1025, the minimum
    // contents height plus the title bar and bottom border, even though that overflows the
    // 970-high area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitFrameInside(c.frame, frame, c.minimum, visible), c.fitted);
    }
}

} // namespace
