#include "AppInfo.h"
#include "CommandLine.h"
#include "MKLogger.h"
#include "SessionBus.h"
#include "window/PimAppController.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // "--help", "--version" and "--guide-path" answer without a window or a display.
    if (const std::optional<int> status = CommandLine::answerBeforeWindow(argc, argv))
        return *status;
    SessionBus::preventAutolaunch();
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    // What is left once Qt has taken its own options must be ours.
    if (const std::optional<int> status =
            CommandLine::report(CommandLine::parse(QApplication::arguments(), true)))
        return *status;
    MKLogger::install();
    const int code = PimAppController::sharedInstance().run();
    ResetAppController();
    return code;
}
