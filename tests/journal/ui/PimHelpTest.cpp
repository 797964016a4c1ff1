#include "PimHelp.h"

#include "HelpTopics.h"
#include "PimPrefController.h"
#include "ScopedLog.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PimHelp, WithoutAHelpWindowTheFailureIsLoggedAndNothingShown) {
    const ScopedLog log;
    displayHelp(HelpTopic::GoTo);
    EXPECT_TRUE(log.text().endsWith(" Can't load help file\n")) << log.text().toStdString();
}

TEST(PimHelp, TheInstalledOpenerGetsTheTopicAndAFailedOneIsLogged) {
    const ScopedLog log;
    std::vector<int> opened;
    bool answer = true;
    SetHelpDisplayer([&](int topic) {
        opened.push_back(topic);
        return answer;
    });
    displayHelp(HelpTopic::Acronyms);
    EXPECT_FALSE(log.text().contains("Can't load help file"));
    answer = false;
    displayHelp(HelpTopic::Find);
    SetHelpDisplayer({});
    EXPECT_EQ(opened, (std::vector<int>{33, 27}));
    EXPECT_TRUE(log.text().contains("Can't load help file"));
}

TEST(PimHelp, AHelpButtonRemembersThatHelpWasShown) {
    const ScopedSettingsFolder settings;
    const ScopedLog log;
    PimPrefController::sharedInstance().setDidShowHelp(false);
    showHelpTopic(HelpTopic::FieldNames);
    EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
}
