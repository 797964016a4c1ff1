/*
 * Routes every help request to the help window. showHelpTopic and showHelp both end in displayHelp
 * and then set the didShowHelp preference, which showHelp reads to pick the welcome topic the
 * first time.
 */
#include "dialogs/PimHelp.h"

#include "HelpTopics.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "PimPrefController.h"
#include "PimViewModes.h"

void displayHelp(int topic) {
    MKKorvelHelpWC::displayHelp(topic);
}

void showHelpTopic(int topic) {
    displayHelp(topic);
    PimPrefController::sharedInstance().setDidShowHelp(true);
}

void showHelp() {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    int topic = HelpTopic::Days;
    if (!prefs.didShowHelp())
        topic = HelpTopic::Welcome;
    else if (g_viewMode == kViewAllMonths || g_viewMode == kViewMonthEveryYear)
        topic = HelpTopic::Months;
    showHelpTopic(topic);
}
