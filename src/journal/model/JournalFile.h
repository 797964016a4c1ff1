// Reading and saving the journal file: the XML document that holds the
// journal's entries and tables, the backup kept at each save, the pictures the
// entries name, and the copy kept of a file that could be read only in part.
#pragma once

#include "PimDateEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>


// The journal file to read in `folder`: "Duderud.xml" or "Duderud.xml_pp",
// empty when neither is there. When both are there (a save that changed the
// form was cut off before it removed the file of the old form, or a file was
// copied or synced in beside the journal), the newer of the two (the plain
// one when they are equally old); ChooseJournalFile asks the person first
// where the older is no leftover of a cut-off save.
QString JournalFileToRead(const QString& folder);

// The journal file the start opens in `folder`, or what ends the start.
struct JournalChoice {
    // The file to read; empty for a new journal.
    QString path;
    // The start ends here: the person was told why, chose to quit, or gave
    // no answer.
    bool stop = false;
    // The person chose to quit: the start ends as a quit does, not as a failure.
    bool quit = false;
};

// Finds the journal file in `folder` as JournalFileToRead does, asking the
// person first where the folder is not as a save leaves it. A journal that
// is a link to nothing ends the start with an alert that names both paths.
// Both forms, the older no leftover of a cut-off save: the person chooses
// which to open, and once it has been read (KeepOtherFormAside) the other,
// with its backup, is kept under a name of its own ("Duderud (kept
// <when>).xml_pp"); until then nothing is changed, and a person who
// chooses neither (Quit, which Escape presses) ends the start with nothing
// changed. No journal beside a
// backup, a kept or a damaged copy: the person may open the one with the
// most days (the newest of equals), copied into the journal's place, or
// start afresh, and then the backup is kept aside at the first save.
JournalChoice ChooseJournalFile(const QString& folder);

// The journal ChooseJournalFile chose has been read: the other form, with
// its backup, is kept under a name of its own, so that no save replaces it.
// What failed, naming the file, when one could not be; the start ends then.
std::optional<QString> KeepOtherFormAside();

// Why the file at `path` is not read: it is larger than any journal a save
// writes; none when it is not. The start refuses an enciphered journal so
// large; ReadCurrentFile meets a plain one as a damaged journal.
std::optional<QString> JournalFileTooLarge(const QString& path);

// The size of a file larger than any journal the start reads, as the alerts
// give it ("more than 256 MB"), and that largest size ("256 MB"); none for a
// file the start reads.
struct SizeTooLarge {
    QString size;
    QString largest;
};
std::optional<SizeTooLarge> SizeTooLargeToRead(const QString& path);

// Reads the journal at g_databasePath into the empty start-up state; an
// enciphered one ("Duderud.xml_pp") is deciphered under g_passwordHash
// first, and its text read as a plain file's. A file
// that is empty, no XML, no journal (another root element), in an encoding
// this program does not read or larger than any journal a save writes is
// met as a damaged journal: kept beside it, the user told why, the backup
// offered (one of the enciphered form when it deciphers under the same
// password), and true. False when the file cannot be opened, read or
// deciphered, or was written by a newer version (the user is told), and
// when the backup chosen cannot take its place; `failure`, when given, then
// gets a sentence that says which. A read that repaired the entries, or
// kept a joined day's other pictures (OtherPictures.h), marks the journal
// changed.
bool ReadCurrentFile(QString* failure = nullptr);

// Reads one journal document, its UTF-8 text, then imports the catalogues
// and, in the compact layout, repairs the entries. A conforming XML parser
// decides what is XML; no external entity or DTD is ever loaded. False when
// there is no document, it is not a journal or its version is newer than this
// program reads (the user is told of that); `failure`, when given, then gets
// a sentence that says which. A document read only in part is kept beside
// the journal under a name that says so (unless an identical copy is there
// already), and the user is told how much was read and the line and column
// where the reading stopped and why.
bool ReadJournalXml(QByteArrayView utf8, QString* failure = nullptr);

// Whether the text of a journal file, read in its encoding as the journal
// is, is a journal's: its first element is "journal".
bool IsJournalText(const QByteArray& text);

// The entries of a journal file's bytes, as far as they can be read (none
// when it holds no journal). With `pictures` false, their pictures are ignored.
std::vector<std::unique_ptr<PimDateEntry>> ReadDateEntries(const QByteArray& bytes, bool pictures);

// The journal as an XML document, in the bytes of its file. A picture that
// is not yet in the "Pictures" folder is moved there first, under the entry's
// day; none when one cannot be moved (its entry would be written without it),
// with `failure`, when given, set to the reason and the path.
std::optional<QByteArray> JournalUtf8(QString* failure = nullptr);
// The same document as a string.
std::optional<QString> JournalXml(QString* failure = nullptr);

// What a save did: the journal is in its file, or the step that failed and
// why.
struct SaveResult {
    enum class Failure {
        None,
        // The enciphered journal's password has not been given yet.
        PasswordPending,
        // A picture could not be moved into the "Pictures" folder.
        Pictures,
        // The journal could not be enciphered.
        Encipher,
        // The journal, or the file of its new form, is a link to nothing.
        LinkToNothing,
        // Something other than a file is in the journal's place.
        NotAFile,
        // The damaged journal read last could not be kept beside it.
        DamagedCopy,
        // The backup could not be kept under a name of its own.
        BackupAside,
        // The backup "Duderud~.xml" could not be replaced (it is immutable,
        // say): the journal can still be saved without replacing it.
        Backup,
        // The new journal file could not be written or put in place.
        Write,
        // The journal would be larger than the start reads: nothing was
        // written.
        TooLarge,
    };
    Failure failure = Failure::None;
    // The system's reason and the path it concerns; empty when saved.
    QString reason;

    bool saved() const { return failure == Failure::None; }
    explicit operator bool() const { return saved(); }
};

// Writes the whole journal to its file, keeping the previous file as the
// backup "Duderud~.xml", then deletes the pictures nothing names any more
// (at the first save of a run and when one was removed), and no longer names
// the recovery files written before. When saved, the journal is unchanged
// and the undo history empty. A journal that would be larger than the start
// reads is not written (Failure::TooLarge). A failure is logged and leaves
// the journal file and its backup as they were; what the steps before the
// write did stays done: pictures moved into "Pictures" (their entries name
// them there), and the damaged file or the backup kept under names of their
// own.
SaveResult SaveJournal();

// Saves as SaveJournal does, but leaves the backup as it is.
SaveResult SaveJournalKeepingTheBackup();

// Forgets what the reads and saves of the journal file left for the next
// save (a backup or damaged file still to keep, an old form's backup still
// to remove), as at start-up; for tests, beside ResetJournalState.
void ResetJournalFileState();

// The folder where the journal is written when a save on a signal fails:
// set at start-up, with the last places tried, in order, when a recovery file
// cannot be written there. The last of them is in a folder every user
// shares: when its name is another user's folder, a link or a file, a
// private folder of a new name beside it ("<name>-XXXXXX", this user's own)
// takes its place. Their recovery files count as backups: the pictures they
// name are never cleaned up.
void SetRecoveryFolder(const QString& folder, const QStringList& lastPlaces = {});

struct RecoveryCopy {
    QString path;
    // Pictures not yet in "Pictures" that could not be kept with it: the
    // recovery file does not name them.
    QStringList picturesLeftOut;
};

// Writes the journal, as a save would write its file, into a new file
// "Duderud (recovered <when>).xml" (".xml_pp" when enciphered) in the
// recovery folder, which is made when missing, else in the first last place
// where it can be, with the same steps as a save (a temporary file flushed to
// the disk, then renamed), and names it in that folder's record of the files
// written since the last save. Pictures not yet in "Pictures" are copied
// into the recovery file's own pictures folder under the names the file
// gives them. Answers where it is, or none with `failure` set. Nothing else
// changes: the journal stays changed. A journal larger than the start reads
// (a save refused it) is written whole all the same: the copy is the only
// place of its changes, and the next start says how they can be had.
// `overAnotherProgramsFile`: the journal file was not replaced because
// another program wrote it while this one had it open; the record notes it.
std::optional<RecoveryCopy> SaveRecoveryCopy(QString* failure = nullptr,
                                             bool overAnotherProgramsFile = false);

// The folder of a recovery file's pictures that were not yet in "Pictures":
// beside it, "<its name without extension> Pictures".
QString RecoveryPicturesFolder(const QString& recoveryFile);

// The recovery files written since the last save this program made, by
// their folders' records (never by time stamps, which another clock may have
// set): changes that a save could not put in the journal. None once the
// journal file holds the same bytes as the newest of them: the person put it
// in the journal's place.
QStringList RecoveryCopiesSinceLastSave();

// Whether the recovery file was written because another program had written
// the journal file while this one had it open: the journal file is then
// that program's, and putting the recovery file in its place replaces it.
bool RecoveredOverAnotherProgramsFile(const QString& recoveryFile);

// Whether the journal file on disk is no longer the one last read or saved:
// another program wrote, replaced, made or removed it.
bool JournalFileChangedOnDisk();
