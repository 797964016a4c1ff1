#include "AppInfo.h"
#include "JournalMainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    JournalApplicationDelegate delegate;
    ActionRouter::setApplicationDelegate(&delegate);
    JournalMainWindow window;
    window.show();
    return app.exec();
}
