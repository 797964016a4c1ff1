// Files at the start that the reader does not take as a journal: one larger
// than any journal a save writes (made sparse here, so it costs no disk),
// and a web page left in the journal's place. Each is met as a damaged
// journal is: kept, the person told why, the backup offered where it can be
// read; and no save replaces a file that was not read. A recovery file that
// large is no journal to put in the journal's place, and the start says so.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalFileInternal.h"
#include "JournalState.h"
#include "window/PimWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kOverTheLimit = JournalFileInternal::kLargestJournalBytes + 1;

// While not empty, the folder that lies on a file system without hard links,
// as FAT and exFAT are: link() and linkat() of a new name in it fail with
// EPERM, as the kernel answers there.
QByteArray s_noHardLinksIn;

bool withoutHardLinks(const char* to) {
    return !s_noHardLinksIn.isEmpty() && to && QByteArray(to).startsWith(s_noHardLinksIn + '/');
}

} // namespace

extern "C" int link(const char* from, const char* to) {
    if (withoutHardLinks(to)) {
        errno = EPERM;
        return -1;
    }
    using Link = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
    return next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (withoutHardLinks(to)) {
        errno = EPERM;
        return -1;
    }
    using LinkAt = int (*)(int, const char*, int, const char*, int);
    static const auto next = reinterpret_cast<LinkAt>(dlsym(RTLD_NEXT, "linkat"));
    return next(fromFolder, from, toFolder, to, flags);
}

namespace {

// The folder on a file system without hard links for the life of the object.
class NoHardLinks {
public:
    explicit NoHardLinks(const QString& folder) { s_noHardLinksIn = QFile::encodeName(folder); }
    ~NoHardLinks() { s_noHardLinksIn.clear(); }
    NoHardLinks(const NoHardLinks&) = delete;
    NoHardLinks& operator=(const NoHardLinks&) = delete;
};

// A journal of the days from 1 July 2023 on, each with its lunch.
QByteArray lunchJournal(int days) {
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                   "\t<date>20230703</date>\n\t<entries>\n");
    for (int day = 1; day <= days; ++day) {
        const QByteArray date = QByteArray::number(20230700 + day);
        xml += "\t\t<entry date=\"" + date + "\">\n\t\t\t<lunch>Lunch of " + date +
               "</lunch>\n\t\t</entry>\n";
    }
    return xml + "\t</entries>\n</journal>\n";
}

class JournalUnreadFiles : public JournalApp {
protected:
    QString inFolder(const QString& name) const { return journalFolder() + u'/' + name; }
    bool makeFolder() const {
        return QDir(journalFolder()).removeRecursively() &&
               QDir().mkpath(journalFolder() + "/Pictures");
    }
    // A file of zero bytes past the limit, as a sparse file: no disk taken.
    bool makeTooLarge(const QString& name) const {
        QFile file(inFolder(name));
        return file.open(QIODevice::WriteOnly) && file.resize(kOverTheLimit);
    }
    // The files of the folder as large as the one made too large.
    QStringList tooLargeFiles() const {
        QStringList found;
        for (const QFileInfo& file : QDir(journalFolder()).entryInfoList(QDir::Files))
            if (file.size() == kOverTheLimit)
                found << file.fileName();
        return found;
    }
};

} // namespace

// A file too large to read, in the journal's place or as its backup: the
// start says so and goes on, and two saves later that file is still in the
// folder under a name of its own. With a backup that can be read, opening it
// brings back its days.
TEST_F(JournalUnreadFiles, AFileTooLargeToReadIsToldOfAndOutlivesTwoSaves) {
    const struct {
        const char* name;
        bool journalTooLarge;
        bool backupTooLarge;
        QString message;
        QStringList said;
        uint64_t days;
    } cases[] = {
        {"the journal gone, the backup too large", false, true,
         "The journal file is missing.",
         {"\"Duderud~.xml\"", "which holds more than 256 MB", "Duderud did not read it",
          "A new journal is started"},
         1},
        {"the journal too large, the backup whole", true, false,
         "The journal file is damaged.",
         {"The file holds more than 256 MB, more than any journal Duderud writes (256 MB at "
          "most): Duderud did not read it.",
          "Open the backup instead?", "holds 45 days"},
         45},
        {"both too large", true, true,
         "The journal file is damaged.",
         {"The file holds more than 256 MB", "The backup \"Duderud~.xml\" holds more than 256 MB",
          "it was not read either"},
         0},
    };
    bool again = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeFolder());
        if (c.journalTooLarge) {
            ASSERT_TRUE(makeTooLarge("Duderud.xml"));
        }
        if (c.backupTooLarge) {
            ASSERT_TRUE(makeTooLarge("Duderud~.xml"));
        } else {
            ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml"), lunchJournal(45)));
        }
        // Open the Backup where it is offered.
        ASSERT_TRUE(startAnswering({0}, again)) << "the start goes on";
        again = true;
        ASSERT_EQ(m_alerts.messages, QStringList{c.message});
        const QString said = m_alerts.explanations.value(0);
        for (const QString& part : c.said)
            EXPECT_TRUE(said.contains(part)) << part.toStdString() << "\n" << said.toStdString();
        EXPECT_EQ(dateEntries().count() > 1 ? dateEntries().count() : 0, c.days > 1 ? c.days : 0);
        const int tooLarge = int(c.journalTooLarge) + int(c.backupTooLarge);

        addDayAndSave(20230901);
        addDayAndSave(20230902);
        EXPECT_EQ(tooLargeFiles().size(), tooLarge) << tooLargeFiles().join(", ").toStdString();
        for (const QString& name : tooLargeFiles()) {
            EXPECT_TRUE(name.contains("(damaged ") || name.contains("(kept "))
                << name.toStdString();
        }
        EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230902"));
        EXPECT_EQ(m_alerts.messages.size(), 1) << "nothing else to tell";
    }
}

// A web page that a download or a sync client left in the journal's place,
// the whole backup beside it, in an encoding Duderud reads or in one it does
// not: the start says what the file is and offers the backup; no alert
// speaks of a newer version, and the start never fails. Opened, the
// backup's days are there and the page is kept.
TEST_F(JournalUnreadFiles, AWebPageInTheJournalsPlaceOffersTheBackup) {
    const struct {
        QByteArray page;
        const char* said;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><html><body><p>Sign in to continue</p></body>"
         "</html>\n",
         "The file is not a Duderud journal (it begins with <html>)"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body><p>Caf\xe9</p></body>"
         "</html>\n",
         "The file is not a Duderud journal (it begins with <html>)"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><html><body><p>\x93Sign in\x94</p>"
         "</body></html>\n",
         "The file declares the encoding \"windows-1252\", which Duderud does not read"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<html><body><p>\x83\x8d\x83\x4f\x83"
         "\x43\x83\x93</p></body></html>\n",
         "The file declares the encoding \"Shift_JIS\", which Duderud does not read"},
    };
    bool again = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ASSERT_TRUE(makeFolder());
        ASSERT_TRUE(WriteFileBytes(journalPath(), c.page));
        ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml"), lunchJournal(45)));
        ASSERT_TRUE(startAnswering({0}, again)) << "the start goes on";
        again = true;
        ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
        const QString said = m_alerts.explanations.value(0);
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_TRUE(said.contains("Open the backup instead?")) << said.toStdString();
        EXPECT_EQ(dateEntries().count(), 45u);
        const QStringList kept =
            QDir(journalFolder()).entryList({"Duderud (damaged *).xml"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(ReadFileBytes(inFolder(kept.front())), c.page);
    }
}

// Where the file system takes no hard link (FAT, exFAT), a journal too large
// to read is kept beside it by a copy: once, not once more at every start at
// which the person neither saves nor opens the backup, so that the disk does
// not fill and the backup is offered at each start.
TEST_F(JournalUnreadFiles, WithoutHardLinksATooLargeJournalIsKeptOnce) {
    ASSERT_TRUE(makeFolder());
    ASSERT_TRUE(makeTooLarge("Duderud.xml"));
    ASSERT_TRUE(WriteFileBytes(inFolder("Duderud~.xml"), lunchJournal(45)));
    const NoHardLinks fat(journalFolder());
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        // Keep What Was Read: nothing is saved, the backup not opened.
        ASSERT_TRUE(startAnswering({1}, start > 0));
        ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
        EXPECT_TRUE(m_alerts.explanations.value(0).contains("Open the backup instead?"))
            << m_alerts.explanations.value(0).toStdString();
        const QStringList kept =
            QDir(journalFolder()).entryList({"Duderud (damaged *).xml"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
        EXPECT_EQ(QFileInfo(inFolder(kept.front())).size(), kOverTheLimit);
        struct stat journal {};
        ASSERT_EQ(::stat(QFile::encodeName(journalPath()).constData(), &journal), 0);
        EXPECT_EQ(journal.st_nlink, 1u) << "a copy, not a hard link";
        EXPECT_TRUE(m_alerts.explanations.value(0).contains(kept.front()))
            << "the alert names the one kept copy";
    }
    EXPECT_EQ(tooLargeFiles().size(), 2) << "the journal and its one copy";
}

// A save refused as too large, then a signal: the recovery file is as large
// as the journal that was refused. The next start does not call it a whole
// journal to put in the journal's place, which would not be read: it says
// how large it is and how its typing can be had.
TEST_F(JournalUnreadFiles, ARecoveryFileTooLargeToReadIsToldTruly) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    const QString recoveries = state + "/TesslyWren";
    const struct {
        const char* name;
        QString extension;
        QStringList said;
    } cases[] = {
        {"plain",
         "xml",
         {"That file holds more than 256 MB, more than any journal Duderud reads (256 MB at "
          "most), so it cannot take the place of",
          "It is plain text: to have your typing, open it in a text editor",
          "until it holds 256 MB at most, then quit Duderud and put it in place of"}},
        {"enciphered",
         "xml_pp",
         {"That file holds more than 256 MB, more than any journal Duderud reads (256 MB at "
          "most), so Duderud cannot open it",
          "It is enciphered with the journal's password"}},
    };
    bool again = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeFolder());
        ASSERT_TRUE(WriteFileBytes(journalPath(), lunchJournal(45)));
        ASSERT_TRUE(QDir(recoveries).removeRecursively() && QDir().mkpath(recoveries));
        const QString name = "Duderud (recovered 2023-07-02 10-00-00)." + c.extension;
        QFile copy(recoveries + u'/' + name);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.resize(kOverTheLimit));
        copy.close();
        ASSERT_TRUE(WriteFileBytes(recoveries + "/Duderud recovered since the last save.txt",
                                   name.toUtf8() + '\n'));
        ASSERT_TRUE(startAnswering({}, again));
        again = true;
        ASSERT_EQ(m_alerts.messages,
                  QStringList{"Changes that could not be saved are kept in a recovery file."});
        const QString said = m_alerts.explanations.value(0);
        EXPECT_FALSE(said.contains("It is a whole journal")) << said.toStdString();
        EXPECT_TRUE(said.contains(recoveries + u'/' + name)) << said.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(said.contains(part)) << part.toStdString() << "\n" << said.toStdString();
        EXPECT_EQ(dateEntries().count(), 45u) << "the journal opens as it was";
    }
}
