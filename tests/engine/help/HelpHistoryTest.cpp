/*
 * Tests HelpHistory as a back and forward stack of navigation entries. step(true) goes back and
 * step(false) goes forward, each answering the entry moved to, or nothing at an end. Recording
 * after stepping back drops the entries ahead. Filling past kMaxEntries drops the oldest entries
 * while the position follows the newest.
 */
#include "HelpHistory.h"

#include <gtest/gtest.h>

namespace {

// An entry whose selection is the single character at cp, so selStart tells the entries apart.
HelpNavigationEntry at(uint32_t cp) {
    return {nullptr, cp, cp + 1};
}

} // namespace

TEST(HelpHistory, BackAfterThreeJumpsAndANewJumpDropsTheEntriesAhead) {
    HelpHistory history;
    EXPECT_EQ(history.currentStackPosition(), -1);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.step(true));
    for (uint32_t cp : {10u, 20u, 30u})
        history.record(at(cp));
    EXPECT_TRUE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());

    const auto second = history.step(true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->selStart, 20u);
    EXPECT_TRUE(history.canGoForward());

    // Recording from position 1 discards the entry for cp 30 and appends cp 40, so the count stays
    // 3.
    history.record(at(40));
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(history.at(2).selStart, 40u);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_FALSE(history.step(false));

    ASSERT_TRUE(history.step(true));
    const auto first = history.step(true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->selStart, 10u);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.step(true));
    EXPECT_EQ(history.currentStackPosition(), 0);
}

TEST(HelpHistory, KeepsTheNewestThousandEntries) {
    HelpHistory history;
    for (uint32_t cp = 0; cp < 1005; ++cp)
        history.record(at(cp));
    EXPECT_EQ(history.count(), HelpHistory::kMaxEntries);
    EXPECT_EQ(history.currentStackPosition(), HelpHistory::kMaxEntries - 1);
    // 1005 entries recorded against a cap of 1000 drop cps 0 to 4, so index i holds cp i + 5.
    EXPECT_EQ(history.at(0).selStart, 5u);
    EXPECT_EQ(history.at(999).selStart, 1004u);

    // Stepping back and recording at the cap keeps the position on the new entry.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(history.step(true));
    // Ten steps back from 999 reach 989; recording drops the ten entries ahead and appends at 990,
    // giving 991.
    history.record(at(2000));
    EXPECT_EQ(history.count(), 991);
    EXPECT_EQ(history.currentStackPosition(), 990);
    EXPECT_EQ(history.at(990).selStart, 2000u);
    const auto back = history.step(true);
    ASSERT_TRUE(back);
    // One step back from 990 reaches 989, which holds cp 994.
    EXPECT_EQ(back->selStart, 994u);
}
