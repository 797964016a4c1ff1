#include "KilledSaves.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "PimFields.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the journal in one of its two versions: the second has another view
// mode and a longer lunch in every entry.
class JournalVersions {
public:
    JournalVersions() {
        for (const auto& entry : dateEntries())
            m_lunches.append(entry->storedValue(kFieldLunch).value_or(QString()));
    }
    void apply(int version) const {
        g_viewMode = version == 0 ? 5 : 6;
        qsizetype i = 0;
        for (const auto& entry : dateEntries()) {
            const QString& lunch = m_lunches[i++];
            entry->setValue(version == 0 ? lunch : lunch + QStringLiteral(" and a pear"),
                            kFieldLunch);
        }
    }

private:
    QList<QString> m_lunches;
};

// Saves the two versions in turn, reporting each save's duration through
// `report`, until it is killed.
[[noreturn]] void saveForever(const JournalVersions& versions, int report) {
    QElapsedTimer timer;
    for (int round = 0;; ++round) {
        versions.apply(round % 2);
        timer.restart();
        SaveJournal();
        const int64_t microseconds = timer.nsecsElapsed() / 1000;
        if (::write(report, &microseconds, sizeof microseconds) != sizeof microseconds)
            ::_exit(1);
    }
}

} // namespace

KilledSavesTally RunKilledSaves(int kills, uint32_t seed) {
    KilledSavesTally tally;
    const JournalVersions versions;
    versions.apply(0);
    const QByteArray first = JournalUtf8().value_or(QByteArray());
    versions.apply(1);
    const QByteArray second = JournalUtf8().value_or(QByteArray());
    // The folder starts with the second version and the first as its backup.
    versions.apply(0);
    SaveJournal();
    versions.apply(1);
    SaveJournal();

    const QString journal = g_databasePath;
    const QString backup = QFileInfo(journal).absolutePath() + QStringLiteral("/Duderud~.xml");
    const QString temporary = ReplacementTemporaryPath(journal);
    const QString backupTemporary = ReplacementTemporaryPath(backup);
    const auto isVersion = [&](const QByteArray& bytes) {
        return bytes == first || bytes == second;
    };
    const auto isPartOfVersion = [&](const QByteArray& bytes) {
        return first.startsWith(bytes) || second.startsWith(bytes);
    };

    std::mt19937 random(seed);
    while (tally.kills < kills && tally.faults.size() < 10) {
        int report[2];
        if (::pipe(report) != 0) {
            tally.faults << QStringLiteral("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            saveForever(versions, report[1]);
        }
        ::close(report[1]);
        // The child's first save shows how long its saves take, page faults
        // of the fresh process and all; the kill falls anywhere in the next
        // two saves' worth of time.
        int64_t measured = 0;
        const bool reported = ::read(report[0], &measured, sizeof measured) == sizeof measured;
        tally.longestSaveMicroseconds = std::max(tally.longestSaveMicroseconds, measured);
        if (reported)
            ::usleep(useconds_t(random() % uint64_t(std::max<int64_t>(measured * 2, 1))));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(report[0]);
        if (!reported) {
            tally.faults << QStringLiteral("the child reported no save");
            continue;
        }
        ++tally.kills;

        const QString kill = QStringLiteral("kill %1: ").arg(tally.kills);
        const QByteArray found = fileBytes(journal);
        if (!isVersion(found))
            tally.faults << kill + QStringLiteral("the journal holds %1 bytes").arg(found.size());
        tally.sawFirst += found == first;
        tally.sawSecond += found == second;
        const QByteArray kept = fileBytes(backup);
        if (!isVersion(kept))
            tally.faults << kill + QStringLiteral("the backup holds %1 bytes").arg(kept.size());
        if (QFileInfo::exists(temporary)) {
            ++tally.leftTemporary;
            if (!isPartOfVersion(fileBytes(temporary)))
                tally.faults << kill + QStringLiteral("the temporary file is no part of a version");
        }
        if (QFileInfo::exists(backupTemporary) && !isVersion(fileBytes(backupTemporary)))
            tally.faults << kill + QStringLiteral("the backup's temporary name holds no version");
        RemoveReplacementLeftovers(journal, backup);
        if (QFileInfo::exists(temporary) || QFileInfo::exists(backupTemporary))
            tally.faults << kill + QStringLiteral("a temporary file stays after the clean-up");
    }
    versions.apply(0);
    return tally;
}
