// The entries' pictures in the "Pictures" folder: the name a picture gets
// there, moving a picture there before the journal is written, and removing
// the pictures that no entry and no backup names.
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "EncipheredJournal.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKXmlDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace JournalFileInternal;

namespace {

bool namedByAnotherEntry(const QString& path, const PimDateEntry& entry) {
    for (const auto& other : dateEntries()) {
        if (other.get() != &entry && other->imagePath() == path)
            return true;
    }
    return false;
}

// Moves `picture` to `destination`, replacing a file there only once the
// whole picture has arrived: a failed move leaves both files as they were.
bool movePicture(const QString& picture, const QString& destination, QString* error) {
    const QByteArray from = QFile::encodeName(picture);
    const QByteArray to = QFile::encodeName(destination);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Another file system: copy beside the destination, then rename.
    const QString arriving = destination + QStringLiteral(".moving");
    QFile::remove(arriving);
    QFile source(picture);
    if (!source.copy(arriving)) {
        *error = source.errorString();
        QFile::remove(arriving);
        return false;
    }
    if (::rename(QFile::encodeName(arriving).constData(), to.constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(arriving);
        return false;
    }
    QFile::remove(picture);
    return true;
}

// Moves an entry's picture from outside into the "Pictures" folder. A
// picture that could not be moved stays where it is and the entry keeps
// naming it; the answer is then the reason and the path it concerns.
std::optional<QString> movePictureIntoFolder(PimDateEntry& entry) {
    const QString picture = *entry.imagePath();
    if (isInPicturesFolder(picture))
        return std::nullopt;
    const QString destination = pictureDestination(entry, picture);
    QString error;
    if (!movePicture(picture, destination, &error)) {
        LogString(QStringLiteral("Can't move image %1 to %2: %3").arg(picture, destination, error));
        // A picture that is gone leaves nothing to keep: its entry is saved without it.
        if (!QFileInfo::exists(picture))
            return std::nullopt;
        return QStringLiteral("The picture could not be moved into the \"Pictures\" folder: %1 "
                              "(%2).")
            .arg(error, destination);
    }
    entry.setImagePath(destination);
    return std::nullopt;
}

// The names the program itself gives the pictures it keeps: a day as
// "20230101", then " 2", " 3" ... when another picture had that name, then
// ".jpg", as every import is a JPEG of that extension. Only these names are
// ever deleted; any other file in "Pictures" ("20230101.png", "12345",
// "20230101.JPG", "holiday.jpg") is a person's own.
bool isPictureName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^([1-9][0-9]*)(?: ([1-9][0-9]*))?\\.jpg$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    bool isNumber = false;
    const int32_t day = match.captured(1).toInt(&isNumber);
    if (!isNumber || MonthOfDayIndex(day) < 1 || MonthOfDayIndex(day) > 12 ||
        DayOfDayIndex(day) < 1 || DayOfDayIndex(day) > LastDayOfMonth(day) ||
        YearOfDayIndex(day) < 1)
        return false;
    return !match.hasCaptured(2) || match.captured(2).toInt() >= 2;
}

// The pictures the backups name: "Duderud~", a backup or a journal of the
// other form kept aside, a damaged file kept beside the journal and the
// recovery files, so that opening any of them finds its pictures, by file
// name. None when one of them cannot be read.
std::optional<QHash<QString, QSet<QString>>> picturesOfBackups() {
    const QDir folder(QFileInfo(g_databasePath).absolutePath());
    QFileInfoList files = folder.entryInfoList(
        {QStringLiteral("Duderud~.xml"), QStringLiteral("Duderud~.xml_pp"),
         QStringLiteral("Duderud~ (kept *).xml*"), QStringLiteral("Duderud (kept *).xml*"),
         QStringLiteral("Duderud (damaged *).xml*")},
        QDir::Files);
    if (!s_recoveryFolder.isEmpty())
        files += QDir(s_recoveryFolder)
                     .entryInfoList({QStringLiteral("Duderud (recovered *).xml*")}, QDir::Files);
    QHash<QString, QSet<QString>> named;
    for (const QFileInfo& file : files) {
        QFile backup(file.absoluteFilePath());
        if (!backup.open(QIODevice::ReadOnly))
            return std::nullopt;
        // A damaged file is read as far as it goes.
        const QString text = QString::fromUtf8(backup.readAll());
        const std::optional<QString> xml = file.suffix() == u"xml"
                                               ? std::optional<QString>(text)
                                               : DecipheredJournalText(text.trimmed());
        const auto entries =
            xml ? entriesOf(MKXmlDecoder::createWithStringOrData(*xml), true) : std::nullopt;
        if (!entries)
            return std::nullopt;
        for (const auto& entry : *entries) {
            if (const std::optional<QString>& picture = entry->imagePath();
                picture && isInPicturesFolder(*picture))
                named[picture->mid(g_picturesPath.size() + 1)].insert(file.fileName());
        }
    }
    return named;
}

} // namespace

namespace JournalFileInternal {

QString pictureDestination(const PimDateEntry& entry, const QString& picture) {
    const QString suffix = QFileInfo(picture).suffix();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString day = g_picturesPath + u'/' + QString::number(entry.dayIndex());
    const auto taken = [&](const QString& name) {
        const QFileInfo file(name);
        return namedByAnotherEntry(name, entry) || file.exists() || file.isSymLink();
    };
    QString destination = day + extension;
    for (int number = 2; taken(destination); ++number)
        destination = day + u' ' + QString::number(number) + extension;
    return destination;
}

bool isInPicturesFolder(const QString& path) {
    const qsizetype folderLength = g_picturesPath.size() + 1;
    return path.size() > folderLength && path.startsWith(g_picturesPath) &&
           path[folderLength - 1] == u'/' && !path.mid(folderLength).contains(u'/');
}

std::optional<QString> movePicturesIntoFolder() {
    for (const auto& entry : dateEntries()) {
        if (!entry->imagePath())
            continue;
        if (std::optional<QString> failure = movePictureIntoFolder(*entry))
            return failure;
    }
    return std::nullopt;
}

bool deleteUnusedPictures() {
    if (g_journalDamaged) {
        LogString(QStringLiteral("Kept unused pictures: the journal was read only in part"));
        return false;
    }
    const int folderFd = ::open(QFile::encodeName(g_picturesPath).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        LogString(QStringLiteral("Kept unused pictures: can't open %1 as a folder of its own: %2")
                      .arg(g_picturesPath, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    DIR* const folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        LogString(QStringLiteral("Can't enumerate pictures in %1: %2")
                      .arg(g_picturesPath, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    const std::optional<QHash<QString, QSet<QString>>> backupNamed = picturesOfBackups();
    if (!backupNamed) {
        ::closedir(folder);
        LogString(QStringLiteral("Kept unused pictures: a backup of %1 can't be read")
                      .arg(g_databasePath));
        return true;
    }
    QSet<QString> named;
    for (const auto& entry : dateEntries()) {
        if (const std::optional<QString>& picture = entry->imagePath();
            picture && isInPicturesFolder(*picture))
            named.insert(picture->mid(g_picturesPath.size() + 1));
    }
    bool keptForBackup = false;
    while (const dirent* const item = ::readdir(folder)) {
        const QString name = QFile::decodeName(item->d_name);
        if (!isPictureName(name) || named.contains(name))
            continue;
        if (const auto backups = backupNamed->constFind(name); backups != backupNamed->cend()) {
            // The backup "Duderud~" changes at the next save; the files kept
            // aside never do.
            keptForBackup = keptForBackup || backups->contains(QStringLiteral("Duderud~.xml")) ||
                            backups->contains(QStringLiteral("Duderud~.xml_pp"));
            continue;
        }
        struct stat status {};
        if (::fstatat(folderFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(folderFd, item->d_name, 0) != 0)
            LogString(QStringLiteral("Can't delete unused picture %1/%2: %3")
                          .arg(g_picturesPath, name, QString::fromLocal8Bit(strerror(errno))));
    }
    ::closedir(folder);
    return keptForBackup;
}

} // namespace JournalFileInternal
