// The journal's pictures on the disk: each reaches it before the journal
// that names it, the pictures a later run no longer names go, and a save or
// a recovery file never leaves out a picture without saying so.
#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class JournalPicturesOnDisk : public JournalFolder {
protected:
    PimDateEntry& addDay(int32_t day) {
        PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(day));
        entry.setValue(QStringLiteral("Soup"), kFieldLunch);
        g_dirty = true;
        return entry;
    }
    QString picture(const QString& name) const { return path(QStringLiteral("Pictures/") + name); }
};

// A small picture in the bytes of a JPEG file.
QByteArray jpeg(QColor colour) {
    QImage image(QSize(24, 16), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The calls a child made while it saved, as strace writes them (each
// descriptor with its path); none when strace is missing or cannot follow it.
std::optional<QStringList> tracedSave(const QString& log) {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        return std::nullopt;
    int go[2];
    if (::pipe(go) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(2);
        ::_exit(SaveJournal() ? 0 : 1);
    }
    ::close(go[0]);
    QProcess strace;
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
                  QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                  QStringLiteral("-o"), log, QStringLiteral("-p"), QString::number(child)});
    strace.setReadChannel(QProcess::StandardError);
    QByteArray said;
    while (!said.contains("attached") && strace.state() != QProcess::NotRunning &&
           strace.waitForReadyRead(10000))
        said += strace.readAllStandardError();
    const bool attached = said.contains("attached");
    [[maybe_unused]] const ssize_t written = ::write(go[1], "g", 1);
    ::close(go[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    strace.waitForFinished(10000);
    if (!attached)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringList{QStringLiteral("the child's save failed")};
    return QString::fromUtf8(ReadFileBytes(log)).split(u'\n', Qt::SkipEmptyParts);
}

// The first line at or after `from` that holds every part; -1 when none.
qsizetype lineWith(const QStringList& lines, const QStringList& parts, qsizetype from = 0) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < lines.size(); ++i) {
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const QString& part) { return lines[i].contains(part); }))
            return i;
    }
    return -1;
}

} // namespace

// A picture waiting on the same file system is renamed into "Pictures", one
// on another (the import folder on tmpfs) copied: either way its bytes are
// flushed before its name is given, and "Pictures" is flushed before the
// journal that names the picture takes the old one's place.
TEST_F(JournalPicturesOnDisk, PicturesReachTheDiskBeforeTheJournalThatNamesThem) {
    QTemporaryDir waiting;
    const QString sameDisk = waiting.path() + QStringLiteral("/same.jpg");
    const QByteArray samePicture = jpeg(Qt::red);
    ASSERT_FALSE(samePicture.isEmpty());
    ASSERT_TRUE(WriteFileBytes(sameDisk, samePicture));
    const QString otherFolder = m_dir.path() + QStringLiteral("/import");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const SmallDisk otherDisk(otherFolder);
    const QString otherDiskPicture = otherFolder + QStringLiteral("/other.jpg");
    const QByteArray otherPicture = jpeg(Qt::blue);
    ASSERT_TRUE(WriteFileBytes(otherDiskPicture, otherPicture));
    addDay(20230704);
    addDay(20230705);
    ASSERT_TRUE(SaveJournal()); // there is an old journal to replace
    dateEntries().findDay(20230704)->setImagePath(sameDisk);
    dateEntries().findDay(20230705)->setImagePath(otherDiskPicture);
    g_dirty = true;

    const std::optional<QStringList> calls = tracedSave(m_dir.path() + QStringLiteral("/calls"));
    if (!calls)
        GTEST_SKIP() << "strace is missing or cannot follow a child here";
    const QString journal = path(QStringLiteral("Duderud.xml"));
    const qsizetype sameFlushed = lineWith(*calls, {"fsync(", '<' + sameDisk + '>'});
    const qsizetype sameNamed =
        lineWith(*calls, {"rename", '"' + sameDisk + '"', '"' + picture("20230704.jpg") + '"'});
    const QString arriving = picture("20230705.jpg.moving");
    const qsizetype otherFlushed = lineWith(*calls, {"fsync(", '<' + arriving + '>'});
    const qsizetype otherNamed =
        lineWith(*calls, {"rename", '"' + arriving + '"', '"' + picture("20230705.jpg") + '"'});
    const qsizetype folderFlushed =
        lineWith(*calls, {"fsync(", '<' + g_picturesPath + '>'}, std::max(sameNamed, otherNamed));
    const qsizetype journalNamed = lineWith(
        *calls, {"rename", '"' + ReplacementTemporaryPath(journal) + '"', '"' + journal + '"'});
    const std::string seen = calls->join(u'\n').toStdString();
    ASSERT_GE(sameNamed, 0) << seen;
    ASSERT_GE(journalNamed, 0) << seen;
    EXPECT_TRUE(sameFlushed >= 0 && sameFlushed < sameNamed) << seen;
    if (otherDisk.mounted()) {
        ASSERT_GE(otherNamed, 0) << seen;
        EXPECT_TRUE(otherFlushed >= 0 && otherFlushed < otherNamed) << seen;
    }
    EXPECT_TRUE(folderFlushed >= 0 && folderFlushed < journalNamed) << seen;

    EXPECT_EQ(ReadFileBytes(picture("20230704.jpg")), samePicture);
    if (otherDisk.mounted()) {
        EXPECT_EQ(ReadFileBytes(picture("20230705.jpg")), otherPicture);
        EXPECT_FALSE(QFileInfo::exists(otherDiskPicture)) << "the original goes once it arrived";
    }
    EXPECT_FALSE(QFileInfo::exists(arriving));
}

// A picture replaced in one run, saved once (the backup still names the old
// one) and quit: a save of a later run removes the old picture, and keeps
// every picture a backup, a kept copy or a recovery file names.
TEST_F(JournalPicturesOnDisk, APictureReplacedInAnEarlierRunGoesAtALaterRunsSave) {
    const QString recoveries = m_dir.path() + QStringLiteral("/state");
    ASSERT_TRUE(QDir().mkpath(recoveries));
    SetRecoveryFolder(recoveries);
    const auto journalNaming = [](const char* picture) {
        return QByteArray("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                          "date=\"20230601\"><image>") +
               picture + "</image></entry></entries></journal>\n";
    };
    const struct {
        const char* file; // beside the journal, or in the recovery folder
        const char* picture;
    } namers[] = {
        {"Duderud~ (kept 2023-07-01 08-00-00).xml", "20230601.jpg"},
        {"Duderud (damaged 2023-07-02 08-00-00).xml", "20230602.jpg"},
        {"Duderud (set aside 2023-07-03 08-00-00).xml", "20230603.jpg"},
        {"state/Duderud (recovered 2023-07-04 08-00-00).xml", "20230604.jpg"},
    };
    for (const auto& namer : namers) {
        const QString file = QString::fromUtf8(namer.file).startsWith(u"state/")
                                 ? m_dir.path() + u'/' + QString::fromUtf8(namer.file)
                                 : path(QString::fromUtf8(namer.file));
        ASSERT_TRUE(WriteFileBytes(file, journalNaming(namer.picture)));
        ASSERT_TRUE(WriteFileBytes(picture(QString::fromLatin1(namer.picture)), "kept"));
    }

    // The first run: a picture saved twice, then replaced and saved once.
    ASSERT_TRUE(WriteFileBytes(picture("20230704.jpg"), "old"));
    addDay(20230704).setImagePath(picture("20230704.jpg"));
    ASSERT_TRUE(SaveJournal());
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    QTemporaryDir waiting;
    ASSERT_TRUE(WriteFileBytes(waiting.path() + QStringLiteral("/new.jpg"), "new"));
    dateEntries().findDay(20230704)->setImagePath(waiting.path() + QStringLiteral("/new.jpg"));
    g_checkDeletedImages = true; // as replacing a picture sets it
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(QFileInfo::exists(picture("20230704.jpg"))) << "the backup names it";

    // The next run changes something else and saves.
    ASSERT_TRUE(readAgain());
    addDay(20230801);
    ASSERT_TRUE(SaveJournal());
    EXPECT_FALSE(QFileInfo::exists(picture("20230704.jpg")));
    EXPECT_EQ(ReadFileBytes(picture("20230704 2.jpg")), "new");
    for (const auto& namer : namers)
        EXPECT_EQ(ReadFileBytes(picture(QString::fromLatin1(namer.picture))), "kept") << namer.file;
    SetRecoveryFolder(QString());
}

// The journal's text is never made without a picture that could not be
// moved into "Pictures": it is not made at all, and says why.
TEST_F(JournalPicturesOnDisk, TheTextIsNotMadeWithoutAPictureThatCouldNotMove) {
    QTemporaryDir waiting;
    const QString waitingPicture = waiting.path() + QStringLiteral("/picked.jpg");
    ASSERT_TRUE(WriteFileBytes(waitingPicture, "jpeg"));
    addDay(20230704).setImagePath(waitingPicture);
    const Immutable locked(g_picturesPath);
    if (!locked.set())
        GTEST_SKIP() << "the immutable flag can be set only by root on a file system that knows it";
    QString failure;
    EXPECT_EQ(JournalUtf8(&failure), std::nullopt);
    EXPECT_TRUE(failure.contains(g_picturesPath)) << failure.toStdString();
    EXPECT_EQ(JournalXml(), std::nullopt);
    EXPECT_EQ(dateEntries().findDay(20230704)->imagePath(), waitingPicture);
}

// A recovery file whose waiting picture could not be kept with it (its
// disk is full) says which pictures it lacks.
TEST_F(JournalPicturesOnDisk, ARecoveryFileSaysWhichPicturesItLacks) {
    const QString recoveries = m_dir.path() + QStringLiteral("/state");
    ASSERT_TRUE(QDir().mkpath(recoveries));
    const SmallDisk full(recoveries);
    if (!full.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    SetRecoveryFolder(recoveries);
    QTemporaryDir waiting;
    const QString large = waiting.path() + QStringLiteral("/large.jpg");
    const QString small = waiting.path() + QStringLiteral("/small.jpg");
    ASSERT_TRUE(WriteFileBytes(large, QByteArray(200 * 1024, 'j')));
    ASSERT_TRUE(WriteFileBytes(small, "small"));
    addDay(20230704).setImagePath(large);
    addDay(20230705).setImagePath(small);
    std::optional<RecoveryCopy> copy;
    {
        const Immutable locked(g_picturesPath);
        if (!locked.set())
            GTEST_SKIP() << "the immutable flag can be set only by root";
        copy = SaveRecoveryCopy();
    }
    SetRecoveryFolder(QString());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->picturesLeftOut, QStringList{large});
    const QByteArray recovered = ReadFileBytes(copy->path);
    EXPECT_TRUE(recovered.contains("<image>20230705.jpg</image>"));
    EXPECT_FALSE(recovered.contains("<image>20230704.jpg</image>"));
}

// The recovery files a save on a signal wrote are named until a save puts
// the journal in its file, whatever the journal's time stamp says.
TEST_F(JournalPicturesOnDisk, RecoveryFilesAreNamedUntilTheNextSaveWhateverTheClock) {
    const QString recoveries = m_dir.path() + QStringLiteral("/state");
    SetRecoveryFolder(recoveries, {m_dir.path() + QStringLiteral("/runtime")});
    addDay(20230704);
    ASSERT_TRUE(SaveJournal());
    // Copied from a machine whose clock was a year ahead.
    QFile journal(g_databasePath);
    ASSERT_TRUE(journal.open(QIODevice::ReadWrite));
    ASSERT_TRUE(journal.setFileTime(QDateTime::currentDateTime().addYears(1),
                                    QFileDevice::FileModificationTime));
    journal.close();
    addDay(20230705);
    const std::optional<RecoveryCopy> copy = SaveRecoveryCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(RecoveryCopiesSinceLastSave(), QStringList{copy->path});
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(RecoveryCopiesSinceLastSave(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(copy->path)) << "the file itself stays";
    SetRecoveryFolder(QString());
}
