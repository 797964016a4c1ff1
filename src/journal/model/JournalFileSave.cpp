// Saving the journal: its document, made a piece at a time on worker
// threads and written into a new file that takes the old one's place, the
// previous file kept as the backup "Duderud~" (and after a damaged read, the
// backup and the damaged file kept first under names of their own).
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "AppInfo.h"
#include "DateEntryList.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKOrderedPieces.h"
#include "MKUndoManager.h"
#include "MKXmlEncoder.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimNotifications.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

using namespace JournalFileInternal;

namespace {

// The element names of slotTag in UTF-8, for the writer, by slot.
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

// Queues another program's attribute as it was read, an empty one too: the
// other program may tell it from none (an empty "xmlns" takes the default
// namespace away from the element).
void addForeignAttribute(MKXmlEncoder& encoder, const QString& name, const QString& value) {
    if (value.isEmpty())
        encoder.addEmptyAttribute(name);
    else
        encoder.addAttribute(name, value);
}

// Writes an entry from what it holds; its picture has been moved into the
// "Pictures" folder before. Reads only, so that several entries can be
// written at once on different threads. `leaves` is room kept from entry to
// entry.
void writeEntry(MKXmlEncoder& encoder, const PimDateEntry& entry, std::vector<MKXmlLeaf>& leaves) {
    static const MKXmlName entryTag(QStringLiteral("entry"));
    static const MKXmlName dateName(QStringLiteral("date"));
    encoder.addAttribute(dateName, entry.dayIndex());
    const ForeignXml* const foreign = entry.foreignXml();
    if (foreign) {
        for (const auto& [name, value] : foreign->attributes)
            addForeignAttribute(encoder, name, value);
    }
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
    if (foreign) {
        for (const QString& element : foreign->elements)
            encoder.addElementSource(element);
    }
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
    // What another program wrote before the journal goes back as it was.
    if (!g_journalProlog.isEmpty())
        encoder.addElementSource(g_journalProlog);
    encoder.addAttribute(QStringLiteral("version"), kJournalVersion);
    encoder.addAttribute(QStringLiteral("app"), AppInfo::versionString());
    for (const auto& [name, value] : g_foreignJournalXml.attributes)
        addForeignAttribute(encoder, name, value);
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
    // What another program wrote there goes back as it was.
    for (const QString& element : g_foreignJournalXml.elements)
        encoder.addElementSource(element);

    const QString entriesTag = QStringLiteral("entries");
    for (const auto& [name, value] : g_foreignEntriesAttributes)
        addForeignAttribute(encoder, name, value);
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
    // One too large for any journal is never read whole.
    if (QFileInfo(backup).size() <= kLargestJournalBytes
            ? identicalCopy(backup, QStringLiteral("kept"), fileBytes(backup)).has_value()
            : identicalCopyOfFile(backup, QStringLiteral("kept")).has_value())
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
    LogString(
        QStringLiteral("Kept the backup %1 as %2 before a save replaces it").arg(backup, kept));
    return std::nullopt;
}

// A file of the other form beside the journal just saved: removed when it
// holds the same as `backup`, else kept under a name of its own.
void keepAsideOrRemoveCopy(const QString& path, const QString& backup) {
    if (QFileInfo(path).size() == QFileInfo(backup).size() &&
        sameReadableBytes(path, backup)) {
        QFile::remove(path);
        return;
    }
    if (const std::optional<QString> failure = keepAside(path))
        LogString(QStringLiteral("Can't keep %1 aside: %2; it stays as it is").arg(path, *failure));
}

} // namespace

namespace JournalFileInternal {

QByteArray journalUtf8AsItIs() {
    // The last file's size is a close guess at the text's size, which
    // spares the writer from growing its buffer again and again.
    const uint64_t lastSize = uint64_t(std::max<qint64>(QFileInfo(g_databasePath).size(), 0));
    MKXmlEncoder encoder(std::max(lastSize + lastSize / 8, dateEntries().count() * 400) + 4096);
    EntryPieces pieces;
    writeJournal(encoder, pieces, nullptr);
    return encoder.utf8();
}

} // namespace JournalFileInternal

std::optional<QByteArray> JournalUtf8(QString* failure) {
    if (const std::optional<QString> moveFailure = movePicturesIntoFolder()) {
        LogString(QStringLiteral("Can't make the journal's text: %1").arg(*moveFailure));
        if (failure)
            *failure = *moveFailure;
        return std::nullopt;
    }
    return journalUtf8AsItIs();
}

std::optional<QString> JournalXml(QString* failure) {
    const std::optional<QByteArray> utf8 = JournalUtf8(failure);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

namespace {

using Failure = SaveResult::Failure;

// One save of the journal into its file, a step a member, in the order run
// takes them: the steps before the write change no file but the pictures'
// places and the copies kept aside, a failed step ends the save, and the
// steps after the write tidy the folder around the file written.
class JournalSave {
public:
    JournalSave(JournalFileState& state, bool replaceBackup)
        : m_state(state), m_replaceBackup(replaceBackup), m_current(g_databasePath),
          m_folder(m_current.absolutePath() + u'/'), m_backup(backupPathOf(g_databasePath)),
          m_isEnciphered(g_passwordHash.has_value()),
          m_extension(m_isEnciphered ? QStringLiteral("xml_pp") : QStringLiteral("xml")),
          m_otherExtension(m_isEnciphered ? QStringLiteral("xml") : QStringLiteral("xml_pp")),
          m_newPath(m_folder + m_current.completeBaseName() + u'.' + m_extension) {}

    SaveResult run() {
        using Step = SaveResult (JournalSave::*)();
        for (const Step step :
             {&JournalSave::refuseBeforeThePassword, &JournalSave::movePictures,
              &JournalSave::encipher, &JournalSave::refuseLinksToNothing,
              &JournalSave::refuseWhatIsNoFile, &JournalSave::keepTheDamagedFile,
              &JournalSave::keepTheBackupAside, &JournalSave::writeTheFile}) {
            if (SaveResult result = (this->*step)(); !result)
                return result;
        }
        // The journal is in its file. What follows may run the event loop
        // (an alert, the relayout's pictures), where the program may be made
        // to end: its ending then finds nothing left to save, and never
        // saves again over the backup this save made.
        g_dirty = false;
        tidyTheOtherForm();
        encipherThePlainBackup();
        settle();
        return {};
    }

private:
    // Until its password is given the journal in memory is empty, and
    // saving it would replace the real one.
    SaveResult refuseBeforeThePassword() {
        if (!g_passwordPending)
            return {};
        LogString(QStringLiteral("Can't save before the journal's password is given"));
        return {Failure::PasswordPending,
                QStringLiteral("The journal's password has not been given yet.")};
    }

    // Pictures first: one that cannot be moved (a full disk, "Pictures" not
    // a folder) fails the save before any file changes, and stays where it
    // is, named by its entry.
    SaveResult movePictures() {
        if (const std::optional<QString> moveFailure = movePicturesIntoFolder())
            return {Failure::Pictures, *moveFailure};
        return {};
    }

    // Without a password the file is the journal's text, written into the
    // file as it is made; with one, the whole enciphered file is made first.
    // Enciphering makes the file about a third larger: when that passes the
    // limit the plain text would not, the password is named as the cause.
    SaveResult encipher() {
        if (!m_isEnciphered)
            return {};
        const QByteArray text = journalUtf8AsItIs();
        m_enciphered = JournalFileBytes(QString::fromUtf8(text));
        if (!m_enciphered)
            return {Failure::Encipher, QStringLiteral("The journal could not be enciphered.")};
        if (m_enciphered->size() <= kLargestJournalBytes || text.size() > kLargestJournalBytes)
            return {};
        LogString(QStringLiteral("Can't save %1: enciphered, the journal would take %2 bytes, "
                                 "plain %3")
                      .arg(m_newPath)
                      .arg(m_enciphered->size())
                      .arg(text.size()));
        return {Failure::TooLarge,
                QStringLiteral("Enciphered with its password, the journal would take more than "
                               "%1, the most Duderud reads at its start: the password makes the "
                               "file about a third larger. Without the password the journal "
                               "would be saved. Remove the password (File › Change Duderud "
                               "Password…, with no new password), or shorten or delete some "
                               "entries, then save again.")
                    .arg(largestJournalSize())};
    }

    // A link to a file that is not there (on a drive not connected) stays a
    // link: a save would put a new journal in its place, beside the real one.
    SaveResult refuseLinksToNothing() {
        for (const QString& path : {g_databasePath, m_newPath}) {
            if (const std::optional<QString> target = linkToNothing(path)) {
                LogString(QStringLiteral("Can't save %1: it is a link to %2, which is not there")
                              .arg(path, *target));
                return {Failure::LinkToNothing,
                        QStringLiteral("\"%1\" is a link to \"%2\", which is not there: it may "
                                       "be on a drive that is not connected.")
                            .arg(path, *target)};
            }
        }
        return {};
    }

    // Something other than a file in the journal's place (a folder, say) is
    // no journal to keep as the backup: the save fails at the journal.
    SaveResult refuseWhatIsNoFile() {
        if (const QFileInfo journal(g_databasePath); journal.exists() && !journal.isFile()) {
            LogString(QStringLiteral("Can't save %1: it is not a file").arg(g_databasePath));
            return {Failure::NotAFile,
                    QStringLiteral("\"%1\" is no longer a file: a folder or something else "
                                   "has taken its place.")
                        .arg(g_databasePath)};
        }
        return {};
    }

    // A damaged journal that could not be kept beside it at the read is
    // kept first: the save would make it the backup, and the next one would
    // let it go.
    SaveResult keepTheDamagedFile() {
        if (!m_state.keepDamagedCopy || !QFileInfo::exists(g_databasePath))
            return {};
        const auto [copy, copyFailure] = keepDamagedCopy(fileBytes(g_databasePath));
        if (copyFailure) {
            LogString(
                QStringLiteral("Can't keep damaged journal as %1: %2").arg(copy, *copyFailure));
            return {Failure::DamagedCopy,
                    QStringLiteral("The damaged journal file could not be kept beside it, and "
                                   "it is not replaced before it is: %1 (%2).")
                        .arg(*copyFailure, copy)};
        }
        LogString(QStringLiteral("Kept the damaged journal %1 as %2").arg(g_databasePath, copy));
        m_state.keepDamagedCopy = false;
        return {};
    }

    // After a read that stopped at damage, or a start without the journal,
    // the backup is the last whole journal: it is kept under a name of its
    // own before a save replaces it.
    SaveResult keepTheBackupAside() {
        if (!m_state.keepBackupAside)
            return {};
        if (const std::optional<QString> keepFailure = keepBackupAside(m_backup))
            return {Failure::BackupAside, *keepFailure};
        m_state.keepBackupAside = false;
        return {};
    }

    // Writes the new file in the journal's place, the old one becoming the
    // backup; the journal is the new file from then on.
    SaveResult writeTheFile() {
        // The entries' pieces are begun at once, while the file is opened.
        std::optional<EntryPieces> pieces;
        if (!m_enciphered)
            pieces.emplace();
        const TextProducer text = [this, &pieces](const PieceWriter& write) {
            if (m_enciphered) {
                write(m_enciphered->constData(), size_t(m_enciphered->size()));
                return;
            }
            MKXmlEncoder encoder(kPieceRoom);
            writeJournal(encoder, *pieces, &write);
        };

        // No file larger than the start reads is written: the write stops
        // there, and the journal and its backup stay as they were.
        uint64_t written = 0;
        bool tooLarge = false;
        const DescriptorWriter bounded = [&](int fd, const char* data, size_t size) -> int64_t {
            if (written + size > uint64_t(kLargestJournalBytes)) {
                tooLarge = true;
                errno = EFBIG;
                return -1;
            }
            const ssize_t count = ::write(fd, data, size);
            if (count > 0)
                written += uint64_t(count);
            return count;
        };
        const std::optional<ReplaceFileFailure> replaced = ReplaceFile(
            g_databasePath, m_newPath, m_replaceBackup ? m_backup : QString(), text, bounded);
        if (replaced && tooLarge) {
            LogString(QStringLiteral("Can't save %1: the journal would take more than %2 bytes")
                          .arg(m_newPath)
                          .arg(kLargestJournalBytes));
            return {Failure::TooLarge,
                    QStringLiteral("The journal would take more than %1, the most Duderud "
                                   "reads at its start. Shorten or delete some entries, then save "
                                   "again.")
                        .arg(largestJournalSize())};
        }
        if (replaced && replaced->stage == ReplaceFileFailure::Stage::Backup) {
            LogString(QStringLiteral("Can't rename previous version %1 to %2: %3")
                          .arg(g_databasePath, m_backup, replaced->reason));
            return {Failure::Backup, QStringLiteral("%1 (%2).").arg(replaced->reason, m_backup)};
        }
        if (replaced && replaced->stage == ReplaceFileFailure::Stage::Write) {
            LogString(
                QStringLiteral("Can't write database %1: %2").arg(m_newPath, replaced->reason));
            return {Failure::Write, QStringLiteral("%1 (%2).").arg(replaced->reason, m_newPath)};
        }
        // The new file is in place, but its folder may not yet be on the
        // disk: the save is done, and the user is told.
        if (replaced) {
            LogString(QStringLiteral("Can't flush the folder of %1 to the disk: %2")
                          .arg(m_newPath, replaced->reason));
            if (const auto& alert = journalHooks().alert)
                alert(QStringLiteral("The journal was saved, but not flushed to the disk."),
                      QStringLiteral("Its folder could not be flushed to the disk (%1): the "
                                     "journal is in place, but a power cut before the system "
                                     "writes it could lose this save.")
                          .arg(replaced->reason));
        }
        g_databasePath = m_newPath;
        g_databaseStamp = StampOfFile(m_newPath);
        return {};
    }

    // The backup a change of form left in the old form goes at the next
    // save, one save later. Other files of the other form that this save did
    // not replace were not read: each is kept under a name of its own, unless
    // it holds the same as the backup. When the form just changed, the other
    // form's backup is the backup itself (enciphered after).
    void tidyTheOtherForm() {
        if (const QString stale = m_folder + QStringLiteral("Duderud~.") + m_otherExtension;
            stale != m_backup && QFileInfo::exists(stale)) {
            if (stale == m_state.oldFormBackup)
                QFile::remove(stale);
            else
                keepAsideOrRemoveCopy(stale, m_backup);
        }
        m_state.oldFormBackup = m_current.suffix() != m_extension ? m_backup : QString();
        if (const QString other =
                m_folder + m_current.completeBaseName() + u'.' + m_otherExtension;
            QFileInfo::exists(other))
            keepAsideOrRemoveCopy(other, m_backup);
    }

    // The journal just got a password: its plain backup is enciphered too,
    // or kept as it is with the user told.
    void encipherThePlainBackup() const {
        if (!m_isEnciphered || m_current.suffix() == m_extension)
            return;
        if (const std::optional<QString> kept =
                EncipherPlainBackup(m_backup, m_folder + QStringLiteral("Duderud~.") + m_extension,
                                    kLargestJournalBytes);
            kept && journalHooks().alert)
            journalHooks().alert(
                QStringLiteral("The backup could not be enciphered."),
                QStringLiteral("The journal is saved with its password, but its backup could not "
                               "be enciphered (%1). The backup \"%2\" is kept as it was, "
                               "readable without the password, until the next save.")
                    .arg(*kept, QFileInfo(m_backup).fileName()));
    }

    // The journal is in its file: the recovery files are no longer named,
    // the pictures nothing names go, and nothing is left to undo.
    static void settle() {
        forgetRecoveryCopies();
        if (g_checkDeletedImages)
            g_checkDeletedImages = deleteUnusedPictures();
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kRelayoutNotification));
        MKUndoManager::sharedInstance().clearUndo();
    }

    JournalFileState& m_state;
    const bool m_replaceBackup;
    // The journal file as read or last saved.
    const QFileInfo m_current;
    const QString m_folder;
    const QString m_backup;
    // The journal is written plain or enciphered; the files of the other
    // form are then out of date.
    const bool m_isEnciphered;
    const QString m_extension;
    const QString m_otherExtension;
    // The journal's file in the form it is saved in.
    const QString m_newPath;
    // The enciphered file, made before any file changes; none for a plain
    // journal.
    std::optional<QByteArray> m_enciphered;
};

} // namespace

SaveResult SaveJournal() {
    return JournalSave(journalFileState(), true).run();
}

SaveResult SaveJournalKeepingTheBackup() {
    return JournalSave(journalFileState(), false).run();
}
