/*
 * Tests how help is shown. With no guide loaded, displayHelp logs a failure and opens no built-in
 * help window. With the built guide path set, the help menu item chooses a topic from the view
 * mode and from whether help was shown before, and a help button opens its own topic. Each shown
 * case checks the window's topic, and the did-show-help preference ends up true.
 */
#include "dialogs/PimHelp.h"

#include "HelpState.h"
#include "HelpTopics.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "ScopedLog.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

using HelpCommand = JournalApp;

TEST(PimHelp, WithoutAGuideTheFailureIsLoggedAndNothingShown) {
    ResetHelpState();
    const ScopedLog log;
    displayHelp(HelpTopic::GoTo);
    // Only the end of the log is matched, so any prefix written before the message is not checked.
    EXPECT_TRUE(log.text().endsWith(" Can't load help file\n")) << log.text().toStdString();
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
}

TEST_F(HelpCommand, ShowsTheWelcomeFirstThenMonthsOrTheJournalWindow) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    // A first showing gives Welcome in any view; after that, All Months and Month Every Year give
    // Months, while Month and Same Day give Days.
    const struct {
        bool helped;
        int32_t viewMode;
        int topic;
        const char* title;
    } cases[] = {
        {false, kViewAllMonths, HelpTopic::Welcome, "Welcome to Duderud"},
        {true, kViewAllMonths, HelpTopic::Months, "Month views"},
        {true, kViewMonthEveryYear, HelpTopic::Months, "Month views"},
        {true, kViewMonth, HelpTopic::Days, "The journal window"},
        {false, kViewSameDay, HelpTopic::Welcome, "Welcome to Duderud"},
        {true, kViewSameDay, HelpTopic::Days, "The journal window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        // Set again on each pass because every trigger leaves the flag true, which the check below
        // relies on.
        PimPrefController::sharedInstance().setDidShowHelp(c.helped);
        g_viewMode = c.viewMode;
        QAction* item = menuItem("showHelp:");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        const MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentTopic(), c.topic);
        EXPECT_EQ(help->windowTitle(),
                  QStringLiteral("Tessly Duderud Help — ") + QString::fromUtf8(c.title));
        EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
    }
}

TEST_F(HelpCommand, AHelpButtonShowsItsTopicAndRemembersThatHelpWasShown) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    // Cleared first, so the check below proves that showHelpTopic itself set the flag.
    PimPrefController::sharedInstance().setDidShowHelp(false);
    showHelpTopic(HelpTopic::FieldNames);
    EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
    const MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentTopic(), HelpTopic::FieldNames);
}

} // namespace
