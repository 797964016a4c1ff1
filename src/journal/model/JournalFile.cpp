// Reading the journal file: which file to read, its encoding, its entries,
// lists and settings, where the reading stopped and why, and going over to
// the backup when the user chooses it. Also the element names, and the
// entries and days of another journal file (a backup's), which the other
// files share.
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalCatalogues.h"
#include "JournalState.h"
#include "JournalXmlReader.h"
#include "MKMemory.h"
#include "MKPaths.h"
#include "MKXmlFileText.h"
#include "PimFields.h"
#include "XmlNamespaces.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

using namespace JournalFileInternal;

namespace {

// Reads the picture named by an entry's image element: a file directly
// inside "Pictures".
void readPictureName(const QString& name, PimDateEntry& entry) {
    if (isPlainFileName(name))
        entry.setImagePath(g_picturesPath + u'/' + name);
    else
        LogString(QStringLiteral("Ignored picture \"%1\" of %2: not a file name")
                      .arg(name)
                      .arg(entry.dayIndex()));
}

// The entries of the records, in their order. With `join`, entries of one
// day are joined as they are made, a line for each joined day logged: a day
// written many times then takes the memory of one entry, not of each. The
// entries the reading joined into a record are joined after it, each as it
// was read. `outer` is the scope of namespaces the entries stand in; `kept`
// is as EntryJoiner::finish gives it.
std::vector<std::unique_ptr<PimDateEntry>>
entriesFrom(std::vector<EntryRecord>& records, bool pictures, bool join = false,
            std::optional<XmlNamespaces::Scope> outer = std::nullopt,
            std::vector<OtherPictures::Kept>* kept = nullptr) {
    std::vector<std::unique_ptr<PimDateEntry>> entries;
    entries.reserve(records.size());
    // Where each day's entry stands in `entries` once made. Kept small: a
    // journal holds many days.
    struct FirstRecord {
        uint32_t entry : 31 = 0;
        uint32_t made : 1 = 0;
    };
    std::unordered_map<int32_t, FirstRecord> firstOfDay;
    EntryJoiner joiner(outer);
    for (EntryRecord& record : records) {
        FirstRecord* first = nullptr;
        if (join)
            first = &firstOfDay.try_emplace(record.day).first->second;
        auto entry = std::make_unique<PimDateEntry>(record.day);
        auto repeat = record.repeatStarts.begin();
        const auto end = [&](auto start) {
            return start == record.repeatStarts.end() ? record.fields.size() : size_t(*start);
        };
        for (size_t i = 0; i < end(repeat); ++i)
            entry->setValue(std::move(record.fields[i].second), record.fields[i].first);
        if (record.weather)
            entry->setWeatherMask(*record.weather);
        if (record.picture && pictures)
            readPictureName(*record.picture, *entry);
        PimDateEntry* day = entry.get();
        if (first) {
            if (!first->made) {
                first->entry = uint32_t(entries.size()) & 0x7fffffffu;
                first->made = 1;
            }
            day = first->entry < entries.size() ? entries[first->entry].get() : entry.get();
        }
        const bool stays = day == entry.get();
        if (stays) {
            entries.push_back(std::move(entry));
        } else {
            entry->setForeignXml(std::move(record.foreign));
            joiner.join(*day, *entry);
        }
        for (; repeat != record.repeatStarts.end(); ++repeat) {
            PimDateEntry later(record.day);
            for (size_t i = *repeat; i < end(repeat + 1); ++i) {
                auto& [slot, text] = record.fields[i];
                if (slot != kEntryImage)
                    later.setValue(std::move(text), slot);
                else if (pictures)
                    readPictureName(text, later);
            }
            joiner.join(*day, later);
        }
        if (const auto unchanged = record.repeats - uint32_t(record.repeatStarts.size()))
            joiner.count(*day, int(unchanged));
        if (stays) {
            // What the reading joined into the record of the later entries'
            // other program's parts is told after their texts, as a joining
            // tells them.
            if (record.repeats > 0)
                joiner.tellLaterParts(*day, record.foreign, record.laterElements,
                                      record.laterAttributes);
            day->setForeignXml(std::move(record.foreign));
        }
        // The texts are in the entries now; the room that held them goes.
        std::vector<std::pair<int, QString>>().swap(record.fields);
    }
    for (const QString& line : joiner.finish(kept))
        LogString(line);
    return entries;
}

// The text of a journal file as UTF-8 for the reader; none when its
// encoding is one this program does not read.
std::optional<QByteArray> readableText(const QByteArray& bytes) {
    std::optional<XmlFileText> decoded;
    return JournalTextAsUtf8(bytes, decoded);
}

} // namespace

namespace JournalFileInternal {

const QString& slotTag(int slot) {
    static const std::array<QString, kFieldSlotCount> tags = [] {
        std::array<QString, kFieldSlotCount> made;
        for (int i = 0; i < kFieldSlotCount; ++i)
            made[size_t(i)] = g_fieldInfo[size_t(i)].key.toString();
        return made;
    }();
    return tags[size_t(slot)];
}

std::optional<QByteArray> journalTextOf(const QString& path, const QByteArray& bytes) {
    if (!path.endsWith(QStringLiteral(".xml_pp")))
        return bytes;
    if (!g_passwordHash)
        return std::nullopt;
    return DecipheredJournalText(bytes, *g_passwordHash);
}

std::optional<std::vector<std::unique_ptr<PimDateEntry>>> entriesOf(const QByteArray& bytes,
                                                                    bool pictures) {
    const std::optional<QByteArray> text = readableText(bytes);
    if (!text)
        return std::nullopt;
    JournalDocument document = ReadJournalDocument(*text, true);
    if (document.rootName != u"journal" || document.version > kJournalVersion)
        return std::nullopt;
    return entriesFrom(document.entries, pictures);
}

std::optional<JournalDays> journalDaysOf(const QByteArray& bytes) {
    const std::optional<QByteArray> text = readableText(bytes);
    if (!text)
        return std::nullopt;
    // Joined as they are read, a day written many times takes the memory of
    // one entry; a day written in parts of the text far apart is still
    // counted once below.
    const JournalDocument document = ReadJournalDocument(*text, true, true);
    if (document.rootName != u"journal" || document.version > kJournalVersion)
        return std::nullopt;
    std::vector<int32_t> days;
    days.reserve(document.entries.size());
    for (const EntryRecord& record : document.entries)
        days.push_back(record.day);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty())
        return std::nullopt;
    return JournalDays{uint64_t(days.size()), PimDateEntry(days.back()).shortDate()};
}

} // namespace JournalFileInternal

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

std::vector<std::unique_ptr<PimDateEntry>> ReadDateEntries(const QByteArray& bytes,
                                                           bool pictures) {
    return entriesOf(bytes, pictures).value_or(std::vector<std::unique_ptr<PimDateEntry>>());
}

namespace {

// Puts the lists the file holds into the journal.
void takeLists(JournalLists& lists) {
    for (auto& [name, text] : lists.acronyms)
        g_acronyms.insert(name, std::move(text));
    for (auto& [date, text] : lists.anniversaries)
        g_anniversaries.insert(date, std::move(text));
    for (auto& [mask, text] : lists.configurations)
        g_configurations.append({mask, std::move(text)});
    for (auto& [field, text] : lists.names)
        g_fieldNames[field] = std::move(text);
}

// Reads one journal document as ReadJournalXml does; damage is reported
// with what `reading` allows, and leaves in `state` what the next save keeps.
// `entryPlaces`, when given, receives where the entries read stand.
bool readJournalXml(QByteArrayView utf8, ReadingState& reading, JournalFileState& state,
                    QString* failure, std::vector<EntryPlace>* entryPlaces = nullptr) {
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    JournalDocument document = ReadJournalDocument(utf8, false, true);
    // Read as the journal at the start, a file that holds no journal at all
    // is met as damage: kept aside, with the backup offered.
    const auto noJournal = [&](const QString& cause) {
        if (!reading.offerBackup)
            return fail(cause.left(1).toUpper() + cause.mid(1) + u'.');
        reportDamage(Damage{cause, 0, 0}, reading, state);
        return true;
    };
    if (document.rootName.isEmpty()) {
        // No element before the XML rules are broken (or the text ends), as
        // in a file of random bytes, or of the zero bytes a crash can leave.
        if (std::all_of(utf8.begin(), utf8.end(), [](char byte) { return byte == 0; }))
            return noJournal(QStringLiteral("the file is not XML (it holds nothing but zero "
                                            "bytes, as a crash can leave a file)"));
        if (!document.damage || document.damage->cause.startsWith(u"the file ends there"))
            return noJournal(QStringLiteral("the file is not XML (it ends before its first "
                                            "element)"));
        const Damage& damage = *document.damage;
        // Such a name is XML all the same: damage where it stands, as in
        // the journal's element, never a file that is not XML.
        if (damage.fifthEditionName) {
            reportDamage(damage, reading, state);
            return true;
        }
        // A cause about the file as a whole (its version of XML) is told as it is.
        if (damage.cause.startsWith(u"the file is "))
            return noJournal(damage.cause);
        return noJournal(QStringLiteral("the file is not XML (%1 at line %2, column %3)")
                             .arg(damage.cause)
                             .arg(damage.line)
                             .arg(damage.column));
    }
    if (document.rootName != u"journal")
        return noJournal(QStringLiteral("the file is not a Duderud journal (it begins with <%1>)")
                             .arg(document.rootName));
    if (document.version > kJournalVersion) {
        if (const auto& alert = journalHooks().alert)
            alert(QStringLiteral("Duderud compatibility problem."),
                  QStringLiteral("The journal database is newer than this version of Duderud. You "
                                 "need to upgrade to the latest version."));
        return fail(QStringLiteral("The journal was written by a newer version of Duderud (file "
                                   "version %1; this version reads up to %2).")
                        .arg(document.version)
                        .arg(kJournalVersion));
    }

    std::vector<OtherPictures::Kept> keptPictures;
    // What another program wrote in the journal is kept for the saves.
    g_journalProlog = std::move(document.prolog);
    g_foreignJournalXml = std::move(document.foreign);
    g_foreignEntriesAttributes = std::move(document.entriesAttributes);
    if (document.date)
        g_dayIndex = *document.date;
    if (document.view)
        g_viewMode = *document.view;
    {
        // The alert below may let the user interface look at the completion
        // lists, so they are put in order before it.
        const CompletionBatch completions;
        takeLists(document.lists);
        XmlNamespaces::Scope outer;
        XmlNamespaces::Declare(outer, g_foreignJournalXml.attributes);
        XmlNamespaces::Declare(outer, g_foreignEntriesAttributes);
        for (const QString& line : dateEntries().addEntries(
                 entriesFrom(document.entries, true, true, std::move(outer), &keptPictures),
                 &keptPictures))
            LogString(line);
        ImportCatalogues(document.fix.value_or(0));
    }
    if (document.damage) {
        for (const EntryRecord& record : document.entries)
            document.damage->entries += 1 + record.repeats;
        reportDamage(*document.damage, reading, state);
    }
    // Told of the journal kept, not of one the backup is about to replace.
    if (!keptPictures.empty() && !reading.openBackup)
        tellOtherPictures(keptPictures);
    if (entryPlaces)
        *entryPlaces = std::move(document.entryPlaces);
    return true;
}

// Whether the text holds nothing but white space: a journal cut off before
// its first element.
bool isEmptyText(const QByteArray& text) {
    constexpr qsizetype kLargestEmpty = 4096;
    return text.size() <= kLargestEmpty && text.trimmed().isEmpty();
}

// Reads the text of the journal file as the journal at the start: nothing
// at all, an encoding this program does not read, or a byte-order mark and a
// declaration that disagree are met as damage; bytes that are no character
// of the text's encoding are told once it is read.
bool readJournalText(const QByteArray& text, ReadingState& reading, JournalFileState& state,
                     QString* failure) {
    // Nothing at all is the most that can be cut off: met as damage, with
    // the backup offered.
    if (isEmptyText(text)) {
        reportDamage(Damage{QStringLiteral("the file is empty"), 0, 0}, reading, state);
        return true;
    }
    std::optional<XmlFileText> decoded;
    QString cause;
    const std::optional<QByteArray> utf8 = JournalTextAsUtf8(text, decoded, &cause);
    if (!utf8) {
        // Read as nothing at all, as a file that is no journal.
        reportDamage(Damage{cause, 0, 0}, reading, state);
        return true;
    }
    std::vector<EntryPlace> entryPlaces;
    if (!readJournalXml(*utf8, reading, state, failure, &entryPlaces))
        return false;
    // The damage report keeps the file as it was already, and says where
    // the reading stopped.
    if (decoded && !decoded->strayBytes.isEmpty() && !g_journalDamaged)
        reportStrayBytes(*decoded, *utf8, entryPlaces, state);
    return true;
}

} // namespace

bool ReadJournalXml(QByteArrayView utf8, QString* failure) {
    // A document read on its own offers no backup in place of the journal.
    ReadingState reading;
    return readJournalXml(utf8, reading, journalFileState(), failure);
}

namespace JournalFileInternal {

JournalFileState& journalFileState() {
    static JournalFileState state;
    return state;
}

} // namespace JournalFileInternal

void ResetJournalFileState() {
    journalFileState() = JournalFileState{};
}

bool JournalFileChangedOnDisk() {
    return StampOfFile(g_databasePath) != g_databaseStamp;
}

namespace {

// Why a journal file gave no document, read again on this path only: it
// cannot be read, which ends the start; none when it can.
std::optional<QString> readFailure(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(1).size() == 1)
        return std::nullopt;
    return QStringLiteral("The file can't be read: %1.").arg(file.errorString());
}

// Why the file at `path` is not read: it is larger than any journal this
// program writes; none when it is not.
std::optional<QString> tooLargeCause(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= kLargestJournalBytes)
        return std::nullopt;
    return QStringLiteral("the file holds %1, more than any journal Duderud writes (%2 at most)")
        .arg(sizeInMegabytes(file.size()), largestJournalSize());
}

} // namespace

namespace {

// Puts the journal back to what the start-up had before the read, for a
// read of another file.
void forgetReadJournal(JournalFileState& state) {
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
    state.keepBackupAside = false;
    state.keepDamagedCopy = false;
}

} // namespace

bool ReadCurrentFile(QString* failure) {
    g_fixedFile = false;
    g_databaseStamp = StampOfFile(g_databasePath);
    JournalFileState& state = journalFileState();
    ReadingState reading;
    reading.offerBackup = true;
    state.keepDamagedCopy = false;
    bool read = true;
    if (const std::optional<QString> tooLarge = tooLargeCause(g_databasePath)) {
        // Not read at all, so that a file of any size that is no journal
        // costs no memory; it is kept as a damaged journal is.
        reportDamage(Damage{*tooLarge, 0, 0, true}, reading, state);
    } else if (const std::optional<QByteArray> bytes = fileBytes(g_databasePath)) {
        const std::optional<QByteArray> text = journalTextOf(g_databasePath, *bytes);
        if (!text) {
            LogString(QStringLiteral("Can't decipher the journal %1").arg(g_databasePath));
            if (failure)
                *failure = QStringLiteral("The journal in the file can't be deciphered: the file "
                                          "is no enciphered journal, or its enciphered part is "
                                          "damaged.");
            return false;
        }
        read = readJournalText(*text, reading, state, failure);
    } else if (const std::optional<QString> reason = readFailure(g_databasePath)) {
        if (failure)
            *failure = *reason;
        return false;
    }
    if (!read)
        return false;
    if (reading.openBackup) {
        // The damaged file is kept beside it; the backup takes its place
        // and is read as the journal, the backup itself staying as it is.
        const QString backup = backupPathOf(g_databasePath);
        const std::optional<QByteArray> bytes = fileBytes(backup);
        if (!bytes) {
            LogString(QStringLiteral("Can't read the backup %1").arg(backup));
            if (failure)
                *failure = QStringLiteral("The backup could not be read (%1).").arg(backup);
            return false;
        }
        if (const auto replaced = ReplaceFile(g_databasePath, g_databasePath, QString(), *bytes)) {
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
        forgetReadJournal(state);
        return ReadCurrentFile(failure);
    }
    if (g_fixedFile)
        g_dirty = true;
    return true;
}
