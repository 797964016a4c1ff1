#include "AppInfo.h"
#include "JournalMainWindow.h"
#include "MKLogger.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    MKLogger::install();
    JournalApplicationDelegate delegate;
    ActionRouter::setApplicationDelegate(&delegate);
    JournalMainWindow window;
    window.show();
    return app.exec();
}
