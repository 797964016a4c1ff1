// Recovery copies: the journal written into a file of its own in the
// recovery folder (or a last place) when a save cannot put it in the journal
// file, with the pictures that were not yet in "Pictures", and the copies
// written since the last save.
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalState.h"
#include "MKMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace JournalFileInternal;

namespace {

// The recovery folder, then the last places tried when it cannot be written.
QStringList s_recoveryFolders;

// The record, in each folder that holds recovery files, of those written
// since the last save this program made: one file name a line. The clock
// cannot tell it, as a journal's time stamp may lie ahead of it.
const QString kSinceLastSave = QStringLiteral("Duderud recovered since the last save.txt");

// What follows a file name in the record, after a tab, when the journal file
// was another program's. (No file name this program writes holds a tab.)
const QByteArray kOverAnotherProgramsFile = "another program's journal file was not replaced";

// The file names the record `record` holds, each with whether it was written
// over another program's journal file.
QList<std::pair<QString, bool>> recordedCopies(const QString& record) {
    QList<std::pair<QString, bool>> copies;
    for (const QByteArray& line : fileBytes(record).value_or(QByteArray()).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        copies.emplace_back(QFile::decodeName(tab < 0 ? line : line.left(tab)),
                            tab >= 0 && line.mid(tab + 1) == kOverAnotherProgramsFile);
    }
    return copies;
}

// Whether `folder` is a folder of this user's own, not a link: a last place
// such as the temporary folder is shared with every user of the machine.
bool isOwnFolder(const QString& folder) {
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// The folders of new names this user made beside the last place, when
// another user (or a link, or a file) had taken its name: "<name>-XXXXXX",
// as mkdtemp makes them. Only folders of this user's own count.
QStringList privateFoldersBeside(const QString& lastPlace) {
    const QFileInfo place(lastPlace);
    const QDir parent = place.dir();
    QStringList folders;
    for (const QString& name :
         parent.entryList({place.fileName() + QStringLiteral("-??????")},
                          QDir::Dirs | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        const QString folder = parent.filePath(name);
        if (isOwnFolder(folder))
            folders.append(folder);
    }
    return folders;
}

// The recovery folders with the private folders beside the last place.
QStringList foldersInUse() {
    QStringList folders = s_recoveryFolders;
    if (s_recoveryFolders.size() > 1)
        folders += privateFoldersBeside(s_recoveryFolders.back());
    return folders;
}

// The last place's name is taken: a private folder of this user's beside
// it, one made before or a new one; none, with `failure` set, when none can
// be had.
std::optional<QString> privateFolderBeside(const QString& lastPlace, QString& failure) {
    if (const QStringList made = privateFoldersBeside(lastPlace); !made.isEmpty())
        return made.front();
    QByteArray name = QFile::encodeName(lastPlace) + "-XXXXXX";
    if (!::mkdtemp(name.data())) {
        failure = QStringLiteral("A private folder beside %1 can't be made: %2.")
                      .arg(lastPlace, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    return QFile::decodeName(name);
}

// Whether `folder` is there and is no folder of this user's own.
bool isTaken(const QString& folder) {
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && !isOwnFolder(folder);
}

// Makes `folder`; the system's reason when it can't be.
std::optional<QString> makeRecoveryFolder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    return std::nullopt;
}

// Writes the recovery file `path`, its pictures that were not yet in
// "Pictures" copied into its own pictures folder (those that could not be
// go into `leftOut`), and names it in its folder's record.
std::optional<QString> writeRecoveryCopy(const QString& path, QStringList& leftOut,
                                         bool overAnotherProgramsFile) {
    const QString picturesFolder = RecoveryPicturesFolder(path);
    std::vector<std::pair<PimDateEntry*, QString>> waiting;
    for (const auto& entry : dateEntries()) {
        const std::optional<QString>& picture = entry->imagePath();
        if (!picture || isInPicturesFolder(*picture) || !QFileInfo(*picture).isFile())
            continue;
        const QString name = QFileInfo(pictureDestination(*entry, *picture)).fileName();
        const std::optional<QString> copyFailure =
            QDir().mkpath(picturesFolder)
                ? CopyFileDurably(*picture, picturesFolder + u'/' + name)
                : std::optional<QString>(QStringLiteral("the folder can't be made"));
        if (copyFailure) {
            LogString(QStringLiteral("Can't keep picture %1 with the recovery file in %2: %3")
                          .arg(*picture, picturesFolder, *copyFailure));
            leftOut.append(*picture);
            continue;
        }
        waiting.emplace_back(entry.get(), *picture);
        entry->setImagePath(g_picturesPath + u'/' + name);
    }
    const std::optional<QString> flushFailure =
        waiting.empty() ? std::nullopt : FlushToDisk(picturesFolder);
    if (flushFailure)
        LogString(
            QStringLiteral("Can't flush %1 to the disk: %2").arg(picturesFolder, *flushFailure));
    const std::optional<QByteArray> bytes =
        JournalFileBytes(QString::fromUtf8(journalUtf8AsItIs()));
    for (const auto& [entry, picture] : waiting)
        entry->setImagePath(picture);
    if (!bytes)
        return QStringLiteral("The journal could not be enciphered.");
    if (const auto written = ReplaceFile(path, path, QString(), *bytes))
        return QStringLiteral("%1 (%2).").arg(written->reason, path);
    const QString record = QFileInfo(path).absolutePath() + u'/' + kSinceLastSave;
    // A record that is there but cannot be read is not written over.
    std::optional<QByteArray> names =
        QFileInfo::exists(record) ? fileBytes(record) : std::optional<QByteArray>(QByteArray());
    if (!names) {
        LogString(QStringLiteral("Can't name the recovery file %1 in %2: it can't be read")
                      .arg(path, record));
        return std::nullopt;
    }
    *names += QFile::encodeName(QFileInfo(path).fileName()) +
              (overAnotherProgramsFile ? '\t' + kOverAnotherProgramsFile : QByteArray()) + '\n';
    if (const auto written = ReplaceFile(record, record, QString(), *names))
        LogString(QStringLiteral("Can't name the recovery file %1 in %2: %3")
                      .arg(path, record, written->reason));
    return std::nullopt;
}

} // namespace

namespace JournalFileInternal {

QStringList recoveryFolders() {
    return foldersInUse();
}

} // namespace JournalFileInternal

void SetRecoveryFolder(const QString& folder, const QStringList& lastPlaces) {
    s_recoveryFolders.clear();
    if (!folder.isEmpty())
        s_recoveryFolders = QStringList{folder} + lastPlaces;
}

std::optional<RecoveryCopy> SaveRecoveryCopy(QString* failure, bool overAnotherProgramsFile) {
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    if (g_passwordPending)
        return fail(QStringLiteral("The journal's password has not been given yet."));
    if (s_recoveryFolders.isEmpty())
        return fail(QStringLiteral("There is no folder for recovery files."));
    // A picture whose move into "Pictures" failed would stay only where it
    // waits (a folder logout may clear): it goes with the recovery file, into
    // a folder of its own under the name it would have in "Pictures", and the
    // recovery file names it so. The entries name their pictures as before.
    movePicturesIntoFolder();
    const QString extension = g_passwordHash ? QStringLiteral("xml_pp") : QStringLiteral("xml");
    QStringList failures;
    // A folder that cannot be written (a home remounted read-only, a path too
    // long) leaves the last places: the runtime folder, the temporary folder.
    for (qsizetype place = 0; place < s_recoveryFolders.size(); ++place) {
        QString folder = s_recoveryFolders[place];
        // The last place lies in the temporary folder, whose names any user
        // may take first: nothing is written into a folder another user
        // controls, but into a private one of a new name, which the next
        // start looks for.
        if (place > 0 && place == s_recoveryFolders.size() - 1 && isTaken(folder)) {
            QString reason;
            const std::optional<QString> privateFolder = privateFolderBeside(folder, reason);
            if (!privateFolder) {
                failures.append(reason);
                continue;
            }
            LogString(QStringLiteral("%1 is not a folder of this user's own (another user's "
                                     "folder, a link or a file): the recovery file goes to %2")
                          .arg(folder, *privateFolder));
            folder = *privateFolder;
        }
        if (isTaken(folder)) {
            failures.append(QStringLiteral("%1 is not a folder of this user's own (another "
                                           "user's folder, a link or a file).")
                                .arg(folder));
            continue;
        }
        if (const std::optional<QString> cause = makeRecoveryFolder(folder)) {
            failures.append(QStringLiteral("The folder %1 can't be made: %2.").arg(folder, *cause));
            continue;
        }
        if (!isOwnFolder(folder)) {
            failures.append(QStringLiteral("%1 is not a folder of this user's own.").arg(folder));
            continue;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = freeCopyPath(folder + QStringLiteral("/Duderud.") + extension,
                                          QStringLiteral("recovered"));
        RecoveryCopy copy{path, {}};
        const std::optional<QString> writeFailure =
            writeRecoveryCopy(path, copy.picturesLeftOut, overAnotherProgramsFile);
        if (!writeFailure)
            return copy;
        failures.append(*writeFailure);
    }
    return fail(failures.join(u' '));
}

QString RecoveryPicturesFolder(const QString& recoveryFile) {
    const QFileInfo file(recoveryFile);
    return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(" Pictures");
}

QStringList RecoveryCopiesSinceLastSave() {
    QStringList copies;
    for (const QString& folder : foldersInUse()) {
        if (!isOwnFolder(folder))
            continue;
        for (const auto& [name, over] : recordedCopies(folder + u'/' + kSinceLastSave)) {
            const QString copy = folder + u'/' + name;
            if (!name.isEmpty() && !name.contains(u'/') && QFileInfo(copy).isFile() &&
                !copies.contains(copy))
                copies.append(copy);
        }
    }
    if (!copies.isEmpty() && QFileInfo(copies.back()).size() == QFileInfo(g_databasePath).size() &&
        sameReadableBytes(copies.back(), g_databasePath))
        return {};
    return copies;
}

bool RecoveredOverAnotherProgramsFile(const QString& recoveryFile) {
    const QFileInfo file(recoveryFile);
    for (const auto& [name, over] : recordedCopies(file.absolutePath() + u'/' + kSinceLastSave)) {
        if (name == file.fileName())
            return over;
    }
    return false;
}

namespace JournalFileInternal {

void forgetRecoveryCopies() {
    for (const QString& folder : foldersInUse()) {
        if (!isOwnFolder(folder))
            continue;
        const QString record = folder + u'/' + kSinceLastSave;
        if (!QFile::remove(record) && QFileInfo::exists(record))
            LogString(QStringLiteral("Can't remove %1: its recovery files will be named again")
                          .arg(record));
    }
}

} // namespace JournalFileInternal
