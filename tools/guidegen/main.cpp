// guidegen <source folder> <package>: reads the user guide's source and
// writes it as the engine document the help window shows. Every fault in the
// source is printed and makes the exit status 1, so the build stops.
#include "GuideSource.h"
#include "GuideWriter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: guidegen <source folder> <package>\n");
        return 2;
    }
    const guide::Guide guide = guide::ReadGuide(arguments[1]);
    QStringList errors = guide.errors;
    if (errors.isEmpty())
        errors = guide::WriteGuide(guide, arguments[2]);
    for (const QString& error : errors)
        std::fprintf(stderr, "guidegen: %s\n", qPrintable(error));
    return errors.isEmpty() ? 0 : 1;
}
