// A journal file another program shares: what it wrote that this program
// does not know goes back into the file at every save, as it was.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QXmlStreamReader>

namespace {

class JournalForeignParts : public JournalFolder {};

} // namespace

TEST_F(JournalForeignParts, PartsThisProgramDoesNotKnowAreWrittenBackAsTheyWere) {
    const QStringList foreign = {
        "<sync device=\"phone\"><last>2026-12-01</last></sync>",
        "<mood scale=\"5\">4</mood>",
        "<tag name=\"a &amp; b\"/>",
        "<place>\n\t\t\t\t<lat>59.9</lat>\n\t\t\t\t<lon>10.7</lon>\n\t\t\t</place>",
    };
    writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\" origin=\"phone app\">" +
                 foreign[0].toUtf8() +
                 "<entries><entry date=\"20230704\" weather=\"fair\"><lunch>Soup</lunch>" +
                 foreign[1].toUtf8() + foreign[2].toUtf8() + foreign[3].toUtf8() +
                 "</entry><entry date=\"20230705\"><lunch>Bread</lunch></entry></entries>"
                 "</journal>\n");
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().findDay(20230704)->fieldValue(kFieldLunch), u"Soup");
    EXPECT_EQ(dateEntries().findDay(20230705)->fieldValue(kFieldLunch), u"Bread");
    dateEntries().insert(std::make_unique<PimDateEntry>(20230706)).setValue("Cake", kFieldLunch);
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());

    const QByteArray saved = ReadFileBytes(g_databasePath);
    for (const QString& part : foreign)
        EXPECT_TRUE(saved.contains(part.toUtf8())) << part.toStdString() << "\n"
                                                   << saved.toStdString();
    EXPECT_TRUE(saved.contains("<journal version=\"1\" app=\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(" origin=\"phone app\">")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<entry date=\"20230704\" weather=\"fair\">"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("<lunch>Cake</lunch>"));
    QXmlStreamReader strict(saved);
    while (!strict.atEnd())
        strict.readNext();
    EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString();

    // Read and saved again, the file stays as it is.
    ASSERT_TRUE(readAgain());
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), saved);
}

// The journal text `xml` read as the program reads a file, then made into
// the text a save writes; none when it is not read at all.
std::optional<QString> readAndSave(const QByteArray& xml) {
    ResetJournalState();
    if (!ReadJournalXml(xml))
        return std::nullopt;
    return JournalXml();
}

// Found by the journal reader's fuzzer: damaged journals whose unknown
// elements end with another element's end tag, hold a character XML cannot
// carry, or end with an end tag this program's reader does not take. Such a part is left out of the
// saves, the others are kept, so that what was read saves into well-formed XML that reads back
// undamaged and saves the same again.
TEST_F(JournalForeignParts, AnUnknownPartThatIsNotWellFormedIsNotWrittenBack) {
    const QByteArray found[] = {
        QByteArray("<?xml version=\"1.0\" e\x06"
                   "coding=\"UTF-8\"?>\n<journal version=\"1\" "
                   "app=\"1.0.0\">\n\t<fixtions>\n\t\x01"
                   "acronyms>\n\t\t<acronym "
                   "name=\"BBC\">British Broadcasting Corporation</acronym>\n\t</a]cronyms>\n\t"
                   "<entries>\n\t\t<entry date=\"20230305\">\n\t\t\t<anniv>Wedding &amp; "
                   "cake</anniv>\n\t\t\t<conrnal>\n"),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\" "
                   "app=\"1.0.0\">\n\t<fix>1</fix>\n\t<date>20230704</date>\n\t<view>5</view>\n\t"
                   "<anniveriversaries>\n\t<namsaries>\n\t\t<anniversary date=\"305\">Wedding "
                   "&amp; cake</anniversary>\n\t</anniversaries>\n\t<names>\n\t\t<name "
                   "field=\"lunch\">Midday</name>\n\t</names>\n\t<configurations>\n\t\t"
                   "<configuration mask=\"0\">All fields</configuration>\n\t</configurations>\n\t"
                   "<acroe>Vertigo</movie>\n\t\t</entr\">British /anniversaries>\n\t<names>\n\t\t"
                   "<name field=\"lunch\">Midday</name>\n\t</names>\n\t<configurations>\n\t\t"
                   "<configuration mask=\"0\">All fields</configuration>\n\t</configurations>\n\t"
                   "<acronyms>\n\t\t<acronym name=\"BBC\">British Broadc\n\t\t\t<movie>Vertigo"
                   "</movie>\n\t\t</entry>\n\t</entries>\n</journal>\n"),
    };
    // Unknown parts taken for the journal's own, one of them with white
    // space before the ">" of its end tag, which this program's reader does
    // not take.
    const QByteArray found2 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\" app=\"1.0"
        ".0\">\n\t<fix>1</fix>\n\t<date>20230704</date>\n\t<view>5</view>\n\t<anniver"
        "saries>\n\t\t<anniversary date=\"305\">Wedding &amp; cake</anniversary>\n\t<"
        "/anniversaries>\n\t<names>\n\t\t<name field=\"lunch\">Midday</name>\n\t</nam"
        "es>\n\t<configurations>\n\t\t<configuration mask=\"0\">All fields</confmgura"
        "tion>\n\t</configurations>\n\t<acronyms>\n\t\t<acronym name=\"BBC\">British "
        "Broadcasting Corporation</acronym>\n\t</acronyms>\n\t<entries>\n\t\t<entry d"
        "ate=\"20230305\">\n\t\t\t<a.niv>Wedding &amp; cake</anniv>\n\t\t\t<exer>"
        "\xe2"
        "\x9c"
        "\x94"
        "</exer>\n\t\t\t<lunc_>Pizza &lt;hot&gt;</lunch>\n\t\t\t"
        "<picture>\xe2"
        "\x9c"
        "\x94"
        "</picture>\n\t\t\t<wicon>5</wicon\n\t\t>\t<ima"
        "ge>20230305.jpg</image>\n\t\t</entry>\n\t\t<entry date=\"20230306\"></entry>"
        "\n\t\t<entry date=\"20230305\">\n\t\t\t<movie>Vertigo</movie>\n\t\t</entry>"
        "\n\t</entries>\n</journal>\n";
    // The same with the end tag's ">" on a line of its own, where the
    // text of the part ends.
    const QByteArray found3 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\" app=\"1.0"
        ".0\">\n\t<fix>1</fix>\n\t<date>20230704</date>\n\t<view>5</view>\n\t<anniver"
        "saries>\n\t\t<anniversary date=\"306\">Wedding &amp; cnkanea</iversary>\n\t<"
        "/anniversaries>\n\t<names>\n\t\t<name field=\"lunch\">Midday</name>\n\t</nam"
        "es>\n\t\t<configuration mask=\"5\">All fields</configuration\n>\t</configura"
        "tions>\n\t<acronyms>\n\t\t<acronym name=\"BBC\">ea</iversary>\n\t</anniversa"
        "ries>\n\t<names>\n\t\t<name field=\"lunch\">Midday</name>\n\t</names>\n\t\t<"
        "configuration mask=\"5\">All fields</configuration>\n\t</configurations>\n\t"
        "<acronyms>\n\t\t<acr>Pizza &lt;hot&gt;</lunch>\n\t\t\t<picture>\xe2"
        ""
        "\x9c"
        "\x94"
        "</picture>\n\t\t\t<wicon>5</wicon>\n\t\t\t<image>20230305.jpg<"
        "/image>\n\t\t</entry>\n\t\t<entry date=\"20230306\"></entry>\n\t\t<entry dat"
        "e=\"20230305\">\n\t\t\t<movie>Vertigo</movie>\n\t\t</entry>\n\t</entries>\n<"
        "/journal>\n";
    ASSERT_EQ(found[0].size(), 263);
    ASSERT_EQ(found[1].size(), 694);
    ASSERT_EQ(found2.size(), 793);
    ASSERT_EQ(found3.size(), 793);
    const QByteArray mixed =
        "<?xml version=\"1.0\"?>\n<journal version=\"1\"><sync><last>1 Dec\x02</last></sync>"
        "<mood>4</mood><entries><entry date=\"20230704\"><lunch>Soup</lunch><note>a\x01"
        "b</note>"
        "<tag name=\"x\"/></entry></entries></journal>\n";
    for (const QByteArray& xml : {found[0], found[1], found2, found3, mixed}) {
        SCOPED_TRACE(xml.left(120).toStdString());
        const std::optional<QString> saved = readAndSave(xml);
        // A text whose declaration already breaks XML's rules is no journal.
        if (!saved)
            continue;
        EXPECT_TRUE(g_journalDamaged);
        QXmlStreamReader strict(*saved);
        while (!strict.atEnd())
            strict.readNext();
        EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString() << "\n"
                                        << saved->toStdString();
        const std::optional<QString> again = readAndSave(saved->toUtf8());
        EXPECT_FALSE(g_journalDamaged) << saved->toStdString();
        EXPECT_EQ(again, saved);
    }
    // A control character XML does not allow is damage where it stands:
    // nothing after it is read or written back.
    const QString saved = readAndSave(mixed).value_or(QString());
    EXPECT_TRUE(g_journalDamaged);
    EXPECT_FALSE(saved.contains(u"sync")) << saved.toStdString();
    EXPECT_FALSE(saved.contains(u"mood")) << saved.toStdString();
    EXPECT_FALSE(saved.contains(u"note")) << saved.toStdString();
}

// Text in an entry that this program has no place of its own for: kept as it
// was and written back, or, where it cannot be kept, met as damage at that
// entry with the alert quoting it. Never read as nothing and dropped at the
// next save.
TEST_F(JournalForeignParts, KnownTextIsKeptOrMetAsDamageNeverDropped) {
    const QByteArray doctype = "<!DOCTYPE journal [<!ENTITY cafe \"Caf\xc3\xa9 Luna\">]>\n";
    const struct {
        const char* name;
        QByteArray second;
        // Kept: the part written back as it was. Damage: what the alert quotes.
        QByteArray kept;
        QString quoted;
        QByteArray entriesAttributes = "";
    } cases[] = {
        {"a DOCTYPE entity in a field", "<lunch>&cafe;</lunch>", "<lunch>Caf\xc3\xa9 Luna</lunch>",
         ""},
        {"a field written twice", "<lunch>Soup</lunch><lunch>Bread</lunch>", "",
         "<lunch> a second time in one entry"},
        {"a field written again empty", "<lunch>Soup</lunch><lunch/>", "<lunch>Soup</lunch>",
         ""},
        {"an attribute of a field", "<lunch lang=\"nb\">Suppe</lunch>", "",
         "the attribute lang=\"nb\" of <lunch>, which Duderud does not keep"},
        {"an attribute of the weather", "<wicon unit=\"bits\">5</wicon>", "",
         "the attribute unit=\"bits\" of <wicon>, which Duderud does not keep"},
        {"an attribute of the picture's name", "<image width=\"640\">holiday.jpg</image>", "",
         "the attribute width=\"640\" of <image>, which Duderud does not keep"},
        {"a DOCTYPE entity in another program's element", "<note>&cafe;</note>",
         "<note>&cafe;</note>", ""},
        {"a date element in an entry", "<date>4 July 2023</date>", "<date>4 July 2023</date>",
         ""},
        {"a picture element's text in an entry without a picture",
         "<picture>holiday.jpg</picture>", "<picture>holiday.jpg</picture>", ""},
        {"CDATA holding an end tag in another program's element",
         "<note><![CDATA[a</b> & c]]></note>", "<note><![CDATA[a</b> & c]]></note>", ""},
        {"attributes of the entries element", "<lunch>Soup</lunch>", " source=\"phone\"", "",
         " source=\"phone\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_alerts.clear();
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
                                "<journal version=\"1\"><entries" + c.entriesAttributes +
                                "><entry date=\"20230703\"><lunch>Rice</lunch></entry>"
                                "<entry date=\"20230704\">" +
                                c.second +
                                "</entry><entry date=\"20230705\"><lunch>Cake</lunch></entry>"
                                "</entries></journal>\n";
        writeJournal(file);
        ASSERT_TRUE(readAgain());
        if (!c.quoted.isEmpty()) {
            EXPECT_TRUE(g_journalDamaged);
            ASSERT_EQ(m_alerts.size(), 1);
            EXPECT_TRUE(m_alerts.front().contains("line 3, column ")) << m_alerts.front().toStdString();
            EXPECT_TRUE(m_alerts.front().contains(c.quoted)) << m_alerts.front().toStdString();
            EXPECT_EQ(dateEntries().findDay(20230703)->fieldValue(kFieldLunch), u"Rice");
            EXPECT_FALSE(dateEntries().findDay(20230705)) << "the reading stopped there";
            continue;
        }
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
        EXPECT_EQ(dateEntries().count(), 3u);
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_TRUE(saved.contains(c.kept)) << saved.toStdString();
        // Read and saved again, the file stays as it is.
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged);
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        EXPECT_EQ(ReadFileBytes(g_databasePath), saved);
    }
}

namespace {

// A journal of three days whose first day holds `part` after its lunch,
// with `doctype` before the journal element.
QByteArray threeDays(const QByteArray& part, const QByteArray& doctype = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "<journal version=\"1\"><entries>\n"
           "<entry date=\"20200101\"><lunch>Soup</lunch>" +
           part +
           "</entry>\n"
           "<entry date=\"20200102\"><lunch>Bread</lunch><concert>Gig</concert></entry>\n"
           "<entry date=\"20200103\"><lunch>Cake</lunch></entry>\n"
           "</entries></journal>\n";
}

} // namespace

// Another program's element that is not well-formed, or an end tag that
// does not close the element it stands in: the reading stops there as
// damage, the alert quoting where and what, and no day or field is moved
// into another program's part or dropped at the next save. Elements of
// another program's that are well-formed, however they nest, are kept as
// they were.
TEST_F(JournalForeignParts, AnEndTagThatClosesAnotherElementIsDamageThere) {
    const struct {
        const char* name;
        QByteArray part;
        // Where the reading stops, and the cause the alert gives.
        const char* where;
    } damaged[] = {
        {"an entry's end tag inside another program's element", "<note>a</entry></note>",
         "line 3, column 50: </entry>, which does not close the <note> "
         "open there"},
        {"an instruction without a target",
         "<foreign a=\"1\"><?pi ?>?>?>?><?></foreign><concert>Gig</concert><?sync ?>",
         "line 3, column 73: the XML is not valid there"},
        {"the entries' end tag in another program's text", "<note>a</entries>b</note>",
         "line 3, column 50: </entries>, which does not close the <note> open there"},
        {"a CDATA end in another program's text", "<note>a]]>b</note>",
         "line 3, column 52: the XML is not valid there"},
        {"a field's end tag closing another program's element", "<note><b>x</lunch></b></note>",
         "line 3, column 53: </lunch>, which does not close the <b> open there"},
        {"a field whose end tag is another program's", "<dinner>Rice</note>",
         "line 3, column 55: </note>, which does not close the <dinner> open there"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        m_alerts.clear();
        const QByteArray file = threeDays(c.part);
        writeJournal(file);
        ASSERT_TRUE(readAgain());
        EXPECT_TRUE(g_journalDamaged);
        EXPECT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts.value(0).contains(QString::fromUtf8(c.where)))
            << m_alerts.value(0).toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_FALSE(dateEntries().findDay(20200102)) << "the reading stopped there";
        // What was read saves, and no later day is in it, as an entry or
        // inside another program's part.
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_FALSE(saved.contains("20200102")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("Gig")) << saved.toStdString();
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged) << saved.toStdString();
    }

    const QByteArray kept[] = {
        "<note><note>a</note><note>b<note/></note></note>",
        "<note>a <!-- b > c </entry> --> d</note>",
        "<note><![CDATA[</x> ]] </entries>]]></note>",
        "<note><?pi </entry> ?>x<?app ?>?></note>",
        "<note><?app &unknown; ?></note>",
        "<note lang=\"nb\">one <b>two</b> three</note>",
        "<sync><note>a</note ><lunch>Tea</lunch></sync>",
    };
    for (const QByteArray& part : kept) {
        SCOPED_TRACE(part.toStdString());
        m_alerts.clear();
        writeJournal(threeDays(part));
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
        EXPECT_EQ(dateEntries().count(), 3u);
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_EQ(fieldOf(20200102, kFieldConcerts), u"Gig");
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_TRUE(saved.contains(part)) << saved.toStdString();
        ASSERT_TRUE(readAgain());
        EXPECT_EQ(dateEntries().count(), 3u);
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        EXPECT_EQ(ReadFileBytes(g_databasePath), saved);
    }
}

// A DOCTYPE whose internal subset holds ">" or "<" inside a quoted entity
// value, a comment or an instruction is passed over by XML's rules, and
// every day is read. An entity it declares that a part uses is damage there
// (never expanded).
TEST_F(JournalForeignParts, ADoctypeIsPassedOverByXmlsRules) {
    const QByteArray whole[] = {
        "<!DOCTYPE journal [ <!ENTITY arrow \"->\"> <!-- a > b --> ]>\n",
        "<!DOCTYPE journal [ <!ENTITY lt2 '<'> <?pi a > b?> ]>\n",
        "<!DOCTYPE journal SYSTEM \"journal>.dtd\" [ <!ELEMENT journal ANY> "
        "<!ATTLIST journal version CDATA \"1>\"> ]>\n",
        "<!DOCTYPE journal [ <!ENTITY % part \"<!ENTITY x 'y'>\"> %part; ]>\n",
        "<!DOCTYPE journal PUBLIC \"-//x//DTD y//EN\" 'a\"]>b.dtd'>\n",
    };
    for (const QByteArray& doctype : whole) {
        SCOPED_TRACE(doctype.toStdString());
        m_alerts.clear();
        writeJournal(threeDays("", doctype));
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
        EXPECT_EQ(dateEntries().count(), 3u);
        EXPECT_EQ(fieldOf(20200103, kFieldLunch), u"Cake");
    }

    const QByteArray laughs =
        "<!DOCTYPE journal [ <!ENTITY a \"->laugh\"> <!ENTITY b \"&a;&a;&a;\"> "
        "<!-- > --> ]>\n";
    // Entities the DOCTYPE declares are the file's own: another program's
    // part that uses them is written back with the DOCTYPE, as it was.
    m_alerts.clear();
    writeJournal(threeDays("<note>&b;</note>", laughs));
    ASSERT_TRUE(readAgain());
    EXPECT_FALSE(g_journalDamaged);
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
    EXPECT_EQ(fieldOf(20200103, kFieldLunch), u"Cake");
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    const QByteArray saved = ReadFileBytes(g_databasePath);
    EXPECT_TRUE(saved.contains(laughs.trimmed())) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<note>&b;</note>")) << saved.toStdString();
    ASSERT_TRUE(readAgain());
    EXPECT_FALSE(g_journalDamaged);

    // An entity it does not declare is damage, never expanded to nothing.
    m_alerts.clear();
    writeJournal(threeDays("<note>&c;</note>", laughs));
    ASSERT_TRUE(readAgain());
    EXPECT_TRUE(g_journalDamaged);
    EXPECT_TRUE(m_alerts.value(0).contains("\"&c;\" in <note>, an entity Duderud does not know"))
        << m_alerts.value(0).toStdString();
    EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
}

namespace {

struct EmptyAttributeCase {
    const char* name;
    // The journal's start tag, the lists of entries (with their entries)
    // and what ends the journal.
    QByteArray journal;
    // The start tag that holds the empty attribute, as it begins, and the
    // attribute.
    QByteArray tag;
    QByteArray attribute;
};

// The start tag in the text that begins as `tag` does, through its ">".
QByteArray startTag(const QByteArray& text, const QByteArray& tag) {
    const qsizetype at = text.indexOf(tag);
    return at < 0 ? QByteArray() : text.mid(at, text.indexOf('>', at) + 1 - at);
}

// Why the text is not well-formed under XML namespaces; empty when it is.
QString namespaceError(const QByteArray& text) {
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() ? xml.errorString() : QString();
}

} // namespace

// An attribute another program wrote with an empty value on the journal, a
// list of entries or an entry (joined into its day, under a prefix) is
// written back as read at every save, as one with a value is.
TEST_F(JournalForeignParts, AnEmptyAttributeIsWrittenBackAsRead) {
    const QByteArray start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray day = "<entry date=\"20200101\"";
    const EmptyAttributeCase cases[] = {
        {"the journal",
         start + "<journal version=\"1\" j=\"\"><entries>" + day +
             "><lunch>Soup</lunch></entry></entries></journal>\n",
         "<journal ", " j=\"\""},
        {"a list of entries",
         start + "<journal version=\"1\"><entries e=\"\">" + day +
             "><lunch>Soup</lunch></entry></entries></journal>\n",
         "<entries", " e=\"\""},
        {"an entry",
         start + "<journal version=\"1\"><entries>" + day +
             " k=\"\"><lunch>Soup</lunch></entry></entries></journal>\n",
         day, " k=\"\""},
        {"a later entry of the day",
         start + "<journal version=\"1\"><entries>" + day + "><lunch>Soup</lunch></entry>" + day +
             " k=\"\"><dinner>Stew</dinner></entry></entries></journal>\n",
         day, " k=\"\""},
        {"a later entry of the day in another part of the reading",
         start + "<journal version=\"1\"><entries>" + day + "><lunch>Soup</lunch></entry>\n" +
             DaysFillingParts() + day +
             " k=\"\"><dinner>Stew</dinner></entry></entries></journal>\n",
         day, " k=\"\""},
        {"a prefixed attribute under its declaration",
         start + "<journal version=\"1\"><entries>" + day +
             " xmlns:o=\"urn:o\" o:k=\"\"><lunch>Soup</lunch></entry></entries></journal>\n",
         day, " o:k=\"\""},
    };
    for (const EmptyAttributeCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(readAfresh(test.journal));
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        savesTwiceAlike([&test](const QByteArray& written) {
            EXPECT_TRUE(startTag(written, test.tag).contains(test.attribute))
                << startTag(written, test.tag).data();
            EXPECT_EQ(written.count("date=\"20200101\""), 1) << written.data();
            EXPECT_EQ(namespaceError(written).toStdString(), "") << written.data();
        });
    }
}
