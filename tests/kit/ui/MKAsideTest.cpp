#include "alerts/MKAside.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PlaceCase {
    const char* name;
    QRect frame;
    QList<QRect> kept;
    std::optional<QRect> expected;
};

// A screen of 1000 by 800; a window aside of 200 by 100 wished at the
// centre of what it keeps clear of; a gap of 8 between them.
const QRect kScreen(0, 0, 1000, 800);

} // namespace

// Where a window aside goes: where it is wished while it covers nothing of
// the window or control that has the keyboard nor of the windows already
// waiting aside, else the least way past their edges that the screen has
// room for, else nowhere.
TEST(AsideFrame, ClearOfWhatHasTheKeyboardAndOfOtherWindowsAside) {
    const PlaceCase cases[] = {
        {"apart already",
         QRect(50, 50, 200, 100),
         {QRect(600, 500, 100, 100)},
         QRect(50, 50, 200, 100)},
        {"off the screen, moved onto it",
         QRect(900, -20, 200, 100),
         {QRect(0, 400, 100, 100)},
         QRect(800, 0, 200, 100)},
        {"over a question, below it",
         QRect(400, 330, 200, 100),
         {QRect(300, 300, 400, 150)},
         QRect(400, 458, 200, 100)},
        {"over a question at the bottom, above it",
         QRect(400, 630, 200, 100),
         {QRect(300, 600, 400, 150)},
         QRect(400, 492, 200, 100)},
        {"over a window of the screen's height, beside it",
         QRect(250, 350, 200, 100),
         {QRect(0, 0, 700, 800)},
         QRect(708, 350, 200, 100)},
        {"no room at the right, at the left",
         QRect(550, 350, 200, 100),
         {QRect(300, 0, 700, 800)},
         QRect(92, 350, 200, 100)},
        {"over a window the size of the screen, nowhere",
         QRect(400, 350, 200, 100),
         {QRect(0, 0, 1000, 800)},
         std::nullopt},
        {"past the field being typed in",
         QRect(400, 350, 200, 100),
         {QRect(100, 380, 800, 20)},
         QRect(400, 408, 200, 100)},
        // The second of two answers that come together, wished where the
        // first went: the first keeps its place below the window.
        {"a second one, above the window the first is below",
         QRect(400, 300, 200, 100),
         {QRect(200, 200, 600, 300), QRect(400, 508, 200, 100)},
         QRect(400, 92, 200, 100)},
        {"a second one, past the field the first is below",
         QRect(400, 350, 200, 100),
         {QRect(100, 380, 800, 20), QRect(400, 408, 200, 100)},
         QRect(400, 272, 200, 100)},
        {"a third one, past the two on either side of the field",
         QRect(400, 350, 200, 100),
         {QRect(100, 380, 800, 20), QRect(400, 272, 200, 100), QRect(400, 408, 200, 100)},
         QRect(400, 516, 200, 100)},
        {"beside another in a window the size of the screen",
         QRect(400, 350, 200, 100),
         {QRect(400, 350, 200, 100)},
         QRect(400, 458, 200, 100)},
        {"no room beside the others, nowhere",
         QRect(400, 350, 200, 100),
         {QRect(0, 0, 1000, 300), QRect(0, 300, 420, 500), QRect(580, 300, 420, 500),
          QRect(420, 460, 160, 340)},
         std::nullopt},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsideFrame(c.frame, c.kept, kScreen), c.expected);
    }
}
