/*
 * Starts the program: it answers command-line requests that need no window, refuses to start when
 * the display check complains, prepares the environment before QApplication is built, and then
 * runs the shared app controller and tears it down.
 */
#include "AppInfo.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "MKLogger.h"
#include "RuntimeFolder.h"
#include "SessionBus.h"
#include "window/PimAppController.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The whole command line is checked, and "--help", "--version" and
    // "--guide-path" answered, without a window or a display.
    if (const std::optional<int> status = CommandLine::answerBeforeWindow(argc, argv))
        return *status;
    std::shared_ptr<void> lookedAtDisplay;
    if (const std::optional<QString> complaint =
            DisplayCheck::complaint(argc, argv, &lookedAtDisplay)) {
        std::fputs(complaint->toLocal8Bit().constData(), stderr);
        return 1;
    }
    RuntimeFolder::announce();
    SessionBus::preventAutolaunch();
    QApplication app(argc, argv);
    // This is released only once QApplication exists, so whatever the display check kept open
    // stays open through the application's own start-up.
    lookedAtDisplay.reset();
    AppInfo::applyToApplication();
    MKLogger::install();
    const int code = PimAppController::sharedInstance().run();
    ResetAppController();
    return code;
}
