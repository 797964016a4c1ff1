#include "AppInfo.h"
#include "MKLogger.h"
#include "PimAppController.h"
#include "SessionBus.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    SessionBus::preventAutolaunch();
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    MKLogger::install();
    const int code = PimAppController::sharedInstance().run();
    ResetAppController();
    return code;
}
