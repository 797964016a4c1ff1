/*
 * Keeps one installable help opener in a function-local static and calls it for a topic, logging
 * when it is missing or fails. showHelpTopic records that help was shown even after a failure.
 */
#include "PimHelp.h"

#include "MKMemory.h"
#include "PimPrefController.h"

#include <utility>

namespace {
std::function<bool(int)>& helpDisplayer() {
    static std::function<bool(int)> displayer;
    return displayer;
}
} // namespace

void SetHelpDisplayer(std::function<bool(int topic)> displayer) {
    helpDisplayer() = std::move(displayer);
}

void displayHelp(int topic) {
    const auto& displayer = helpDisplayer();
    if (!displayer || !displayer(topic))
        LogString(QStringLiteral("Can't load help file"));
}

void showHelpTopic(int topic) {
    displayHelp(topic);
    PimPrefController::sharedInstance().setDidShowHelp(true);
}
