// Writes a generated journal to a file, for trying the program on realistic
// data and for the screenshots: make_journal <years> <journal folder>. The
// journal ends with this year and opens on today in view mode 3.
#include "DayIndex.h"
#include "JournalFile.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool isNumber = false;
    const int years = argc == 3 ? QString::fromLocal8Bit(argv[1]).toInt(&isNumber) : 0;
    if (!isNumber || years < 1) {
        std::fprintf(stderr, "usage: make_journal <years> <journal folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    ResetJournalState();
    g_databasePath = folder + QStringLiteral("/Duderud.xml");
    g_picturesPath = folder + QStringLiteral("/Pictures");
    if (!QDir().mkpath(g_picturesPath)) {
        std::fprintf(stderr, "make_journal: can't make %s\n", qPrintable(g_picturesPath));
        return 1;
    }
    GenerateJournal(years, 1, QDate::currentDate().year() - years + 1);
    g_viewMode = 3;
    g_dayIndex = TodayDayIndex();
    if (!SaveJournal()) {
        std::fprintf(stderr, "make_journal: can't write %s\n", qPrintable(g_databasePath));
        return 1;
    }
    return 0;
}
