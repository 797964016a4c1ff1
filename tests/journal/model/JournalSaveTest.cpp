#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalModelGenerator.h"
#include "PimFields.h"

#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class JournalSaving : public JournalFolder {
protected:
    PimDateEntry& addEntry(int32_t day, const QString& lunch) {
        PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(day));
        entry.setValue(lunch, kFieldLunch);
        return entry;
    }
};

QStringList folderFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST_F(JournalSaving, SaveKeepsThePreviousFileAsBackupAndCleansUp) {
    addEntry(20230704, QStringLiteral("Soup"));
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    const QByteArray first = ReadFileBytes(g_databasePath);
    EXPECT_EQ(folderFiles(m_folder), QStringList{"Duderud.xml"});

    QObject observer;
    int relayouts = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("revudorer.relayout"),
                                                    [&](const Notification&) { ++relayouts; });
    addEntry(20230705, QStringLiteral("Bread"));
    g_dirty = true;
    recordUndo();
    WriteFileBytes(path(QStringLiteral("Duderud~.xml_pp")), "old enciphered backup");
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("Duderud~.xml"))), first);
    EXPECT_TRUE(ReadFileBytes(g_databasePath).contains("Bread"));
    EXPECT_EQ(folderFiles(m_folder), (QStringList{"Duderud.xml", "Duderud~.xml"}))
        << "no temporary file and no backup of the other form stay behind";
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_EQ(relayouts, 1);
}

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

TEST_F(JournalSaving, PictureThatCannotMoveIsLeftOutAndTriedAgain) {
    const QString missing = m_dir.path() + QStringLiteral("/gone.png");
    PimDateEntry& entry = addEntry(20230704, QStringLiteral("Soup"));
    entry.setImagePath(missing);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(entry.imagePath(), missing);
    EXPECT_FALSE(ReadFileBytes(g_databasePath).contains("<image>"));
    EXPECT_TRUE(logged(QStringLiteral("Can't move image %1 to ").arg(missing)));
}

TEST_F(JournalSaving, RemovedPictureIsDeletedUnlessTheRemovalWasUndone) {
    const QString stored = path(QStringLiteral("Pictures/20230704.jpg"));
    const QString stray = path(QStringLiteral("Pictures/notes.txt"));
    for (const bool undone : {false, true}) {
        ASSERT_TRUE(WriteFileBytes(stored, "jpeg"));
        ASSERT_TRUE(WriteFileBytes(stray, "text"));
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
        EXPECT_EQ(QFile::exists(stored), undone) << undone;
        EXPECT_EQ(QFile::exists(stray), undone) << "a file of no day goes with the clean-up";
        EXPECT_FALSE(g_checkDeletedImages);
    }
}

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
    const QByteArray big(1 << 20, 'n');
    for (const int failAfter : {0, 1, 3}) {
        int calls = 0;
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
        EXPECT_EQ(ReadFileBytes(backup), "old text") << failAfter;
        EXPECT_FALSE(QFile::exists(ReplacementTemporaryPath(file))) << failAfter;
    }
    EXPECT_FALSE(ReplaceFile(file, file, backup, big));
    EXPECT_EQ(ReadFileBytes(file), big);
    EXPECT_EQ(ReadFileBytes(backup), "old text");
}

// A child process saves two journals in turn and is killed at random moments:
// the journal file must always be one of the two, complete.
TEST_F(JournalSaving, KilledSaveLeavesTheOldOrTheNewJournal) {
    GenerateJournal(12, 3);
    g_viewMode = 5;
    const QByteArray first = JournalXml().toUtf8();
    g_viewMode = 6;
    const QByteArray second = JournalXml().toUtf8();
    ASSERT_TRUE(SaveJournal());
    ASSERT_EQ(ReadFileBytes(g_databasePath), second);

    // The kills fall within the time a child takes to start and finish one
    // save: starting a child costs far more than saving in this process.
    QElapsedTimer timer;
    timer.start();
    const pid_t timed = fork();
    ASSERT_GE(timed, 0);
    if (timed == 0) {
        g_viewMode = 5;
        _exit(SaveJournal() ? 0 : 1);
    }
    int timedStatus = 0;
    waitpid(timed, &timedStatus, 0);
    const qint64 saveMicroseconds = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
    ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
    ASSERT_EQ(ReadFileBytes(g_databasePath), first);
    ASSERT_TRUE(SaveJournal());
    ASSERT_EQ(ReadFileBytes(g_databasePath), second);

    std::mt19937 random(11);
    int kills = 0;
    int sawFirst = 0;
    timer.restart();
    // The count, not the clock, ends the run, so a slow machine makes the
    // test longer instead of failing it; the clock only caps a stalled run.
    while (kills < 150 && timer.elapsed() < 120000) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 0;; ++round) {
                g_viewMode = round % 2 == 0 ? 5 : 6;
                SaveJournal();
            }
        }
        usleep(useconds_t(random() % uint32_t(saveMicroseconds * 3)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ++kills;
        const QByteArray found = ReadFileBytes(g_databasePath);
        ASSERT_TRUE(found == first || found == second)
            << "after kill " << kills << " the journal holds " << found.size() << " bytes";
        sawFirst += found == first;
    }
    EXPECT_GE(kills, 100);
    EXPECT_GT(sawFirst, 0) << "the child got as far as replacing the file";
    RecordProperty("kills", kills);
    std::printf("[          ] %d kills, %d left the other journal\n", kills, sawFirst);
}
