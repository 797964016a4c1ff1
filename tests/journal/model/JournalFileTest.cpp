/*
 * Tests for saving the journal's global state to an XML file and reading it back, run in a fresh
 * folder per test that collects alerts and log lines. Each test sets globals and date entries and
 * calls SaveJournal, or writes raw bytes with writeJournal. It then rereads through readAgain and
 * checks the bytes on disk, the rebuilt state, the alerts and the log. Other tests cover refused
 * and damaged input: a newer version number, files that are no journal, damage partway through,
 * repeated days and picture names that leave the Pictures folder. A damaged read keeps what came
 * before the damage, leaves the file as it was and keeps one copy of it beside the journal.
 */
#include "JournalFile.h"
#include "DateEntryList.h"
#include "JournalFixture.h"
#include "JournalModelGenerator.h"
#include "JournalXmlReader.h"
#include "PimFields.h"

#include "AppInfo.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// Adds nothing to JournalFolder; it only gives these tests their own fixture name.
class JournalReading : public JournalFolder {};

// The body is placed between the root's opening line and "</journal>" with nothing added, so each
// body line supplies its own tabs and trailing newline.
QByteArray journalDocument(const QByteArray& body,
                           const QByteArray& rootAttributes = "version=\"1\"") {
    // Root attributes default to version 1; passing other text lets a test try another version or
    // none at all.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal " + rootAttributes + ">\n" + body +
           "</journal>\n";
}

// The copies of a damaged journal kept beside it.
QStringList damagedCopies(const QString& folder) {
    // The wildcard matches a copy whatever stamp its name carries, and QDir::Files keeps folders
    // out of the count.
    return QDir(folder).entryList({QStringLiteral("Duderud (damaged *).xml")}, QDir::Files);
}

} // namespace

// The expected text fixes the section order and tab indentation. It shows escaping of & and <>,
// and the anniversary written once in the list under date "305" for day 20230305 and once in the
// entry. The "x" exercise value and the picture mark are both written as a checkmark, although
// only an image path was set. The image is stored by file name alone, weather mask 5 becomes
// <wicon>5</wicon>, and the empty day 20230306 becomes an empty element.
TEST_F(JournalReading, SavedFileHasTheDocumentLayout) {
    g_dayIndex = 20230704;
    g_viewMode = 5;
    g_fieldNames[kFieldLunch] = QStringLiteral("Midday");
    g_configurations.append({0, QStringLiteral("All fields")});
    g_acronyms.insert(QStringLiteral("BBC"), QStringLiteral("British Broadcasting Corporation"));
    PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(20230305));
    entry.setValue(QStringLiteral("Wedding & cake"), kFieldAnniversaries);
    entry.setValue(QStringLiteral("Pizza <hot>"), kFieldLunch);
    entry.setValue(QStringLiteral("x"), kFieldExercise);
    entry.setWeatherMask(5);
    entry.setImagePath(path(QStringLiteral("Pictures/20230305.jpg")));
    dateEntries().insert(std::make_unique<PimDateEntry>(20230306));

    ASSERT_TRUE(SaveJournal());
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<journal version=\"1\" app=\"%1\">\n"
                       "\t<date>20230704</date>\n"
                       "\t<view>5</view>\n"
                       "\t<anniversaries>\n"
                       "\t\t<anniversary date=\"305\">Wedding &amp; cake</anniversary>\n"
                       "\t</anniversaries>\n"
                       "\t<names>\n"
                       "\t\t<name field=\"lunch\">Midday</name>\n"
                       "\t</names>\n"
                       "\t<configurations>\n"
                       "\t\t<configuration mask=\"0\">All fields</configuration>\n"
                       "\t</configurations>\n"
                       "\t<acronyms>\n"
                       "\t\t<acronym name=\"BBC\">British Broadcasting Corporation</acronym>\n"
                       "\t</acronyms>\n"
                       "\t<entries>\n"
                       "\t\t<entry date=\"20230305\">\n"
                       "\t\t\t<anniv>Wedding &amp; cake</anniv>\n"
                       "\t\t\t<exer>\u2714</exer>\n"
                       "\t\t\t<lunch>Pizza &lt;hot&gt;</lunch>\n"
                       "\t\t\t<picture>\u2714</picture>\n"
                       "\t\t\t<wicon>5</wicon>\n"
                       "\t\t\t<image>20230305.jpg</image>\n"
                       "\t\t</entry>\n"
                       "\t\t<entry date=\"20230306\"></entry>\n"
                       "\t</entries>\n"
                       "</journal>\n")
            .arg(AppInfo::versionString());
    // The file is compared as text because the expected string holds checkmarks that are not
    // ASCII.
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(g_databasePath)), expected);
}

// With the compact layout, <fix>1</fix> comes right after the root's opening tag. With both
// catalogues present, the movie, video and book values are left out and only the event is written.
TEST_F(JournalReading, CompactLayoutAndCataloguesShapeTheDocument) {
    g_compactLayout = true;
    g_haveMovieDatabase = true;
    g_haveBookDatabase = true;
    PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(20230305));
    entry.setValue(QStringLiteral("Vertigo"), kFieldMovies);
    entry.setValue(QStringLiteral("Heat"), kFieldVideos);
    entry.setValue(QStringLiteral("Emma"), kFieldBooks);
    entry.setValue(QStringLiteral("Walk"), kFieldEvents);

    // value_or turns a failed JournalXml into an empty string, so the contains checks fail instead
    // of dereferencing nothing.
    const QString xml = JournalXml().value_or(QString());
    EXPECT_TRUE(xml.contains(
        QStringLiteral("app=\"%1\">\n\t<fix>1</fix>\n\t<date>").arg(AppInfo::versionString())));
    EXPECT_TRUE(xml.contains(QStringLiteral("<entry date=\"20230305\">\n\t\t\t<event>Walk</event>\n"
                                            "\t\t</entry>")))
        << "imported catalogue fields are not stored";
}

// The generated state is snapshotted without field masks and compared after the first read. The
// second save must match the first byte for byte, and the second read must match the first read
// with masks included.
TEST_F(JournalReading, GeneratedJournalSurvivesSaveAndReadUnchanged) {
    GenerateJournal(3, 7);
    // Passing false zeroes every entry's field mask in the snapshot, so a mask that is set only
    // when the file is read cannot make this comparison fail.
    const JournalSnapshot generated = JournalSnapshot::take(false);
    ASSERT_TRUE(SaveJournal());
    const QByteArray firstSave = ReadFileBytes(g_databasePath);

    ASSERT_TRUE(readAgain());
    const JournalSnapshot firstRead = JournalSnapshot::take();
    EXPECT_EQ(JournalSnapshot::take(false), generated);
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), firstSave);

    ASSERT_TRUE(readAgain());
    EXPECT_EQ(JournalSnapshot::take(), firstRead);
    EXPECT_TRUE(m_alerts.isEmpty());
    EXPECT_TRUE(damagedCopies(m_folder).isEmpty());
}

// Version 2 is refused, while 1, 0 and a root with no version attribute are all read. In every
// case the file on disk is left unchanged.
TEST_F(JournalReading, VersionDecidesWhetherTheFileIsRead) {
    const struct {
        QByteArray root;
        bool read;
    } cases[] = {
        {"version=\"2\"", false},
        {"version=\"1\"", true},
        {"version=\"0\"", true},
        {"app=\"9\"", true},
    };
    for (const auto& test : cases) {
        // Cleared for each case so that a refused case expects exactly the one compatibility
        // alert.
        m_alerts.clear();
        const QByteArray file =
            journalDocument("\t<date>20230704</date>\n\t<entries>\n\t\t<entry date=\"20230704\">\n"
                            "\t\t\t<lunch>Soup</lunch>\n\t\t</entry>\n\t</entries>\n",
                            test.root);
        writeJournal(file);
        EXPECT_EQ(readAgain(), test.read) << test.root.constData();
        // A refused read leaves the date list empty. The accepted cases hold their one lunch
        // entry.
        EXPECT_EQ(dateEntries().count(), test.read ? 1u : 0u) << test.root.constData();
        EXPECT_EQ(ReadFileBytes(g_databasePath), file) << "the file is left as it was";
        if (test.read) {
            EXPECT_TRUE(m_alerts.isEmpty()) << test.root.constData();
        } else {
            EXPECT_EQ(m_alerts, QStringList{QStringLiteral(
                                    "Duderud compatibility problem.\nThe journal database is newer "
                                    "than this version of Duderud. You need to upgrade to the "
                                    "latest version.")});
        }
    }
}

// Even when nothing is read, readAgain still returns true and sets g_journalDamaged. Only a
// missing file makes it return false.
TEST_F(JournalReading, FilesThatAreNoJournalAreNotRead) {
    // An empty file, one that is no XML at all, or XML of another kind, is
    // no such file: it is met as a damaged journal, and the alert says what
    // it is (never that the journal is newer than this program).
    const struct {
        QByteArray file;
        QString said;
    } damaged[] = {
        {"not xml at all", "The file is not XML"},
        {"<?xml version=\"1.0\"?>\n", "The file is not XML (it ends before its first element)"},
        {"<?xml version=\"1.0\"?>\n<notes version=\"1\">\n</notes>\n",
         "The file is not a Duderud journal (it begins with <notes>): Duderud read no entries "
         "from it."},
        {"<notes version=\"1\">\n</notes>\n",
         "The file is not a Duderud journal (it begins with <notes>)"},
    };
    for (const auto& c : damaged) {
        m_alerts.clear();
        writeJournal(c.file);
        EXPECT_TRUE(readAgain()) << c.file.constData();
        EXPECT_TRUE(g_journalDamaged) << c.file.constData();
        EXPECT_EQ(ReadFileBytes(g_databasePath), c.file);
        ASSERT_EQ(m_alerts.size(), 1) << "the damage is shown";
        // The alert hook joins message and detail with a newline, so the cause begins right after
        // the fixed first line.
        EXPECT_TRUE(m_alerts.front().startsWith("The journal file is damaged.\n" + c.said))
            << m_alerts.front().toStdString();
    }
    // Removing the file shows that a missing journal is the one case here where readAgain reports
    // failure.
    ASSERT_TRUE(QFile::remove(g_databasePath));
    EXPECT_FALSE(readAgain()) << "a missing file";
}

TEST_F(JournalReading, CurrentDayViewModeAndWeatherAreRead) {
    writeJournal(journalDocument("\t<date>20230704</date>\n\t<view>5</view>\n\t<entries>\n"
                                 "\t\t<entry date=\"20230704\">\n\t\t\t<wicon>5</wicon>\n"
                                 "\t\t</entry>\n\t</entries>\n"));
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(g_dayIndex, 20230704);
    EXPECT_EQ(g_viewMode, 5);
    ASSERT_EQ(dateEntries().count(), 1u);
    // Weather is stored as a mask, and it must survive a save and a second read unchanged.
    EXPECT_EQ(dateEntries().at(0).weatherMask(), 5u);
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().at(0).weatherMask(), 5u);
}

TEST_F(JournalReading, EmptyJournalSavesAnEmptyEntryListAndReadsBackEmpty) {
    ASSERT_TRUE(SaveJournal());
    // An empty date list still writes an empty entries element directly before the closing root
    // tag.
    EXPECT_TRUE(ReadFileBytes(g_databasePath).contains("\n\t<entries></entries>\n</journal>\n"));
    ASSERT_TRUE(readAgain());
    EXPECT_TRUE(dateEntries().isEmpty());
    EXPECT_TRUE(m_alerts.isEmpty());
}

// Acronyms and anniversaries written out of order come back in key order. Configurations keep the
// order of the file, and a save writes the keys in ascending order.
TEST_F(JournalReading, ListsKeepTheirItemsInKeyOrder) {
    writeJournal(journalDocument(
        "\t<acronyms>\n\t\t<acronym name=\"ZDF\">Zweites</acronym>\n"
        "\t\t<acronym name=\"ARD\">Erstes</acronym>\n\t</acronyms>\n"
        "\t<anniversaries>\n\t\t<anniversary date=\"1224\">Eve</anniversary>\n"
        "\t\t<anniversary date=\"101\">New year</anniversary>\n\t</anniversaries>\n"
        "\t<configurations>\n\t\t<configuration mask=\"0\">All fields</configuration>\n"
        "\t\t<configuration mask=\"2048\">Lunch</configuration>\n\t</configurations>\n"
        "\t<names>\n\t\t<name field=\"lunch\">Midday</name>\n\t</names>\n"
        "\t<entries/>\n"));
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(g_acronyms.keys(), (QStringList{"ARD", "ZDF"}));
    EXPECT_EQ(g_anniversaries.keys(), (QList<int32_t>{101, 1224}));
    ASSERT_EQ(g_configurations.size(), 2);
    EXPECT_EQ(g_configurations[0].mask, 0u);
    EXPECT_EQ(g_configurations[0].string, u"All fields");
    EXPECT_EQ(g_configurations[1].mask, 2048u);
    EXPECT_EQ(g_fieldNames[kFieldLunch], u"Midday");
    EXPECT_TRUE(m_alerts.isEmpty());

    ASSERT_TRUE(SaveJournal());
    const QByteArray saved = ReadFileBytes(g_databasePath);
    // indexOf on the quoted keys shows ARD written before ZDF and "101" before "1224".
    EXPECT_LT(saved.indexOf("\"ARD\""), saved.indexOf("\"ZDF\""));
    EXPECT_LT(saved.indexOf("\"101\""), saved.indexOf("\"1224\""));
}

// Items with an empty key or an empty text are dropped on save: the nameless acronym, the empty
// BBC expansion and the unnamed mask-7 configuration. The acronyms list, left empty, is not
// written at all.
TEST_F(JournalReading, ItemsTheReaderWouldRefuseAreNotWritten) {
    g_acronyms.insert(QString(), QStringLiteral("No name"));
    g_acronyms.insert(QStringLiteral("BBC"), QString());
    g_configurations.append({7, QString()});
    g_configurations.append({0, QStringLiteral("All fields")});
    ASSERT_TRUE(SaveJournal());
    const QByteArray saved = ReadFileBytes(g_databasePath);
    EXPECT_FALSE(saved.contains("<acronyms>")) << "a list left without items is not written";
    EXPECT_FALSE(saved.contains("mask=\"7\""));
    ASSERT_TRUE(readAgain());
    EXPECT_TRUE(m_alerts.isEmpty()) << "the saved file reads cleanly";
    ASSERT_EQ(g_configurations.size(), 1);
    EXPECT_EQ(g_configurations[0].string, u"All fields");
}

// Damage in one list ends that list, and reading goes on after it. In the acronym case only BBC is
// kept, yet the entry list that follows still gives 1 entry. Damage inside the entries ends them,
// so 20230705 after the dateless entry is not read. Cases with closed false have no closing root
// tag.
TEST_F(JournalReading, DamageStopsAListTellsTheUserAndKeepsTheFile) {
    const struct {
        const char* name;
        QByteArray body;
        int entries; // read before the damage
        QStringList acronyms;
        // Defaults to true, so only the cut-off cases name it.
        bool closed = true; // the journal element is closed
    } cases[] = {
        {"acronym without a name",
         "\t<acronyms>\n\t\t<acronym name=\"BBC\">British</acronym>\n"
         "\t\t<acronym>No name</acronym>\n\t\t<acronym name=\"ZDF\">Zweites</acronym>\n"
         "\t</acronyms>\n\t<entries>\n\t\t<entry date=\"20230704\"></entry>\n\t</entries>\n",
         1,
         {"BBC"}},
        {"entry without a date",
         "\t<entries>\n\t\t<entry date=\"20230703\">\n\t\t\t<lunch>Soup</lunch>\n\t\t</entry>\n"
         "\t\t<entry>\n\t\t\t<date>20990101</date>\n\t\t</entry>\n"
         "\t\t<entry date=\"20230705\"></entry>\n\t</entries>\n",
         1,
         {}},
        {"field name in the wrong case",
         "\t<names>\n\t\t<name field=\"Lunch\">Midday</name>\n\t</names>\n\t<entries/>\n",
         0,
         {}},
        {"cut off", "\t<entries>\n\t\t<entry date=\"20230703\">\n\t\t\t<lunch>So", 1, {}, false},
        {"not well formed",
         "\t<entries>\n\t\t<entry date=\"20230703\"></entry>\n\t\t<entry date=\"2023\n",
         1,
         {},
         false},
    };
    for (const auto& test : cases) {
        // Earlier cases' copies are removed so that each case can expect exactly one new copy.
        for (const QString& copy : damagedCopies(m_folder))
            QFile::remove(path(copy));
        m_alerts.clear();
        const QByteArray file =
            test.closed ? journalDocument(test.body)
                        : "<?xml version=\"1.0\"?>\n<journal version=\"1\">\n" + test.body;
        writeJournal(file);
        ASSERT_TRUE(readAgain()) << test.name;
        EXPECT_EQ(int(dateEntries().count()), test.entries) << test.name;
        EXPECT_EQ(g_acronyms.keys(), test.acronyms) << test.name;
        // The <date> inside the dateless entry must not reach the current day, because the rest of
        // the damaged list is passed over.
        EXPECT_NE(g_dayIndex, 20990101)
            << test.name << ": the rest of a damaged list is passed over";
        ASSERT_EQ(m_alerts.size(), 1) << test.name;
        EXPECT_TRUE(m_alerts[0].startsWith(QStringLiteral("The journal file is damaged.\n")));
        // The alert uses the singular for one entry; any other count, including 0, takes
        // "entries".
        const QString read = test.entries == 1
                                 ? QStringLiteral("Duderud read 1 entry")
                                 : QStringLiteral("Duderud read %1 entries").arg(test.entries);
        EXPECT_TRUE(m_alerts[0].contains(read)) << m_alerts[0].toStdString();
        const QStringList copies = damagedCopies(m_folder);
        ASSERT_EQ(copies.size(), 1) << test.name;
        EXPECT_TRUE(m_alerts[0].contains(copies[0])) << test.name;
        // The copy holds the exact bytes that were read, and its name appears in the alert.
        EXPECT_EQ(ReadFileBytes(path(copies[0])), file) << test.name;

        ASSERT_TRUE(SaveJournal());
        // The save after the damaged read must not overwrite the kept copy.
        EXPECT_EQ(ReadFileBytes(path(copies[0])), file) << "saving leaves the damaged copy alone";
    }
}

// Each case checks the alert text around the place where reading stopped and the same place in the
// log. Lines and columns count from 1 and columns count characters: "\t\t<entry da" fills 11
// columns, so the early end is at column 12. With "\t\t<entry
// date=\"20230704\"><lunch>Soup</lunch>< >" the bare "<" is at column 45 and the space it cannot
// take is at column 46.
TEST_F(JournalReading, DamageMessageSaysWhatHappenedAndWhere) {
    const QByteArray head = "<?xml version=\"1.0\"?>\n<journal version=\"1\">\n"
                            "\t<entries>\n\t\t<entry date=\"20230703\"></entry>\n";
    const QString stopped = QStringLiteral("and then stopped at ");
    const struct {
        const char* name;
        QByteArray file;
        QString told;  // what the reading did there
        QString where; // the place and the cause, as the log names them too
        QString after; // what the alert says of the rest, after the cause
    } cases[] = {
        {"cut off inside a tag", head + "\t\t<entry da", stopped,
         "line 5, column 12: the file ends there, too early", ". What follows it is missing."},
        {"cut off inside a value", head + "\t\t<entry date=\"20230704\">\n\t\t\t<lunch>So", stopped,
         "line 6, column 13: the file ends there, too early", ". What follows it is missing."},
        {"cut off after an entry", head, stopped,
         "line 5, column 1: the file ends there, too early", ". What follows it is missing."},
        {"entry without a date", head + "\t\t<entry>\n\t\t</entry>\n\t</entries>\n</journal>\n",
         stopped, "line 5, column 3: an entry without a date", ". What follows it is missing."},
        {"damaged list item",
         head + "\t</entries>\n\t<acronyms>\n\t\t<acronym>x</acronym>\n\t</acronyms>\n</journal>\n",
         QStringLiteral("It passed over the rest of <acronyms> from "),
         "line 7, column 3: a damaged item of the acronyms", ", and read on after it."},
        {"not XML in the middle",
         head + "\t\t<entry date=\"20230704\"><lunch>Soup</lunch>< >\n\t</entries>\n</journal>\n",
         stopped,
         "line 5, column 46: the XML is not valid there (a character or a mark XML "
         "does not allow there)",
         ". What follows it is missing."},
    };
    for (const auto& test : cases) {
        m_alerts.clear();
        writeJournal(test.file);
        ASSERT_TRUE(readAgain()) << test.name;
        ASSERT_EQ(m_alerts.size(), 1) << test.name;
        EXPECT_TRUE(m_alerts[0].contains(test.told + test.where + test.after))
            << test.name << "\n"
            << m_alerts[0].toStdString();
        // The alert must not show the position as a hexadecimal number.
        EXPECT_FALSE(m_alerts[0].contains(QStringLiteral("0x"))) << test.name;
        EXPECT_TRUE(logged(QStringLiteral("is damaged at ") + test.where)) << test.name;
    }
}

// A copy is reused only when its bytes match. The 2020 file has the same size but a different last
// byte, so it does not count. The 2021 file holds identical bytes, so each of three reads names it
// and no third copy is made.
TEST_F(JournalReading, DamagedFileIsCopiedAsideOnlyOnce) {
    const QByteArray file = "<?xml version=\"1.0\"?>\n<journal version=\"1\">\n\t<entries>\n"
                            "\t\t<entry date=\"20230703\"></entry>\n\t\t<entry da";
    // A copy of another damaged file of the same size is no copy of this one.
    QByteArray other = file;
    // Only the final byte changes, so the size check alone cannot tell the two files apart.
    other[other.size() - 1] = 'X';
    ASSERT_TRUE(
        WriteFileBytes(path(QStringLiteral("Duderud (damaged 2020-01-01 10-00-00).xml")), other));
    const QString earlier = QStringLiteral("Duderud (damaged 2021-05-06 07-08-09).xml");
    ASSERT_TRUE(WriteFileBytes(path(earlier), file));
    for (int start = 0; start < 3; ++start) {
        m_alerts.clear();
        writeJournal(file);
        ASSERT_TRUE(readAgain());
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("kept as \"%1\"").arg(earlier)))
            << m_alerts[0].toStdString();
        EXPECT_EQ(damagedCopies(m_folder).size(), 2) << "start " << start;
    }
}

// Entries are sorted by day. The three entries for 20230705 are joined into one, and a lunch value
// already present (the second "Soup") is not added again. Weather masks 1 and 4 are joined as 1|4
// = 5. The log counts the 2 entries folded into the first.
TEST_F(JournalReading, EntriesOutOfOrderAreSortedAndRepeatedDaysJoined) {
    writeJournal(journalDocument(
        "\t<entries>\n"
        "\t\t<entry date=\"20230705\">\n\t\t\t<lunch>Soup</lunch>\n\t\t\t<wicon>1</wicon>\n"
        "\t\t</entry>\n"
        "\t\t<entry date=\"20230703\">\n\t\t\t<dinner>Fish</dinner>\n\t\t</entry>\n"
        "\t\t<entry date=\"20230705\">\n\t\t\t<lunch>Bread</lunch>\n\t\t\t<dinner>Rice</dinner>\n"
        "\t\t\t<wicon>4</wicon>\n\t\t</entry>\n"
        "\t\t<entry date=\"20230705\">\n\t\t\t<lunch>Soup</lunch>\n\t\t</entry>\n"
        "\t</entries>\n"));
    ASSERT_TRUE(readAgain());
    ASSERT_EQ(dateEntries().count(), 2u);
    EXPECT_EQ(dateEntries().at(0).dayIndex(), 20230703);
    const PimDateEntry* const joined = dateEntries().findDay(20230705);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->fieldValue(kFieldLunch), u"Soup; Bread");
    EXPECT_EQ(joined->fieldValue(kFieldDinner), u"Rice");
    EXPECT_EQ(joined->weatherMask(), 5u);
    // The mask holds one bit for each field with a value; here those are lunch and dinner.
    EXPECT_EQ(joined->fieldMask(), (1u << kFieldLunch) | (1u << kFieldDinner));
    EXPECT_TRUE(logged(QStringLiteral("Joined 2 repeated entries for 20230705: dinner, lunch")))
        << m_log.join(u'\n').toStdString();
}

// A day written many times in each part of a file read in parts at once,
// its picture, weather and a flag in later entries, a Latin-1 byte in the
// last: the day is joined as its entries one by one, each part of the
// reading keeps one record of it, the stray-byte alert names it, and the
// day's other picture is kept and told.
TEST_F(JournalReading, ADayWrittenManyTimesInEveryPartIsJoinedAsItsEntriesAre) {
    // Builds one or more copies of an entry for day 19000101 around the given fields.
    const auto day = [](const QByteArray& inside, int times = 1) {
        return QByteArray("\t\t<entry date=\"19000101\">" + inside + "</entry>\n").repeated(times);
    };
    // Blocks 0 to 2 go at the start, after counter value 9000 and after 18000, and block 3 at the
    // end. Their 102 + 102 + 101 + 1 = 306 entries are one day, so 305 are joined into the first.
    const QByteArray blocks[] = {
        day("<lunch>Soup</lunch><wicon>1</wicon>") + day("<lunch>Soup</lunch>", 100) +
            day("<lunch>Bread</lunch>"),
        day("<lunch>Soup</lunch>", 100) + day("<lunch>Rice</lunch><image>19000101.jpg</image>") +
            day("<lunch>Soup</lunch><exer>x</exer>"),
        day("<lunch>Bread</lunch>", 100) + day("<image>other.jpg</image><wicon>4</wicon>"),
        day("<lunch>Caf\xe9</lunch>"),
    };
    QByteArray entries = blocks[0];
    int days = 0;
    // One entry per day from 1950 through 2025, each with its own lunch text. days counts them,
    // and it is 9000 or 18000 only once each, where days/9000 picks block 1 or 2.
    for (QDate date(1950, 1, 1); date.year() < 2026; date = date.addDays(1), ++days) {
        entries += "\t\t<entry date=\"" + date.toString(u"yyyyMMdd").toLatin1() +
                   "\"><lunch>Lunch of day " + QByteArray::number(days) + "</lunch></entry>\n";
        if (days == 9000 || days == 18000)
            entries += blocks[days / 9000];
    }
    const QByteArray file =
        journalDocument("\t<entries>\n" + entries + blocks[3] + "\t</entries>\n");
    // 512 * 1024 * 2 = 1048576 bytes is the size the file must pass.
    ASSERT_GT(file.size(), 512 * 1024 * 2) << "large enough to be read in parts";

    std::optional<XmlFileText> decoded;
    // The Latin-1 byte in block 3 must still give UTF-8 text; decoded receives what was learned
    // about the file's text.
    const std::optional<QByteArray> text = JournalFileInternal::JournalTextAsUtf8(file, decoded);
    ASSERT_TRUE(text);
    const JournalFileInternal::JournalDocument document =
        JournalFileInternal::ReadJournalDocument(*text, false, true);
    // At most one record, and one place, of the day for each of at most eight parts.
    EXPECT_LE(document.entries.size(), size_t(days + 8));
    // Every dated day has one place, and the repeated day adds at most one for each of at most
    // eight parts.
    EXPECT_LE(document.entryPlaces.size(), size_t(days + 8));

    writeJournal(file);
    ASSERT_TRUE(readAgain());
    // The repeated day sorts first and adds one entry to the days dated from 1950.
    ASSERT_EQ(dateEntries().count(), size_t(days + 1));
    const PimDateEntry& joined = dateEntries().at(0);
    // Values join in the order first met, repeats skipped: Soup, Bread, Soup, Rice, Soup, Bread,
    // Café gives four distinct lunches.
    EXPECT_EQ(joined.fieldValue(kFieldLunch), QStringLiteral("Soup; Bread; Rice; Caf\u00e9"));
    EXPECT_EQ(joined.fieldValue(kFieldExercise), g_checkmark);
    // Weather 1 from block 0 and 4 from block 2 give mask 5.
    EXPECT_EQ(joined.weatherMask(), 5u);
    // The first image read, 19000101.jpg, stays the day's picture, and other.jpg is only logged.
    EXPECT_EQ(joined.imagePath(), path(QStringLiteral("Pictures/19000101.jpg")));
    EXPECT_TRUE(logged(QStringLiteral("Joined 305 repeated entries for 19000101: lunch, exer, "
                                      "image %1 kept as another picture of the day")
                           .arg(path(QStringLiteral("Pictures/other.jpg")))))
        << m_log.filter(u"Joined").join(u'\n').toStdString();
    // One alert concerns the second picture name; the other concerns the stray byte and names the
    // day by its short date.
    ASSERT_EQ(m_alerts.size(), 2);
    EXPECT_TRUE(m_alerts[0].contains(u"keeps naming \"other.jpg\"")) << m_alerts[0].toStdString();
    EXPECT_TRUE(m_alerts[1].contains(joined.shortDate())) << m_alerts[1].toStdString();
    EXPECT_FALSE(m_alerts[1].contains(u"no entry")) << m_alerts[1].toStdString();
}

// Only a bare file name is kept, resolved inside Pictures. A name that climbs to a parent, an
// absolute path, a subfolder, ".." itself and an empty name all leave the entry without an image
// path, while the entry itself is still read.
TEST_F(JournalReading, PictureNamesMustBeFilesInsidePictures) {
    const struct {
        QByteArray name;
        bool kept;
    } cases[] = {
        {"20230704.jpg", true}, {"../../secret.txt", false},
        {"/etc/passwd", false}, {"sub/20230704.jpg", false},
        {"..", false},          {"", false},
    };
    for (const auto& test : cases) {
        writeJournal(journalDocument("\t<entries>\n\t\t<entry date=\"20230704\">\n\t\t\t<image>" +
                                     test.name + "</image>\n\t\t</entry>\n\t</entries>\n"));
        ASSERT_TRUE(readAgain());
        ASSERT_EQ(dateEntries().count(), 1u);
        const std::optional<QString> picture = dateEntries().at(0).imagePath();
        if (test.kept)
            EXPECT_EQ(picture, path(QStringLiteral("Pictures/20230704.jpg")));
        else
            EXPECT_FALSE(picture) << test.name.constData();
    }
}
