// Which file the start opens as the journal. As a save leaves the folder,
// that is the one journal file there; otherwise the person is told and
// chooses before anything is read: a journal that is a link to nothing ends
// the start, both forms at once ask which to open, and no journal beside a
// backup or a kept copy asks whether to open that. No file the person did
// not choose is replaced, and none is removed but the old form's file that a
// save cut off while it changed the form leaves, whose bytes are the new
// form's backup; the other form is kept under a name of its own once the
// chosen one has been read, and a person who chooses neither changes nothing.
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "DurableFile.h"
#include "JournalState.h"
#include "MKMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace JournalFileInternal;

namespace {

QString savedAt(const QDateTime& when) {
    return QLocale(QLocale::English).toString(when, QStringLiteral("yyyy MMMM d, HH:mm"));
}

// A file that may hold the journal when the journal itself is missing.
struct StandIn {
    QFileInfo file;
    // None for an enciphered file, whose days can be counted only once its
    // password is given.
    std::optional<uint64_t> days;
    QString latest;
};

std::optional<StandIn> standInOf(const QFileInfo& file) {
    if (file.size() > kLargestJournalBytes)
        return std::nullopt;
    if (file.suffix() == u"xml_pp")
        return StandIn{file, std::nullopt, QString()};
    QFile handle(file.absoluteFilePath());
    if (!handle.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JournalDays> days = journalDaysOf(handle.readAll());
    if (!days)
        return std::nullopt;
    return StandIn{file, days->count, days->latest};
}

// The backups and copies in `folder`, best first: of the plain files the one
// with the most days, the newest of equals; an enciphered file, whose days
// are not known, stands before the plain files older than it. Those larger
// than any journal are not read: `tooLarge`, when given, gets them.
std::vector<StandIn> standInsIn(const QString& folder, QFileInfoList* tooLarge = nullptr) {
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("Duderud~.xml"), QStringLiteral("Duderud~.xml_pp"),
         QStringLiteral("Duderud~ (kept *).xml"), QStringLiteral("Duderud~ (kept *).xml_pp"),
         QStringLiteral("Duderud (kept *).xml"), QStringLiteral("Duderud (kept *).xml_pp"),
         QStringLiteral("Duderud (damaged *).xml"), QStringLiteral("Duderud (damaged *).xml_pp")},
        QDir::Files);
    std::vector<StandIn> plain;
    std::vector<StandIn> enciphered;
    for (const QFileInfo& file : files) {
        if (file.size() > kLargestJournalBytes && tooLarge)
            tooLarge->append(file);
        if (std::optional<StandIn> standIn = standInOf(file))
            (standIn->days ? plain : enciphered).push_back(std::move(*standIn));
    }
    const auto newer = [](const StandIn& a, const StandIn& b) {
        return a.file.lastModified() > b.file.lastModified();
    };
    std::stable_sort(enciphered.begin(), enciphered.end(), newer);
    std::stable_sort(plain.begin(), plain.end(), [&](const StandIn& a, const StandIn& b) {
        return *a.days != *b.days ? *a.days > *b.days : newer(a, b);
    });
    std::vector<StandIn> ranked;
    auto next = plain.begin();
    for (StandIn& locked : enciphered) {
        while (next != plain.end() && !newer(locked, *next))
            ranked.push_back(std::move(*next++));
        ranked.push_back(std::move(locked));
    }
    std::move(next, plain.end(), std::back_inserter(ranked));
    return ranked;
}

QString describe(const StandIn& standIn) {
    const QString name = QStringLiteral("\"%1\", saved %2")
                             .arg(standIn.file.fileName(), savedAt(standIn.file.lastModified()));
    if (!standIn.days)
        return name + QStringLiteral(", enciphered with a password");
    return name + QStringLiteral(", with %1 (the latest for %2)")
                      .arg(dayCount(*standIn.days), standIn.latest);
}

// Tells the person why the start ends.
JournalChoice stopWith(const QString& message, const QString& moreInfo) {
    LogString(message + u' ' + moreInfo);
    if (const auto& alert = journalHooks().alert)
        alert(message, moreInfo);
    return JournalChoice{QString(), true};
}

// Asks; -1 when no one answered (a signal ended the question).
int ask(const QString& message, const QString& moreInfo, const QStringList& buttons) {
    const JournalHooks& hooks = journalHooks();
    if (hooks.ask)
        return hooks.ask(message, moreInfo, buttons);
    if (hooks.alert)
        hooks.alert(message, moreInfo);
    return 1;
}

// The files beside a missing journal that are too large to read, as the
// person is told of them.
QString describeTooLarge(const QFileInfoList& tooLarge) {
    QStringList described;
    for (const QFileInfo& file : tooLarge)
        described.append(
            QStringLiteral("\"%1\", saved %2, which holds %3")
                .arg(file.fileName(), savedAt(file.lastModified()), sizeInMegabytes(file.size())));
    return described.join(QStringLiteral("; "));
}

// The journal folder holds no journal, and no copy of it that can be read,
// but files too large for any journal: they are not read, and a new journal
// is started beside them, which keeps the backup aside at its first save.
JournalChoice startBesideTooLarge(const QString& folder, const QFileInfoList& tooLarge,
                                  JournalFileState& state) {
    const QString listed = describeTooLarge(tooLarge);
    LogString(QStringLiteral("The journal in %1 is missing; %2 is there, too large to read")
                  .arg(folder, listed));
    state.keepBackupAside = true;
    if (const auto& alert = journalHooks().alert)
        alert(QStringLiteral("The journal file is missing."),
              QStringLiteral("The journal folder \"%1\" holds no journal file, but it holds %2: "
                             "more than any journal Duderud writes (%3 at most), so Duderud did "
                             "not read it. A new journal is started; the file is kept as it is, "
                             "under a name of its own at the first save.")
                  .arg(QDir::toNativeSeparators(folder), listed, largestJournalSize()));
    return JournalChoice{};
}

// The journal folder holds backups or copies but no journal. A new journal
// started beside them keeps the backup aside at its first save (`state`), as
// does any journal when a file beside it is too large to read (`tooLarge`).
JournalChoice chooseStandIn(const QString& folder, const std::vector<StandIn>& standIns,
                            const QFileInfoList& tooLarge, JournalFileState& state) {
    const StandIn& best = standIns.front();
    QStringList listed;
    for (const StandIn& standIn : standIns)
        listed.append(describe(standIn));
    const QString journalName = QStringLiteral("Duderud.") + best.file.suffix();
    const QString journal = folder + u'/' + journalName;
    LogString(QStringLiteral("The journal %1 is missing; %2 is there")
                  .arg(journal, listed.join(QStringLiteral("; "))));
    const bool isBackup = best.file.fileName().startsWith(QStringLiteral("Duderud~."));
    // The backup too large to read is never replaced by a save.
    state.keepBackupAside = !tooLarge.isEmpty();
    const QString unread =
        tooLarge.isEmpty()
            ? QString()
            : QStringLiteral(" It also holds %1: more than any journal Duderud writes, so "
                             "Duderud did not read it; it is kept as it is.")
                  .arg(describeTooLarge(tooLarge));
    const int answer =
        ask(QStringLiteral("The journal file is missing."),
            QStringLiteral("The journal folder \"%1\" holds no journal file, but it holds "
                           "%2: %3. Open \"%4\"? A copy of it then becomes the journal "
                           "\"%5\"; the file itself stays as it is. If you start a new journal "
                           "instead, every one of these files is kept as it is.%6")
                .arg(QDir::toNativeSeparators(folder),
                     standIns.size() == 1 ? QStringLiteral("a copy of the journal")
                                          : QStringLiteral("copies of the journal"),
                     listed.join(QStringLiteral("; ")), best.file.fileName(), journalName, unread),
            {isBackup ? QStringLiteral("Open the Backup") : QStringLiteral("Open the Copy"),
             QStringLiteral("Start a New Journal")});
    if (answer < 0)
        return JournalChoice{QString(), true};
    if (answer != 0) {
        LogString(QStringLiteral("Started a new journal beside %1").arg(best.file.fileName()));
        // The first save would make the backup one save older, the second
        // replace it: it is kept under a name of its own first.
        state.keepBackupAside = true;
        return JournalChoice{};
    }
    if (const std::optional<QString> failure =
            CopyFileDurably(best.file.absoluteFilePath(), journal))
        return stopWith(QStringLiteral("The copy of the journal could not be opened."),
                        QStringLiteral("\"%1\" could not be copied to \"%2\": %3. Nothing was "
                                       "changed.")
                            .arg(best.file.absoluteFilePath(), journal, *failure));
    LogString(QStringLiteral("Opened %1 as the missing journal %2")
                  .arg(best.file.absoluteFilePath(), journal));
    return JournalChoice{journal, false};
}

// Whether `older` is what a save that changed the journal's form leaves when
// it is cut off before it removes the old file: the same as the new file's backup.
bool leftOverByACutOffSave(const QString& older, const QString& newer) {
    const QFileInfo left(older);
    const QFileInfo backup(backupPathOf(newer));
    if (!backup.isFile() || left.size() != backup.size() || left.size() > kLargestJournalBytes)
        return false;
    return StampOfFile(older) == StampOfFile(backup.absoluteFilePath()) ||
           sameReadableBytes(older, backup.absoluteFilePath());
}

// Both forms of the journal are there, and the older is no leftover. The
// other one is kept aside only once the chosen one has been read: a person
// who cannot give the chosen one's password leaves both as they were, and
// one who chooses neither (Escape presses the middle button) ends the start
// with nothing changed, to be asked again at the next.
JournalChoice chooseForm(const QString& newer, const QString& older, JournalFileState& state) {
    QStringList described;
    for (const QString& path : {newer, older}) {
        const QFileInfo file(path);
        const std::optional<StandIn> standIn = standInOf(file);
        described.append(standIn ? describe(*standIn)
                                 : QStringLiteral("\"%1\", saved %2")
                                       .arg(file.fileName(), savedAt(file.lastModified())));
    }
    const QString newerName = QFileInfo(newer).fileName();
    const QString olderName = QFileInfo(older).fileName();
    LogString(QStringLiteral("Both forms of the journal are there: %1 and %2").arg(newer, older));
    const int answer = ask(
        QStringLiteral("Both forms of the journal are there."),
        QStringLiteral("The journal folder holds %1, and %2. Only one of them can be the "
                       "journal. Which one do you want to open? The other one is kept as it is, "
                       "with its backup, under a name of its own. Quit leaves both as they are, "
                       "and the next start asks again.")
            .arg(described.value(0), described.value(1)),
        {QStringLiteral("Open \"%1\"").arg(newerName), QStringLiteral("Quit"),
         QStringLiteral("Open \"%1\"").arg(olderName)});
    if (answer < 0)
        return JournalChoice{QString(), true};
    if (answer == 1) {
        LogString(QStringLiteral("Quit at the choice of the journal's form: %1 and %2 stay as "
                                 "they are")
                      .arg(newer, older));
        return JournalChoice{QString(), true, true};
    }
    const QString& chosen = answer == 0 ? newer : older;
    const QString& other = answer == 0 ? older : newer;
    state.otherForm = QStringList{other, backupPathOf(other)};
    return JournalChoice{chosen, false};
}

} // namespace

namespace JournalFileInternal {

std::optional<QString> linkToNothing(const QString& path) {
    const QFileInfo link(path);
    struct stat target {};
    if (!link.isSymLink() || ::stat(QFile::encodeName(path).constData(), &target) == 0 ||
        errno != ENOENT)
        return std::nullopt;
    return link.symLinkTarget();
}

std::optional<QString> keepAside(const QString& path) {
    const QString kept = freeCopyPath(path, QStringLiteral("kept"));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    LogString(QStringLiteral("Kept %1 as %2").arg(path, kept));
    return std::nullopt;
}

} // namespace JournalFileInternal

std::optional<QString> JournalFileTooLarge(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= kLargestJournalBytes)
        return std::nullopt;
    return QStringLiteral("The file holds %1, more than any journal can (Duderud reads up to "
                          "%2): it is not read. Move it out of the journal folder; Duderud "
                          "then offers its backup.")
        .arg(sizeInMegabytes(file.size()), largestJournalSize());
}

std::optional<SizeTooLarge> SizeTooLargeToRead(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= kLargestJournalBytes)
        return std::nullopt;
    return SizeTooLarge{sizeInMegabytes(file.size()), largestJournalSize()};
}

std::optional<QString> KeepOtherFormAside() {
    const QStringList paths = std::exchange(journalFileState().otherForm, QStringList());
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        if (const std::optional<QString> failure = keepAside(path))
            return QStringLiteral("The other form of the journal, \"%1\", could not be given a "
                                  "name of its own (%2), and a save could replace it: Duderud "
                                  "does not start.")
                .arg(QDir::toNativeSeparators(path), *failure);
    }
    return std::nullopt;
}

JournalChoice ChooseJournalFile(const QString& folder) {
    JournalFileState& state = journalFileState();
    state.keepBackupAside = false;
    state.otherForm.clear();
    for (const QString& name : {QStringLiteral("Duderud.xml"), QStringLiteral("Duderud.xml_pp")}) {
        const QFileInfo journal(folder + u'/' + name);
        if (const std::optional<QString> target = linkToNothing(journal.filePath()))
            return stopWith(QStringLiteral("The journal points to a file that is not there."),
                            QStringLiteral("\"%1\" is a link to \"%2\", which is not there: it may "
                                           "be on a drive that is not connected. Nothing was "
                                           "read or changed. Connect the drive or mend the link, "
                                           "then start Duderud again.")
                                .arg(QDir::toNativeSeparators(journal.absoluteFilePath()),
                                     QDir::toNativeSeparators(*target)));
    }
    const QString plain = folder + QStringLiteral("/Duderud.xml");
    const QString enciphered = folder + QStringLiteral("/Duderud.xml_pp");
    const QString journal = JournalFileToRead(folder);
    if (!journal.isEmpty()) {
        const QString& other = journal == plain ? enciphered : plain;
        if (!QFileInfo::exists(other))
            return JournalChoice{journal, false};
        // Its bytes are kept in the backup; left, the next save would keep
        // them once more under a name of their own.
        if (leftOverByACutOffSave(other, journal)) {
            LogString(QStringLiteral("Removed %1, left by a save cut off while it changed the "
                                     "journal's form: the backup holds the same")
                          .arg(other));
            QFile::remove(other);
            return JournalChoice{journal, false};
        }
        return chooseForm(journal, other, state);
    }
    QFileInfoList tooLarge;
    const std::vector<StandIn> standIns = standInsIn(folder, &tooLarge);
    if (standIns.empty())
        return tooLarge.isEmpty() ? JournalChoice{} : startBesideTooLarge(folder, tooLarge, state);
    return chooseStandIn(folder, standIns, tooLarge, state);
}
