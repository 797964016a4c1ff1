#include "KilledSaves.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "PimFields.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/ptrace.h>
#include <sys/syscall.h>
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
    // The bytes a save of `version` writes; the journal is left in it.
    QByteArray bytesOf(int version) const {
        apply(version);
        return JournalUtf8().value_or(QByteArray());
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

// The journal's folder after a kill, with the two versions its journal may hold.
struct KilledFolder {
    KilledFolder(QByteArray firstVersion, QByteArray secondVersion)
        : first(std::move(firstVersion)), second(std::move(secondVersion)) {}

    // Checks what a start-up would find, adds what is wrong to `faults`
    // (each begun with `kill`), and removes the temporary files as a start-up
    // does; answers the journal's bytes. The backup's bytes are left in
    // `kept`.
    QByteArray check(const QString& kill, QStringList& faults) {
        const auto isVersion = [&](const QByteArray& bytes) {
            return bytes == first || bytes == second;
        };
        const QByteArray found = fileBytes(journal);
        if (!isVersion(found))
            faults << kill + QStringLiteral("the journal holds %1 bytes").arg(found.size());
        kept = fileBytes(backup);
        if (!isVersion(kept))
            faults << kill + QStringLiteral("the backup holds %1 bytes").arg(kept.size());
        leftTemporary = QFileInfo::exists(temporary);
        if (leftTemporary) {
            const QByteArray part = fileBytes(temporary);
            if (!first.startsWith(part) && !second.startsWith(part))
                faults << kill + QStringLiteral("the temporary file is no part of a version");
        }
        if (QFileInfo::exists(backupTemporary) && !isVersion(fileBytes(backupTemporary)))
            faults << kill + QStringLiteral("the backup's temporary name holds no version");
        RemoveReplacementLeftovers(journal, backup);
        if (QFileInfo::exists(temporary) || QFileInfo::exists(backupTemporary))
            faults << kill + QStringLiteral("a temporary file stays after the clean-up");
        return found;
    }

    const QByteArray first;
    const QByteArray second;
    const QString journal = g_databasePath;
    const QString backup = QFileInfo(journal).absolutePath() + QStringLiteral("/Duderud~.xml");
    const QString temporary = ReplacementTemporaryPath(journal);
    const QString backupTemporary = ReplacementTemporaryPath(backup);
    QByteArray kept;
    bool leftTemporary = false;
};

// Whether a call may change a file or a folder: a kill just before one shows
// every state the folder passes through.
bool changesFiles(const __ptrace_syscall_info& call) {
    const auto number = long(call.entry.nr);
    const auto opens = [&](uint64_t flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; };
    switch (number) {
#ifdef SYS_open
    case SYS_open:
        return opens(call.entry.args[1]);
#endif
    case SYS_openat:
        return opens(call.entry.args[2]);
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_mkdir
    case SYS_mkdir:
#endif
#ifdef SYS_rmdir
    case SYS_rmdir:
#endif
#ifdef SYS_symlink
    case SYS_symlink:
#endif
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_linkat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat:
    case SYS_mkdirat:
    case SYS_symlinkat:
    case SYS_ftruncate:
    case SYS_truncate:
    case SYS_fallocate:
    case SYS_copy_file_range:
        return true;
    default:
        return false;
    }
}

bool isRename(long number) {
#ifdef SYS_rename
    if (number == SYS_rename)
        return true;
#endif
    return number == SYS_renameat || number == SYS_renameat2;
}

bool isLinkOrRemoval(long number) {
#ifdef SYS_link
    if (number == SYS_link || number == SYS_unlink)
        return true;
#endif
    return number == SYS_linkat || number == SYS_unlinkat;
}

// The step a save is in at a call that changes files, from the step it was
// in before: ReplaceFile makes the temporary file (O_EXCL), writes and
// flushes it, removes a stale backup temporary and links the previous file
// there, renames the new file into place and then the kept one over the
// backup, and flushes the folder; the save tidies after.
SaveStep stepAt(SaveStep step, const __ptrace_syscall_info& call) {
    const auto number = long(call.entry.nr);
    const bool sync = number == SYS_fsync || number == SYS_fdatasync;
    switch (step) {
    case SaveStep::Prepare: {
        uint64_t flags = number == SYS_openat ? call.entry.args[2] : 0;
#ifdef SYS_open
        if (number == SYS_open)
            flags = call.entry.args[1];
#endif
        return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) ? SaveStep::Write : step;
    }
    case SaveStep::Write:
        return sync ? SaveStep::Sync : step;
    case SaveStep::Sync:
        return isRename(number)          ? SaveStep::Replace
               : isLinkOrRemoval(number) ? SaveStep::Keep
                                         : step;
    case SaveStep::Keep:
        return isRename(number) ? SaveStep::Replace : step;
    case SaveStep::Replace:
        return isRename(number) ? SaveStep::Backup : step;
    case SaveStep::Backup:
        return sync ? SaveStep::Flush : step;
    case SaveStep::Flush:
        return SaveStep::Tidy;
    default:
        return step;
    }
}

// How a traced child's save ended: killed just before its call `landmark`
// that changes files (counted from 0), in `step`, or not killed (the save
// done before it had that many).
struct TracedSave {
    SaveStep step = SaveStep::Prepare;
    bool killed = false;
    QString fault;
};

// Forks a child that saves the journal in `version` and kills it just before
// its call `landmark` that changes files, or when the save is done.
TracedSave killAtLandmark(const JournalVersions& versions, int version, int landmark) {
    TracedSave result;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        versions.apply(version);
        g_checkDeletedImages = true;
        // Stopped before and after the save, so that the parent follows the
        // save's calls alone.
        ::raise(SIGSTOP);
        SaveJournal();
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    if (child < 0) {
        result.fault = QStringLiteral("no child");
        return result;
    }
    const auto end = [&](const QString& fault) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        result.fault = fault;
        return result;
    };
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP)
        return end(QStringLiteral("the child was not traced (status %1)").arg(status));
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
            0 ||
        ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0)
        return end(QStringLiteral("the child's calls cannot be followed: %1")
                       .arg(QString::fromLocal8Bit(strerror(errno))));
    int seen = 0;
    for (;;) {
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            return end(QStringLiteral("the child ended in its save (status %1)").arg(status));
        int deliver = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info call{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0)
                return end(QStringLiteral("the child's calls cannot be read: %1")
                               .arg(QString::fromLocal8Bit(strerror(errno))));
            if (call.op == PTRACE_SYSCALL_INFO_ENTRY && changesFiles(call)) {
                result.step = stepAt(result.step, call);
                if (seen++ == landmark) {
                    result.killed = true;
                    return end(QString());
                }
            }
        } else if (WSTOPSIG(status) == SIGSTOP) {
            result.step = SaveStep::Done;
            return end(QString());
        } else {
            deliver = WSTOPSIG(status);
        }
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0)
            return end(QStringLiteral("the child's calls cannot be followed: %1")
                           .arg(QString::fromLocal8Bit(strerror(errno))));
    }
}

} // namespace

const char* SaveStepName(SaveStep step) {
    static const char* const names[kSaveStepCount] = {"preparing",
                                                      "writing the temporary file",
                                                      "flushing it",
                                                      "keeping the previous journal",
                                                      "the replacing rename",
                                                      "the backup's rename",
                                                      "flushing the folder",
                                                      "tidying",
                                                      "done"};
    return names[int(step)];
}

bool CanTraceChildren() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

AimedKillsTally RunAimedKills() {
    AimedKillsTally tally;
    const JournalVersions versions;
    const QByteArray first = versions.bytesOf(0);
    const QByteArray second = versions.bytesOf(1);
    KilledFolder folder(first, second);
    const QByteArray versionBytes[2] = {first, second};
    // A picture of the program's naming that no journal names: the tidying
    // of a save deletes it.
    const QString unused = g_picturesPath + QStringLiteral("/19000101.jpg");

    for (int version = 0; version < 2 && tally.faults.size() < 10; ++version) {
        const int other = 1 - version;
        // Kills just before each call that changes files in turn, until the
        // save ends before the kill.
        for (int landmark = 0; landmark < 10000 && tally.faults.size() < 10; ++landmark) {
            // The journal holds the other version, the backup this one.
            versions.apply(version);
            SaveJournal();
            versions.apply(other);
            SaveJournal();
            QFile picture(unused);
            if (!picture.open(QIODevice::WriteOnly) || picture.write("jpeg") != 4) {
                tally.faults << QStringLiteral("no picture at %1").arg(unused);
                break;
            }
            picture.close();

            const TracedSave save = killAtLandmark(versions, version, landmark);
            if (!save.fault.isEmpty()) {
                tally.faults << save.fault;
                break;
            }
            ++tally.kills;
            ++tally.landed[version][int(save.step)];
            const QString kill = QStringLiteral("a save of version %1 killed %2 (call %3): ")
                                     .arg(version + 1)
                                     .arg(QLatin1String(SaveStepName(save.step)))
                                     .arg(landmark);
            const QByteArray found = folder.check(kill, tally.faults);
            const bool replaced = save.step >= SaveStep::Backup;
            const bool backedUp = save.step >= SaveStep::Flush;
            if (found != versionBytes[replaced ? version : other])
                tally.faults << kill + QStringLiteral("the journal is not the %1 version")
                                           .arg(replaced ? "new" : "old");
            if (folder.kept != versionBytes[backedUp ? other : version])
                tally.faults << kill + QStringLiteral("the backup is not the %1")
                                           .arg(backedUp ? "old journal" : "backup before");
            if (save.step < SaveStep::Tidy && !QFileInfo::exists(unused))
                tally.faults << kill + QStringLiteral("the unused picture went before the tidying");
            if (save.step == SaveStep::Done && QFileInfo::exists(unused))
                tally.faults << kill + QStringLiteral("the unused picture stays after the save");
            if (!save.killed)
                break;
        }
    }
    QFile::remove(unused);
    versions.apply(0);
    return tally;
}

KilledSavesTally RunKilledSaves(int kills, uint32_t seed) {
    KilledSavesTally tally;
    const JournalVersions versions;
    const QByteArray first = versions.bytesOf(0);
    const QByteArray second = versions.bytesOf(1);
    // The folder starts with the second version and the first as its backup.
    versions.apply(0);
    SaveJournal();
    versions.apply(1);
    SaveJournal();

    KilledFolder folder(first, second);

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
        const QByteArray found = folder.check(kill, tally.faults);
        tally.sawFirst += found == folder.first;
        tally.sawSecond += found == folder.second;
        tally.leftTemporary += folder.leftTemporary;
    }
    versions.apply(0);
    return tally;
}
