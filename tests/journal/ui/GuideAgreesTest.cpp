// The user guide says what the running program does: what a first start
// shows, the order of the days, where Back in the help window goes.
#include "DateEntryList.h"
#include "DayIndex.h"
#include "HelpState.h"
#include "HelpTopics.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "dialogs/PimHelp.h"
#include "window/PimAppController.h"
#include "window/PimWindowController.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A chapter's source with its lines joined, as a reader reads it.
QString chapter(const char* name) {
    QFile file(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(u'\n', u' ');
}

using GuideAgrees = JournalApp;

TEST_F(GuideAgrees, AFirstStartHoldsTodaysEntryAsFirstStepsSays) {
    ASSERT_TRUE(start());
    ASSERT_EQ(dateEntries().count(), 1);
    EXPECT_EQ(dateEntries().at(0).dayIndex(), TodayDayIndex());
    const QString steps = chapter("first-steps.md");
    EXPECT_FALSE(steps.contains(QStringLiteral("the journal is empty")));
    EXPECT_TRUE(steps.contains(QStringLiteral("the journal holds one entry, today's")));
}

TEST_F(GuideAgrees, TheDaysComeNewestFirstAsTheGuideSays) {
    ASSERT_TRUE(start());
    const int32_t today = TodayDayIndex();
    // Two more days of this year: the first of January and the day of the first start.
    const int32_t newYear = YearOfDayIndex(today) * 10000 + 101;
    for (const int32_t day : {newYear, newYear + 1})
        if (day != today)
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
    g_dayIndex = today;
    controller().setView(kViewYear);
    const QList<int32_t>& shown = controller().dayIndexes();
    ASSERT_GE(shown.size(), 2);
    // What a new user gets: the newest day at the top.
    EXPECT_TRUE(PimPrefController::sharedInstance().sortDescending());
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    EXPECT_TRUE(chapter("day-views.md").contains(QStringLiteral("Normally the newest day comes first")));
    EXPECT_TRUE(chapter("find.md").contains(QStringLiteral("matches, newest first")));
    for (const char* name : {"day-views.md", "find.md", "month-views.md"})
        EXPECT_FALSE(chapter(name).contains(QStringLiteral("Normally the oldest"))) << name;
}

TEST_F(GuideAgrees, BackInTheHelpWindowReturnsToTheStartOfTheChapterAsTheGuideSays) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    displayHelp(HelpTopic::Find);
    MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_GE(help->history().count(), 1);
    const HelpNavigationEntry entered = help->history().at(help->history().currentStackPosition());
    help->jumpToTopic(HelpTopic::GoTo, -1, true);
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), HelpTopic::Find);
    const HelpNavigationEntry back = help->history().at(help->history().currentStackPosition());
    EXPECT_EQ(back.selStart, entered.selStart);
    const QString reading = chapter("help-reading.md");
    EXPECT_FALSE(reading.contains(QStringLiteral("back to where you were")));
    EXPECT_TRUE(reading.contains(QStringLiteral("not at the place you had scrolled to")));
}

} // namespace
