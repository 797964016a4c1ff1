// guidegen [--repeat N] <source folder> <package>: reads the user guide's
// source, writes it as the engine document the help window shows (with
// --repeat, every chapter N times as long, for benchmarks), and reads that
// document back with the engine's reader. Every fault is printed and makes the exit
// status 1 (and leaves no guide behind), so the build stops.
#include "GuideCheck.h"
#include "GuideSource.h"
#include "GuideWriter.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The engine measures fonts; a build has no display to show anything on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    int repeat = 1;
    if (arguments.size() == 5 && arguments[1] == QStringLiteral("--repeat")) {
        bool ok = false;
        repeat = arguments[2].toInt(&ok);
        if (!ok || repeat < 1 || repeat > 1000)
            repeat = 0;
        arguments.remove(1, 2);
    }
    if (arguments.size() != 3 || repeat == 0) {
        std::fprintf(stderr, "usage: guidegen [--repeat 1-1000] <source folder> <package>\n");
        return 2;
    }
    guide::Guide guide = guide::ReadGuide(arguments[1]);
    if (guide.errors.isEmpty())
        guide::RepeatChapters(&guide, repeat);
    QStringList errors = guide.errors;
    if (errors.isEmpty())
        errors = guide::WriteGuide(guide, arguments[2]);
    if (errors.isEmpty())
        errors = guide::CheckGuideDocument(arguments[2]);
    for (const QString& error : errors)
        std::fprintf(stderr, "guidegen: %s\n", qPrintable(error));
    if (!errors.isEmpty())
        QDir(arguments[2]).removeRecursively();
    return errors.isEmpty() ? 0 : 1;
}
