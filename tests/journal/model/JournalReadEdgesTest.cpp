// Journal files as a bad day leaves them: empty, in another encoding, with
// a stray byte that is not UTF-8 or blanks around an entry's date, damaged
// on a disk with no room left.
#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalProperty.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A journal of `count` entries from 1 March 2023 on, each with its lunch.
QString journalText(int count, const QString& declaration,
                    const std::function<QString(int)>& lunch) {
    QString text = declaration + QStringLiteral("\n<journal version=\"1\">\n\t<entries>\n");
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("\t\t<entry date=\"%1\">\n\t\t\t<lunch>%2</lunch>\n\t\t</entry>\n")
                    .arg(20230300 + i)
                    .arg(lunch(i));
    return text + QStringLiteral("\t</entries>\n</journal>\n");
}

QString plainLunch(int i) {
    return QStringLiteral("Soup %1").arg(i);
}

class JournalReadEdges : public JournalFolder {
protected:
    QString lunchOf(int32_t day) const {
        const PimDateEntry* entry = dateEntries().findDay(day);
        return entry ? entry->fieldValue(kFieldLunch).value_or(QString()) : QString();
    }
    QStringList damagedCopies() const {
        return QDir(m_folder).entryList({QStringLiteral("Duderud (damaged *).xml")}, QDir::Files);
    }
    // Whether some file of the journal folder holds exactly `bytes`.
    bool someFileHolds(const QByteArray& bytes) const {
        for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden))
            if (ReadFileBytes(path(name)) == bytes)
                return true;
        return false;
    }
    // Answers the damage alert's question with `button` and records it.
    void answerWith(int button) {
        JournalHooks hooks = journalHooks();
        hooks.ask = [this, button](const QString& message, const QString& moreInfo,
                                   const QStringList&) {
            m_alerts << message + u'\n' + moreInfo;
            return button;
        };
        SetJournalHooks(hooks);
    }
};

} // namespace

TEST_F(JournalReadEdges, AnEmptyJournalIsKeptAsideAndTheBackupOffered) {
    const QByteArray backup =
        journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8();
    for (const QByteArray& empty : {QByteArray(), QByteArray(" \n\t\n")}) {
        for (const int answer : {0, 1}) {
            SCOPED_TRACE(std::to_string(empty.size()) + (answer == 0 ? " open" : " keep"));
            for (const QString& name : QDir(m_folder).entryList(QDir::Files))
                QFile::remove(path(name));
            m_alerts.clear();
            writeJournal(empty);
            ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")), backup));
            answerWith(answer);
            ASSERT_TRUE(readAgain());
            ASSERT_EQ(m_alerts.size(), 1);
            EXPECT_TRUE(m_alerts[0].startsWith(QStringLiteral("The journal file is damaged.")));
            EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("The file is empty")))
                << m_alerts[0].toStdString();
            EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("holds 3 days")))
                << m_alerts[0].toStdString();
            ASSERT_EQ(damagedCopies().size(), 1);
            EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), empty);
            EXPECT_EQ(dateEntries().count(), answer == 0 ? 3u : 0u);
            // Kept, the empty journal is saved only with the backup kept aside.
            g_dirty = true;
            ASSERT_TRUE(SaveJournal());
            EXPECT_TRUE(someFileHolds(backup));
        }
    }
    // A backup of one day says so in the singular.
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        QFile::remove(path(name));
    m_alerts.clear();
    writeJournal(QByteArray());
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")),
                               journalText(1, QStringLiteral("<?xml version=\"1.0\"?>"),
                                           plainLunch)
                                   .toUtf8()));
    answerWith(1);
    ASSERT_TRUE(readAgain());
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("holds 1 day (the latest")))
        << m_alerts[0].toStdString();
}

// A backup or copy that writes its days many times is said to hold its
// days, not its entries, and the start's choice among copies compares days:
// a copy of more days, each written once, comes before one of fewer days
// written many times.
TEST_F(JournalReadEdges, DaysAreCountedAsDaysNotEntries) {
    // Two days, 1 and 2 March 2023, in five entries.
    QString twoDays = journalText(5, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch);
    for (const int i : {3, 5})
        twoDays.replace(QStringLiteral("\"%1\"").arg(20230300 + i), QStringLiteral("\"20230301\""));
    twoDays.replace(QStringLiteral("\"20230304\""), QStringLiteral("\"20230302\""));
    const QByteArray fiveEntries = twoDays.toUtf8();
    ASSERT_EQ(fiveEntries.count("<entry "), 5);
    const QByteArray threeDays =
        journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8();
    const QString kept = QStringLiteral("Duderud (kept 2023-03-10 08-00-00).xml");
    const struct {
        const char* name;
        // The files of the folder, the first the newest.
        std::vector<std::pair<QString, QByteArray>> files;
        // What the one question the start asks says.
        QStringList said;
    } cases[] = {
        {"a damaged journal beside a backup of two days in five entries",
         {{QStringLiteral("Duderud.xml"), "<?xml version=\"1.0\"?>\n<journal version=\"1\">"},
          {QStringLiteral("Duderud~.xml"), fiveEntries}},
         {QStringLiteral("The journal file is damaged."),
          QStringLiteral("holds 2 days (the latest for 2023 March 2)")}},
        {"no journal, a backup of two days in five entries beside an older copy of three days",
         {{QStringLiteral("Duderud~.xml"), fiveEntries}, {kept, threeDays}},
         {QStringLiteral("The journal file is missing."),
          QStringLiteral("\"Duderud~.xml\", saved "),
          QStringLiteral("with 2 days (the latest for 2023 March 2)"),
          QStringLiteral("with 3 days (the latest for 2023 March 3)"),
          QStringLiteral("Open \"%1\"?").arg(kept)}},
        {"both forms, the plain one of two days in five entries",
         {{QStringLiteral("Duderud.xml"), fiveEntries},
          {QStringLiteral("Duderud.xml_pp"), "enciphered journal"}},
         {QStringLiteral("Both forms of the journal are there."),
          QStringLiteral("\"Duderud.xml\", saved "),
          QStringLiteral("with 2 days (the latest for 2023 March 2)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        m_alerts.clear();
        const QDateTime now = QDateTime::currentDateTime();
        for (size_t i = 0; i < c.files.size(); ++i) {
            QFile file(path(c.files[i].first));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.files[i].second), c.files[i].second.size());
            ASSERT_TRUE(file.setFileTime(now.addDays(-int(i)), QFileDevice::FileModificationTime));
        }
        // Keeps what was read, starts no new journal, or quits: the folder
        // stays as it is.
        answerWith(1);
        const JournalChoice choice = ChooseJournalFile(m_folder);
        if (!choice.stop && !choice.path.isEmpty()) {
            g_databasePath = choice.path;
            ASSERT_TRUE(readAgain());
        }
        ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join('\n').toStdString();
        for (const QString& said : c.said)
            EXPECT_TRUE(m_alerts[0].contains(said)) << said.toStdString() << "\n"
                                                    << m_alerts[0].toStdString();
        EXPECT_FALSE(m_alerts[0].contains(u"5 days")) << m_alerts[0].toStdString();
    }
}

// The same journal in each encoding a journal file may declare: every
// entry is read, letters and all, and the save writes UTF-8.
TEST_F(JournalReadEdges, TheDeclaredEncodingIsHonoured) {
    const auto lunch = [](int i) {
        return i == 4 ? QStringLiteral("Caf\u00e9 cr\u00e8me") : plainLunch(i);
    };
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
        const char* declared;
        QByteArray mark;
    } cases[] = {
        {"UTF-8", QStringConverter::Utf8, "UTF-8", QByteArray()},
        {"UTF-8 with its mark", QStringConverter::Utf8, "utf-8", QByteArray("\xef\xbb\xbf")},
        {"ISO-8859-1", QStringConverter::Latin1, "ISO-8859-1", QByteArray()},
        {"UTF-16 little-endian", QStringConverter::Utf16LE, "UTF-16", QByteArray("\xff\xfe")},
        {"UTF-16 big-endian", QStringConverter::Utf16BE, "UTF-16", QByteArray("\xfe\xff")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_alerts.clear();
        const QString text = journalText(45,
                                         QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>")
                                             .arg(QLatin1String(test.declared)),
                                         lunch);
        QStringEncoder encode(test.encoding);
        writeJournal(test.mark + QByteArray(encode(text)));
        ASSERT_TRUE(readAgain());
        EXPECT_EQ(m_alerts, QStringList());
        EXPECT_EQ(dateEntries().count(), 45u);
        EXPECT_EQ(lunchOf(20230304), QStringLiteral("Caf\u00e9 cr\u00e8me"));
        EXPECT_EQ(lunchOf(20230345), QStringLiteral("Soup 45"));
        EXPECT_TRUE(damagedCopies().isEmpty());

        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_TRUE(saved.contains("<lunch>Caf\xc3\xa9 cr\xc3\xa8me</lunch>"));
        ASSERT_TRUE(readAgain());
        EXPECT_EQ(dateEntries().count(), 45u);
    }
}

// A whole journal that a style sheet is attached to, with comments and
// processing instructions where XML allows them: every day is read, nothing
// is taken for damage, and the backup is not offered.
TEST_F(JournalReadEdges, InstructionsAndCommentsAreReadPast) {
    QString text = journalText(
        45,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<?xml-stylesheet type=\"text/xsl\" href=\"journal.xsl\"?>\n"
                       "<!-- exported for the web -->"),
        [](int i) {
            return i == 7 ? QStringLiteral("Soup<!-- hot --> and <?pen red?>bread") : plainLunch(i);
        });
    text.replace(QStringLiteral("\t\t<entry date=\"20230310\">"),
                 QStringLiteral("\t\t<?sync mark=\"10\"?><!-- the tenth -->\n"
                                "\t\t<entry date=\"20230310\">"));
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")),
                               journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch)
                                   .toUtf8()));
    writeJournal(text.toUtf8());
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(m_alerts, QStringList());
    EXPECT_FALSE(g_journalDamaged);
    EXPECT_EQ(dateEntries().count(), 45u);
    EXPECT_EQ(lunchOf(20230307), QStringLiteral("Soup and bread"));
    EXPECT_EQ(lunchOf(20230310), QStringLiteral("Soup 10"));
    EXPECT_EQ(lunchOf(20230345), QStringLiteral("Soup 45"));
    EXPECT_TRUE(damagedCopies().isEmpty());
}

// A UTF-8 journal with a Latin-1 byte in the 4th of 45 entries and a byte
// that is a control character in Latin-1 in the 30th.
TEST_F(JournalReadEdges, StrayBytesAreReadAndEveryLaterDayWithThem) {
    const QByteArray file =
        journalText(45, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), plainLunch)
            .toUtf8()
            .replace("Soup 4<", "Caf\xe9 4<")
            .replace("Soup 30<", "Soup\x85 30<");
    writeJournal(file);
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().count(), 45u);
    EXPECT_EQ(lunchOf(20230304), QStringLiteral("Caf\u00e9 4"));
    EXPECT_EQ(lunchOf(20230330), QStringLiteral("Soup\ufffd 30"));
    EXPECT_EQ(lunchOf(20230345), QStringLiteral("Soup 45"));
    ASSERT_EQ(m_alerts.size(), 1);
    const QString alert = m_alerts[0];
    EXPECT_TRUE(alert.startsWith(QStringLiteral("Some of the journal file was not UTF-8 text.")));
    for (const int32_t day : {20230304, 20230330})
        EXPECT_TRUE(alert.contains(dateEntries().findDay(day)->shortDate())) << alert.toStdString();
    EXPECT_FALSE(alert.contains(dateEntries().findDay(20230305)->shortDate()));
    ASSERT_EQ(damagedCopies().size(), 1);
    EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), file);
    EXPECT_TRUE(alert.contains(damagedCopies().front())) << alert.toStdString();

    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().count(), 45u);
    EXPECT_EQ(lunchOf(20230304), QStringLiteral("Caf\u00e9 4"));
    EXPECT_EQ(m_alerts.size(), 1) << "the saved journal is UTF-8";
}

// Blanks around an entry's date are passed over as in the journal's other
// numbers: stray bytes 0xA0, read as no-break spaces, before the digits,
// after them or on both sides, one or a hundred, and what else reads as
// Unicode's blanks, in a journal read whole or cut into parts at entries.
// The stray bytes are told in that day, which a save writes plainly. A
// blank among the digits, or a stray byte read as U+FFFD, leaves the date
// no day: damage there, told with the date as read, the later days kept in
// the copy. libxml2 reads each file alike.
TEST_F(JournalReadEdges, BlanksAroundAnEntrysDateArePassedOverAsInOtherNumbers) {
    const struct {
        const char* name;
        const char* encoding;
        // The bytes each "#" of `date` stands for.
        QByteArray blank;
        // The date of 4 January as written.
        QByteArray date;
        // Whether the blank is bytes the reading tells as no character of
        // the encoding.
        bool stray;
        // The date as a damage alert quotes it; empty where it names the day.
        QString quoted = {};
    } cases[] = {
        {"a hundred stray 0xA0 bytes before", "UTF-8", QByteArray(100, '\xa0'), "#20200104", true},
        {"one stray 0xA0 byte before", "UTF-8", "\xa0", "#20200104", true},
        {"stray 0xA0 bytes after", "UTF-8", "\xa0\xa0", "20200104#", true},
        {"stray 0xA0 bytes and spaces on both sides", "UTF-8", "\xa0", " # 20200104# ", true},
        {"a stray 0xA0 byte among the digits", "UTF-8", "\xa0", "2020#0104", true,
         QStringLiteral("2020\u00a00104")},
        {"a stray 0x85 byte before, read as U+FFFD", "UTF-8", "\x85", "#20200104", true,
         QStringLiteral("\ufffd20200104")},
        {"no-break spaces in a US-ASCII file", "US-ASCII", "\xc2\xa0", "##20200104#", true},
        {"an ideographic space in a US-ASCII file", "US-ASCII", "\xe3\x80\x80", "#20200104", true},
        {"a no-break space in UTF-8", "UTF-8", "\xc2\xa0", "#20200104", false},
        {"no-break spaces by reference", "UTF-8", "&#160;", "#20200104#", false},
    };
    // Days of 1 to 5 January 2020, `between` before the 4th.
    const auto journal = [](const char* encoding, const QByteArray& date,
                            const QByteArray& between) {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) +
                          "\"?>\n<journal version=\"1\">\n\t<entries>\n";
        for (const char* day : {"20200101", "20200102", "20200103"})
            text += "\t\t<entry date=\"" + QByteArray(day) + "\"><lunch>Soup</lunch></entry>\n";
        return text + between + "\t\t<entry date=\"" + date +
               "\"><lunch>Cake</lunch></entry>\n"
               "\t\t<entry date=\"20200105\"><lunch>Rice</lunch></entry>\n"
               "\t</entries>\n</journal>\n";
    };
    QList<QByteArray> wholeFiles;
    for (const auto& c : cases) {
        for (const bool inParts : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inParts ? ", read in parts" : ", read whole"));
            const QByteArray file = journal(c.encoding, QByteArray(c.date).replace("#", c.blank),
                                            inParts ? DaysFillingParts() : QByteArray());
            if (inParts) {
                ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
            } else {
                wholeFiles.append(file);
            }
            ASSERT_TRUE(readAfresh(file));
            EXPECT_EQ(lunchOf(20200103), QStringLiteral("Soup"));
            if (!c.quoted.isEmpty()) {
                EXPECT_TRUE(g_journalDamaged);
                ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join(u'\n').toStdString();
                EXPECT_TRUE(m_alerts[0].contains(
                    QStringLiteral("an entry whose date \"%1\" is no day").arg(c.quoted)))
                    << m_alerts[0].toStdString();
                EXPECT_TRUE(m_alerts[0].contains(u"What follows it is missing."));
                EXPECT_FALSE(dateEntries().findDay(20200104));
                EXPECT_FALSE(dateEntries().findDay(20200105));
                ASSERT_EQ(damagedCopies().size(), 1);
                EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), file);
                continue;
            }
            EXPECT_FALSE(g_journalDamaged) << m_alerts.join(u'\n').toStdString();
            EXPECT_EQ(lunchOf(20200104), QStringLiteral("Cake"));
            EXPECT_EQ(lunchOf(20200105), QStringLiteral("Rice"));
            if (c.stray) {
                ASSERT_EQ(m_alerts.size(), 1);
                const QString alert = m_alerts[0];
                EXPECT_TRUE(alert.contains(u"Duderud read every entry")) << alert.toStdString();
                EXPECT_TRUE(alert.contains(shortDate(20200104))) << alert.toStdString();
                for (const int32_t day : {20200103, 20200105})
                    EXPECT_FALSE(alert.contains(shortDate(day))) << alert.toStdString();
                ASSERT_EQ(damagedCopies().size(), 1);
                EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), file);
            } else {
                EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
            }
            m_alerts.clear();
            savesTwiceAlike([](const QByteArray& written) {
                EXPECT_TRUE(written.contains("<entry date=\"20200104\">"))
                    << written.left(400).data();
            });
            EXPECT_FALSE(g_journalDamaged);
            EXPECT_EQ(lunchOf(20200104), QStringLiteral("Cake"));
            EXPECT_EQ(lunchOf(20200105), QStringLiteral("Rice"));
        }
    }
    // The reading the fuzz target's property holds it to agrees.
    for (const QByteArray& file : wholeFiles)
        EXPECT_EQ(JournalPropertyFails(file, path(QStringLiteral("property"))).toStdString(), "")
            << file.data();
}

// A file in an encoding this reader does not know, declared or in EBCDIC,
// is met as a damaged journal: the cause named, the file kept, the start
// going on.
TEST_F(JournalReadEdges, AFileThisReaderCannotTakeIsMetAsDamage) {
    const struct {
        QByteArray file;
        const char* said;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"EBCDIC-CP-US\"?>\n<journal version=\"1\"/>\n",
         "The file declares the encoding \"EBCDIC-CP-US\", which Duderud does not read: "
         "Duderud read no entries from it."},
        {"\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7f\xf1\x4b\xf0\x7f\x6f\x6e",
         "The file is written in EBCDIC, which Duderud does not read: Duderud read no entries "
         "from it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        m_alerts.clear();
        writeJournal(c.file);
        QString failure;
        EXPECT_TRUE(ReadCurrentFile(&failure)) << failure.toStdString();
        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(QString::fromUtf8(c.said))) << m_alerts[0].toStdString();
        ASSERT_EQ(damagedCopies().size(), 1);
        EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), c.file);
    }
}

// A damaged journal on a disk with no room left: the damaged file is kept
// (a hard link needs no room), and no later save lets it go.
// The encoding is decided once, from the whole declaration however far it
// runs, for the start and the reading alike: a declaration that names
// another encoding than the byte-order mark, or one this reader does not
// know, is met as damage with its cause and the backup offered, wherever
// its name ends; one that names Latin-1 is read as Latin-1.
TEST_F(JournalReadEdges, TheEncodingIsDecidedOnceWhereverTheDeclarationEnds) {
    const auto lunch = [](int i) {
        return i == 4 ? QStringLiteral("Caf\u00e9 cr\u00e8me") : plainLunch(i);
    };
    // A declaration whose encoding's closing quote is its character `at`.
    const auto declaration = [](const char* encoding, int at) {
        const QString open = QStringLiteral("<?xml version=\"1.0\"");
        const QString name = QStringLiteral("encoding=\"%1").arg(QLatin1String(encoding));
        return open + QString(at - open.size() - name.size(), u' ') + name +
               QStringLiteral("\"?>");
    };
    const QByteArray utf8Mark("\xef\xbb\xbf");
    const QByteArray utf16Mark("\xff\xfe");
    const struct {
        const char* name;
        QByteArray mark;
        QStringConverter::Encoding encoding;
        QString declaration;
        // The damage's cause; empty for a journal read whole.
        const char* cause;
    } cases[] = {
        {"UTF-8 mark, UTF-16 declared, the name ending at the 510th byte after the mark",
         utf8Mark, QStringConverter::Utf8, declaration("UTF-16", 510),
         "The file declares the encoding \"UTF-16\" but begins with the byte-order mark of "
         "UTF-8: Duderud read no entries from it."},
        {"UTF-8 mark, UTF-16 declared, the name ending at the 600th byte", utf8Mark,
         QStringConverter::Utf8, declaration("UTF-16", 600),
         "The file declares the encoding \"UTF-16\" but begins with the byte-order mark of "
         "UTF-8: Duderud read no entries from it."},
        {"UTF-16 mark, UTF-8 declared, the name ending at the 600th character", utf16Mark,
         QStringConverter::Utf16LE, declaration("UTF-8", 600),
         "The file declares the encoding \"UTF-8\" but begins with the byte-order mark of "
         "UTF-16: Duderud read no entries from it."},
        {"KOI8-R declared, the name ending at the 600th byte", QByteArray(),
         QStringConverter::Utf8, declaration("KOI8-R", 600),
         "The file declares the encoding \"KOI8-R\", which Duderud does not read: Duderud read "
         "no entries from it."},
        {"ISO-8859-1 declared, the name ending at the 600th byte", QByteArray(),
         QStringConverter::Latin1, declaration("ISO-8859-1", 600), ""},
    };
    const QByteArray backup =
        journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        m_alerts.clear();
        QStringEncoder encode(test.encoding);
        const QByteArray file = test.mark + QByteArray(encode(journalText(45, test.declaration, lunch)));
        writeJournal(file);
        ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")), backup));
        QString failure;
        ASSERT_TRUE(ReadCurrentFile(&failure)) << failure.toStdString();
        if (QLatin1String(test.cause).isEmpty()) {
            EXPECT_EQ(m_alerts, QStringList());
            EXPECT_EQ(dateEntries().count(), 45u);
            EXPECT_EQ(lunchOf(20230304), QStringLiteral("Caf\u00e9 cr\u00e8me"));
            continue;
        }
        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].startsWith(QStringLiteral("The journal file is damaged.")));
        EXPECT_TRUE(m_alerts[0].contains(QString::fromUtf8(test.cause))) << m_alerts[0].toStdString();
        EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("Open the backup instead?")))
            << m_alerts[0].toStdString();
        ASSERT_EQ(damagedCopies().size(), 1);
        EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), file);
    }
}

TEST_F(JournalReadEdges, ADamagedJournalOnAFullDiskIsKept) {
    const QString folder = m_dir.path() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkpath(folder));
    const SmallDisk disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << "a file system can be mounted only by root";
    g_databasePath = folder + QStringLiteral("/Duderud.xml");
    g_picturesPath = folder + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(g_picturesPath));
    const QByteArray whole =
        journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8();
    const QByteArray damaged =
        journalText(6, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8().chopped(60);
    ASSERT_TRUE(WriteFileBytes(g_databasePath, damaged));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/Duderud~.xml"), whole));
    // The disk is filled to its last byte.
    {
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush())
            continue;
    }
    answerWith(1);
    ASSERT_TRUE(ReadCurrentFile());
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_FALSE(m_alerts[0].contains(QStringLiteral("could not be kept")))
        << m_alerts[0].toStdString();
    EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("Open the backup instead?")))
        << m_alerts[0].toStdString();

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/filler")));
    for (int save = 0; save < 2; ++save) {
        g_dirty = true;
        ASSERT_TRUE(SaveJournal()) << save;
    }
    const QStringList files = QDir(folder).entryList(QDir::Files);
    bool kept = false;
    for (const QString& name : files)
        kept = kept || ReadFileBytes(folder + u'/' + name) == damaged;
    EXPECT_TRUE(kept) << files.join(u',').toStdString();
}

// Where not even a link can be made (the folder is immutable), the alert
// says the damaged file stays in place, and a save keeps it first.
TEST_F(JournalReadEdges, ADamagedJournalThatCannotBeKeptIsNotReplaced) {
    const QByteArray damaged =
        journalText(6, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8().chopped(60);
    writeJournal(damaged);
    {
        const Immutable locked(m_folder);
        if (!locked.set())
            GTEST_SKIP() << "the immutable flag can be set only by root on a file system that "
                            "knows it";
        ASSERT_TRUE(ReadCurrentFile());
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("could not be kept beside it (%1)")
                                             .arg(QString::fromLocal8Bit(strerror(EPERM)))))
            << m_alerts[0].toStdString();
        EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("a save keeps a copy of it first")));
        EXPECT_TRUE(damagedCopies().isEmpty());
        g_dirty = true;
        const SaveResult saved = SaveJournal();
        EXPECT_EQ(saved.failure, SaveResult::Failure::DamagedCopy);
        EXPECT_TRUE(
            saved.reason.startsWith(QStringLiteral("The damaged journal file could not be kept")))
            << saved.reason.toStdString();
    }
    for (int save = 0; save < 2; ++save) {
        g_dirty = true;
        ASSERT_TRUE(SaveJournal()) << save;
    }
    ASSERT_EQ(damagedCopies().size(), 1);
    EXPECT_EQ(ReadFileBytes(path(damagedCopies().front())), damaged);
}

// Carriage returns a field was given are written as references, so that a
// reader that turns raw ones into line feeds reads them too, and the
// program's own round trip stays exact; raw CR LF in a file is a line feed.
TEST_F(JournalReadEdges, CarriageReturnsSurviveTheRoundTripAndRawOnesEndLines) {
    const QString lunch = QStringLiteral("Soup\r\nbread\rtea\n\tcake");
    dateEntries().insert(std::make_unique<PimDateEntry>(20230704)).setValue(lunch, kFieldLunch);
    g_acronyms.insert(QStringLiteral("t\tn\nr\r"), QStringLiteral("odd name"));
    ASSERT_TRUE(SaveJournal());
    const QByteArray saved = ReadFileBytes(g_databasePath);
    EXPECT_FALSE(saved.contains('\r'));
    EXPECT_TRUE(saved.contains("Soup&#13;\nbread&#13;tea\n\tcake"));
    EXPECT_TRUE(saved.contains("name=\"t&#9;n&#10;r&#13;\""));
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(lunchOf(20230704), lunch);
    EXPECT_EQ(g_acronyms.value(QStringLiteral("t\tn\nr\r")), QStringLiteral("odd name"));

    writeJournal("<?xml version=\"1.0\"?>\r\n<journal version=\"1\"><entries><entry "
                 "date=\"20230704\"><lunch>Soup\r\nbread\rtea</lunch></entry></entries>"
                 "</journal>\r\n");
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(lunchOf(20230704), QStringLiteral("Soup\nbread\ntea"));
}

// A backup the save cannot read (its mode lets only its owner, and the save
// runs as another user) is never taken for a kept copy it does not match,
// such as an empty one: after a damaged read the first save keeps it aside
// or does not replace it. The save runs in a child acting as "nobody".
TEST_F(JournalReadEdges, ABackupThatCannotBeReadIsNeverTakenForAnEmptyKeptCopy) {
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QByteArray backup =
        journalText(3, QStringLiteral("<?xml version=\"1.0\"?>"), plainLunch).toUtf8();
    writeJournal(backup.left(backup.indexOf("Soup 2")));
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")), backup));
    ASSERT_TRUE(
        WriteFileBytes(path(QStringLiteral("Duderud~ (kept 2023-01-01 00-00-00).xml")), ""));
    answerWith(1); // keep what was read
    ASSERT_TRUE(readAgain());
    ASSERT_TRUE(g_journalDamaged);

    // "nobody" may pass through the folders above and write the journal
    // folder; the backup only its owner may read.
    std::vector<std::pair<QByteArray, mode_t>> modes;
    for (QDir folder(m_folder); !folder.isRoot(); folder.cdUp()) {
        const QByteArray name = QFile::encodeName(folder.absolutePath());
        struct stat status {};
        ASSERT_EQ(::stat(name.constData(), &status), 0);
        modes.emplace_back(name, status.st_mode & 07777);
        ASSERT_EQ(
            ::chmod(name.constData(), modes.size() == 1 ? 0777 : (status.st_mode & 07777) | 0111),
            0);
    }
    const QByteArray backupName = QFile::encodeName(path(QStringLiteral("Duderud~.xml")));
    ASSERT_EQ(::chmod(backupName.constData(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(::setegid(65534) == 0 && ::seteuid(65534) == 0 ? (SaveJournal() ? 0 : 1) : 2);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const auto& [name, mode] : modes)
        EXPECT_EQ(::chmod(name.constData(), mode), 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not act as nobody";
    EXPECT_TRUE(someFileHolds(backup)) << (WEXITSTATUS(status) == 0 ? "saved" : "not saved");
}
