// Saves where the file system itself stands in the way: a journal that
// cannot be replaced (immutable, bind-mounted), a backup that cannot be, the
// same file named by paths written differently, and a journal that is a
// symbolic link; and a save that the program's ending interrupts.
#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimNotifications.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class JournalSaveEdges : public JournalFolder {
protected:
    void addEntry(int32_t day, const QString& lunch) {
        dateEntries().insert(std::make_unique<PimDateEntry>(day)).setValue(lunch, kFieldLunch);
        g_dirty = true;
    }
    // Saves two versions: the journal holds the second, its backup the first.
    void saveTwoVersions() {
        addEntry(20230704, QStringLiteral("Soup"));
        ASSERT_TRUE(SaveJournal());
        addEntry(20230705, QStringLiteral("Bread"));
        ASSERT_TRUE(SaveJournal());
        m_journal = ReadFileBytes(g_databasePath);
        m_backup = ReadFileBytes(path(QStringLiteral("Duderud~.xml")));
        ASSERT_TRUE(m_backup.contains("Soup") && !m_backup.contains("Bread"));
        addEntry(20230706, QStringLiteral("Cake"));
    }
    // What a failed save must leave: the journal, its backup and nothing else.
    std::optional<QString> leftAsItWas() const {
        if (ReadFileBytes(path(QStringLiteral("Duderud.xml"))) != m_journal)
            return QStringLiteral("the journal changed");
        if (ReadFileBytes(path(QStringLiteral("Duderud~.xml"))) != m_backup)
            return QStringLiteral("the backup changed");
        const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        if (files != QStringList({"Duderud.xml", "Duderud~.xml"}))
            return QStringLiteral("the folder holds ") + files.join(u',');
        if (!g_dirty)
            return QStringLiteral("the journal is marked saved");
        return std::nullopt;
    }

    QByteArray m_journal;
    QByteArray m_backup;
};

} // namespace

TEST_F(JournalSaveEdges, AnImmutableJournalOrBackupLeavesBothAsTheyWere) {
    for (const QString& name : {QStringLiteral("Duderud.xml"), QStringLiteral("Duderud~.xml")}) {
        dateEntries().clear();
        QFile::remove(path(QStringLiteral("Duderud.xml")));
        QFile::remove(path(QStringLiteral("Duderud~.xml")));
        saveTwoVersions();
        const Immutable locked(path(name));
        if (!locked.set())
            GTEST_SKIP() << "the immutable flag can be set only by root on a file system that "
                            "knows it";
        for (int attempt = 0; attempt < 2; ++attempt) {
            const SaveResult saved = SaveJournal();
            EXPECT_FALSE(saved) << name.toStdString();
            EXPECT_TRUE(saved.reason.contains(QString::fromLocal8Bit(strerror(EPERM))))
                << saved.reason.toStdString();
            EXPECT_EQ(leftAsItWas(), std::nullopt) << name.toStdString() << " save " << attempt;
            EXPECT_EQ(saved.failure == SaveResult::Failure::Backup, name == u"Duderud~.xml");
        }
        // A backup that cannot be replaced need not stop every save.
        if (name == u"Duderud~.xml") {
            ASSERT_TRUE(SaveJournalKeepingTheBackup());
            EXPECT_TRUE(ReadFileBytes(path(QStringLiteral("Duderud.xml"))).contains("Cake"));
            EXPECT_EQ(ReadFileBytes(path(QStringLiteral("Duderud~.xml"))), m_backup);
        }
    }
}

// The journal bind-mounted over itself, as a container or sandbox shows
// it: renaming over it fails with "Device or resource busy". The mount is
// made in a child of its own mount namespace, which only root can make.
TEST_F(JournalSaveEdges, ABindMountedJournalLeavesJournalAndBackupAsTheyWere) {
    saveTwoVersions();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        const auto tell = [&](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            [[maybe_unused]] const ssize_t written = ::write(report[1], bytes.data(), bytes.size());
            ::_exit(0);
        };
        const QByteArray journal = QFile::encodeName(g_databasePath);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(journal.constData(), journal.constData(), nullptr, MS_BIND, nullptr) != 0)
            tell(QStringLiteral("skip: ") + QString::fromLocal8Bit(strerror(errno)));
        for (int attempt = 0; attempt < 2; ++attempt) {
            const SaveResult saved = SaveJournal();
            if (saved)
                tell(QStringLiteral("the save answered success"));
            if (!saved.reason.contains(QString::fromLocal8Bit(strerror(EBUSY))))
                tell(QStringLiteral("the failure says ") + saved.reason);
            if (const std::optional<QString> changed = leftAsItWas())
                tell(*changed);
        }
        tell(QString());
    }
    ::close(report[1]);
    QByteArray told;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (told.startsWith("skip: "))
        GTEST_SKIP() << "a private mount namespace with a bind mount needs root: "
                     << told.constData();
    EXPECT_EQ(told, QByteArray());
}

TEST_F(JournalSaveEdges, TheSameFileWrittenDifferentlyIsNeverRemoved) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString relative =
        QDir(m_dir.path()).relativeFilePath(path(QStringLiteral("Duderud.xml")));
    const QString spellings[] = {
        relative,
        QStringLiteral("./") + relative,
        m_folder + QStringLiteral("//Duderud.xml"),
        m_folder + QStringLiteral("/./Duderud.xml"),
        m_folder + QStringLiteral("/../") + QFileInfo(m_folder).fileName() +
            QStringLiteral("/Duderud.xml"),
    };
    int32_t day = 20230701;
    addEntry(day, QStringLiteral("Soup"));
    ASSERT_TRUE(SaveJournal());
    for (const QString& spelling : spellings) {
        g_databasePath = spelling;
        for (int save = 0; save < 2; ++save) {
            addEntry(++day, QStringLiteral("Soup"));
            ASSERT_TRUE(SaveJournal()) << spelling.toStdString();
            const QByteArray saved = ReadFileBytes(path(QStringLiteral("Duderud.xml")));
            EXPECT_TRUE(saved.contains(QStringLiteral("date=\"%1\"").arg(day).toUtf8()))
                << spelling.toStdString() << " save " << save;
            EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Duderud~.xml"))));
        }
    }
    QDir::setCurrent(previous);
}

TEST_F(JournalSaveEdges, ALinkedJournalIsWrittenThroughItsLink) {
    QTemporaryDir synced;
    ASSERT_TRUE(synced.isValid());
    const QString target = synced.path() + QStringLiteral("/Duderud.xml");
    ASSERT_TRUE(WriteFileBytes(target, "<?xml version=\"1.0\"?>\n<journal version=\"1\"/>\n"));
    ASSERT_TRUE(QFile::link(target, g_databasePath));
    ASSERT_TRUE(ReadCurrentFile());
    for (const QString& lunch : {QStringLiteral("Soup"), QStringLiteral("Bread")}) {
        const QByteArray before = ReadFileBytes(target);
        addEntry(lunch == u"Soup" ? 20230704 : 20230705, lunch);
        ASSERT_TRUE(SaveJournal()) << lunch.toStdString();
        const QFileInfo link(path(QStringLiteral("Duderud.xml")));
        EXPECT_TRUE(link.isSymLink());
        EXPECT_EQ(link.symLinkTarget(), target);
        EXPECT_TRUE(ReadFileBytes(target).contains(lunch.toUtf8()));
        const QFileInfo backup(path(QStringLiteral("Duderud~.xml")));
        EXPECT_FALSE(backup.isSymLink());
        EXPECT_EQ(ReadFileBytes(backup.filePath()), before);
        EXPECT_EQ(QDir(synced.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Duderud.xml"});
        EXPECT_FALSE(JournalFileChangedOnDisk());
    }
}

// A journal whose details cannot be read (here a link that names itself)
// may still be there: it is not replaced without its backup.
TEST_F(JournalSaveEdges, AJournalThatCannotBeLookedAtIsNotReplaced) {
    ASSERT_TRUE(QFile::link(QStringLiteral("Duderud.xml"), g_databasePath));
    addEntry(20230704, QStringLiteral("Soup"));
    const SaveResult saved = SaveJournal();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(saved.reason.contains(QString::fromLocal8Bit(strerror(ELOOP))))
        << saved.reason.toStdString();
    EXPECT_TRUE(QFileInfo(g_databasePath).isSymLink());
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"Duderud.xml"});
}

// A picture that could not be moved into "Pictures" (it is immutable) goes
// with the recovery file, into the recovery file's own pictures folder.
TEST_F(JournalSaveEdges, ARecoveryFileKeepsThePicturesNotYetInPictures) {
    const QString recoveries = m_dir.path() + QStringLiteral("/state");
    SetRecoveryFolder(recoveries);
    QTemporaryDir waiting;
    const QString picture = waiting.path() + QStringLiteral("/picked.jpg");
    ASSERT_TRUE(WriteFileBytes(picture, "jpeg bytes"));
    addEntry(20230704, QStringLiteral("Soup"));
    dateEntries().findDay(20230704)->setImagePath(picture);
    std::optional<RecoveryCopy> copy;
    {
        const Immutable locked(g_picturesPath);
        if (!locked.set())
            GTEST_SKIP() << "the immutable flag can be set only by root on a file system that "
                            "knows it";
        QString failure;
        copy = SaveRecoveryCopy(&failure);
        ASSERT_TRUE(copy) << failure.toStdString();
    }
    SetRecoveryFolder(QString());
    EXPECT_TRUE(ReadFileBytes(copy->path).contains("<image>20230704.jpg</image>"));
    EXPECT_TRUE(copy->picturesLeftOut.isEmpty());
    const QString kept = RecoveryPicturesFolder(copy->path);
    EXPECT_EQ(QFileInfo(kept).fileName(),
              QFileInfo(copy->path).completeBaseName() + QStringLiteral(" Pictures"));
    EXPECT_EQ(ReadFileBytes(kept + QStringLiteral("/20230704.jpg")), "jpeg bytes");
    EXPECT_EQ(dateEntries().findDay(20230704)->imagePath(), picture) << "the entry is unchanged";
    EXPECT_EQ(ReadFileBytes(picture), "jpeg bytes");
    EXPECT_TRUE(g_dirty);
}

// The state and runtime folders cannot be made, and the last place's name
// in the temporary folder, which every user shares, is taken: another
// user's folder, a link, a file. Nothing is written there; the changes go
// to a private folder of a new name beside it, this user's own, which the
// next start finds and names.
TEST_F(JournalSaveEdges, ATakenLastPlaceGivesWayToAPrivateFolderOfANewName) {
    // Folders under a file can't be made, whoever asks.
    const QString blocked = m_dir.path() + QStringLiteral("/blocked");
    ASSERT_TRUE(WriteFileBytes(blocked, "a file"));
    const QString temporary = m_dir.path() + QStringLiteral("/tmp");
    const QString elsewhere = m_dir.path() + QStringLiteral("/elsewhere");
    const QString lastPlace =
        temporary + QStringLiteral("/TesslyWren-") + QString::number(geteuid());
    const QByteArray lastPlaceName = QFile::encodeName(lastPlace);
    enum class Taken { OtherUsersFolder, Link, File };
    const struct {
        Taken taken;
        const char* name;
    } cases[] = {
        {Taken::OtherUsersFolder, "another user's folder"},
        {Taken::Link, "a link to a folder"},
        {Taken::File, "a file"},
    };
    for (const auto& taken : cases) {
        SCOPED_TRACE(taken.name);
        ASSERT_TRUE(QDir(temporary).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(temporary));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        switch (taken.taken) {
        case Taken::OtherUsersFolder:
            if (geteuid() != 0) {
                std::printf("Giving a folder to another user needs root: case left out\n");
                continue;
            }
            // Folders of the name and of a private folder's name, each
            // with a record naming a recovery file: neither is this user's.
            for (const QByteArray& name : {lastPlaceName, lastPlaceName + "-AbCdEf"}) {
                ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
                ASSERT_TRUE(WriteFileBytes(QFile::decodeName(name) +
                                               "/Duderud recovered since the last save.txt",
                                           "Duderud (recovered planted).xml\n"));
                ASSERT_TRUE(WriteFileBytes(
                    QFile::decodeName(name) + "/Duderud (recovered planted).xml", "<journal/>"));
                ASSERT_EQ(::chmod(name.constData(), 0777), 0);
                ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
            }
            break;
        case Taken::Link:
            ASSERT_TRUE(QFile::link(elsewhere, lastPlace));
            break;
        case Taken::File:
            ASSERT_TRUE(WriteFileBytes(lastPlace, "someone's file"));
            break;
        }
        const QStringList places{blocked + QStringLiteral("/state"),
                                 blocked + QStringLiteral("/runtime"), lastPlace};
        SetRecoveryFolder(places.front(), places.mid(1));
        addEntry(20230704, QStringLiteral("Soup"));
        QString failure;
        const std::optional<RecoveryCopy> copy = SaveRecoveryCopy(&failure);
        ASSERT_TRUE(copy) << failure.toStdString();
        EXPECT_TRUE(ReadFileBytes(copy->path).contains("Soup"));
        const QString folder = QFileInfo(copy->path).absolutePath();
        EXPECT_TRUE(folder.startsWith(lastPlace + u'-')) << folder.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, geteuid());
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // What was taken is as it was.
        switch (taken.taken) {
        case Taken::OtherUsersFolder:
            EXPECT_EQ(QDir(lastPlace).entryList(QDir::Files).size(), 2);
            EXPECT_EQ(QDir(lastPlace + "-AbCdEf").entryList(QDir::Files).size(), 2);
            break;
        case Taken::Link:
            EXPECT_TRUE(QFileInfo(lastPlace).isSymLink());
            EXPECT_TRUE(QDir(elsewhere).isEmpty());
            break;
        case Taken::File:
            EXPECT_EQ(ReadFileBytes(lastPlace), "someone's file");
            break;
        }
        EXPECT_TRUE(logged(QStringLiteral("the recovery file goes to ") + folder));

        // The next start names it; a save puts the journal in its file.
        SetRecoveryFolder(QString());
        SetRecoveryFolder(places.front(), places.mid(1));
        EXPECT_EQ(RecoveryCopiesSinceLastSave(), QStringList{copy->path});
        ASSERT_TRUE(SaveJournal());
        EXPECT_EQ(RecoveryCopiesSinceLastSave(), QStringList());
        EXPECT_TRUE(QFileInfo::exists(copy->path)) << "the file itself stays";
        SetRecoveryFolder(QString());
    }
}

// The program may be made to end while a save it just made finishes (the
// display goes away while the relayout loads a picture under a busy
// cursor): the ending saves only what is unsaved, so it finds nothing, and
// the backup stays the journal before that save, not the one just written.
TEST_F(JournalSaveEdges, AnEndingBegunAsTheViewsRelayoutAfterASaveSavesNothingAgain) {
    saveTwoVersions();
    QObject view;
    std::optional<bool> unsavedSeen;
    NotificationCenter::defaultCenter().addObserver(
        &view, QString::fromLatin1(kRelayoutNotification), [&](const Notification&) {
            // As the ending, which comes once: a save when the journal holds
            // unsaved changes.
            if (unsavedSeen)
                return;
            unsavedSeen = g_dirty;
            if (g_dirty)
                SaveJournal();
        });
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(unsavedSeen, false) << "the relayout came, the save landed";
    const QByteArray journal = ReadFileBytes(g_databasePath);
    EXPECT_TRUE(journal.contains("Cake"));
    const QByteArray backup = ReadFileBytes(path(QStringLiteral("Duderud~.xml")));
    EXPECT_TRUE(backup == m_journal) << "the backup is the journal before the save, not:\n"
                                     << backup.constData();
    EXPECT_FALSE(g_dirty);
}
