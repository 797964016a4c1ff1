// What the alerts of a reading say is true of the file read: the entries
// that held stray bytes as the reading met them, however the tags are
// written; a list of thousands of days cut to what can be read; a fault in
// a declared entity, or a reference an attribute's value may not hold, told
// at the reference with the entity's name; the XML version and the
// byte-order marks as they are.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "PimFields.h"
#include "ReferenceJournal.h"

#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QStringEncoder>

namespace {

class JournalAlertTruth : public JournalFolder {};

// Four days, from 1 to 4 January 2020, each entry's start tag as `tag`
// writes it for its date and its lunch as `lunch` gives it.
QByteArray fourDays(const std::function<QByteArray(const QByteArray&)>& tag,
                    const std::function<QByteArray(int)>& lunch, const QByteArray& between = "") {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                      "<entries>\n";
    for (int day = 1; day <= 4; ++day)
        text += tag("2020010" + QByteArray::number(day)) + "<lunch>" + lunch(day) +
                "</lunch></entry>\n" + (day == 1 ? between : QByteArray());
    return text + "</entries>\n</journal>\n";
}

// A lunch with a Latin-1 "é" in a UTF-8 file from 2 January on, and an
// emoji (four bytes of UTF-8) on 1 January.
QByteArray cafeFromTheSecond(int day) {
    return day == 1 ? QByteArray("Tea \xf0\x9f\x98\x80") : QByteArray("Caf\xe9");
}

} // namespace

// The stray bytes of 2, 3 and 4 January are named as in those entries,
// however their start tags are written, in UTF-8 or UTF-16; a stray byte
// between entries is in no entry.
TEST_F(JournalAlertTruth, StrayBytesNameTheEntriesTheReadingFoundThemIn) {
    const auto doubleQuoted = [](const QByteArray& date) {
        return "<entry date=\"" + date + "\">";
    };
    // UTF-16 with half a surrogate pair where UTF-8 has its stray byte.
    const auto utf16 = [](const QByteArray& utf8) {
        QByteArray bytes = "\xff\xfe";
        const QList<QByteArray> pieces = QString::fromUtf8(utf8)
                                             .replace(u'\ufffd', u'#')
                                             .toUtf8()
                                             .replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"")
                                             .split('#');
        for (qsizetype i = 0; i < pieces.size(); ++i)
            bytes += (i > 0 ? QByteArray("\x00\xd8", 2) : QByteArray()) +
                     QStringEncoder(QStringConverter::Utf16LE)(QString::fromUtf8(pieces[i]));
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray file;
        bool inNoEntry;
    } cases[] = {
        {"single quotes",
         fourDays([](const QByteArray& date) { return "<entry date='" + date + "'>"; },
                  cafeFromTheSecond),
         false},
        {"a line break after <entry",
         fourDays([](const QByteArray& date) { return "<entry\n\tdate=\"" + date + "\">"; },
                  cafeFromTheSecond),
         false},
        {"another attribute before the date",
         fourDays(
             [](const QByteArray& date) { return "<entry mood=\"calm\" date=\"" + date + "\">"; },
             cafeFromTheSecond),
         false},
        {"UTF-16 in single quotes",
         utf16(fourDays([](const QByteArray& date) { return "<entry date='" + date + "'>"; },
                        [](int day) {
                            return day == 1 ? QByteArray("Tea \xf0\x9f\x98\x80")
                                            : QByteArray("Caf\xef\xbf\xbd");
                        })),
         false},
        {"between two entries as well",
         fourDays(doubleQuoted, cafeFromTheSecond, "<!-- caf\xe9 -->\n"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(c.file);
        EXPECT_FALSE(g_journalDamaged);
        ASSERT_EQ(dateEntries().count(), 4u);
        for (const int32_t day : {20200102, 20200103, 20200104})
            EXPECT_TRUE(alert.contains(shortDate(day))) << alert.toStdString();
        EXPECT_FALSE(alert.contains(shortDate(20200101))) << alert.toStdString();
        EXPECT_EQ(alert.contains(u"a part of the file that is no entry"), c.inNoEntry)
            << alert.toStdString();
    }
}

// Forty years of days, each with a Latin-1 "é" in a file declared UTF-8
// (read in parts at once): the alert names the first twelve days and
// counts the others.
TEST_F(JournalAlertTruth, ALongListOfEntriesIsCutAndCounted) {
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                      "\t<entries>\n";
    QList<int32_t> days;
    for (QDate date(1986, 1, 1); date.year() < 2026; date = date.addDays(1)) {
        days.append(date.year() * 10000 + date.month() * 100 + date.day());
        file += "\t\t<entry date=\"" + QByteArray::number(days.back()) +
                "\">\n\t\t\t<lunch>Caf\xe9 au lait and a croissant</lunch>\n\t\t</entry>\n";
    }
    file += "\t</entries>\n</journal>\n";
    ASSERT_GT(file.size(), 512 * 1024 * 2) << "large enough to be read in parts";
    const QString alert = alertReading(file);
    ASSERT_EQ(dateEntries().count(), size_t(days.size()));
    for (qsizetype i = 0; i < 12; ++i)
        EXPECT_TRUE(alert.contains(shortDate(days[i]) + u';')) << alert.toStdString();
    EXPECT_FALSE(alert.contains(shortDate(days[12]))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QStringLiteral("; and %1 more.").arg(days.size() - 12)))
        << alert.toStdString();
    EXPECT_FALSE(alert.contains(u"no entry"));
}

// Damage in a declared entity's text, in a reference an attribute's value
// holds, in the XML version or in the marks at the file's start: told at
// the true place, with a cause that names what is wrong, in words that
// agree with it.
TEST_F(JournalAlertTruth, DamageIsToldAsItIsWhereItIs) {
    const auto withEntity = [](const QByteArray& declarations, const QByteArray& dinner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
               (declarations.isEmpty() ? QByteArray()
                                       : "<!DOCTYPE journal [" + declarations + "]>\n") +
               "<journal version=\"1\">\n<entries>\n"
               "<entry date=\"20200101\"><lunch>Soup</lunch></entry>\n"
               "<entry date=\"20200102\"><lunch>Bread</lunch><dinner>" +
               dinner +
               "</dinner></entry>\n"
               "<entry date=\"20200103\"><lunch>Rice</lunch></entry>\n"
               "</entries>\n</journal>\n";
    };
    // A journal on one line after the declaration, with a control
    // character in its second lunch at column 133 of line 1.
    const QByteArray oneLine =
        "<?xml version=\"1.0\"?><journal version=\"1\"><entries><entry date=\"20200101\"><lunch>"
        "Soup</lunch></entry><entry date=\"20200102\"><lunch>a\x01</lunch></entry></entries>"
        "</journal>\n";
    const QString inEntity = QStringLiteral("line 6, column 52: the XML is not valid there (");
    // The second day's entry as `entry` writes it.
    const auto secondDay = [&](const QByteArray& declarations, const QByteArray& entry) {
        return withEntity(declarations, "Tea")
            .replace("<entry date=\"20200102\"><lunch>Bread</lunch><dinner>Tea</dinner></entry>",
                     entry);
    };
    const struct {
        const char* name;
        QByteArray file;
        QString said;
        // libxml2's words for the fault, where it is compared: it refuses
        // the file on the line the alert names, and the days before the
        // fault are read.
        const char* reference = nullptr;
    } cases[] = {
        {"an element of a bad name in an entity", withEntity("<!ENTITY e \"<1a/>\">", "&e;"),
         inEntity + "the entity \"e\" used there holds a character or a mark XML does not "
                    "allow)"},
        {"a bare & in an entity", withEntity("<!ENTITY e \"a&#38;b\">", "&e;"),
         inEntity + "the entity \"e\" used there holds an \"&\" that begins no reference)"},
        {"a bare & in an entity another entity refers to",
         withEntity("<!ENTITY i \"a&#38;b\"><!ENTITY e \"[&i;]\">", "&e;"),
         inEntity + "the entity \"i\" used there through \"e\" holds an \"&\" that begins no "
                    "reference)"},
        {"an end tag in an entity", withEntity("<!ENTITY e \"</dinner><dinner>\">", "&e;"),
         inEntity + "the entity \"e\" used there holds an element it does not close, or the end "
                    "tag of one it did not open)"},
        {"a CDATA section an entity leaves open", withEntity("<!ENTITY e \"<![CDATA[x\">", "&e;"),
         inEntity + "the entity \"e\" used there holds a CDATA section it does not close)"},
        {"a reference to no character in an entity used in a field",
         withEntity("<!ENTITY e \"&#38;#1;\">", "&e;"),
         inEntity + "the entity \"e\" used there holds a reference to a character XML does not "
                    "allow)"},
        {"an external entity another entity refers to",
         withEntity("<!ENTITY inner SYSTEM \"inner.xml\"><!ENTITY ext \"[&inner;]\">", "&ext;"),
         "line 6, column 52: \"&inner;\" in <dinner>, an entity Duderud does not know"},
        {"an undeclared entity in another program's attribute",
         secondDay("", "<entry date=\"20200102\"><note a=\"&x;\">t</note></entry>"),
         "line 5, column 33: \"&x;\" in <note>, an entity Duderud does not know",
         "Entity 'x' not defined"},
        {"an undeclared entity in an attribute after others",
         secondDay("<!ENTITY e \"d\">",
                   "<entry date=\"20200102\"><note a=\"&e;\"\n  b='&amp;&e;&y;'/></entry>"),
         "line 7, column 14: \"&y;\" in <note>, an entity Duderud does not know",
         "Entity 'y' not defined"},
        {"an undeclared entity in an entry's attribute",
         secondDay("", "<entry date=\"20200102\" a=\"&x;\"><lunch>Bread</lunch></entry>"),
         "line 5, column 27: \"&x;\" in <entry>, an entity Duderud does not know",
         "Entity 'x' not defined"},
        {"an entity holding < in an attribute",
         secondDay("<!ENTITY l \"&#60;\">",
                   "<entry date=\"20200102\"><note a=\"1&l;\">t</note></entry>"),
         "line 6, column 34: the XML is not valid there (the entity \"l\" used there holds "
         "\"<\", which XML does not allow in an attribute's value)",
         "'<' in entity 'l' is not allowed in attributes values"},
        {"an entity holding < in an attribute through another",
         secondDay("<!ENTITY l \"<b/>\"><!ENTITY e \"[&l;]\">",
                   "<entry date=\"20200102\"><note a=\"&e;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (the entity \"l\" used there through "
         "\"e\" holds \"<\", which XML does not allow in an attribute's value)",
         "'<' in entity 'l' is not allowed in attributes values"},
        {"an undeclared entity in an entity used in an attribute",
         secondDay("<!ENTITY e \"[&x;]\">",
                   "<entry date=\"20200102\"><note b='\">' a=\"&e;\">t</note></entry>"),
         "line 6, column 40: the XML is not valid there (the entity \"e\" used there holds "
         "\"&x;\", an entity Duderud does not know)",
         "Entity 'x' not defined"},
        {"an external entity in an entity used in an attribute",
         secondDay("<!ENTITY ext SYSTEM \"ext.xml\"><!ENTITY e \"[&ext;]\">",
                   "<entry date=\"20200102\"><note a=\"&e;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (the entity \"e\" used there holds "
         "\"&ext;\", an entity declared outside the file, which XML does not allow in an "
         "attribute's value)",
         "Attribute references external entity 'ext'"},
        {"an entity referring to itself in an attribute",
         secondDay("<!ENTITY e \"[&e;]\">",
                   "<entry date=\"20200102\"><note a=\"&e;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (the entity \"e\" used there refers "
         "to itself)",
         "Detected an entity reference loop"},
        {"a bare & in an entity used in an attribute",
         secondDay("<!ENTITY e \"a&#38;b\">",
                   "<entry date=\"20200102\"><note a=\"&e;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (the entity \"e\" used there holds an "
         "\"&\" that begins no reference)",
         "EntityRef: expecting ';'"},
        {"a tag broken before its end, an unknown entity in a later quote",
         secondDay("", "<entry date=\"20200102\"><note x<y a=1\">t</note>\n"
                       "<note b='&zz;'>u</note></entry>"),
         "line 5, column 31: the XML is not valid there (a character or a mark XML does not "
         "allow there)",
         "mandates value for attribute x"},
        {"a reference to no character in an entity used in an attribute",
         secondDay("<!ENTITY e \"&#38;#1;\">",
                   "<entry date=\"20200102\"><note a=\"&e;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (the entity \"e\" used there holds a "
         "reference to a character XML does not allow)",
         "invalid xmlChar value 1"},
        {"an external entity in an attribute",
         secondDay("<!ENTITY ext SYSTEM \"ext.xml\">",
                   "<entry date=\"20200102\"><note a=\"&ext;\">t</note></entry>"),
         "line 6, column 33: the XML is not valid there (a reference to an entity that XML "
         "does not allow there)",
         "Attribute references external entity 'ext'"},
        {"XML 1.1", QByteArray(oneLine).replace("version=\"1.0\"", "version=\"1.1\""),
         "The journal file is damaged.\nThe file is XML 1.1, which Duderud does not read (it "
         "reads XML 1.0): Duderud read no entries from it."},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf" + oneLine,
         "The file is not XML (the XML is not valid there (a second byte-order mark, U+FEFF: a "
         "file begins with one at most) at line 1, column 1)"},
        {"a letter before the first element, after a byte-order mark",
         "\xef\xbb\xbf\xc8\x9b" + oneLine,
         "The file is not XML (the XML is not valid there (a character or a mark XML does not "
         "allow there) at line 1, column 1)"},
        {"a control character on line 1", oneLine,
         "stopped at line 1, column 133: the XML is not valid there"},
        {"a control character on line 1 after a byte-order mark", "\xef\xbb\xbf" + oneLine,
         "stopped at line 1, column 133: the XML is not valid there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(c.file);
        EXPECT_TRUE(g_journalDamaged);
        EXPECT_TRUE(alert.contains(c.said)) << alert.toStdString();
        if (!c.reference)
            continue;
        const ReferenceVerdict reference = ReferenceWellFormed(c.file);
        EXPECT_FALSE(reference.wellFormed);
        EXPECT_TRUE(reference.error.contains(QString::fromUtf8(c.reference)))
            << reference.error.toStdString();
        EXPECT_TRUE(c.said.startsWith(QStringLiteral("line %1, ").arg(reference.line)))
            << reference.line;
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_FALSE(fieldOf(20200103, kFieldLunch));
    }
}
