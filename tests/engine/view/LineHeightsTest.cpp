/*
 * Checks the layout helpers for line height, underline room and picture size. ApplyParagraphHeight
 * turns a font ascent and descent into a LineExtent from a paragraph's height and multiple.
 * UnderlineRoom gives the extra depth a heavy underline needs, and PictureLayoutSize scales a
 * picture by its zoom within fixed limits.
 */
#include "layout/LineHeights.h"

#include <gtest/gtest.h>

TEST(LineHeightsTest, ExactMinimumAndMultipleLineHeights) {
    // The case names read 12700 units as one point: -127000 is an exact 10, 19050 a multiple of
    // 1.5. In the 0.5 case the natural 14 points lose 7, the 4 of descent first and then 3 of
    // ascent, giving {7, 0, 0}; after an exact 10, a double multiple adds another 10 above.
    const struct {
        const char* name;
        float ascent, descent;
        int32_t height, multiple;
        bool ignoreMultiple;
        LineExtent expected;
    } cases[] = {
        {"exact 10 points cuts a tall ascent", 14, 4, -127000, 0, false, {10, 0, 0}},
        {"exact 10 points pads small text", 6, 2, -127000, 0, false, {6, 4, 0}},
        {"a minimum of 20 points", 10, 3, 254000, 0, false, {10, 10, 0}},
        {"a minimum below the natural height", 10, 3, 127000, 0, false, {10, 3, 0}},
        {"1.5 adds half the natural height above", 10, 4, 0, 19050, false, {10, 4, 7}},
        {"0.5 takes half away, descent first", 10, 4, 0, 6350, false, {7, 0, 0}},
        {"0.75 keeps three quarters", 12, 4, 0, 9525, false, {12, 0, 0}},
        {"single changes nothing", 10, 4, 0, 12700, false, {10, 4, 0}},
        {"the multiple can be ignored", 10, 4, 0, 19050, true, {10, 4, 0}},
        {"exact height, then a double multiple", 14, 4, -127000, 25400, false, {10, 0, 10}},
    };
    for (const auto& c : cases) {
        const LineExtent extent =
            ApplyParagraphHeight(c.ascent, c.descent, c.height, c.multiple, c.ignoreMultiple);
        EXPECT_FLOAT_EQ(extent.ascent, c.expected.ascent) << c.name;
        EXPECT_FLOAT_EQ(extent.descent, c.expected.descent) << c.name;
        EXPECT_FLOAT_EQ(extent.extraAbove, c.expected.extraAbove) << c.name;
    }
}

TEST(LineHeightsTest, RoomForThickAndDoubleUnderlines) {
    // Underline 2 points below the baseline under text with a 3-point descent.
    EXPECT_FLOAT_EQ(UnderlineRoom(UnderlineRoomKind::Thick, 2, 1.5f, 3), 2 * 1.5f + 2 - 3);
    EXPECT_FLOAT_EQ(UnderlineRoom(UnderlineRoomKind::Double, 2, 1.5f, 3), 3 + 1.5f + 2 - 3);
    EXPECT_FLOAT_EQ(UnderlineRoom(UnderlineRoomKind::Thick, 1, 0.5f, 4), 0);
}

TEST(LineHeightsTest, PictureSizesByZoom) {
    // Fit halves 600 by 200 to this 300-wide room; the side limit takes 4000 by 2000 at factor 8,
    // 32000 by 16000, down to 16384 by 8192, and 40000 by 100 down to 16384 by 40.96.
    const QSizeF room(300, 500);
    const struct {
        const char* name;
        QSizeF image;
        int16_t zoom;
        QSizeF size;
    } cases[] = {
        {"zoom 0 keeps the size", {400, 200}, 0, {400, 200}},
        {"zoom 500 halves it", {400, 200}, 500, {200, 100}},
        {"zoom 1 gives at least a point", {400, 200}, 1, {1, 1}},
        {"a negative zoom gives a point", {400, 200}, -500, {1, 1}},
        {"no image lays out as 32 by 32", {}, 0, {32, 32}},
        {"fit shrinks a wide picture keeping its aspect",
         {600, 200},
         kPictureZoomToFit,
         {300, 100}},
        {"fit never enlarges", {100, 50}, kPictureZoomToFit, {100, 50}},
        {"the zoom factor stops at 8", {100, 50}, 32767, {800, 400}},
        {"no side passes 16384 points", {4000, 2000}, 32767, {16384, 8192}},
        {"not even at zoom 0", {40000, 100}, 0, {16384, 40.96}},
    };
    for (const auto& c : cases) {
        const QSizeF size = PictureLayoutSize(c.image, c.zoom, room);
        EXPECT_NEAR(size.width(), c.size.width(), 1e-6) << c.name;
        EXPECT_NEAR(size.height(), c.size.height(), 1e-6) << c.name;
    }
}
