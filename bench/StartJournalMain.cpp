// The program's start as its own main() makes it, on the journal in the
// data folder of the environment, to the painted and idle window; prints the
// moment it went idle and the peak memory (IdleWindow.h). It links what the
// program links and nothing more, as the empty window's yardstick does.
#include "AppInfo.h"
#include "IdleWindow.h"
#include "MKLogger.h"
#include "RuntimeFolder.h"
#include "SessionBus.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

int main(int argc, char** argv) {
    RuntimeFolder::announce();
    SessionBus::preventAutolaunch();
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    MKLogger::install();
    PimAppController& controller = PimAppController::sharedInstance();
    controller.applicationWillFinishLaunching();
    if (!controller.applicationDidFinishLaunching())
        return 1;
    PrintIdleAndEnd(ShowIdle(*controller.windowController().window()));
}
