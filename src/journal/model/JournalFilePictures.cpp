// The entries' pictures in the "Pictures" folder: the name a picture gets
// there, moving a picture there (flushed to the disk) before the journal is
// written, and removing the pictures that no entry and no backup names.
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalState.h"
#include "MKMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Calls `named` with the file name in "Pictures" of each picture the entry
// names: the one it shows, and the others it keeps.
template <typename Named> void forEachPictureOf(const PimDateEntry& entry, Named&& named) {
    if (const std::optional<QString>& picture = entry.imagePath();
        picture && isInPicturesFolder(*picture))
        named(picture->mid(g_picturesPath.size() + 1));
    if (const ForeignXml* const parts = entry.foreignXml())
        OtherPictures::ForEach(*parts, named);
}

// Whether an entry names the picture at `path`: another entry as the one
// it shows, or any entry as one it keeps.
bool namedByAnotherEntry(const QString& path, const PimDateEntry& entry) {
    const std::optional<QString> name = OtherPictures::NameOf(path);
    for (const auto& other : dateEntries()) {
        if (other.get() != &entry && other->imagePath() == path)
            return true;
        if (name && other->foreignXml() && OtherPictures::Keeps(*other->foreignXml(), *name))
            return true;
    }
    return false;
}

// Moves `picture` to `destination`, replacing a file there only once the
// whole picture has arrived: a failed move leaves both files as they were.
// The picture's bytes reach the disk before its name does, and its name
// (the folder flushed) before the original goes and before any journal that
// names it is written.
bool movePicture(const QString& picture, const QString& destination, QString* error) {
    const QByteArray from = QFile::encodeName(picture);
    const QByteArray to = QFile::encodeName(destination);
    const QString folder = QFileInfo(destination).absolutePath();
    const auto failed = [error](const QString& reason) {
        *error = reason;
        return false;
    };
    if (const std::optional<QString> failure = FlushToDisk(picture))
        return failed(*failure);
    if (::rename(from.constData(), to.constData()) == 0) {
        if (const std::optional<QString> failure = FlushToDisk(folder))
            return failed(*failure);
        return true;
    }
    if (errno != EXDEV)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    // Another file system: a durable copy beside the destination, then renamed.
    const QString arriving = destination + QStringLiteral(".moving");
    QFile::remove(arriving);
    if (const std::optional<QString> failure = CopyFileDurably(picture, arriving)) {
        QFile::remove(arriving);
        return failed(*failure);
    }
    if (::rename(QFile::encodeName(arriving).constData(), to.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(arriving);
        return failed(reason);
    }
    if (const std::optional<QString> failure = FlushToDisk(folder))
        return failed(*failure);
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
        // It arrived, but its name may not be on the disk yet: the entry
        // names it where it is, and no journal names it before a flush.
        if (!QFileInfo::exists(picture) && QFileInfo(destination).isFile()) {
            entry.setImagePath(destination);
            return QStringLiteral("The \"Pictures\" folder could not be flushed to the disk: %1 "
                                  "(%2).")
                .arg(error, QFileInfo(destination).absolutePath());
        }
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

// The files whose pictures stay: beside the journal every "Duderud*.xml"
// and "Duderud*.xml_pp" but the journal itself (the backup "Duderud~", a
// backup kept aside, a damaged file kept, a journal of the other form), and
// the recovery files, so that opening any of them finds its pictures. The
// backup "Duderud~" first, as it names most.
QFileInfoList filesNamingPictures() {
    const QFileInfo journal(g_databasePath);
    QFileInfoList files;
    for (const QFileInfo& file :
         QDir(journal.absolutePath())
             .entryInfoList({QStringLiteral("Duderud*.xml"), QStringLiteral("Duderud*.xml_pp")},
                            QDir::Files, QDir::Name)) {
        if (file.fileName() == journal.fileName())
            continue;
        if (file.fileName().startsWith(QStringLiteral("Duderud~.")))
            files.prepend(file);
        else
            files.append(file);
    }
    for (const QString& folder : recoveryFolders())
        files +=
            QDir(folder).entryInfoList({QStringLiteral("Duderud (recovered *).xml*")}, QDir::Files);
    return files;
}

// Takes the pictures `file` names out of `unnamed`, by file name; false when
// it cannot be read. A damaged file is read as far as it goes.
bool spareThePicturesOf(const QFileInfo& file, QSet<QString>& unnamed) {
    QFile backup(file.absoluteFilePath());
    if (!backup.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = backup.readAll();
    const std::optional<QByteArray> xml =
        file.suffix() == u"xml" ? std::optional<QByteArray>(bytes) : DecipheredJournalText(bytes);
    const auto entries = xml ? entriesOf(*xml, true) : std::nullopt;
    if (!entries)
        return false;
    for (const auto& entry : *entries)
        forEachPictureOf(*entry, [&](const QString& name) { unnamed.remove(name); });
    return true;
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

void tellOtherPictures(const std::vector<OtherPictures::Kept>& kept) {
    const auto quoted = [](const QString& name) {
        const bool there = QFileInfo(g_picturesPath + u'/' + name).isFile();
        return there ? QStringLiteral("\"%1\"").arg(name)
                     : QStringLiteral("\"%1\" (not in the folder now)").arg(name);
    };
    const auto quotedAll = [&](const QStringList& names) {
        QStringList all;
        for (const QString& name : names)
            all << quoted(name);
        return all.join(QStringLiteral(", "));
    };
    const auto shownOf = [&](const OtherPictures::Kept& day) {
        return day.shown.isEmpty() ? QStringLiteral("its own picture") : quoted(day.shown);
    };
    QStringList days;
    for (const OtherPictures::Kept& day : kept) {
        days << QStringLiteral("%1 shows %2 and keeps %3")
                    .arg(PimDateEntry(day.day).shortDate(), shownOf(day), quotedAll(day.names));
        LogString(QStringLiteral("Kept the other pictures of %1 in its entry: %2")
                      .arg(day.day)
                      .arg(day.names.join(QStringLiteral(", "))));
    }
    // The joining is the program's own, no change of the person's: the
    // journal is not marked changed by it, so that a quit asks nothing and a
    // damaged journal's file stays as it is. The person's next save writes
    // the day in one entry; until then each start reads it joined again.
    const auto& alert = journalHooks().alert;
    if (!alert)
        return;
    if (kept.size() == 1) {
        const OtherPictures::Kept& day = kept.front();
        const QString date = PimDateEntry(day.day).shortDate();
        alert(QStringLiteral("%1 names %2 pictures.").arg(date).arg(day.names.size() + 1),
              QStringLiteral("Another program wrote %1 in several entries, each naming a "
                             "picture. The day shows the first, %2; its entry keeps naming %3 "
                             "for that program, so no save deletes %4 from the \"Pictures\" "
                             "folder (%5). The next save writes the day in one entry.")
                  .arg(date, shownOf(day), quotedAll(day.names),
                       day.names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                       g_picturesPath));
        return;
    }
    // The log names them all; the alert as many as it can show at once.
    constexpr qsizetype kMostNamedDays = 12;
    QStringList shown = days.first(std::min(days.size(), kMostNamedDays));
    if (const qsizetype more = days.size() - shown.size(); more > 0)
        shown.append(QStringLiteral("and %1 more days").arg(more));
    alert(QStringLiteral("%1 days name more than one picture.").arg(kept.size()),
          QStringLiteral("Another program wrote these days in several entries, each naming a "
                         "picture. Each day shows its first picture, and its entry keeps naming "
                         "the others for that program, so no save deletes them from the "
                         "\"Pictures\" folder (%1): %2. The next save writes each day in one "
                         "entry.")
              .arg(g_picturesPath, shown.join(QStringLiteral("; "))));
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
    QSet<QString> named;
    for (const auto& entry : dateEntries())
        forEachPictureOf(*entry, [&](const QString& name) { named.insert(name); });
    // The program's own pictures no entry names; only they are read
    // against the backups, and most saves find none.
    QSet<QString> unnamed;
    while (const dirent* const item = ::readdir(folder)) {
        const QString name = QFile::decodeName(item->d_name);
        struct stat status {};
        if (isPictureName(name) && !named.contains(name) &&
            ::fstatat(folderFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            unnamed.insert(name);
    }
    bool keptForBackup = false;
    for (const QFileInfo& file : unnamed.isEmpty() ? QFileInfoList() : filesNamingPictures()) {
        const qsizetype before = unnamed.size();
        if (!spareThePicturesOf(file, unnamed)) {
            ::closedir(folder);
            LogString(QStringLiteral("Kept unused pictures: %1 can't be read")
                          .arg(file.absoluteFilePath()));
            return true;
        }
        // The backup "Duderud~" changes at the next save; the files kept
        // aside never do.
        keptForBackup = keptForBackup || (unnamed.size() < before &&
                                          file.fileName().startsWith(QStringLiteral("Duderud~.")));
        if (unnamed.isEmpty())
            break;
    }
    for (const QString& name : std::as_const(unnamed)) {
        if (::unlinkat(folderFd, QFile::encodeName(name).constData(), 0) != 0)
            LogString(QStringLiteral("Can't delete unused picture %1/%2: %3")
                          .arg(g_picturesPath, name, QString::fromLocal8Bit(strerror(errno))));
    }
    ::closedir(folder);
    return keptForBackup;
}

} // namespace JournalFileInternal
