#include "JournalFile.h"

#include "AppInfo.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalCatalogues.h"
#include "JournalState.h"
#include "LeadingInteger.h"
#include "MKMemory.h"
#include "MKOrderedPieces.h"
#include "MKPaths.h"
#include "MKUndoManager.h"
#include "MKXmlDecoder.h"
#include "MKXmlEncoder.h"
#include "MKXmlFileText.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimNotifications.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum JournalKey : int32_t {
    kKeyAcronym = 1,
    kKeyAcronyms = 2,
    kKeyAnniversaries = 3,
    kKeyAnniversary = 4,
    kKeyDate = 5,
    kKeyEntries = 6,
    kKeyEntry = 7,
    kKeyConfiguration = 8,
    kKeyConfigurations = 9,
    kKeyField = 10,
    kKeyMask = 11,
    kKeyNames = 12,
    kKeyVersion = 13,
    kKeyFix = 14,
    kKeyName = 15,
    kKeyView = 16,
    kKeyJournal = 17,
};

constexpr int32_t kJournalVersion = 1;

std::shared_ptr<const MKXmlKeyTable> journalKeys() {
    static const auto table = std::make_shared<const MKXmlKeyTable>(MKXmlKeyTable{
        {QStringLiteral("acronym"), kKeyAcronym},
        {QStringLiteral("acronyms"), kKeyAcronyms},
        {QStringLiteral("anniversaries"), kKeyAnniversaries},
        {QStringLiteral("anniversary"), kKeyAnniversary},
        {QStringLiteral("date"), kKeyDate},
        {QStringLiteral("entries"), kKeyEntries},
        {QStringLiteral("entry"), kKeyEntry},
        {QStringLiteral("configuration"), kKeyConfiguration},
        {QStringLiteral("configurations"), kKeyConfigurations},
        {QStringLiteral("field"), kKeyField},
        {QStringLiteral("mask"), kKeyMask},
        {QStringLiteral("names"), kKeyNames},
        {QStringLiteral("version"), kKeyVersion},
        {QStringLiteral("fix"), kKeyFix},
        {QStringLiteral("name"), kKeyName},
        {QStringLiteral("view"), kKeyView},
        {QStringLiteral("journal"), kKeyJournal},
    });
    return table;
}

// Slots of an entry element's children besides the 24 fields.
constexpr int kEntryWeather = kSlotWeatherColumn;
constexpr int kEntryImage = kSlotPictureColumn;

// The element names of the fields and slots, made once rather than for
// every element written.
const QString& slotTag(int slot) {
    static const std::array<QString, kFieldSlotCount> tags = [] {
        std::array<QString, kFieldSlotCount> made;
        for (int i = 0; i < kFieldSlotCount; ++i)
            made[size_t(i)] = g_fieldInfo[size_t(i)].key.toString();
        return made;
    }();
    return tags[size_t(slot)];
}

// The same names in UTF-8, for the writer, by slot.
const std::vector<MKXmlName>& slotNames() {
    static const std::vector<MKXmlName> names = [] {
        std::vector<MKXmlName> made;
        made.reserve(kFieldSlotCount);
        for (int i = 0; i < kFieldSlotCount; ++i)
            made.emplace_back(slotTag(i));
        return made;
    }();
    return names;
}

// While the entries are read, the decoder keys an entry's children by their
// slot: 100 + field number, or 100 + the weather or picture slot; any other
// name reads as 0.
constexpr int32_t kSlotKeyBase = 100;

std::shared_ptr<const MKXmlKeyTable> entryChildKeys() {
    static const auto table = [] {
        auto made = std::make_shared<MKXmlKeyTable>();
        for (const int slot : {kEntryWeather, kEntryImage})
            made->insert(slotTag(slot), kSlotKeyBase + slot);
        for (int field = 0; field < kJournalFieldCount; ++field)
            made->insert(slotTag(field), kSlotKeyBase + field);
        return std::shared_ptr<const MKXmlKeyTable>(std::move(made));
    }();
    return table;
}

// Reads the entry elements with the slot keys in force, then puts the
// decoder's own table back.
class EntryChildKeys {
public:
    explicit EntryChildKeys(MKXmlDecoder& decoder)
        : m_decoder(decoder), m_previous(decoder.keyDecoder()) {
        decoder.setKeyDecoder(entryChildKeys());
    }
    ~EntryChildKeys() { m_decoder.setKeyDecoder(m_previous); }
    EntryChildKeys(const EntryChildKeys&) = delete;
    EntryChildKeys& operator=(const EntryChildKeys&) = delete;

private:
    MKXmlDecoder& m_decoder;
    std::shared_ptr<const MKXmlKeyTable> m_previous;
};

// An integer attribute kept to its low 32 bits; 0 when absent.
int32_t low32Attribute(const MKXmlDecoder& decoder, const QString& name) {
    const std::optional<QString> text = decoder.stringAttributeForTag(name);
    return text ? int32_t(uint32_t(uint64_t(LeadingIntegerValue(*text)))) : 0;
}

// Passes over the rest of the open element whose start tag left `level`.
void skipRest(MKXmlDecoder& decoder, int64_t level) {
    while (decoder.getNextTag() && decoder.level() >= level)
        continue;
}

// One item of a list element; false when it fails its test.
bool readListItem(const MKXmlDecoder& decoder, int32_t listKey) {
    const QString& text = decoder.value();
    if (text.isEmpty())
        return false;
    switch (listKey) {
    case kKeyAcronyms: {
        const std::optional<QString> name = decoder.stringAttributeForTag(QStringLiteral("name"));
        if (!name)
            return false;
        g_acronyms.insert(*name, text);
        return true;
    }
    case kKeyAnniversaries: {
        const int32_t date = low32Attribute(decoder, QStringLiteral("date"));
        if (date == 0)
            return false;
        g_anniversaries.insert(date, text);
        return true;
    }
    case kKeyConfigurations:
        g_configurations.append({uint32_t(low32Attribute(decoder, QStringLiteral("mask"))), text});
        return true;
    case kKeyNames: {
        const std::optional<QString> key = decoder.stringAttributeForTag(QStringLiteral("field"));
        for (int field = 0; key && field < kJournalFieldCount; ++field) {
            if (g_fieldInfo[size_t(field)].key == *key) {
                g_fieldNames[field] = text;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Reads the items of a list element the decoder stands on. False when an item
// failed its test (the rest of the list is passed over; `stop` gets where the
// item begins) or the decoder stopped.
bool readList(MKXmlDecoder& decoder, int32_t listKey, uint64_t& stop) {
    if (decoder.endTag())
        return true;
    const int64_t level = decoder.level();
    while (decoder.getNextTag()) {
        if (decoder.level() < level)
            return true;
        if (!decoder.startTag())
            continue;
        if (!readListItem(decoder, listKey)) {
            stop = decoder.tagStart();
            skipRest(decoder, level);
            return false;
        }
    }
    return false;
}

QString listName(int32_t listKey) {
    switch (listKey) {
    case kKeyAcronyms:
        return QStringLiteral("acronyms");
    case kKeyAnniversaries:
        return QStringLiteral("anniversaries");
    case kKeyConfigurations:
        return QStringLiteral("field configurations");
    default:
        return QStringLiteral("field names");
    }
}

// Where the reading stopped and why.
struct Damage {
    QString cause;
    int64_t line = 0;
    int64_t column = 0;
};

Damage damageAt(const MKXmlDecoder& decoder, uint64_t index, const QString& cause) {
    const auto [line, column] = decoder.lineAndColumn(index);
    return {cause, line, column};
}

// The reading stopped at a failure of the decoder or at the end of the text
// with the journal still open. A strict reader tells a text that merely ends
// too early from one that is not XML where the decoder stopped.
Damage brokenText(const MKXmlDecoder& decoder) {
    QXmlStreamReader strict(decoder.text());
    while (!strict.atEnd())
        strict.readNext();
    if (strict.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return {QStringLiteral("the file ends there, too early"), strict.lineNumber(),
                strict.columnNumber() + 1};
    return damageAt(decoder, decoder.tagStart(), QStringLiteral("the XML is not valid there"));
}

// What the read under way may do besides reading: offer the backup when
// the journal is damaged.
struct ReadingState {
    bool offerBackup = false;
    bool openBackup = false;
};
ReadingState s_reading;
// Where the recovery files are written.
QString s_recoveryFolder;
// The journal read last was damaged and its backup has not yet been kept
// aside under a name of its own.
bool s_keepBackupAside = false;
// The damaged journal read last could not be kept beside it: until a copy
// is kept, no save may replace it.
bool s_keepDamagedCopy = false;

// The backup beside a journal file: "Duderud~" with the file's extension.
QString backupPathOf(const QString& journal) {
    const QFileInfo info(journal);
    return info.absolutePath() + QStringLiteral("/Duderud~.") + info.suffix();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An existing file beside `like` named "<its base name> (<word> ...)" with
// its extension that holds exactly `bytes`.
std::optional<QString> identicalCopy(const QString& like, const QString& word,
                                     const QByteArray& bytes) {
    const QFileInfo original(like);
    const QString nameFilter = original.completeBaseName() + QStringLiteral(" (") + word +
                               QStringLiteral(" *).") + original.suffix();
    const QFileInfoList copies =
        QDir(original.absolutePath()).entryInfoList({nameFilter}, QDir::Files, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() != bytes.size())
            continue;
        QFile file(copy.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return copy.absoluteFilePath();
    }
    return std::nullopt;
}

// A name beside `path` for a copy of it, "<base name> (<word> <now>)" with
// its extension, that no file has yet: two copies can be made within one second.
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

// What a backup holds, told when the journal beside it is damaged.
struct BackupSummary {
    QDateTime saved;
    uint64_t days = 0;
    QString latest;
};

// The entries of a journal read by `decoder` (with their pictures when
// `pictures`); none when it holds no journal this program can read.
std::optional<std::vector<std::unique_ptr<PimDateEntry>>>
entriesOf(const std::unique_ptr<MKXmlDecoder>& decoder, bool pictures) {
    if (!decoder)
        return std::nullopt;
    decoder->setKeyDecoder(journalKeys());
    if (!decoder->getNextTag() || decoder->key() != kKeyJournal ||
        decoder->integerAttributeForTag(QStringLiteral("version")) > kJournalVersion)
        return std::nullopt;
    std::vector<std::unique_ptr<PimDateEntry>> entries;
    while (decoder->getNextTag()) {
        if (decoder->startTag() && decoder->key() == kKeyEntries) {
            ReadDateEntries(*decoder, entries, pictures);
            break;
        }
    }
    return entries;
}

// The backup of a damaged journal, when it is a journal with entries and
// not the same file as the damaged one.
std::optional<BackupSummary> summarizeBackup(const QString& backup, const QByteArray& damaged) {
    const QByteArray bytes = fileBytes(backup);
    if (bytes.isEmpty() || bytes == damaged)
        return std::nullopt;
    const auto read = entriesOf(MKXmlDecoder::createWithStringOrData(bytes), false);
    if (!read || read->empty())
        return std::nullopt;
    const auto& entries = *read;
    const auto latest =
        std::max_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a->dayIndex() < b->dayIndex();
        });
    return BackupSummary{QFileInfo(backup).lastModified(), uint64_t(entries.size()),
                         (*latest)->shortDate()};
}

// The journal file as it is, kept beside it as "<name> (damaged <when>)"
// unless an identical copy is there already: a copy, else (on a full disk,
// say) a hard link, which needs no room.
struct DamagedCopy {
    QString path;
    std::optional<QString> failure;
};
DamagedCopy keepDamagedCopy(const QByteArray& bytes) {
    if (const std::optional<QString> existing =
            identicalCopy(g_databasePath, QStringLiteral("damaged"), bytes))
        return {*existing, std::nullopt};
    const QString copy = freeCopyPath(g_databasePath, QStringLiteral("damaged"));
    const std::optional<QString> copyFailure = CopyFileDurably(g_databasePath, copy);
    if (copyFailure && ::linkat(AT_FDCWD, QFile::encodeName(g_databasePath).constData(), AT_FDCWD,
                                QFile::encodeName(copy).constData(), AT_SYMLINK_FOLLOW) == 0)
        return {copy, std::nullopt};
    return {copy, copyFailure};
}

// Keeps the file as it was beside it, unless an identical copy is there
// already, and tells the user how much was read. When the backup beside it
// is a whole journal, offers to open the backup instead. A damage without
// a line is a file that holds nothing at all.
void reportDamage(const Damage& damage) {
    g_journalDamaged = true;
    s_keepBackupAside = true;
    const QByteArray bytes = fileBytes(g_databasePath);
    const auto [copy, copyFailure] = keepDamagedCopy(bytes);
    s_keepDamagedCopy = copyFailure.has_value();
    const QString where = damage.line == 0 ? damage.cause
                                           : QStringLiteral("line %1, column %2: %3")
                                                 .arg(damage.line)
                                                 .arg(damage.column)
                                                 .arg(damage.cause);
    LogString(QStringLiteral("Journal %1 is damaged at %2").arg(g_databasePath, where));
    const DateEntryList& entries = dateEntries();
    QString read;
    if (damage.line == 0) {
        read = QStringLiteral("The file is empty: it holds no entries.");
    } else {
        read = QStringLiteral("Duderud read %1 entries").arg(entries.count());
        if (!entries.isEmpty())
            read += QStringLiteral(" (the latest for %1)")
                        .arg(entries.at(entries.count() - 1).shortDate());
        read += QStringLiteral(" and then stopped at %1. What follows it is missing.").arg(where);
    }
    QString kept;
    if (copyFailure) {
        LogString(QStringLiteral("Can't keep damaged journal as %1: %2").arg(copy, *copyFailure));
        kept = QStringLiteral(" The damaged file could not be kept beside it (%1). It stays in "
                              "place: a save keeps a copy of it first, and saves only when it "
                              "can.")
                   .arg(*copyFailure);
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
    const std::optional<BackupSummary> summary =
        s_reading.offerBackup && !copyFailure ? summarizeBackup(backup, bytes) : std::nullopt;
    const JournalHooks& hooks = journalHooks();
    if (!summary) {
        if (hooks.alert)
            hooks.alert(message, read + kept);
        return;
    }
    const QString offer =
        QStringLiteral(" The backup \"%1\", saved %2, holds %3 days (the latest for %4). Open the "
                       "backup instead? It then takes the journal's place; the damaged file stays "
                       "kept. Otherwise the backup is kept as it is at the next save.")
            .arg(QFileInfo(backup).fileName(),
                 QLocale(QLocale::English)
                     .toString(summary->saved, QStringLiteral("yyyy MMMM d, HH:mm")))
            .arg(summary->days)
            .arg(summary->latest);
    const QStringList buttons = {QStringLiteral("Open the Backup"),
                                 QStringLiteral("Keep What Was Read")};
    int answer = 1;
    if (hooks.ask)
        answer = hooks.ask(message, read + kept + offer, buttons);
    else if (hooks.alert)
        hooks.alert(message, read + kept + offer);
    s_reading.openBackup = answer == 0;
}

bool namedByAnotherEntry(const QString& path, const PimDateEntry& entry) {
    for (const auto& other : dateEntries()) {
        if (other.get() != &entry && other->imagePath() == path)
            return true;
    }
    return false;
}

// Where an entry's picture is kept: the day and the picture's extension. An
// entry moved to another day keeps its picture's name, so the day's name may
// be another entry's picture; and a day's earlier picture stays on disk while
// the backup, a kept copy or Undo still names it. A name that is taken either
// way gets a number after the day, so a new picture never replaces a file.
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

// Writes an entry from what it holds; its picture has been moved into the
// "Pictures" folder before. Reads only, so that several entries can be
// written at once on different threads. `leaves` is room kept from entry to
// entry.
void writeEntry(MKXmlEncoder& encoder, const PimDateEntry& entry, std::vector<MKXmlLeaf>& leaves) {
    static const MKXmlName entryTag(QStringLiteral("entry"));
    static const MKXmlName dateName(QStringLiteral("date"));
    encoder.addAttribute(dateName, entry.dayIndex());
    encoder.openTag(entryTag);
    const std::vector<MKXmlName>& names = slotNames();
    // Most fields are written from the stored text itself; only the values
    // fieldValue() makes are made.
    const std::optional<QString> anniversary = entry.fieldValue(kFieldAnniversaries);
    const std::optional<QString> pictureMark = entry.fieldValue(kFieldPicture);
    leaves.clear();
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (field == kFieldDate)
            continue;
        // A catalogue read in this run adds its titles again at the next
        // read: only the text the journal itself held is stored.
        const bool imported =
            (field == kFieldBooks && g_haveBookDatabase) ||
            ((field == kFieldMovies || field == kFieldVideos) && g_haveMovieDatabase);
        const std::optional<QString>& value = imported ? entry.valueBeforeImport(field)
                                              : field == kFieldAnniversaries ? anniversary
                                              : field == kFieldPicture       ? pictureMark
                                                                       : entry.storedValue(field);
        if (value && !value->isEmpty())
            leaves.push_back({&names[size_t(field)], *value});
    }
    encoder.addTags(leaves);
    if (entry.weatherMask() != 0)
        encoder.addTag(names[kEntryWeather], int64_t(entry.weatherMask()));
    if (const std::optional<QString>& picture = entry.imagePath();
        picture && isInPicturesFolder(*picture))
        encoder.addTag(names[kEntryImage], QStringView(*picture).mid(g_picturesPath.size() + 1));
    encoder.closeTag(entryTag);
}

struct ListItem {
    QString attribute;
    QString text;
};

// Writes a list element with one item element per item, the attribute
// first; nothing when no item is left. Items the reader would refuse (an
// empty attribute or text) are left out, so that one of them cannot end the
// reading of its list and drop the items after it.
void writeList(MKXmlEncoder& encoder, const QString& tag, const QString& itemTag,
               const QString& attributeName, const QList<ListItem>& items) {
    bool opened = false;
    for (const ListItem& item : items) {
        if (item.attribute.isEmpty() || item.text.isEmpty())
            continue;
        if (!opened)
            encoder.openTag(tag);
        opened = true;
        encoder.addAttribute(attributeName, item.attribute);
        encoder.addTag(itemTag, std::optional<QString>(item.text));
    }
    if (opened)
        encoder.closeTag(tag);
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

// The pictures the backups name: "Duderud~", a backup kept aside, a damaged
// file kept beside the journal and the recovery files, so that opening any
// of them finds its pictures, by file name. None when one of them cannot be read.
std::optional<QHash<QString, QSet<QString>>> picturesOfBackups() {
    const QDir folder(QFileInfo(g_databasePath).absolutePath());
    QFileInfoList files = folder.entryInfoList(
        {QStringLiteral("Duderud~.xml"), QStringLiteral("Duderud~.xml_pp"),
         QStringLiteral("Duderud~ (kept *).xml*"), QStringLiteral("Duderud (damaged *).xml*")},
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

// Removes the pictures of the "Pictures" folder that no entry and no backup
// names: only regular files with the names the program gives pictures, never
// a link, and nothing at all when "Pictures" is itself a link out of the
// journal folder. Answers whether a picture stays only because a backup
// names it, so that the next save looks again.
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

} // namespace

namespace {

// The entries written as one piece, on one thread, and handed on at a time
// while the text is written into a file: about 200 KB, large enough for few
// system calls, small enough to stay in the processor's cache.
constexpr uint64_t kEntriesPerPiece = 512;
// The room a piece's writer starts with.
constexpr uint64_t kPieceRoom = 320 * 1024;
// How often a piece being made asks whether it is still wanted.
constexpr uint64_t kEntriesBetweenChecks = 32;

// How many pieces are made before the saving thread takes the first: while
// it keeps the backup, which can take as long as making a third of a large
// journal, the workers go ahead. A few pieces, so the text is never held whole.
constexpr qsizetype kPiecesAheadOfTheFile = 8;

// The entries' text, made a piece at a time on worker threads from the
// moment this is made until it goes. Moving pictures changes entries and
// files, so it is done before, in the entries' order.
class EntryPieces {
public:
    EntryPieces()
        : m_pieces(
              qsizetype((m_count + kEntriesPerPiece - 1) / kEntriesPerPiece),
              [this](qsizetype piece, const PieceAbandoned& abandoned) {
                  return make(piece, abandoned);
              },
              kPiecesAheadOfTheFile) {}

    bool handOn(const std::function<bool(QByteArray&& piece)>& handOn) {
        return m_pieces.handOn(handOn);
    }

private:
    // A writer standing where the entries go: inside "journal" and "entries".
    static MKXmlEncoder writerForEntries() {
        MKXmlEncoder writer;
        writer.openTag(QStringLiteral("journal"));
        writer.openTag(QStringLiteral("entries"));
        return writer.createForChildren();
    }

    QByteArray make(qsizetype piece, const PieceAbandoned& abandoned) const {
        MKXmlEncoder part = m_children.createForChildren(kPieceRoom);
        std::vector<MKXmlLeaf> leaves;
        leaves.reserve(kJournalFieldCount);
        const uint64_t end = std::min(m_count, uint64_t(piece + 1) * kEntriesPerPiece);
        for (uint64_t index = uint64_t(piece) * kEntriesPerPiece; index < end; ++index) {
            if (index % kEntriesBetweenChecks == 0 && abandoned())
                return QByteArray();
            writeEntry(part, m_entries.at(index), leaves);
        }
        return part.utf8();
    }

    const DateEntryList& m_entries = dateEntries();
    const uint64_t m_count = m_entries.count();
    const MKXmlEncoder m_children = writerForEntries();
    // Last, so that the workers stop before what they read goes.
    OrderedPieces m_pieces;
};

// Moves every picture not yet in the "Pictures" folder there; the first
// failure ends the moves and is answered.
std::optional<QString> movePicturesIntoFolder() {
    for (const auto& entry : dateEntries()) {
        if (!entry->imagePath())
            continue;
        if (std::optional<QString> failure = movePictureIntoFolder(*entry))
            return failure;
    }
    return std::nullopt;
}

// Writes the journal's document, the entries from `pieces` (made after the
// pictures were moved); with a writer each piece is handed to it as it is
// put in, and the encoder keeps no more than a piece. Making it stops when
// the writer fails.
void writeJournal(MKXmlEncoder& encoder, EntryPieces& pieces, const PieceWriter* write) {
    bool writing = true;
    const auto handOn = [&] {
        encoder.drain([&](const char* data, size_t size) { writing = (*write)(data, size); });
    };
    const QString journalTag = QStringLiteral("journal");
    encoder.addAttribute(QStringLiteral("version"), kJournalVersion);
    encoder.addAttribute(QStringLiteral("app"), AppInfo::versionString());
    encoder.openTag(journalTag);
    if (g_compactLayout)
        encoder.addTag(QStringLiteral("fix"), int32_t(1));
    encoder.addTag(QStringLiteral("date"), g_dayIndex);
    encoder.addTag(QStringLiteral("view"), g_viewMode);

    QList<ListItem> anniversaries;
    for (auto item = g_anniversaries.cbegin(); item != g_anniversaries.cend(); ++item)
        anniversaries.append({QString::number(item.key()), item.value()});
    writeList(encoder, QStringLiteral("anniversaries"), QStringLiteral("anniversary"),
              QStringLiteral("date"), anniversaries);
    QList<ListItem> names;
    for (int field = 0; field < kJournalFieldCount; ++field)
        names.append({slotTag(field), g_fieldNames.value(field)});
    writeList(encoder, QStringLiteral("names"), QStringLiteral("name"), QStringLiteral("field"),
              names);
    QList<ListItem> configurations;
    for (const FieldConfiguration& configuration : g_configurations)
        configurations.append({QString::number(int32_t(configuration.mask)), configuration.string});
    writeList(encoder, QStringLiteral("configurations"), QStringLiteral("configuration"),
              QStringLiteral("mask"), configurations);
    QList<ListItem> acronyms;
    for (auto item = g_acronyms.cbegin(); item != g_acronyms.cend(); ++item)
        acronyms.append({item.key(), item.value()});
    writeList(encoder, QStringLiteral("acronyms"), QStringLiteral("acronym"),
              QStringLiteral("name"), acronyms);

    const QString entriesTag = QStringLiteral("entries");
    encoder.openTag(entriesTag);
    const bool complete = pieces.handOn([&](QByteArray&& piece) {
        encoder.appendChildren(std::move(piece));
        if (write)
            handOn();
        return writing;
    });
    if (!complete)
        return;
    encoder.closeTag(entriesTag);
    encoder.closeTag(journalTag);
    if (write)
        handOn();
}

// Keeps the backup under a name of its own, "Duderud~ (kept <when>)", that
// no save replaces, unless an identical copy is there already; answers the
// reason and the path when it cannot be kept.
std::optional<QString> keepBackupAside(const QString& backup) {
    if (!QFileInfo(backup).isFile())
        return std::nullopt;
    if (identicalCopy(backup, QStringLiteral("kept"), fileBytes(backup)))
        return std::nullopt;
    const QString kept = freeCopyPath(backup, QStringLiteral("kept"));
    if (::link(QFile::encodeName(backup).constData(), QFile::encodeName(kept).constData()) != 0) {
        if (const std::optional<QString> copyFailure = CopyFileDurably(backup, kept)) {
            LogString(QStringLiteral("Can't keep the backup %1 as %2: %3")
                          .arg(backup, kept, *copyFailure));
            return QStringLiteral("The backup could not be kept aside: %1 (%2).")
                .arg(*copyFailure, kept);
        }
    }
    LogString(QStringLiteral("Kept the backup %1 as %2: the journal was read only in part")
                  .arg(backup, kept));
    return std::nullopt;
}

} // namespace

QByteArray JournalUtf8() {
    // The last file's size is a close guess at the text's size, which
    // spares the writer from growing its buffer again and again.
    const uint64_t lastSize = uint64_t(std::max<qint64>(QFileInfo(g_databasePath).size(), 0));
    MKXmlEncoder encoder(std::max(lastSize + lastSize / 8, dateEntries().count() * 400) + 4096);
    movePicturesIntoFolder();
    EntryPieces pieces;
    writeJournal(encoder, pieces, nullptr);
    return encoder.utf8();
}

QString JournalXml() {
    return QString::fromUtf8(JournalUtf8());
}

namespace {

// The last save failed because its backup could not be replaced.
bool s_saveFailedAtTheBackup = false;

bool saveJournal(QString* failure, bool replaceBackup) {
    // Until its password is given the journal in memory is empty, and
    // saving it would replace the real one.
    if (g_passwordPending) {
        LogString(QStringLiteral("Can't save before the journal's password is given"));
        if (failure)
            *failure = QStringLiteral("The journal's password has not been given yet.");
        return false;
    }
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    // Pictures first: one that cannot be moved (a full disk, "Pictures" not
    // a folder) fails the save before any file changes, and stays where it
    // is, named by its entry.
    if (const std::optional<QString> moveFailure = movePicturesIntoFolder())
        return fail(*moveFailure);
    // Without a password the file is the journal's text, written into the
    // file as it is made.
    std::optional<QByteArray> enciphered;
    if (g_passwordHash) {
        enciphered = JournalFileBytes(JournalXml());
        if (!enciphered)
            return fail(QStringLiteral("The journal could not be enciphered."));
    }
    const QFileInfo current(g_databasePath);
    const QString folder = current.absolutePath() + u'/';
    const QString backup = backupPathOf(g_databasePath);
    // The journal is written plain or enciphered; the backup of the other
    // form is then out of date.
    const bool isEnciphered = g_passwordHash.has_value();
    const QString extension = isEnciphered ? QStringLiteral("xml_pp") : QStringLiteral("xml");
    const QString otherExtension = isEnciphered ? QStringLiteral("xml") : QStringLiteral("xml_pp");
    const QString newPath = folder + current.completeBaseName() + u'.' + extension;

    // A damaged journal that could not be kept beside it at the read is
    // kept first: the save would make it the backup, and the next one would
    // let it go.
    if (s_keepDamagedCopy && QFileInfo::exists(g_databasePath)) {
        const auto [copy, copyFailure] = keepDamagedCopy(fileBytes(g_databasePath));
        if (copyFailure) {
            LogString(
                QStringLiteral("Can't keep damaged journal as %1: %2").arg(copy, *copyFailure));
            return fail(QStringLiteral("The damaged journal file could not be kept beside it, and "
                                       "it is not replaced before it is: %1 (%2).")
                            .arg(*copyFailure, copy));
        }
        LogString(QStringLiteral("Kept the damaged journal %1 as %2").arg(g_databasePath, copy));
        s_keepDamagedCopy = false;
    }
    // After a read that stopped at damage the backup is the last whole
    // journal: it is kept under a name of its own before a save replaces it.
    if (g_journalDamaged && s_keepBackupAside) {
        if (const std::optional<QString> keepFailure = keepBackupAside(backup))
            return fail(*keepFailure);
        s_keepBackupAside = false;
    }
    // The entries' pieces are begun at once, while the file is opened.
    std::optional<EntryPieces> pieces;
    if (!enciphered)
        pieces.emplace();
    const TextProducer text = [&enciphered, &pieces](const PieceWriter& write) {
        if (enciphered) {
            write(enciphered->constData(), size_t(enciphered->size()));
            return;
        }
        MKXmlEncoder encoder(kPieceRoom);
        writeJournal(encoder, *pieces, &write);
    };

    const std::optional<ReplaceFileFailure> replaced =
        ReplaceFile(g_databasePath, newPath, replaceBackup ? backup : QString(), text);
    if (replaced && replaced->stage == ReplaceFileFailure::Stage::Backup) {
        s_saveFailedAtTheBackup = true;
        LogString(QStringLiteral("Can't rename previous version %1 to %2: %3")
                      .arg(g_databasePath, backup, replaced->reason));
        return fail(QStringLiteral("%1 (%2).").arg(replaced->reason, backup));
    }
    if (replaced && replaced->stage == ReplaceFileFailure::Stage::Write) {
        LogString(QStringLiteral("Can't write database %1: %2").arg(newPath, replaced->reason));
        return fail(QStringLiteral("%1 (%2).").arg(replaced->reason, newPath));
    }
    // The new file is in place, but its folder may not yet be on the disk:
    // the save is done, and the user is told.
    if (replaced) {
        LogString(QStringLiteral("Can't flush the folder of %1 to the disk: %2")
                      .arg(newPath, replaced->reason));
        if (const auto& alert = journalHooks().alert)
            alert(QStringLiteral("The journal was saved, but not flushed to the disk."),
                  QStringLiteral("Its folder could not be flushed to the disk (%1): the journal "
                                 "is in place, but a power cut before the system writes it "
                                 "could lose this save.")
                      .arg(replaced->reason));
    }
    g_databasePath = newPath;
    g_databaseStamp = StampOfFile(newPath);
    // Removed only now, so a backup is there at every moment; when the form
    // just changed, that name is the new backup itself.
    if (const QString stale = folder + QStringLiteral("Duderud~.") + otherExtension;
        stale != backup)
        QFile::remove(stale);
    // A save of the other form that was cut off may have left its file; it
    // is older than the journal just written.
    if (const QString other = folder + current.completeBaseName() + u'.' + otherExtension;
        QFileInfo::exists(other))
        QFile::remove(other);
    if (isEnciphered && current.suffix() != extension) {
        if (const std::optional<QString> kept =
                EncipherPlainBackup(backup, folder + QStringLiteral("Duderud~.") + extension);
            kept && journalHooks().alert)
            journalHooks().alert(
                QStringLiteral("The backup could not be enciphered."),
                QStringLiteral("The journal is saved with its password, but its backup could not "
                               "be enciphered (%1). The backup \"%2\" is kept as it was, "
                               "readable without the password, until the next save.")
                    .arg(*kept, QFileInfo(backup).fileName()));
    }
    if (g_checkDeletedImages)
        g_checkDeletedImages = deleteUnusedPictures();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kRelayoutNotification));
    g_dirty = false;
    MKUndoManager::sharedInstance().clearUndo();
    return true;
}

} // namespace

bool SaveJournal(QString* failure) {
    s_saveFailedAtTheBackup = false;
    return saveJournal(failure, true);
}

bool SaveFailedAtTheBackup() {
    return s_saveFailedAtTheBackup;
}

bool SaveJournalKeepingTheBackup(QString* failure) {
    s_saveFailedAtTheBackup = false;
    return saveJournal(failure, false);
}

void SetRecoveryFolder(const QString& folder) {
    s_recoveryFolder = folder;
}

std::optional<QString> SaveRecoveryCopy(QString* failure) {
    const QString folder = s_recoveryFolder;
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    if (g_passwordPending)
        return fail(QStringLiteral("The journal's password has not been given yet."));
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("The folder can't be made (%1).").arg(folder));
    const QString extension = g_passwordHash ? QStringLiteral("xml_pp") : QStringLiteral("xml");
    const QString path =
        freeCopyPath(folder + QStringLiteral("/Duderud.") + extension, QStringLiteral("recovered"));
    // A picture whose move into "Pictures" failed would stay only where it
    // waits (a folder logout may clear): it goes with the recovery file, into
    // a folder of its own under the name it would have in "Pictures", and the
    // recovery file names it so. The entries name their pictures as before.
    movePicturesIntoFolder();
    const QString picturesFolder = RecoveryPicturesFolder(path);
    std::vector<std::pair<PimDateEntry*, QString>> waiting;
    for (const auto& entry : dateEntries()) {
        const std::optional<QString>& picture = entry->imagePath();
        if (!picture || isInPicturesFolder(*picture) || !QFileInfo(*picture).isFile())
            continue;
        const QString name = QFileInfo(pictureDestination(*entry, *picture)).fileName();
        if (!QDir().mkpath(picturesFolder) ||
            CopyFileDurably(*picture, picturesFolder + u'/' + name)) {
            LogString(QStringLiteral("Can't keep picture %1 with the recovery file in %2")
                          .arg(*picture, picturesFolder));
            continue;
        }
        waiting.emplace_back(entry.get(), *picture);
        entry->setImagePath(g_picturesPath + u'/' + name);
    }
    const std::optional<QByteArray> bytes = JournalFileBytes(JournalXml());
    for (const auto& [entry, picture] : waiting)
        entry->setImagePath(picture);
    if (!bytes)
        return fail(QStringLiteral("The journal could not be enciphered."));
    if (const auto written = ReplaceFile(path, path, QString(), *bytes))
        return fail(QStringLiteral("%1 (%2).").arg(written->reason, path));
    return path;
}

QString RecoveryPicturesFolder(const QString& recoveryFile) {
    const QFileInfo file(recoveryFile);
    return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(" Pictures");
}

QStringList RecoveryCopiesNewerThanJournal() {
    if (s_recoveryFolder.isEmpty())
        return {};
    const std::optional<FileStamp> journal = StampOfFile(g_databasePath);
    QStringList copies;
    const QFileInfoList found = QDir(s_recoveryFolder)
                                    .entryInfoList({QStringLiteral("Duderud (recovered *).xml"),
                                                    QStringLiteral("Duderud (recovered *).xml_pp")},
                                                   QDir::Files, QDir::Name);
    for (const QFileInfo& copy : found) {
        const std::optional<FileStamp> stamp = StampOfFile(copy.absoluteFilePath());
        if (stamp && (!journal || stamp->modifiedNanoseconds > journal->modifiedNanoseconds))
            copies.append(copy.absoluteFilePath());
    }
    return copies;
}

QString JournalFileToRead(const QString& folder) {
    const QString plain = folder + QStringLiteral("/Duderud.xml");
    const QString enciphered = folder + QStringLiteral("/Duderud.xml_pp");
    const std::optional<FileStamp> plainStamp = StampOfFile(plain);
    const std::optional<FileStamp> encipheredStamp = StampOfFile(enciphered);
    if (plainStamp && encipheredStamp)
        return encipheredStamp->modifiedNanoseconds > plainStamp->modifiedNanoseconds ? enciphered
                                                                                      : plain;
    if (plainStamp)
        return plain;
    return encipheredStamp ? enciphered : QString();
}

bool ReadDateEntries(MKXmlDecoder& decoder, std::vector<std::unique_ptr<PimDateEntry>>& entries,
                     bool pictures, uint64_t* stop) {
    if (decoder.endTag())
        return true;
    const int64_t level = decoder.level();
    const EntryChildKeys keys(decoder);
    while (decoder.getNextTag()) {
        if (decoder.level() < level)
            return true;
        if (!decoder.startTag())
            continue;
        const int32_t day = low32Attribute(decoder, QStringLiteral("date"));
        if (day == 0) {
            if (stop)
                *stop = decoder.tagStart();
            skipRest(decoder, level);
            return false;
        }
        auto entry = std::make_unique<PimDateEntry>(day);
        bool stepped = true;
        if (!decoder.endTag()) {
            const int64_t inner = decoder.level();
            while ((stepped = decoder.getNextTag()) && decoder.level() >= inner) {
                if (!decoder.startTag())
                    continue;
                const int slot = decoder.key() - kSlotKeyBase;
                if (slot >= 0 && slot < kJournalFieldCount) {
                    entry->setValue(decoder.takeValue(), slot);
                } else if (slot == kEntryWeather) {
                    entry->setWeatherMask(uint64_t(decoder.longValue()));
                } else if (slot == kEntryImage && pictures) {
                    // A picture named in the file must be a file directly inside "Pictures".
                    if (isPlainFileName(decoder.value()))
                        entry->setImagePath(g_picturesPath + u'/' + decoder.value());
                    else
                        LogString(QStringLiteral("Ignored picture \"%1\" of %2: not a file name")
                                      .arg(decoder.value())
                                      .arg(day));
                }
            }
        }
        entries.push_back(std::move(entry));
        if (!stepped)
            return false;
    }
    return false;
}

bool ReadJournalXml(MKXmlDecoder& decoder, QString* failure) {
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    decoder.setKeyDecoder(journalKeys());
    if (!decoder.getNextTag())
        return fail(
            decoder.error().isEmpty()
                ? QStringLiteral("The file holds no XML element.")
                : QStringLiteral("The file is not well-formed XML: %1.").arg(decoder.error()));
    const int64_t version = decoder.integerAttributeForTag(QStringLiteral("version"));
    if (decoder.key() != kKeyJournal || version > kJournalVersion) {
        if (const auto& alert = journalHooks().alert)
            alert(QStringLiteral("Duderud compatibility problem."),
                  QStringLiteral("The journal database is newer than this version of Duderud. You "
                                 "need to upgrade to the latest version."));
        if (decoder.key() != kKeyJournal)
            return fail(QStringLiteral("The file is not a Duderud journal: it begins with <%1>.")
                            .arg(decoder.xmlTag()));
        return fail(QStringLiteral("The journal was written by a newer version of Duderud (file "
                                   "version %1; this version reads up to %2).")
                        .arg(version)
                        .arg(kJournalVersion));
    }

    // The first damage met is the one reported. Where the text ends inside an
    // element, the cut-off element is no damage of its own.
    std::optional<Damage> damage;
    {
        // The alert below may let the user interface look at the completion
        // lists, so they are put in order before it.
        const CompletionBatch completions;
        bool closed = false;
        int32_t fix = 0;
        while (!closed && decoder.getNextTag()) {
            if (!decoder.startTag()) {
                closed = decoder.key() == kKeyJournal;
                continue;
            }
            switch (decoder.key()) {
            case kKeyDate:
                g_dayIndex = decoder.integerValue();
                break;
            case kKeyView:
                g_viewMode = decoder.integerValue();
                break;
            case kKeyFix:
                fix = decoder.integerValue();
                break;
            case kKeyAcronyms:
            case kKeyAnniversaries:
            case kKeyConfigurations:
            case kKeyNames: {
                const int32_t listKey = decoder.key();
                uint64_t stop = decoder.tagStart();
                if (!readList(decoder, listKey, stop) && !damage && !decoder.isDone())
                    damage =
                        damageAt(decoder, stop,
                                 QStringLiteral("a damaged item of the %1").arg(listName(listKey)));
                break;
            }
            case kKeyEntries: {
                std::vector<std::unique_ptr<PimDateEntry>> entries;
                uint64_t stop = 0;
                const bool complete = ReadDateEntries(decoder, entries, true, &stop);
                for (const QString& line : dateEntries().addEntries(std::move(entries)))
                    LogString(line);
                if (!complete && !damage && !decoder.isDone())
                    damage = damageAt(decoder, stop, QStringLiteral("an entry without a date"));
                break;
            }
            default:
                break;
            }
        }
        if (!damage && (!decoder.error().isEmpty() || !closed))
            damage = brokenText(decoder);

        ImportCatalogues(fix);
    }
    if (damage)
        reportDamage(*damage);
    return true;
}

bool JournalFileChangedOnDisk() {
    return StampOfFile(g_databasePath) != g_databaseStamp;
}

namespace {

// Why a journal file gave no document: read again, on this failure path only,
// to tell an unreadable file from one that is not text or not XML.
QString ReasonFileHasNoDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file can't be read: %1.").arg(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The file can't be read: %1.").arg(file.errorString());
    QString encoding;
    if (!DecodeXmlFile(bytes, &encoding))
        return QStringLiteral("The file is in the encoding \"%1\", which Duderud does not read.")
            .arg(encoding);
    return QStringLiteral("The file is not XML.");
}

// How much of the file's start is looked at for its encoding.
constexpr qint64 kDeclarationPeek = 512;
// Room enough for an entry's start tag up to its day.
constexpr qsizetype kEntryTagRoom = 40;

// Whether the file holds nothing but white space: a journal cut off before
// its first element.
bool isEmptyFile(const QString& path) {
    constexpr qint64 kLargestEmpty = 4096;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() <= kLargestEmpty &&
           file.readAll().trimmed().isEmpty() && file.error() == QFileDevice::NoError;
}

// A reader of the journal file by its encoding. A UTF-8 file is decoded as it
// is read; another, or one with bytes that are not UTF-8, is decoded whole,
// and `decoded` then keeps its text with the places of those bytes.
std::unique_ptr<MKXmlDecoder> journalDecoder(const QString& path,
                                             std::optional<XmlFileText>& decoded) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    if (XmlFileEncoding(file.peek(kDeclarationPeek)) == QStringConverter::Utf8) {
        if (auto decoder = MKXmlDecoder::createWithFile(path))
            return decoder;
    }
    decoded = DecodeXmlFile(file.readAll());
    if (!decoded || file.error() != QFileDevice::NoError)
        return nullptr;
    return MKXmlDecoder::create(decoded->text);
}

// The days of the entries whose text holds the places `at` of `text`, and
// whether some are elsewhere.
std::pair<QList<int32_t>, bool> entriesAt(const QString& text, const QList<qsizetype>& at) {
    static const QRegularExpression date(QStringLiteral("^<entry\\s+date=\"(\\d+)\""));
    QList<int32_t> days;
    bool elsewhere = false;
    for (const qsizetype place : at) {
        const qsizetype start = text.lastIndexOf(QStringLiteral("<entry "), place);
        const qsizetype end = start < 0 ? -1 : text.indexOf(QStringLiteral("</entry>"), start);
        const QRegularExpressionMatch match =
            start < 0 ? QRegularExpressionMatch()
                      : date.match(QStringView(text).mid(start, kEntryTagRoom));
        if (!match.hasMatch() || (end >= 0 && end < place)) {
            elsewhere = true;
            continue;
        }
        const int32_t day = match.captured(1).toInt();
        if (!days.contains(day))
            days.append(day);
    }
    return {days, elsewhere};
}

// A UTF-8 journal with bytes that are not UTF-8 was read whole, each such
// byte as a Latin-1 letter (or U+FFFD): the file as it was is kept beside
// it, and the user is told which entries held them.
void reportStrayBytes(const XmlFileText& decoded) {
    const auto [days, elsewhere] = entriesAt(decoded.text, decoded.strayBytes);
    QStringList names;
    for (const int32_t day : days) {
        const PimDateEntry* const entry = dateEntries().findDay(day);
        names.append(entry ? entry->shortDate() : QString::number(day));
    }
    if (elsewhere)
        names.append(QStringLiteral("a part of the file that is no entry"));
    const auto [copy, copyFailure] = keepDamagedCopy(fileBytes(g_databasePath));
    s_keepDamagedCopy = copyFailure.has_value();
    LogString(QStringLiteral("Journal %1 has %2 bytes that are not UTF-8, in %3")
                  .arg(g_databasePath)
                  .arg(decoded.strayBytes.size())
                  .arg(names.join(QStringLiteral(", "))));
    const QString read =
        decoded.strayBytes.size() == 1
            ? QStringLiteral("Duderud read every entry, and read the byte that was not UTF-8 as a "
                             "Latin-1 letter (or as \uFFFD where no letter fits). It was in: ")
            : QStringLiteral("Duderud read every entry, and read the %1 bytes that were not UTF-8 "
                             "as Latin-1 letters (or as \uFFFD where no letter fits). They were "
                             "in: ")
                  .arg(decoded.strayBytes.size());
    QString moreInfo = read + names.join(QStringLiteral("; ")) +
                       QStringLiteral(". Please check those entries; the next save writes the "
                                      "journal as UTF-8.");
    if (copyFailure) {
        LogString(QStringLiteral("Can't keep journal as %1: %2").arg(copy, *copyFailure));
        moreInfo += QStringLiteral(" The file as it was could not be kept beside it (%1); a save "
                                   "keeps a copy of it first.")
                        .arg(*copyFailure);
    } else {
        moreInfo += QStringLiteral(" The file as it was is kept as \"%1\" in the journal folder.")
                        .arg(QFileInfo(copy).fileName());
    }
    if (const auto& alert = journalHooks().alert)
        alert(QStringLiteral("Some of the journal file was not UTF-8 text."), moreInfo);
}

} // namespace

namespace {

// Puts the journal back to what the start-up had before the read, for a
// read of another file.
void forgetReadJournal() {
    dateEntries().clear();
    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    for (QStringList* list : {&g_foodAutoCompleteStrings, &g_videoAutoCompleteStrings,
                              &g_project1AutoCompleteStrings, &g_project2AutoCompleteStrings})
        list->clear();
    g_pendingMovies.reset();
    g_pendingVideos.reset();
    g_haveMovieDatabase = false;
    g_haveBookDatabase = false;
    g_journalDamaged = false;
    s_keepBackupAside = false;
    s_keepDamagedCopy = false;
}

} // namespace

bool ReadCurrentFile(QString* failure) {
    g_fixedFile = false;
    g_databaseStamp = StampOfFile(g_databasePath);
    s_reading = ReadingState{};
    s_reading.offerBackup = true;
    s_keepDamagedCopy = false;
    bool read = true;
    if (isEmptyFile(g_databasePath)) {
        // Nothing at all is the most that can be cut off: met as damage,
        // with the backup offered.
        reportDamage(Damage{QStringLiteral("the file is empty"), 0, 0});
    } else {
        std::optional<XmlFileText> decoded;
        const std::unique_ptr<MKXmlDecoder> decoder = journalDecoder(g_databasePath, decoded);
        if (!decoder) {
            s_reading = ReadingState{};
            if (failure)
                *failure = ReasonFileHasNoDocument(g_databasePath);
            return false;
        }
        read = ReadJournalXml(*decoder, failure);
        if (read && decoded && !decoded->strayBytes.isEmpty())
            reportStrayBytes(*decoded);
    }
    const ReadingState reading = std::exchange(s_reading, ReadingState{});
    if (!read)
        return false;
    if (reading.openBackup) {
        // The damaged file is kept beside it; the backup takes its place
        // and is read as the journal, the backup itself staying as it is.
        const QString backup = backupPathOf(g_databasePath);
        const QByteArray bytes = fileBytes(backup);
        if (const auto replaced = ReplaceFile(g_databasePath, g_databasePath, QString(), bytes)) {
            LogString(QStringLiteral("Can't put the backup %1 in place of %2: %3")
                          .arg(backup, g_databasePath, replaced->reason));
            if (failure)
                *failure = QStringLiteral("The backup could not take the damaged journal's "
                                          "place: %1.")
                               .arg(replaced->reason);
            return false;
        }
        LogString(QStringLiteral("Opened the backup %1 in place of the damaged journal %2")
                      .arg(backup, g_databasePath));
        forgetReadJournal();
        return ReadCurrentFile(failure);
    }
    if (g_fixedFile)
        g_dirty = true;
    return true;
}
