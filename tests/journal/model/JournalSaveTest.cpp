/*
 * Tests of saving the journal. Each case builds entries through the JournalSaving fixture, sets
 * the globals the save reads (g_dirty, g_checkDeletedImages, g_databasePath, g_picturesPath),
 * calls SaveJournal, then checks the bytes and names of the files in the journal folder and its
 * Pictures folder. Many cases depend on the backup: a save renames the previous journal to the "~"
 * name, and a picture that backup still names is kept until a later save. Lower-level cases call
 * ReplaceFile directly with a DescriptorWriter or TextProducer that fails after a chosen number of
 * calls. The last cases kill child saves and check the tallies they return.
 */
#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalModelGenerator.h"
#include "KilledSaves.h"
#include "PimFields.h"

#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <random>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Adds an entry-making helper to the JournalFolder fixture, which supplies dateEntries, path,
// m_folder, m_dir, readAgain, logged and recordUndo to every test here.
class JournalSaving : public JournalFolder {
protected:
    // The day is a yyyymmdd integer such as 20230704. The list takes ownership of the entry
    // through the unique_ptr, so the returned reference is valid only until the entry leaves the
    // list, for example through dateEntries().clear().
    PimDateEntry& addEntry(int32_t day, const QString& lunch) {
        PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(day));
        entry.setValue(lunch, kFieldLunch);
        return entry;
    }
};

// Lists only files, hidden ones included, sorted by name, so a test can compare a folder's whole
// contents with a literal list. Sub-folders such as Pictures are left out.
QStringList folderFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The first save has no previous file, so only the journal exists afterwards. The second save must
// turn the first file into Duderud~.xml, set aside the "_pp" backup the save did not read, and
// leave no temporary file.
TEST_F(JournalSaving, SaveKeepsThePreviousFileAsBackupAndCleansUp) {
    addEntry(20230704, QStringLiteral("Soup"));
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    const QByteArray first = ReadFileBytes(g_databasePath);
    EXPECT_EQ(folderFiles(m_folder), QStringList{"Duderud.xml"});

    QObject observer;
    // The observer is registered after the first save, so the expected count of 1 covers only the
    // second save.
    int relayouts = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("revudorer.relayout"),
                                                    [&](const Notification&) { ++relayouts; });
    addEntry(20230705, QStringLiteral("Bread"));
    g_dirty = true;
    // Makes undo available, so the check below shows that a successful save clears it.
    recordUndo();
    // A backup of the other ("_pp") form that this save does not read. It must be kept under a new
    // name rather than overwritten.
    WriteFileBytes(path(QStringLiteral("Duderud~.xml_pp")), "old enciphered backup");
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("Duderud~.xml"))), first);
    EXPECT_TRUE(ReadFileBytes(g_databasePath).contains("Bread"));
    QStringList files = folderFiles(m_folder);
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    // In name order, ' ' sorts before '.' and '.' sorts before '~', so the kept-aside file comes
    // between the two journal names at index 1. Only its first 16 characters are compared because
    // the rest of the "kept" suffix varies.
    EXPECT_EQ(files.takeAt(1).left(16), "Duderud~ (kept 2")
        << "the backup of the other form, which the save did not read, is kept aside";
    EXPECT_EQ(files, (QStringList{"Duderud.xml", "Duderud~.xml"}))
        << "no temporary file stays behind";
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_EQ(relayouts, 1);
}

// A picture picked from outside is moved, not copied: the source disappears. It lands in Pictures
// under the entry's day with its own extension, and the XML stores only the file name.
TEST_F(JournalSaving, NewPictureMovesIntoPicturesUnderItsDay) {
    QTemporaryDir elsewhere;
    const QString picked = elsewhere.path() + QStringLiteral("/picked.jpg");
    ASSERT_TRUE(WriteFileBytes(picked, "jpeg bytes"));
    PimDateEntry& entry = addEntry(20230704, QStringLiteral("Soup"));
    entry.setImagePath(picked);

    ASSERT_TRUE(SaveJournal());
    const QString stored = path(QStringLiteral("Pictures/20230704.jpg"));
    EXPECT_EQ(entry.imagePath(), stored);
    EXPECT_EQ(ReadFileBytes(stored), "jpeg bytes");
    EXPECT_FALSE(QFile::exists(picked));
    EXPECT_TRUE(ReadFileBytes(g_databasePath).contains("<image>20230704.jpg</image>"));
}

// After two saves, both the journal and its backup name Pictures/20230704.jpg. A new picture for
// that day must therefore go under another name, and the old file must survive even with clean-up
// requested.
TEST_F(JournalSaving, ANewPictureForADayKeepsTheOldOneTheBackupNames) {
    const QString old = path(QStringLiteral("Pictures/20230704.jpg"));
    ASSERT_TRUE(WriteFileBytes(old, "old picture"));
    PimDateEntry& entry = addEntry(20230704, QStringLiteral("Soup"));
    entry.setImagePath(old);
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(SaveJournal()); // the backup now names the old picture too

    QTemporaryDir elsewhere;
    const QString picked = elsewhere.path() + QStringLiteral("/picked.jpg");
    ASSERT_TRUE(WriteFileBytes(picked, "new picture"));
    entry.setImagePath(picked);
    // Asks this save to delete pictures no longer named. The old file survives anyway, because the
    // backup written by this save still names it.
    g_checkDeletedImages = true;
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(old), "old picture") << "the backup's picture is not replaced";
    ASSERT_TRUE(entry.imagePath());
    EXPECT_NE(*entry.imagePath(), old);
    EXPECT_EQ(ReadFileBytes(*entry.imagePath()), "new picture");
    EXPECT_TRUE(ReadFileBytes(path(QStringLiteral("Duderud~.xml"))).contains("20230704.jpg"));
}

// A source that cannot be moved does not fail the save. The entry keeps its original path so a
// later save can try again, the XML gets no image element, and the failure is logged.
TEST_F(JournalSaving, PictureThatCannotMoveIsLeftOutAndTriedAgain) {
    const QString missing = m_dir.path() + QStringLiteral("/gone.png");
    PimDateEntry& entry = addEntry(20230704, QStringLiteral("Soup"));
    entry.setImagePath(missing);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(entry.imagePath(), missing);
    EXPECT_FALSE(ReadFileBytes(g_databasePath).contains("<image>"));
    EXPECT_TRUE(logged(QStringLiteral("Can't move image %1 to ").arg(missing)));
}

// A failed move must not disturb the picture already stored for that day, and must leave no
// ".moving" file beside it.
TEST_F(JournalSaving, PictureThatCannotMoveLeavesTheDaysPictureInPlace) {
    const QString stored = path(QStringLiteral("Pictures/20230704.png"));
    ASSERT_TRUE(WriteFileBytes(stored, "the day's picture"));
    const QString missing = m_dir.path() + QStringLiteral("/gone.png");
    addEntry(20230704, QStringLiteral("Soup")).setImagePath(missing);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(stored), "the day's picture");
    EXPECT_FALSE(QFile::exists(stored + QStringLiteral(".moving")));
}

// Runs twice. In the undone pass the picture is put back and the clean-up flag cleared, the same
// state an undo of the removal would leave. The first save after the removal keeps the file either
// way because the backup names it. The second save deletes it only when the removal stood.
TEST_F(JournalSaving, RemovedPictureIsDeletedUnlessTheRemovalWasUndone) {
    const QString stored = path(QStringLiteral("Pictures/20230704.jpg"));
    const QString stray = path(QStringLiteral("Pictures/notes.txt"));
    for (const bool undone : {false, true}) {
        ASSERT_TRUE(WriteFileBytes(stored, "jpeg"));
        ASSERT_TRUE(WriteFileBytes(stray, "text"));
        // Clearing the list destroys the previous pass's entry, so a fresh one is added each time
        // round.
        dateEntries().clear();
        PimDateEntry& entry = addEntry(20230704, QStringLiteral("Soup"));
        entry.setImagePath(stored);
        ASSERT_TRUE(SaveJournal());

        const std::optional<QString> picture = entry.imagePath();
        entry.setImagePath(std::nullopt);
        g_checkDeletedImages = true;
        if (undone) {
            entry.setImagePath(picture);
            g_checkDeletedImages = false;
        }
        ASSERT_TRUE(SaveJournal());
        EXPECT_TRUE(QFile::exists(stored)) << undone << ": the backup still names it";
        // When a file was held back because the backup named it, the flag stays set so the next
        // save checks again. After that save it is cleared.
        EXPECT_EQ(g_checkDeletedImages, !undone);
        ASSERT_TRUE(SaveJournal());
        EXPECT_EQ(QFile::exists(stored), undone) << undone;
        EXPECT_TRUE(QFile::exists(stray)) << "a file the program did not name stays";
        EXPECT_FALSE(g_checkDeletedImages);
    }
}

// Pictures/20230704.jpg already belongs to the entry of the 5th. The new picture for the 4th
// therefore gets the numbered name "20230704 2.jpg", and a reread shows that both entries keep
// their own files.
TEST_F(JournalSaving, ANewPictureNeverReplacesAnotherEntrysPicture) {
    // The entry of the 5th was moved there from the 4th and kept its picture.
    const QString moved = path(QStringLiteral("Pictures/20230704.jpg"));
    ASSERT_TRUE(WriteFileBytes(moved, "moved picture"));
    addEntry(20230705, QStringLiteral("Soup")).setImagePath(moved);
    const QString pasted = path(QStringLiteral("pasted.jpg"));
    ASSERT_TRUE(WriteFileBytes(pasted, "new picture"));
    addEntry(20230704, QStringLiteral("Stew")).setImagePath(pasted);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(moved), "moved picture");
    const std::optional<QString> stored = dateEntries().findDay(20230704)->imagePath();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, path(QStringLiteral("Pictures/20230704 2.jpg")));
    EXPECT_EQ(ReadFileBytes(*stored), "new picture");
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().findDay(20230705)->imagePath(), moved);
    EXPECT_EQ(dateEntries().findDay(20230704)->imagePath(), *stored);
}

// Picture names need not match their entry's day: 20230801 holds 20230704.jpg and 20230707 holds
// 20230706.jpg. Clean-up goes by the names the journal holds, so after two saves only the removed
// entry's picture is gone.
TEST_F(JournalSaving, CleanUpKeepsEveryPictureAnEntryNames) {
    // An entry moved to another day keeps its picture's name; a file may
    // carry any name the journal holds.
    const struct {
        int32_t day;
        const char* picture;
        bool removed; // the picture is taken from its entry before the save
    } entries[] = {
        {20230801, "20230704.jpg", false},
        {20230705, "20230705.jpg", true},
        {20230706, "holiday.png", false},
        {20230707, "20230706.jpg", false},
    };
    for (const auto& test : entries) {
        const QString file = path(QStringLiteral("Pictures/") + QLatin1String(test.picture));
        ASSERT_TRUE(WriteFileBytes(file, "picture"));
        addEntry(test.day, QStringLiteral("Soup")).setImagePath(file);
    }
    ASSERT_TRUE(SaveJournal());
    for (const auto& test : entries) {
        if (test.removed)
            dateEntries().findDay(test.day)->setImagePath(std::nullopt);
    }
    g_checkDeletedImages = true;
    // The first save keeps what the backup names; the next one cleans up.
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(SaveJournal());
    for (const auto& test : entries)
        EXPECT_EQ(QFile::exists(path(QStringLiteral("Pictures/") + QLatin1String(test.picture))),
                  !test.removed)
            << test.picture;
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().findDay(20230801)->imagePath(),
              path(QStringLiteral("Pictures/20230704.jpg")));
}

// The second entry has no date, which the test treats as damage. Reading stops there, so the entry
// of 20230705 is never loaded, and the clean-up must not delete a picture the partial read never
// saw.
TEST_F(JournalSaving, PicturesStayAfterAJournalReadOnlyInPart) {
    const QString stored = path(QStringLiteral("Pictures/20230705.jpg"));
    ASSERT_TRUE(WriteFileBytes(stored, "jpeg"));
    writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\">\n\t<entries>\n"
                 "\t\t<entry date=\"20230704\"></entry>\n\t\t<entry>\n\t\t</entry>\n"
                 "\t\t<entry date=\"20230705\">\n\t\t\t<image>20230705.jpg</image>\n"
                 "\t\t</entry>\n\t</entries>\n</journal>\n");
    ASSERT_TRUE(readAgain());
    g_checkDeletedImages = true;
    ASSERT_TRUE(SaveJournal());
    EXPECT_TRUE(QFile::exists(stored)) << "the picture of a day after the damage is kept";
}

// Only the program's own pictures go: never a file a person put in
// "Pictures", never a link or what it points to, nothing at all through a
// "Pictures" that is a link out of the journal folder, and nothing the backup
// still names.
TEST_F(JournalSaving, CleanUpDeletesOnlyThePicturesTheProgramNamed) {
    // The table lists each file placed in Pictures and whether the clean-up may delete it. Only
    // plain files with the program's day-based names and no other reference may go.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(WriteFileBytes(elsewhere, "a photo kept elsewhere"));
    const struct {
        const char* name;
        bool link; // a symbolic link to the photo elsewhere
        bool gone; // deleted by the clean-up
    } files[] = {
        {"20230704.jpg", false, false}, // the picture an entry names
        {"20230705.jpg", false, true},  // the removed picture, named by no backup
        {"20230706 2.jpg", false, true},
        {"notes.txt", false, false},
        {"Report 2023.pdf", false, false},
        {"20230707.jpg", true, false},
        {"20230708.jpg.bak", false, false},
        {"20230709.jpg", false, false}, // named by a damaged journal kept aside
        {"20230711.jpg", false, false}, // named by the other form's journal kept aside
    };
    // A kept-aside journal beside the real one. The picture it names (20230711.jpg) must survive.
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud (kept 2023-07-10 08-00-00).xml")),
                               "<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                               "date=\"20230711\"><image>20230711.jpg</image></entry></entries>"
                               "</journal>\n"));
    // A damaged journal whose text breaks off mid-attribute. The picture named before the break
    // (20230709.jpg) must still be kept.
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud (damaged 2023-07-10 08-00-00).xml")),
                               "<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                               "date=\"20230709\"><image>20230709.jpg</image></entry><entry "
                               "date=\"2023"));
    for (const auto& file : files) {
        const QString at = path(QStringLiteral("Pictures/") + QLatin1String(file.name));
        // Either a symbolic link to the outside photo or a plain file.
        ASSERT_TRUE(file.link ? QFile::link(elsewhere, at) : WriteFileBytes(at, "bytes"));
    }
    addEntry(20230704, QStringLiteral("Soup"))
        .setImagePath(path(QStringLiteral("Pictures/20230704.jpg")));
    g_checkDeletedImages = true;
    ASSERT_TRUE(SaveJournal());
    // QFile::exists follows a link, so a link is counted as still present through isSymLink as
    // well.
    for (const auto& file : files)
        EXPECT_EQ(
            QFileInfo(path(QStringLiteral("Pictures/") + QLatin1String(file.name))).isSymLink() ||
                QFile::exists(path(QStringLiteral("Pictures/") + QLatin1String(file.name))),
            !file.gone)
            << file.name;
    EXPECT_EQ(ReadFileBytes(elsewhere), "a photo kept elsewhere");
    // The entry named a file already in Pictures, so the save left its bytes as written above.
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("Pictures/20230704.jpg"))), "bytes");

    // The picture of an entry removed since the last save stays while the
    // backup names it, and goes at the save after.
    dateEntries().findDay(20230704)->setImagePath(std::nullopt);
    g_checkDeletedImages = true;
    ASSERT_TRUE(SaveJournal());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Pictures/20230704.jpg"))));
    EXPECT_TRUE(g_checkDeletedImages);
    ASSERT_TRUE(SaveJournal());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Pictures/20230704.jpg"))));
    EXPECT_FALSE(g_checkDeletedImages);
}

// When Pictures is itself a link out of the journal folder, new pictures are still written through
// it, but the clean-up refuses to run there and logs why.
TEST_F(JournalSaving, LinkedPicturesFolderIsUsedButNeverCleaned) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QStringList theirs = {"20230101.jpg", "20230102.png", "Tax return.pdf"};
    for (const QString& name : theirs)
        ASSERT_TRUE(WriteFileBytes(outside.path() + u'/' + name, "theirs"));
    ASSERT_TRUE(QDir(g_picturesPath).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), g_picturesPath));

    const QString picked = m_dir.path() + QStringLiteral("/picked.jpg");
    ASSERT_TRUE(WriteFileBytes(picked, "jpeg"));
    addEntry(20230704, QStringLiteral("Soup")).setImagePath(picked);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(outside.path() + QStringLiteral("/20230704.jpg")), "jpeg")
        << "written through the link";
    dateEntries().findDay(20230704)->setImagePath(std::nullopt);
    // Two saves with clean-up requested are enough to delete an unnamed picture in an ordinary
    // folder: the first keeps what the backup names, the second removes it.
    for (int save = 0; save < 2; ++save) {
        g_checkDeletedImages = true;
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
    }
    for (const QString& name : theirs)
        EXPECT_EQ(ReadFileBytes(outside.path() + u'/' + name), "theirs") << name.toStdString();
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/20230704.jpg")));
    EXPECT_TRUE(logged(QStringLiteral("Kept unused pictures: can't open %1 as a folder of its own")
                           .arg(g_picturesPath)));
}

// Needs a small file system mounted at the folder; the case is skipped when the mount fails. The
// globals are pointed into it so the save writes there.
TEST_F(JournalSaving, SaveOnAFullDiskLeavesJournalAndBackupAsTheyWere) {
    const QString folder = m_dir.path() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkpath(folder));
    const SmallDisk disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << "a file system can be mounted only by root";
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Pictures")));
    g_databasePath = folder + QStringLiteral("/Duderud.xml");
    g_picturesPath = folder + QStringLiteral("/Pictures");
    const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                             "date=\"20230704\"><lunch>Soup</lunch></entry></entries></journal>\n");
    const QByteArray backup("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                            "date=\"20230703\"><lunch>Bread</lunch></entry></entries></journal>\n");
    ASSERT_TRUE(WriteFileBytes(g_databasePath, journal));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/Duderud~.xml"), backup));
    // Loads the journal just written before the large entries are added.
    ASSERT_TRUE(ReadCurrentFile());
    // Far more text than the disk has room for.
    for (int32_t day = 20200101; day < 20200131; ++day)
        addEntry(day, QString(4000, u'w'));
    g_dirty = true;

    // The failure must be reported as a write failure whose reason carries the ENOSPC message.
    // Both files must keep their bytes, no temporary file may remain, and the changes must stay
    // unsaved.
    const SaveResult saved = SaveJournal();
    EXPECT_EQ(saved.failure, SaveResult::Failure::Write);
    EXPECT_TRUE(saved.reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))))
        << saved.reason.toStdString();
    EXPECT_EQ(ReadFileBytes(g_databasePath), journal);
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/Duderud~.xml")), backup);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Duderud.xml", "Duderud~.xml"}));
    EXPECT_TRUE(g_dirty);
}

// A folder made at the temporary file's path keeps the save from creating it. The journal, the
// unsaved state, the undo history and the database path must all stay as they were, and the
// failure is logged.
TEST_F(JournalSaving, FailedWriteKeepsThePreviousFileAndTheChanges) {
    addEntry(20230704, QStringLiteral("Soup"));
    ASSERT_TRUE(SaveJournal());
    const QByteArray before = ReadFileBytes(g_databasePath);
    addEntry(20230705, QStringLiteral("Bread"));
    g_dirty = true;
    recordUndo();
    // The temporary file cannot be made where a folder stands in its way.
    ASSERT_TRUE(QDir().mkpath(ReplacementTemporaryPath(g_databasePath) + QStringLiteral("/x")));

    EXPECT_FALSE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), before);
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_EQ(g_databasePath, path(QStringLiteral("Duderud.xml")));
    EXPECT_TRUE(logged(QStringLiteral("Can't write database %1: ").arg(g_databasePath)));
}

TEST_F(JournalSaving, BackupThatCannotBeMadeStopsTheSave) {
    addEntry(20230704, QStringLiteral("Soup"));
    ASSERT_TRUE(SaveJournal());
    const QByteArray before = ReadFileBytes(g_databasePath);
    // A folder at the backup's name makes renaming the previous journal fail, so the save stops
    // before replacing the journal.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Duderud~.xml/in the way"))));
    g_dirty = true;
    EXPECT_FALSE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), before);
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(logged(QStringLiteral("Can't rename previous version %1 to %2: ")
                           .arg(g_databasePath, path(QStringLiteral("Duderud~.xml")))));
}

TEST_F(JournalSaving, WriterFailingPartWayLeavesTheOldFileWhole) {
    const QString file = path(QStringLiteral("data.xml"));
    const QString backup = path(QStringLiteral("data~.xml"));
    ASSERT_TRUE(WriteFileBytes(file, "old text"));
    // 1 << 20 = 1048576 bytes. With at most 4096 bytes per call, the writer needs 256 calls, so
    // each failAfter value cuts the write at a different point.
    const QByteArray big(1 << 20, 'n');
    for (const int failAfter : {0, 1, 3}) {
        int calls = 0;
        // Fails with ENOSPC from call number failAfter + 1 onward: failAfter 3 lets three short
        // writes through and fails the fourth. Capping each write at 4096 bytes also exercises
        // partial writes.
        const DescriptorWriter diskFills = [&](int fd, const char* data, size_t size) -> int64_t {
            if (calls++ >= failAfter) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, std::min<size_t>(size, 4096));
        };
        const std::optional<ReplaceFileFailure> failure =
            ReplaceFile(file, file, backup, big, diskFills);
        ASSERT_TRUE(failure) << failAfter;
        EXPECT_EQ(failure->stage, ReplaceFileFailure::Stage::Write);
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(strerror(ENOSPC)));
        EXPECT_EQ(ReadFileBytes(file), "old text") << failAfter;
        // A failed write must not rename the old file to the backup name.
        EXPECT_FALSE(QFile::exists(backup)) << failAfter << ": the backup stays as it was";
        EXPECT_FALSE(QFile::exists(ReplacementTemporaryPath(file))) << failAfter;
    }
    // Without a custom writer the replacement succeeds, so the optional failure is empty. The new
    // bytes replace the file and the old text becomes the backup.
    EXPECT_FALSE(ReplaceFile(file, file, backup, big));
    EXPECT_EQ(ReadFileBytes(file), big);
    EXPECT_EQ(ReadFileBytes(backup), "old text");
}

TEST_F(JournalSaving, TextWrittenAsItIsMadeIsTheWholeText) {
    GenerateJournal(6, 2);
    const QByteArray whole = JournalUtf8().value_or(QByteArray());
    // 3 << 18 = 786432 bytes, so the save writes the text in several pieces. The file must still
    // equal the text made in one buffer, byte for byte.
    ASSERT_GT(whole.size(), 3 << 18) << "several pieces";
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), whole);
}

TEST_F(JournalSaving, EntriesMadeInPiecesAreWrittenOnceEachInOrder) {
    GenerateJournal(5, 4);
    ASSERT_TRUE(SaveJournal());
    const QString text = QString::fromUtf8(ReadFileBytes(g_databasePath));
    QList<int32_t> written;
    // Captures the date of each entry's opening tag, in file order, to compare with the list
    // order. A repeated or missing entry at a piece boundary would break the match.
    static const QRegularExpression entryStart(QStringLiteral("\n\t\t<entry date=\"(\\d+)\">"));
    for (const QRegularExpressionMatch& match : entryStart.globalMatch(text))
        written.append(match.captured(1).toInt());
    QList<int32_t> days;
    for (const auto& entry : dateEntries())
        days.append(entry->dayIndex());
    ASSERT_GT(days.size(), 1500) << "several pieces";
    EXPECT_EQ(written, days);
    // The closing tags show the last piece was written as well.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t\t</entry>\n\t</entries>\n</journal>\n")));
}

TEST_F(JournalSaving, FailedWriteStopsTheTextBeingMade) {
    const QString file = path(QStringLiteral("data.xml"));
    const QString backup = path(QStringLiteral("data~.xml"));
    ASSERT_TRUE(WriteFileBytes(file, "old text"));
    const QByteArray piece(64 * 1024, 'p');
    for (const int failAfter : {0, 2}) {
        int writes = 0;
        // This writer writes each 64 KiB piece whole and fails from write number failAfter + 1
        // onward.
        const DescriptorWriter diskFills = [&](int fd, const char* data, size_t size) -> int64_t {
            if (writes++ >= failAfter) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        };
        int made = 0;
        // Offers up to 10 pieces and stops as soon as the PieceWriter returns false. Trace for
        // failAfter 2: pieces 1 and 2 are written, piece 3 fails, and production stops with made
        // equal to 3.
        const TextProducer produce = [&](const PieceWriter& write) {
            for (int i = 0; i < 10; ++i) {
                ++made;
                if (!write(piece.constData(), size_t(piece.size())))
                    return;
            }
        };
        const std::optional<ReplaceFileFailure> failure =
            ReplaceFile(file, file, backup, produce, diskFills);
        ASSERT_TRUE(failure) << failAfter;
        EXPECT_EQ(failure->stage, ReplaceFileFailure::Stage::Write);
        EXPECT_EQ(made, failAfter + 1);
        EXPECT_EQ(ReadFileBytes(file), "old text") << failAfter;
        EXPECT_FALSE(QFile::exists(ReplacementTemporaryPath(file))) << failAfter;
    }
}

// Child processes save two versions of a journal in turn and are killed at
// random moments of their saves: the journal must always be one of the two,
// complete, with a complete backup beside it. (The kills at chosen calls
// below reach every step; these may land inside a call.)
TEST_F(JournalSaving, KilledSaveLeavesTheOldOrTheNewJournalAndABackup) {
    GenerateJournal(3, 3);
    // Expects no faults, all 40 kills counted, and at least one kill that found the first version
    // already in place. The printed line reports the tallies for reading, not checking.
    const KilledSavesTally tally = RunKilledSaves(40, 11);
    EXPECT_EQ(tally.faults, QStringList());
    EXPECT_EQ(tally.kills, 40);
    EXPECT_GT(tally.sawFirst, 0) << "the child got as far as replacing the file";
    RecordProperty("kills", tally.kills);
    std::printf("[          ] %d kills: %d first, %d second, %d temporary files left, "
                "longest save %lld us\n",
                tally.kills, tally.sawFirst, tally.sawSecond, tally.leftTemporary,
                static_cast<long long>(tally.longestSaveMicroseconds));
}

// A traced child saving one version over the other is killed just before
// each call of its save that changes a file, and once after the save: every
// step is hit, in saves of both versions, and each kill leaves the journal,
// its backup and the pictures as far as the save had got.
TEST_F(JournalSaving, SaveKilledAtEveryStepLeavesWhatThatStepReached) {
    // Tracing children can be refused by the system, in which case the case is skipped.
    if (!CanTraceChildren())
        GTEST_SKIP() << "this process may not trace its children";
    GenerateJournal(3, 3);
    const AimedKillsTally tally = RunAimedKills();
    EXPECT_TRUE(tally.faults.isEmpty()) << tally.faults.join(u'\n').toStdString();
    for (int version = 0; version < 2; ++version) {
        std::printf("[          ] saves of version %d killed:", version + 1);
        for (int step = 0; step < kSaveStepCount; ++step) {
            std::printf(" %s %d%s", SaveStepName(SaveStep(step)), tally.landed[version][step],
                        step + 1 < kSaveStepCount ? "," : "\n");
            // Every save step must have been hit at least once in saves of each version.
            EXPECT_GT(tally.landed[version][step], 0)
                << "version " << version + 1 << ": no kill " << SaveStepName(SaveStep(step));
        }
        // At least three kills must land on the Write step, so some of them fall between two
        // writes of the temporary file.
        EXPECT_GE(tally.landed[version][int(SaveStep::Write)], 3)
            << "version " << version + 1 << ": a kill between two writes of the temporary file";
    }
    RecordProperty("kills", tally.kills);
}

TEST_F(JournalSaving, TheNewerFormIsReadWhenACutOffSaveLeftBoth) {
    const QString plain = path(QStringLiteral("Duderud.xml"));
    const QString enciphered = path(QStringLiteral("Duderud.xml_pp"));
    const QDateTime older = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QDateTime newer = older.addSecs(30);
    struct Case {
        bool plain, enciphered;
        QDateTime plainTime, encipheredTime;
        QString expected;
    };
    // Expected choices: neither file gives an empty string; one file gives that file; both give
    // the one with the later modification time; equal times give the plain file. For example,
    // plain older and enciphered newer returns the enciphered path.
    const Case cases[] = {
        {false, false, {}, {}, QString()},    {true, false, older, {}, plain},
        {false, true, {}, older, enciphered}, {true, true, older, newer, enciphered},
        {true, true, newer, older, plain},    {true, true, older, older, plain},
    };
    // Removes the file, then recreates it only when present, with the given modification time. The
    // ASSERTs inside the lambda return only from the lambda, not from the test.
    const auto place = [](const QString& file, bool present, const QDateTime& when) {
        QFile::remove(file);
        if (!present)
            return;
        ASSERT_TRUE(WriteFileBytes(file, "<journal/>"));
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(when, QFileDevice::FileModificationTime));
    };
    for (const Case& c : cases) {
        place(plain, c.plain, c.plainTime);
        place(enciphered, c.enciphered, c.encipheredTime);
        EXPECT_EQ(JournalFileToRead(m_folder), c.expected)
            << c.plain << c.enciphered << c.plainTime.toString().toStdString() << " "
            << c.encipheredTime.toString().toStdString();
    }
}

// A file of the other form beside the journal goes at a save only when
// its bytes are kept in the backup, as after a save cut off while it changed
// the form; any other, the journal or the backup of the other form, was not
// read and is kept under a name of its own.
TEST_F(JournalSaving, ASaveKeepsAsideEveryFileOfTheOtherFormItDidNotRead) {
    // The first save fixes the journal bytes. Every later save in the loop writes the same text,
    // so each backup equals the saved bytes.
    addEntry(20230704, QStringLiteral("Soup"));
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    const QByteArray saved = ReadFileBytes(g_databasePath);
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        QStringList after;
    } cases[] = {
        {"leftover of a cut-off save",
         QStringLiteral("Duderud.xml_pp"),
         saved,
         {"Duderud.xml", "Duderud~.xml"}},
        {"an enciphered journal",
         QStringLiteral("Duderud.xml_pp"),
         "enciphered journal",
         {"Duderud (kept *).xml_pp", "Duderud.xml", "Duderud~.xml"}},
        {"an enciphered backup",
         QStringLiteral("Duderud~.xml_pp"),
         "enciphered backup",
         {"Duderud.xml", "Duderud~ (kept *).xml_pp", "Duderud~.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes files kept aside by the previous case so that each case's expected list stands
        // alone.
        for (const QString& kept : QDir(m_folder).entryList({"* (kept *)*"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(path(kept)));
        ASSERT_TRUE(WriteFileBytes(path(c.file), c.bytes));
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        QStringList files = folderFiles(m_folder);
        for (QString& file : files)
            file.replace(QRegularExpression(" \\(kept [^)]*\\)"), " (kept *)");
        EXPECT_EQ(files, c.after);
        const QStringList kept = QDir(m_folder).entryList({"* (kept *)*"}, QDir::Files);
        // When a file was kept aside, its bytes must be exactly those written before the save.
        if (kept.size() == 1) {
            EXPECT_EQ(ReadFileBytes(path(kept.front())), c.bytes);
        }
    }
}
