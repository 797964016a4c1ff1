// What the files of the journal file share: its version and element names,
// where a read stopped, the state a read leaves for the saves, the damage
// report, the copies kept beside the journal, and the pictures folder. Only
// the JournalFile*.cpp files include this; everything else includes
// JournalFile.h.
#pragma once

#include "OtherPictures.h"
#include "PimDateEntry.h"
#include "PimFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct XmlFileText;

namespace JournalFileInternal {

// The version of the journal file written, and the newest one read.
constexpr int32_t kJournalVersion = 1;

// The largest journal file read, and written: a hundred years of days at
// 7 KB each, sixteen times a generated hundred-year journal (15.7 MB, 430
// bytes a day). A save that would write more is refused, so that every file
// a save wrote is read at the next start; a larger file is never read
// (whatever it holds, it costs no memory) but kept as a damaged one is.
constexpr qint64 kLargestJournalBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMegabyte = 1024 * 1024;
// A size as the messages give it, in megabytes of 1024 × 1024 bytes and
// never more than it is: "256 MB" for a whole number of them, else "more
// than 256 MB", so that a file a little over the limit is not said to hold
// a megabyte more.
QString sizeInMegabytes(qint64 bytes);
// The most a journal file holds, as the messages give it: "256 MB".
QString largestJournalSize();

// Slots of an entry element's children besides the 24 fields.
constexpr int kEntryWeather = kSlotWeatherColumn;
constexpr int kEntryImage = kSlotPictureColumn;

// The element names of the fields and slots, made once rather than for
// every element written.
const QString& slotTag(int slot);

// Where the reading stopped and why.
struct Damage {
    QString cause;
    int64_t line = 0;
    int64_t column = 0;
    // The file was not read at all (it is too large): its bytes are never
    // taken into memory, and it is kept by a hard link where one can be made.
    bool unread = false;
    // The cause is a name only XML's fifth edition allows: the text is XML
    // by that edition, and told so wherever the name stands, before the
    // journal's element as well.
    bool fifthEditionName = false;
    // How many entries the text held before it, each day's entries counted
    // apart; 0 when not counted.
    uint64_t entries = 0;
    // The element whose rest the reading passed over and then read on after
    // (a list of settings with a damaged item, say); empty when the damage
    // stopped the reading.
    QString passedOver = {};
    // Where a later damage stopped the reading that went on after this one
    // ("line 9, column 2: <cause>"); empty when nothing stopped it.
    QString thenStopped = {};
};

// Where an entry stands in the text read: from its start tag's "<" to just
// past its end tag, or to the text's end (-1) when the reading stopped
// inside it.
struct EntryPlace {
    int32_t day = 0;
    int64_t start = 0;
    int64_t end = -1;
};

// What one read may do besides reading, and what the person chose: the
// read of the journal file offers the backup when the journal is damaged,
// and opens it instead when the person says so.
struct ReadingState {
    bool offerBackup = false;
    bool openBackup = false;
};

// What the reads of the journal file and the choice at start leave for the
// saves, and each save for the next.
struct JournalFileState {
    // The backup has not yet been kept aside under a name of its own, as it
    // must be before a save replaces it: the journal read last was damaged,
    // or was missing and the person started afresh.
    bool keepBackupAside = false;
    // The damaged journal read last could not be kept beside it: until a
    // copy is kept, no save may replace it.
    bool keepDamagedCopy = false;
    // The backup in the old form that the last save, which changed the
    // form, left; empty when it changed none.
    QString oldFormBackup;
    // The other form of the journal and its backup, when both forms were
    // there: kept aside only once the chosen one has been read.
    QStringList otherForm;
};
// The one state of the journal file, which the public functions of
// JournalFile.h hand on to the steps that read or change it.
JournalFileState& journalFileState();

// Where the recovery files are written: the recovery folder, then the last
// places tried when it cannot be.
QStringList recoveryFolders();
// A save put the journal in its file: the recovery files written before are
// no longer named at the next start.
void forgetRecoveryCopies();

// The backup beside a journal file: "Duderud~" with the file's extension.
QString backupPathOf(const QString& journal);

// "1 day", "2 days": a number of days as a message says it.
QString dayCount(uint64_t days);

// The bytes of the file at `path`; none when it cannot be read, so that a
// file not read is never taken for an empty one.
std::optional<QByteArray> fileBytes(const QString& path);
// Whether both files could be read and hold the same bytes; two files that
// cannot be read are never the same.
bool sameReadableBytes(const QString& path, const QString& other);

// An existing file beside `like` named "<its base name> (<word> ...)" with
// its extension that holds exactly `bytes`; none for bytes not read.
std::optional<QString> identicalCopy(const QString& like, const QString& word,
                                     const std::optional<QByteArray>& bytes);
// The same for a file too large to read whole: a copy that is the file
// itself (a hard link), or whose bytes, compared a piece at a time, are the
// same. A file system without hard links then keeps one copy, not one more
// at every start.
std::optional<QString> identicalCopyOfFile(const QString& path, const QString& word);

// A name beside `path` for a copy of it, "<base name> (<word> <now>)" with
// its extension, that no file has yet: two copies can be made within one second.
QString freeCopyPath(const QString& path, const QString& word);

// The file a symbolic link at `path` names when that file is not there (on
// a drive that is not connected, say); none when `path` is no such link.
std::optional<QString> linkToNothing(const QString& path);

// Moves the file at `path` to a name of its own beside it, "<base name>
// (kept <now>)" with its extension; the system's reason when it cannot.
std::optional<QString> keepAside(const QString& path);

// The journal's text in the bytes of the file at `path`: the bytes
// themselves, or for an enciphered file (".xml_pp") the bytes they decipher
// to under the journal's password; none when they do not decipher.
std::optional<QByteArray> journalTextOf(const QString& path, const QByteArray& bytes);

// The entries of a journal file's bytes (with their pictures when
// `pictures`), as far as they can be read; none when it holds no journal
// this program can read.
std::optional<std::vector<std::unique_ptr<PimDateEntry>>> entriesOf(const QByteArray& bytes,
                                                                    bool pictures);

// The days a journal file's bytes hold, as the start and the damage report
// tell and compare them: each day once, however many entries it is written
// in, and the latest of them as the alerts name it ("2023 March 2"). None
// when the bytes hold no day, or no journal this program can read.
struct JournalDays {
    uint64_t count = 0;
    QString latest;
};
std::optional<JournalDays> journalDaysOf(const QByteArray& bytes);

// The journal file as it is, kept beside it as "<name> (damaged <when>)"
// unless an identical copy is there already: a copy, else (on a full disk,
// say) a hard link, which needs no room. Bytes not read (none) are kept by a
// hard link first, so that the file is never read whole.
struct DamagedCopy {
    QString path;
    std::optional<QString> failure;
};
DamagedCopy keepDamagedCopy(const std::optional<QByteArray>& bytes);

// Keeps the file as it was beside it, unless an identical copy is there
// already, and tells the user how much was read. When `reading` offers the
// backup and the backup beside it is a whole journal, offers to open the
// backup instead and notes the answer in `reading`. The backup, and the
// damaged file when it could not be kept, are then to be kept at the next
// save (`state`). A damage without a line is a file that holds nothing at all.
void reportDamage(const Damage& damage, ReadingState& reading, JournalFileState& state);

// A journal with bytes that are no character of its encoding was read
// whole, each such byte of UTF-8 as a Latin-1 letter (or U+FFFD), each such
// unit of UTF-16 or UTF-32 as U+FFFD: the file as it was is kept beside it
// (else by the next save, `state`), and the user is told which entries held
// them, as the reading of `text` (the decoded text as UTF-8, after a mark)
// placed its entries.
void reportStrayBytes(const XmlFileText& decoded, QByteArrayView text,
                      const std::vector<EntryPlace>& entries, JournalFileState& state);

// Whether `path` names a file directly inside the "Pictures" folder.
bool isInPicturesFolder(const QString& path);

// The read joined days that named more than one picture, and keeps the
// others among each day's parts: the user is told, for each day, which
// picture it shows and which it keeps naming, in which folder, and that the
// next save writes the day in one entry. The journal does not count as
// changed for it: a start after that save says nothing more.
void tellOtherPictures(const std::vector<OtherPictures::Kept>& kept);

// Where an entry's picture is kept: the day and the picture's extension. An
// entry moved to another day keeps its picture's name, so the day's name may
// be another entry's picture; and a day's earlier picture stays on disk while
// the backup, a kept copy or Undo still names it. A name that is taken either
// way gets a number after the day, so a new picture never replaces a file.
QString pictureDestination(const PimDateEntry& entry, const QString& picture);

// The journal's document as the entries are now, their pictures moved
// before: a picture that is not in "Pictures" is left out.
QByteArray journalUtf8AsItIs();

// Moves every picture not yet in the "Pictures" folder there; the first
// failure ends the moves and is answered.
std::optional<QString> movePicturesIntoFolder();

// Removes the pictures of the "Pictures" folder that no entry and no backup
// names: only regular files with the names the program gives pictures, never
// a link, and nothing at all when "Pictures" is itself a link out of the
// journal folder. Answers whether a picture stays only because a backup
// names it, so that the next save looks again.
bool deleteUnusedPictures();

} // namespace JournalFileInternal
