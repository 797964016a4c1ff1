// The damage report: when the reading stops early or meets bytes that are
// no character of the file's encoding, the file as it was is kept beside the journal, the user is told
// how much was read and where it stopped, and the backup is offered in the
// journal's place. Also the names of the copies kept beside the journal (the
// backup, a damaged file, a backup kept aside), which saving shares.
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKXmlFileText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace JournalFileInternal;

namespace {

// What a backup holds, told when the journal beside it is damaged.
struct BackupSummary {
    // When the backup was last written, as its file's modification time; the offer gives it in
    // English as "yyyy MMMM d, HH:mm".
    QDateTime saved;
    // The count of days and the latest day, as journalDaysOf finds them in the backup's text; the
    // offer names both.
    JournalDays days;
};

// The backup of a damaged journal, when it is a journal with entries and
// not the same file as the damaged one.
std::optional<BackupSummary> summarizeBackup(const QString& backup,
                                             const std::optional<QByteArray>& damaged) {
    // A backup larger than any journal is not read here; reportDamage tells of it apart, as kept
    // under a name of its own.
    if (QFileInfo(backup).size() > kLargestJournalBytes)
        return std::nullopt;
    const std::optional<QByteArray> bytes = fileBytes(backup);
    // An empty backup offers nothing, nor one whose bytes equal the damaged file's, since opening
    // it would put the same bytes back. When the damaged file's bytes were not read (`damaged`
    // empty), no backup is excluded by this comparison.
    if (!bytes || bytes->isEmpty() || bytes == damaged)
        return std::nullopt;
    // The backup's bytes must give journal text and that text a day count; a failure at either
    // step means no backup is offered.
    const std::optional<QByteArray> text = journalTextOf(backup, *bytes);
    const std::optional<JournalDays> days = text ? journalDaysOf(*text) : std::nullopt;
    if (!days)
        return std::nullopt;
    return BackupSummary{QFileInfo(backup).lastModified(), *days};
}

// The places `at` of the decoded text (in order) as places in `utf8`, the
// same text as UTF-8 after what stands before it (a mark).
std::vector<int64_t> utf8Places(const QString& text, const QList<qsizetype>& at,
                                QByteArrayView utf8) {
    // One place in the UTF-8 bytes for each place in `at`, found by walking the decoded text once
    // and summing each UTF-16 unit's byte length. `at` must be in ascending order: a place out of
    // order or past the text never matches and is left out.
    std::vector<int64_t> places;
    places.reserve(size_t(at.size()));
    int64_t bytes = 0;
    qsizetype next = 0;
    // The loop runs to text.size() inclusive so that a place at the very end of the text still
    // gets its byte offset.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        while (next < at.size() && at[next] == i) {
            places.push_back(bytes);
            ++next;
        }
        if (i == text.size())
            break;
        const char16_t unit = text[i].unicode();
        // A surrogate pair is a character of four bytes, two for each half.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : QChar::isSurrogate(unit) ? 2 : 3;
    }
    // The text counted fewer bytes than `utf8` holds by the length of what precedes it, so every
    // place moves by that difference. Example: `utf8` of 9 bytes whose text counts 6 bytes shifts
    // each place by 3.
    for (int64_t& place : places)
        place += utf8.size() - bytes;
    return places;
}

// The days of the entries that hold the places `at` of the text read (in
// order), each once in the file's order, and whether some are in no entry.
std::pair<QList<int32_t>, bool> entriesAt(const std::vector<EntryPlace>& entries,
                                          const std::vector<int64_t>& at) {
    // Both lists are in file order, so one forward pass suffices: entries that end at or before a
    // place are passed and never looked at again.
    QList<int32_t> days;
    bool elsewhere = false;
    auto entry = entries.begin();
    for (const int64_t place : at) {
        // An entry with a negative end is never passed, so every later place at or after its start
        // is counted in it.
        while (entry != entries.end() && entry->end >= 0 && entry->end <= place)
            ++entry;
        // A place before the current entry's start, or after the last entry, lies between entries
        // or outside them.
        if (entry == entries.end() || entry->start > place) {
            elsewhere = true;
            continue;
        }
        // A day is named once however many places fall in it; contains keeps the first order.
        if (!days.contains(entry->day))
            days.append(entry->day);
    }
    return {days, elsewhere};
}

// The most entries an alert names; the others are counted.
constexpr qsizetype kMostNamedEntries = 12;

} // namespace

namespace JournalFileInternal {

// The backup sits in the journal's folder and keeps its suffix: "/j/Duderud.xml_pp" gives
// "/j/Duderud~.xml_pp", whatever the base name of `journal`.
QString backupPathOf(const QString& journal) {
    const QFileInfo info(journal);
    return info.absolutePath() + QStringLiteral("/Duderud~.") + info.suffix();
}

// Rounds down and says so: an exact multiple of kMegabyte reads "N MB", anything beyond it "more
// than N MB".
QString sizeInMegabytes(qint64 bytes) {
    const qint64 whole = bytes / kMegabyte;
    return bytes % kMegabyte == 0 ? QStringLiteral("%1 MB").arg(whole)
                                  : QStringLiteral("more than %1 MB").arg(whole);
}

QString largestJournalSize() {
    return sizeInMegabytes(kLargestJournalBytes);
}

// Example: 1 gives "1 day", 0 gives "0 days", 37 gives "37 days".
QString dayCount(uint64_t days) {
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

// None when the file cannot be opened or a read error occurs; an empty file gives an empty array,
// not none.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// False when the first file cannot be read, or the second cannot be read while the first can; two
// empty files are the same.
bool sameReadableBytes(const QString& path, const QString& other) {
    const std::optional<QByteArray> bytes = fileBytes(path);
    return bytes && bytes == fileBytes(other);
}

// Searches the folder of `like` for "<base> (<word> *).<suffix>" files, in name order, and answers
// the first whose bytes equal `bytes`. Sizes are compared first so that only files of the right
// length are read.
std::optional<QString> identicalCopy(const QString& like, const QString& word,
                                     const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    const QFileInfo original(like);
    const QString nameFilter = original.completeBaseName() + QStringLiteral(" (") + word +
                               QStringLiteral(" *).") + original.suffix();
    const QFileInfoList copies =
        QDir(original.absolutePath()).entryInfoList({nameFilter}, QDir::Files, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() != bytes->size())
            continue;
        if (fileBytes(copy.absoluteFilePath()) == bytes)
            return copy.absoluteFilePath();
    }
    return std::nullopt;
}

// For a file whose bytes were not read whole: compares against each candidate copy without loading
// either file at once.
std::optional<QString> identicalCopyOfFile(const QString& path, const QString& word) {
    const std::optional<FileStamp> stamp = StampOfFile(path);
    if (!stamp)
        return std::nullopt;
    const QFileInfo original(path);
    const QString nameFilter = original.completeBaseName() + QStringLiteral(" (") + word +
                               QStringLiteral(" *).") + original.suffix();
    const QFileInfoList copies =
        QDir(original.absolutePath()).entryInfoList({nameFilter}, QDir::Files, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() != stamp->size)
            continue;
        const std::optional<FileStamp> copyStamp = StampOfFile(copy.absoluteFilePath());
        // A copy on the same device and inode is the same file (a hard link, as keepDamagedCopy
        // makes), so no bytes need comparing.
        if (copyStamp && copyStamp->device == stamp->device && copyStamp->inode == stamp->inode)
            return copy.absoluteFilePath();
        QFile file(path);
        QFile other(copy.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly))
            continue;
        // Compared a megabyte at a time so that a file larger than any journal is never held in
        // memory whole.
        constexpr qint64 kPiece = 1024 * 1024;
        bool same = true;
        // Stops at the first difference, read error or empty piece; the copy must then also be at
        // its end, so a longer copy does not match.
        while (same && !file.atEnd()) {
            const QByteArray piece = file.read(kPiece);
            same = file.error() == QFileDevice::NoError && !piece.isEmpty() &&
                   other.read(piece.size()) == piece && other.error() == QFileDevice::NoError;
        }
        if (same && other.atEnd())
            return copy.absoluteFilePath();
    }
    return std::nullopt;
}

// The name is "<base> (<word> yyyy-MM-dd hh-mm-ss).<suffix>", taken from the local time; when that
// exists, " 2", " 3" and so on are put before the ")" until a free name is found.
QString freeCopyPath(const QString& path, const QString& word) {
    const QFileInfo info(path);
    const QString first =
        info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(" (") + word + u' ' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QString copy = first + QStringLiteral(").") + info.suffix();
    for (int number = 2; QFileInfo::exists(copy); ++number)
        copy = first + u' ' + QString::number(number) + QStringLiteral(").") + info.suffix();
    return copy;
}

// An identical copy already there is answered without writing anything. When the bytes were not
// read, a hard link is tried first; else the file is copied durably, and a hard link is the
// fallback if copying fails with the bytes known. The path answered is where the copy is or was
// tried, with the failure when none was made.
DamagedCopy keepDamagedCopy(const std::optional<QByteArray>& bytes) {
    if (const std::optional<QString> existing =
            bytes ? identicalCopy(g_databasePath, QStringLiteral("damaged"), bytes)
                  : identicalCopyOfFile(g_databasePath, QStringLiteral("damaged")))
        return {*existing, std::nullopt};
    const QString copy = freeCopyPath(g_databasePath, QStringLiteral("damaged"));
    const auto link = [&copy] {
        // AT_SYMLINK_FOLLOW makes the link to the file a symbolic link names, not to the link
        // itself.
        return ::linkat(AT_FDCWD, QFile::encodeName(g_databasePath).constData(), AT_FDCWD,
                        QFile::encodeName(copy).constData(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!bytes && link())
        return {copy, std::nullopt};
    const std::optional<QString> copyFailure = CopyFileDurably(g_databasePath, copy);
    if (copyFailure && bytes && link())
        return {copy, std::nullopt};
    return {copy, copyFailure};
}

// Marks the journal damaged and makes the next save keep the backup aside, whether or not the user
// opens it. keepDamagedCopy in the state is set when the copy could not be made, so a save tries
// it again first.
void reportDamage(const Damage& damage, ReadingState& reading, JournalFileState& state) {
    g_journalDamaged = true;
    state.keepBackupAside = true;
    // A file met unread (damage.unread) is not read now either.
    const std::optional<QByteArray> bytes =
        damage.unread ? std::nullopt : fileBytes(g_databasePath);
    const auto [copy, copyFailure] = keepDamagedCopy(bytes);
    state.keepDamagedCopy = copyFailure.has_value();
    const QString where = damage.line == 0 ? damage.cause
                                           : QStringLiteral("line %1, column %2: %3")
                                                 .arg(damage.line)
                                                 .arg(damage.column)
                                                 .arg(damage.cause);
    LogString(QStringLiteral("Journal %1 is damaged at %2").arg(g_databasePath, where));
    const DateEntryList& entries = dateEntries();
    QString read;
    // Three cases: the file was not read at all, it was read but gave no entries, or entries were
    // read before the reading stopped.
    if (damage.unread) {
        read = damage.cause.left(1).toUpper() + damage.cause.mid(1) +
               QStringLiteral(": Duderud did not read it.");
    } else if (damage.line == 0) {
        read = damage.cause.left(1).toUpper() + damage.cause.mid(1) +
               QStringLiteral(": Duderud read no entries from it.");
    } else {
        // Days written in several entries are counted as days, as a
        // backup's are.
        if (damage.entries > entries.count())
            read = QStringLiteral("Duderud read %1 written in %2 entries")
                       .arg(dayCount(entries.count()))
                       .arg(damage.entries);
        else
            read = entries.count() == 1
                       ? QStringLiteral("Duderud read 1 entry")
                       : QStringLiteral("Duderud read %1 entries").arg(entries.count());
        if (!entries.isEmpty())
            read += QStringLiteral(" (the latest for %1)")
                        .arg(entries.at(entries.count() - 1).shortDate());
        // Either the reading stopped at the damage, or it passed over the rest of a part and read
        // on, possibly to stop again later.
        if (damage.passedOver.isEmpty())
            read +=
                QStringLiteral(" and then stopped at %1. What follows it is missing.").arg(where);
        else if (damage.thenStopped.isEmpty())
            read += QStringLiteral(". It passed over the rest of %1 from %2, and read on after it.")
                        .arg(damage.passedOver, where);
        else
            read += QStringLiteral(". It passed over the rest of %1 from %2, read on after it, "
                                   "and then stopped at %3. What follows it is missing.")
                        .arg(damage.passedOver, where, damage.thenStopped);
    }
    QString kept;
    if (copyFailure) {
        LogString(QStringLiteral("Can't keep damaged journal as %1: %2").arg(copy, *copyFailure));
        kept = QStringLiteral(" The damaged file could not be kept beside it (%1). It stays in "
                              "place: a save keeps a copy of it first, and saves only when it "
                              "can.")
                   .arg(*copyFailure);
        // With no copy kept, the backup is kept aside as well, since a save would otherwise
        // replace it.
        if (QFileInfo(backupPathOf(g_databasePath)).isFile())
            kept += QStringLiteral(" The backup \"%1\" is kept under a name of its own then.")
                        .arg(QFileInfo(backupPathOf(g_databasePath)).fileName());
    } else {
        kept = QStringLiteral(" The file as it was is kept as \"%1\" in the journal folder.")
                   .arg(QFileInfo(copy).fileName());
    }
    const QString message = QStringLiteral("The journal file is damaged.");
    // The backup is offered only while the damaged file is safely kept:
    // opening it puts the backup in the journal's place.
    const QString backup = backupPathOf(g_databasePath);
    // No offer when the reading forbids it or the copy failed, because opening the backup would
    // leave the damaged file with no copy.
    const std::optional<BackupSummary> summary =
        reading.offerBackup && !copyFailure ? summarizeBackup(backup, bytes) : std::nullopt;
    // A backup too large to read is no journal to offer: it is kept as it is.
    if (const QFileInfo backupFile(backup);
        backupFile.isFile() && backupFile.size() > kLargestJournalBytes)
        kept += QStringLiteral(" The backup \"%1\" holds %2, more than any journal Duderud "
                               "writes (%3 at most): it was not read either, and is kept as it "
                               "is under a name of its own at the next save.")
                    .arg(backupFile.fileName(), sizeInMegabytes(backupFile.size()),
                         largestJournalSize());
    const JournalHooks& hooks = journalHooks();
    // Without an offer only an alert is shown, and reading.openBackup is left as it was.
    if (!summary) {
        if (hooks.alert)
            hooks.alert(message, read + kept);
        return;
    }
    const QString offer =
        QStringLiteral(" The backup \"%1\", saved %2, holds %3 (the latest for %4). Open the "
                       "backup instead? It then takes the journal's place; the damaged file stays "
                       "kept. Otherwise the backup is kept as it is at the next save.")
            .arg(QFileInfo(backup).fileName(),
                 QLocale(QLocale::English)
                     .toString(summary->saved, QStringLiteral("yyyy MMMM d, HH:mm")))
            .arg(dayCount(summary->days.count), summary->days.latest);
    const QStringList buttons = {QStringLiteral("Open the Backup"),
                                 QStringLiteral("Keep What Was Read")};
    // Starts at "Keep What Was Read": with no ask hook, or an ask ended by a signal (-1), the
    // backup is not opened.
    int answer = 1;
    if (hooks.ask)
        answer = hooks.ask(message, read + kept + offer, buttons);
    else if (hooks.alert)
        hooks.alert(message, read + kept + offer);
    reading.openBackup = answer == 0;
}

// Maps the decoded text's stray places to byte offsets in `text`, then to the entries holding
// them, names those entries' days and keeps a copy of the file as it was.
void reportStrayBytes(const XmlFileText& decoded, QByteArrayView text,
                      const std::vector<EntryPlace>& entries, JournalFileState& state) {
    const auto [days, elsewhere] =
        entriesAt(entries, utf8Places(decoded.text, decoded.strayBytes, text));
    QStringList names;
    for (const int32_t day : days) {
        const PimDateEntry* const entry = dateEntries().findDay(day);
        // A day whose entry is not found in the list read is named by its number.
        names.append(entry ? entry->shortDate() : QString::number(day));
    }
    if (elsewhere)
        names.append(QStringLiteral("a part of the file that is no entry"));
    // The log names them all; the alert as many as it can show at once.
    QStringList shown = names.first(std::min(names.size(), kMostNamedEntries));
    if (const qsizetype more = names.size() - shown.size(); more > 0)
        shown.append(QStringLiteral("and %1 more").arg(more));
    // The file's bytes as read now are kept, an identical kept copy being reused.
    const auto [copy, copyFailure] = keepDamagedCopy(fileBytes(g_databasePath));
    state.keepDamagedCopy = copyFailure.has_value();
    const QString& encoding = decoded.encoding;
    // The wording follows the encoding: UTF-8 counts stray bytes, US-ASCII and other encodings
    // count characters or places.
    const bool utf8 = encoding == u"UTF-8";
    const qsizetype count = decoded.strayBytes.size();
    LogString(QStringLiteral("Journal %1 has %2 %3 that are not %4, in %5")
                  .arg(g_databasePath)
                  .arg(count)
                  .arg(utf8 ? QStringLiteral("bytes") : QStringLiteral("characters"), encoding,
                       names.join(QStringLiteral(", "))));
    QString read;
    if (utf8) {
        read = count == 1
                   ? QStringLiteral("Duderud read every entry, and read the byte that was not UTF-8 "
                                    "as a Latin-1 letter (or as \uFFFD where no letter fits). It "
                                    "was in: ")
                   : QStringLiteral("Duderud read every entry, and read the %1 bytes that were not "
                                    "UTF-8 as Latin-1 letters (or as \uFFFD where no letter "
                                    "fits). They were in: ")
                         .arg(count);
    } else if (encoding == u"US-ASCII") {
        read = count == 1
                   ? QStringLiteral("Duderud read every entry, and read the character that was "
                                    "not US-ASCII, as the file declares, as UTF-8 (or as a Latin-1 "
                                    "letter where it was not UTF-8 either). It was in: ")
                   : QStringLiteral("Duderud read every entry, and read the %1 characters that "
                                    "were not US-ASCII, as the file declares, as UTF-8 (or as "
                                    "Latin-1 letters where they were not UTF-8 either). They "
                                    "were in: ")
                         .arg(count);
    } else {
        // Half a surrogate pair, a value beyond Unicode or bytes left over
        // at the end: no letter is near what was meant.
        read = count == 1
                   ? QStringLiteral("Duderud read every entry, and read the bytes that were no "
                                    "%1 character as \uFFFD. They were in: ")
                         .arg(encoding)
                   : QStringLiteral("Duderud read every entry, and read the %1 places whose bytes "
                                    "were no %2 character as \uFFFD. They were in: ")
                         .arg(count)
                         .arg(encoding);
    }
    QString moreInfo = read + shown.join(QStringLiteral("; ")) +
                       QStringLiteral(". Please check those entries; the next save writes the "
                                      "journal as UTF-8.");
    if (copyFailure) {
        LogString(QStringLiteral("Can't keep journal as %1: %2").arg(copy, *copyFailure));
        // The copy failure is logged and told; the state set above makes a save try the copy again
        // first.
        moreInfo += QStringLiteral(" The file as it was could not be kept beside it (%1); a save "
                                   "keeps a copy of it first.")
                        .arg(*copyFailure);
    } else {
        moreInfo += QStringLiteral(" The file as it was is kept as \"%1\" in the journal folder.")
                        .arg(QFileInfo(copy).fileName());
    }
    // The alert's title names the encoding the file was read in, for example "not UTF-8 text".
    if (const auto& alert = journalHooks().alert)
        alert(QStringLiteral("Some of the journal file was not %1 text.").arg(encoding), moreInfo);
}

} // namespace JournalFileInternal
