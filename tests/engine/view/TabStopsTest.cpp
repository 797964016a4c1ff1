/*
 * Tests ChooseTabStop, which turns a pen position into the width a tab takes and the stop it goes
 * to, and PendingTabShift, which places the text after a centre, right or decimal stop once that
 * text's extent is known. Stop words are built by stopAt, with the position in 12700ths of a
 * point, the leader from bit 26 and the type from bit 29. Every call passes 36 as the spacing of
 * the default stops.
 */
#include "layout/TabStops.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr uint32_t stopAt(float points, uint32_t type = kTabLeft, uint32_t leader = 0) {
    return static_cast<uint32_t>(points * 12700) | leader << 26 | type << 29;
}

} // namespace

TEST(TabStopsTest, ATabGoesToTheStopThatSuitsThePen) {
    const std::vector<uint32_t> leftStops{stopAt(72), stopAt(144)};
    const std::vector<uint32_t> none;
    // At pen 71 the stop at 72 is only 1 point ahead and is passed, so the tab goes to 144 with
    // width 73. A stop 2 points ahead, at pen 70, is kept, but the multiple 36 at pen 34 is
    // passed, giving 72 and width 38. With a bar tab at 50 the next multiple after it is 72, so
    // width 62. A hanging point of 36 acts as a stop but leaves tabWord 0 and the index unmoved.
    const struct {
        const char* name;
        const std::vector<uint32_t>* stops;
        uint32_t nextIndex;
        float pen, hanging, bar;
        float width;
        uint32_t tabWord;
        uint32_t afterIndex;
    } cases[] = {
        {"1 point before a stop: the stop after it", &leftStops, 0, 71, 0, 0, 73, stopAt(144), 2},
        {"2 points before a stop: that stop", &leftStops, 0, 70, 0, 0, 2, stopAt(72), 1},
        {"stops before the next index are passed", &leftStops, 1, 0, 0, 0, 144, stopAt(144), 2},
        {"past the last stop: the next multiple of 36", &leftStops, 0, 150, 0, 0, 30, 0, 2},
        {"no stops: the next multiple of 36", &none, 0, 10, 0, 0, 26, 0, 0},
        {"a multiple 2 points ahead is skipped", &none, 0, 34, 0, 0, 38, 0, 0},
        {"a multiple 1 point ahead is skipped", &none, 0, 35, 0, 0, 37, 0, 0},
        {"after the last bar tab", &none, 0, 10, 0, 50, 62, 0, 0},
        {"the hanging point before a later stop", &leftStops, 0, 0, 36, 0, 36, 0, 0},
        {"the hanging point without stops", &none, 0, 5, 36, 0, 31, 0, 0},
        {"no hanging point within 2 points of it", &leftStops, 0, 35, 36, 0, 37, stopAt(72), 1},
    };
    for (const auto& c : cases) {
        const TabChoice choice = ChooseTabStop(*c.stops, c.nextIndex, c.pen, c.hanging, c.bar, 36);
        EXPECT_FLOAT_EQ(choice.width, c.width) << c.name;
        EXPECT_EQ(choice.tabWord, c.tabWord) << c.name;
        EXPECT_EQ(choice.nextIndex, c.afterIndex) << c.name;
        EXPECT_FALSE(choice.pending) << c.name;
    }
}

TEST(TabStopsTest, CentreRightAndDecimalStopsWaitForTheirText) {
    for (const uint32_t type : {kTabCentre, kTabRight, kTabDecimal}) {
        const std::vector<uint32_t> stops{stopAt(144, type, 1)};
        // A pending stop takes no width yet; its word is returned and the index moves past it.
        const TabChoice choice = ChooseTabStop(stops, 0, 40, 0, 0, 36);
        EXPECT_TRUE(choice.pending) << type;
        EXPECT_FLOAT_EQ(choice.width, 0) << type;
        EXPECT_EQ(choice.tabWord, stops[0]) << type;
        EXPECT_EQ(choice.nextIndex, 1u) << type;
    }
}

TEST(TabStopsTest, PendingTabsPlaceTheirTextOnTheStop) {
    // The tab was reached at x 40 and the text after it ends at 100.
    const struct {
        const char* name;
        uint32_t type;
        std::optional<float> separator;
        float shift;
    } cases[] = {
        {"right: the text ends at the stop", kTabRight, std::nullopt, 44},
        {"centre: the text is centred on it", kTabCentre, std::nullopt, 74},
        {"decimal without a separator: as right", kTabDecimal, std::nullopt, 44},
        {"decimal: the point sits on the stop", kTabDecimal, 82.0f, 62},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PendingTabShift(stopAt(144, c.type), 40, 100, c.separator), c.shift)
            << c.name;
    }
    // Neither bit 25 nor a leader code of 5 changes what TabPosition reads from the word.
    EXPECT_FLOAT_EQ(TabPosition(stopAt(144, kTabDecimal, 5) | 1u << 25), 144.0f);
}
