// The journal folder as a bad day leaves it, met at the start: the journal
// gone beside its backup, both forms of the journal at once, the journal a
// link to a drive that is not connected. Nothing the folder held is lost,
// whatever the person answers, and no save replaces a file it did not read.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 3;

// A journal of the days from 1 July 2023 on, each with its lunch; the first
// `pictures` days name a picture each.
QByteArray daysJournal(int days, int pictures = 0) {
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                   "\t<date>20230703</date>\n\t<view>2</view>\n\t<entries>\n");
    for (int day = 1; day <= days; ++day) {
        const QByteArray date = QByteArray::number(20230700 + day);
        xml += "\t\t<entry date=\"" + date + "\">\n\t\t\t<lunch>Lunch of " + date + "</lunch>\n";
        if (day <= pictures)
            xml += "\t\t\t<image>" + date + ".jpg</image>\n";
        xml += "\t\t</entry>\n";
    }
    return xml + "\t</entries>\n</journal>\n";
}

class JournalFolderEdges : public JournalApp {
protected:
    bool makeFolder() const {
        return QDir(journalFolder()).removeRecursively() &&
               QDir().mkpath(journalFolder() + "/Pictures");
    }
    QString inFolder(const QString& name) const { return journalFolder() + u'/' + name; }
    QStringList folderFiles(const QString& filter) const {
        return QDir(journalFolder()).entryList({filter}, QDir::Files, QDir::Name);
    }
    QByteArray onlyFile(const QString& filter) const {
        const QStringList files = folderFiles(filter);
        return files.size() == 1 ? ReadFileBytes(inFolder(files.front())) : QByteArray();
    }
    static bool setModified(const QString& path, const QDateTime& when) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(when, QFileDevice::FileModificationTime);
    }
};

// With only the backup (45 days, three pictures) and an older damaged copy
// in the folder, the start says the journal is missing and offers the
// backup. Opened, it becomes the journal and stays as it is; declined, two
// saves later the backup is still there under a name of its own, and every
// picture with it, although the clean-up ran.
TEST_F(JournalFolderEdges, AMissingJournalOffersItsBackupAndNeitherAnswerLosesADay) {
    const QByteArray backup = daysJournal(45, kPictures);
    const QByteArray damaged = daysJournal(20).left(900);
    enum Answer { Open = 0, StartAfresh = 1 };
    for (const Answer answer : {Open, StartAfresh}) {
        SCOPED_TRACE(answer == Open ? "open" : "start afresh");
        ASSERT_TRUE(makeFolder());
        ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml"), backup));
        ASSERT_TRUE(WriteFileBytes(inFolder("Duderud (damaged 2023-07-01 10-00-00).xml"), damaged));
        ASSERT_TRUE(setModified(inFolder("Duderud (damaged 2023-07-01 10-00-00).xml"),
                                QDateTime::currentDateTime().addDays(-3)));
        for (int day = 1; day <= kPictures; ++day)
            ASSERT_TRUE(WriteFileBytes(inFolder("Pictures/2023070" + QString::number(day) + ".jpg"),
                                       "\xff\xd8\xff picture"));
        ASSERT_TRUE(startAnswering({answer}, answer != Open));
        ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is missing."});
        const QString explanation = m_alerts.explanations.value(0);
        EXPECT_TRUE(explanation.contains("\"Duderud~.xml\", saved ")) << explanation.toStdString();
        EXPECT_TRUE(explanation.contains("with 45 days")) << explanation.toStdString();
        EXPECT_TRUE(explanation.contains("Duderud (damaged 2023-07-01 10-00-00).xml"))
            << explanation.toStdString();
        EXPECT_TRUE(explanation.indexOf("Duderud~.xml") < explanation.indexOf("Duderud (damaged"))
            << "the copy with the most days first";
        EXPECT_TRUE(explanation.contains(journalFolder())) << explanation.toStdString();
        if (answer == Open) {
            EXPECT_EQ(dateEntries().count(), 45u);
            EXPECT_EQ(ReadFileBytes(journalPath()), backup);
        } else {
            EXPECT_LE(dateEntries().count(), 1u);
        }
        EXPECT_EQ(ReadFileBytes(inFolder("Duderud~.xml")), backup) << "the backup stays as it is";

        g_checkDeletedImages = true;
        addDayAndSave(20230901);
        g_checkDeletedImages = true;
        addDayAndSave(20230902);
        EXPECT_EQ(onlyFile("Duderud (damaged *).xml"), damaged);
        if (answer == StartAfresh)
            EXPECT_EQ(onlyFile("Duderud~ (kept *).xml"), backup);
        else
            EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230745"));
        for (int day = 1; day <= kPictures; ++day)
            EXPECT_TRUE(
                QFileInfo::exists(inFolder("Pictures/2023070" + QString::number(day) + ".jpg")))
                << day;
        EXPECT_EQ(m_alerts.messages.size(), 1) << "nothing else to tell";
    }
}

// A plain journal put back beside the enciphered one, newer than it: the
// start asks which to open, and the other, with its backup, is kept under a
// name of its own; no save then removes either.
TEST_F(JournalFolderEdges, BothFormsAskWhichToOpenAndTheOtherIsKept) {
    ASSERT_TRUE(makeFolder());
    const QByteArray enciphered("enciphered journal of 45 days");
    const QByteArray encipheredBackup("enciphered journal of 44 days");
    const QByteArray plain = daysJournal(30);
    ASSERT_TRUE(WriteFileBytes(inFolder("Duderud.xml_pp"), enciphered));
    ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml_pp"), encipheredBackup));
    ASSERT_TRUE(WriteFileBytes(journalPath(), plain));
    for (const char* name : {"Duderud.xml_pp", "Duderud~.xml_pp"})
        ASSERT_TRUE(setModified(inFolder(name), QDateTime::currentDateTime().addDays(-1)));

    ASSERT_TRUE(startAnswering({0}));
    ASSERT_EQ(m_alerts.messages, QStringList{"Both forms of the journal are there."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains("\"Duderud.xml\", saved ")) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("with 30 days")) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("\"Duderud.xml_pp\", saved ")) << explanation.toStdString();
    EXPECT_EQ(dateEntries().count(), 30u);
    EXPECT_FALSE(QFileInfo::exists(inFolder("Duderud.xml_pp")));
    EXPECT_EQ(onlyFile("Duderud (kept *).xml_pp"), enciphered);
    EXPECT_EQ(onlyFile("Duderud~ (kept *).xml_pp"), encipheredBackup);

    addDayAndSave(20230901);
    addDayAndSave(20230902);
    EXPECT_EQ(onlyFile("Duderud (kept *).xml_pp"), enciphered);
    EXPECT_EQ(onlyFile("Duderud~ (kept *).xml_pp"), encipheredBackup);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230902"));
}

// What a save cut off while it changed the form leaves, the old form's file
// the same as the new one's backup, asks nothing: the newer is the journal.
TEST_F(JournalFolderEdges, TheLeftoverOfACutOffSaveAsksNothing) {
    ASSERT_TRUE(makeFolder());
    const QByteArray old = daysJournal(30);
    ASSERT_TRUE(WriteFileBytes(inFolder("Duderud.xml_pp"), old));
    ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml"), old));
    ASSERT_TRUE(setModified(inFolder("Duderud.xml_pp"), QDateTime::currentDateTime().addDays(-1)));
    ASSERT_TRUE(WriteFileBytes(journalPath(), daysJournal(31)));
    ASSERT_TRUE(startAnswering({}));
    EXPECT_EQ(m_alerts.messages, QStringList());
    EXPECT_EQ(dateEntries().count(), 31u);
    EXPECT_EQ(folderFiles("*"), (QStringList{"Duderud.xml", "Duderud~.xml"}));
}

// A journal linked to a drive that is not connected: the start says so,
// naming the link and the file it points to, and ends; the link stays.
TEST_F(JournalFolderEdges, AJournalLinkedToNothingEndsTheStartAndStaysALink) {
    ASSERT_TRUE(makeFolder());
    const QString drive = m_home.path() + "/drive";
    ASSERT_TRUE(QFile::link(drive + "/Duderud.xml", journalPath()));
    EXPECT_FALSE(startAnswering({}));
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal points to a file that is not there."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(journalPath())) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(drive + "/Duderud.xml")) << explanation.toStdString();
    EXPECT_FALSE(controller().window()->isVisible());
    EXPECT_TRUE(QFileInfo(journalPath()).isSymLink());
    EXPECT_EQ(QFileInfo(journalPath()).symLinkTarget(), drive + "/Duderud.xml");
    EXPECT_EQ(folderFiles("*"), QStringList());
}

// The drive goes away while the journal is open: a save fails, says why,
// and leaves the link; the journal is whole when the drive comes back.
TEST_F(JournalFolderEdges, ASaveNeverReplacesALinkWhoseFileWentAway) {
    ASSERT_TRUE(makeFolder());
    const QString drive = m_home.path() + "/drive";
    ASSERT_TRUE(QDir().mkpath(drive));
    const QByteArray journal = daysJournal(5);
    ASSERT_TRUE(WriteFileBytes(drive + "/Duderud.xml", journal));
    ASSERT_TRUE(QFile::link(drive + "/Duderud.xml", journalPath()));
    ASSERT_TRUE(startAnswering({}));
    ASSERT_EQ(dateEntries().count(), 5u);
    ASSERT_TRUE(QDir().rename(drive, drive + " (away)"));

    controller().addEntryForDay(20230901);
    // Replace, should the program ask, then the answer to what it says.
    m_alerts.answers = {1, 1};
    controller().saveDocument();
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal could not be saved."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(drive + "/Duderud.xml")) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("which is not there")) << explanation.toStdString();
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(QFileInfo(journalPath()).isSymLink());
    EXPECT_EQ(folderFiles("*"), QStringList());

    ASSERT_TRUE(QDir().rename(drive + " (away)", drive));
    EXPECT_EQ(ReadFileBytes(drive + "/Duderud.xml"), journal);
}

// A home made under a Latin-1 locale, its name not UTF-8: the journal in
// that folder is read and saved, and no second journal appears in a folder
// named with U+FFFD.
TEST_F(JournalFolderEdges, TheJournalOfAHomeNamedNotInUtf8IsReadAndSaved) {
    const QByteArray home = QFile::encodeName(m_home.path()) + "/h\xe9me";
    const QByteArray folder = home + "/.local/share/TesslyWren/Duderud.REvudorer";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(folder.toStdString(), error))
        << error.message();
    const QByteArray journal = daysJournal(5);
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        std::FILE* file = std::fopen(path.constData(), "wb");
        const bool written = file && std::fwrite(bytes.constData(), 1, size_t(bytes.size()),
                                                 file) == size_t(bytes.size());
        return file && std::fclose(file) == 0 && written;
    };
    const auto readRaw = [](const QByteArray& path) {
        QByteArray bytes;
        if (std::FILE* file = std::fopen(path.constData(), "rb")) {
            char buffer[4096];
            for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, qsizetype(read));
            std::fclose(file);
        }
        return bytes;
    };
    ASSERT_TRUE(writeRaw(folder + "/Duderud.xml", journal));
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv data("XDG_DATA_HOME", "");
    ASSERT_TRUE(startAnswering({}));
    EXPECT_EQ(m_alerts.messages, QStringList());
    EXPECT_EQ(dateEntries().count(), 5u);
    addDayAndSave(20230901);
    EXPECT_TRUE(readRaw(folder + "/Duderud.xml").contains("20230901"));
    EXPECT_EQ(readRaw(folder + "/Duderud~.xml"), journal);
    std::vector<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(m_home.path().toStdString()))
        named.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(named.begin(), named.end(), "h\xe9me"), 1);
    EXPECT_EQ(std::count_if(named.begin(), named.end(),
                            [](const std::string& name) {
                                return name.find("\xef\xbf\xbd") != std::string::npos;
                            }),
              0);
    // QTemporaryDir cannot name the folder to remove it.
    std::filesystem::remove_all(home.toStdString(), error);
}

// A home named in bytes that are not UTF-8, with a recovery file from the
// last run: the alert and the log name the folders as the person knows
// them, the odd byte shown as "\xE9", never "/proc/self/fd/…", the name the
// program reaches them by, which means nothing once it has ended.
TEST_F(JournalFolderEdges, MessagesNameAHomeNamedNotInUtf8AsThePersonKnowsIt) {
    const QByteArray home = QFile::encodeName(m_home.path()) + "/h\xe9me";
    const QString readableHome = m_home.path() + "/h\\xE9me";
    const QByteArray folder = home + "/.local/share/TesslyWren/Duderud.REvudorer";
    const QByteArray recoveries = home + "/.local/state/TesslyWren";
    const QByteArray recovered = "Duderud (recovered 2023-07-02 10-00-00).xml";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(folder.toStdString(), error))
        << error.message();
    ASSERT_TRUE(std::filesystem::create_directories(recoveries.toStdString(), error))
        << error.message();
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        std::FILE* file = std::fopen(path.constData(), "wb");
        const bool written = file && std::fwrite(bytes.constData(), 1, size_t(bytes.size()),
                                                 file) == size_t(bytes.size());
        return file && std::fclose(file) == 0 && written;
    };
    ASSERT_TRUE(writeRaw(folder + "/Duderud.xml", daysJournal(5)));
    ASSERT_TRUE(writeRaw(recoveries + '/' + recovered, daysJournal(6)));
    ASSERT_TRUE(
        writeRaw(recoveries + "/Duderud recovered since the last save.txt", recovered + '\n'));
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv data("XDG_DATA_HOME", "");
    const ScopedEnv state("XDG_STATE_HOME", home + "/.local/state");
    QStringList log;
    SetLogSink([&log](const QString& line) { log << line; });
    const bool started = startAnswering({});
    SetLogSink(nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(m_alerts.messages,
              QStringList{"Changes that could not be saved are kept in a recovery file."});
    const QString explanation = m_alerts.explanations.value(0);
    const QString readableCopy =
        readableHome + "/.local/state/TesslyWren/" + QString::fromLatin1(recovered);
    EXPECT_TRUE(explanation.contains("\"" + readableCopy + "\"")) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("in place of \"" + readableHome +
                                     "/.local/share/TesslyWren/Duderud.REvudorer/Duderud.xml\""))
        << explanation.toStdString();
    EXPECT_FALSE(explanation.contains("/proc/self/fd")) << explanation.toStdString();
    EXPECT_TRUE(log.join(u'\n').contains("Unsaved changes are kept in " + readableCopy))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.join(u'\n').contains("/proc/self/fd")) << log.join(u'\n').toStdString();
    std::filesystem::remove_all(home.toStdString(), error);
}

} // namespace
