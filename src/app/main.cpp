#include "AppInfo.h"
#include "MKLogger.h"
#include "PimAppController.h"
#include "SessionBus.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// "duderud --guide-path" prints where the program finds its user guide and
// fails when it finds none: the check that an installation is whole.
int printGuidePath(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString path = AppInfo::resourcePath(QStringLiteral("Help"), QStringLiteral("TWwrite"));
    if (path.isEmpty()) {
        std::fprintf(stderr, "duderud: no user guide beside %s\n",
                     qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--guide-path") == 0)
        return printGuidePath(argc, argv);
    SessionBus::preventAutolaunch();
    QApplication app(argc, argv);
    AppInfo::applyToApplication();
    MKLogger::install();
    const int code = PimAppController::sharedInstance().run();
    ResetAppController();
    return code;
}
