// Kills a saving child 1,000 times (or the count given as the first
// argument) at random moments of saving a journal of forty years, then just
// before each call of a save that changes a file, and prints what the folder
// held after the kills: the journal must be the old or the new version and
// the backup whole every time (after an aimed kill, the versions the step
// reached). Exits 1 when it was not.
#include "DateEntryList.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "KilledSaves.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 1;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/kill-saves-XXXXXX"));
    const QString folder = dir.path() + QStringLiteral("/Duderud.REvudorer");
    QDir().mkpath(folder + QStringLiteral("/Pictures"));
    ResetJournalState();
    g_databasePath = folder + QStringLiteral("/Duderud.xml");
    g_picturesPath = folder + QStringLiteral("/Pictures");
    GenerateJournal(40, 1);

    const KilledSavesTally tally = RunKilledSaves(kills, seed);
    std::printf("%d entries, %d kills: journal in the first version %d times, the second %d; whole "
                "backup every time: %s; "
                "partly written temporary file left %d times (removed at the next start); "
                "longest save of a child %.1f ms\n",
                int(dateEntries().count()), tally.kills, tally.sawFirst, tally.sawSecond,
                tally.faults.isEmpty() ? "yes" : "no", tally.leftTemporary,
                double(tally.longestSaveMicroseconds) / 1000.0);
    for (const QString& fault : tally.faults)
        std::printf("%s\n", qPrintable(fault));

    const AimedKillsTally aimed = CanTraceChildren() ? RunAimedKills() : AimedKillsTally();
    std::printf("%d aimed kills%s\n", aimed.kills,
                CanTraceChildren() ? "" : " (this process may not trace its children)");
    for (int version = 0; version < 2; ++version) {
        std::printf("  saves of version %d killed:", version + 1);
        for (int step = 0; step < kSaveStepCount; ++step)
            std::printf(" %s %d%s", SaveStepName(SaveStep(step)), aimed.landed[version][step],
                        step + 1 < kSaveStepCount ? "," : "\n");
    }
    for (const QString& fault : aimed.faults)
        std::printf("%s\n", qPrintable(fault));
    return tally.faults.isEmpty() && aimed.faults.isEmpty() && tally.kills == kills ? 0 : 1;
}
