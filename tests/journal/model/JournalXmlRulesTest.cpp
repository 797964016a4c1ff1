// The journal file judged by XML's own rules: text that is not XML is damage
// where the parser finds it, never a day passed over without a word; a
// well-formed journal, however another program wrote it, is read whole and
// what it holds is kept through the saves.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "JournalXmlReader.h"
#include "PimFields.h"
#include "ReferenceJournal.h"

#include "TestSupport.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

class JournalXmlRules : public JournalFolder {
protected:
    // Reads `file` as the journal, which gives one alert: damage or not as
    // `damaged` says. The alert, message and more.
    QString onlyAlertReading(const QByteArray& file, bool damaged) {
        m_alerts.clear();
        writeJournal(file);
        EXPECT_TRUE(readAgain());
        EXPECT_EQ(g_journalDamaged, damaged);
        EXPECT_EQ(m_alerts.size(), 1) << m_alerts.join('\n').toStdString();
        return m_alerts.value(0);
    }

    // Saves the journal as it was read, twice, each time reading it back:
    // the second save writes the same bytes as the first.
    QByteArray saveTwice() {
        g_dirty = true;
        EXPECT_TRUE(SaveJournal());
        const QByteArray first = ReadFileBytes(g_databasePath);
        EXPECT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged) << first.toStdString();
        g_dirty = true;
        EXPECT_TRUE(SaveJournal());
        EXPECT_EQ(ReadFileBytes(g_databasePath), first);
        return first;
    }
};

// Four days, the second and third holding `middle` between them.
QByteArray fourDays(const QByteArray& middle, const QByteArray& head = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + head +
           "<journal version=\"1\" app=\"1.0.0\">\n<entries>\n"
           "<entry date=\"20200101\"><lunch>Soup</lunch></entry>\n"
           "<entry date=\"20200102\"><lunch>Bread</lunch>" +
           middle +
           "</entry>\n"
           "<entry date=\"20200103\"><lunch>Rice</lunch></entry>\n"
           "<entry date=\"20200104\"><lunch>Cake</lunch><note><!-- later --></note></entry>\n"
           "</entries>\n</journal>\n";
}

// U+0100-U+0131, letters of names by every edition of XML.
const QByteArray kLatinExtended = [] {
    QString letters;
    for (char16_t c = 0x100; c <= 0x131; ++c)
        letters += QChar(c);
    return letters.toUtf8();
}();

} // namespace

// Text a conforming parser refuses is damage where it refuses it: the days
// before it read, the file kept aside as it was, and nothing after it passed
// over and lost at a save.
TEST_F(JournalXmlRules, TextThatIsNotXmlIsDamageWhereTheParserFindsIt) {
    const struct {
        const char* name;
        QByteArray file;
        const char* cause;
    } cases[] = {
        {"a comment left open, closed by a later comment",
         fourDays("<note><!-- draft</note>"),
         "line 7, column 49: the XML is not valid there (\"--\" inside a comment: a comment "
         "left open before it)"},
        {"a comment left open between entries",
         fourDays("</entry><!-- draft\n<entry date=\"20200105\">"),
         "the XML is not valid there"},
        {"a bare & between two entries",
         fourDays("</entry>&x<entry date=\"20200105\"><lunch>Tea</lunch></entry>;<entry "
                  "date=\"20200106\">"),
         "an \"&\" that begins no reference"},
        {"a bare & between two fields",
         fourDays("<dinner>Soup</dinner>&x<events>Rice</events>;<concert>Gig</concert>"),
         "an \"&\" that begins no reference"},
        {"a control character", fourDays("<note>a\x01</note>"), "the XML is not valid there"},
        {"an attribute written twice", fourDays("<note a=\"1\" a=\"2\"/>"),
         "an attribute written twice in one tag"},
        {"an entity nobody declares", fourDays("<dinner>&diary;</dinner>"),
         "\"&diary;\" in <dinner>, an entity Duderud does not know"},
        {"an entity named beyond ASCII nobody declares",
         fourDays("<note>&\xe6\x97\xa5\xe8\xa8\x98;</note>"),
         "an entity Duderud does not know"},
        {"an end tag of another name", fourDays("<note>a</entry></note>"),
         "</entry>, which does not close the <note> open there"},
        {"a field directly among the entries",
         fourDays("</entry><lunch>Tea</lunch><entry date=\"20200105\">"),
         "<lunch> among the entries, where Duderud keeps only entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        m_alerts.clear();
        writeJournal(c.file);
        ASSERT_TRUE(readAgain());
        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(QString::fromUtf8(c.cause))) << m_alerts[0].toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_FALSE(fieldOf(20200103, kFieldLunch)) << "nothing after the damage is read";
        EXPECT_FALSE(dateEntries().findDay(20200105));
        // The file is kept as it was; the save writes no later day.
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_FALSE(saved.contains("Rice")) << saved.toStdString();
        bool kept = false;
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            kept = kept || (name.contains(u"damaged") && ReadFileBytes(path(name)) == c.file);
        EXPECT_TRUE(kept);
    }
}

// A well-formed journal is read whole with no alert, however another
// program wrote it, and what it holds is kept through two saves.
TEST_F(JournalXmlRules, AWellFormedJournalIsReadWholeAndKept) {
    const QByteArray japanese = "<\xe6\x97\xa5\xe8\xa8\x98 \xe7\xa8\xae\xe9\xa1\x9e=\"\xe5\xa4\x8f\">"
                                "x</\xe6\x97\xa5\xe8\xa8\x98>";
    const struct {
        const char* name;
        QByteArray file;
        // What the saved file holds; empty for nothing more than the days.
        QByteArray kept;
    } cases[] = {
        {"blanks around =",
         "<?xml version = '1.0' encoding = \"UTF-8\" ?>\n<journal version = \"1\" app=\"1.0.0\">"
         "<entries><entry date = \"20200101\"><lunch>Soup</lunch></entry>"
         "<entry\n date=\"20200102\"><lunch>Bread</lunch></entry>"
         "<entry date='20200103'><lunch>Rice</lunch></entry>"
         "<entry date=\"20200104\"><lunch>Cake</lunch></entry></entries></journal>",
         ""},
        {"no XML declaration", fourDays("").mid(39), ""},
        {"a date with many leading zeros",
         fourDays("").replace("\"20200103\"", "\"000000000000000000020200103\""),
         "<entry date=\"20200103\">"},
        {"a byte-order mark and a comment, no declaration",
         "\xef\xbb\xbf<!-- mine -->\n" + fourDays("").mid(39), "?>\n<!-- mine -->\n<journal"},
        {"an instruction whose target begins with xml, naming an encoding",
         "<?xml-app encoding=\"UTF-7\"?>\n" + fourDays("").mid(39), "<?xml-app encoding=\"UTF-7\"?>"},
        {"names beyond ASCII", fourDays(japanese), japanese},
        {"Hebrew, Arabic, Thai names and a combining mark",
         fourDays("<\xd7\x99\xd7\x95\xd7\x9e\xd7\x9f/><\xd8\xaf\xd9\x81\xd8\xaa\xd8\xb1/>"
                  "<\xe0\xb8\x9a\xe0\xb8\xb1\xe0\xb8\x99\xe0\xb8\x97\xe0\xb8\xb6\xe0\xb8\x81/>"
                  "<a\xcc\x81/>"),
         "<a\xcc\x81/>"},
        // The letters a parser may once have put for others, in a text and
        // a name, are read as they are.
        {"a field holding U+0100-U+0131 beside a name of them",
         fourDays("<dinner>" + kLatinExtended + "</dinner><" + kLatinExtended + "/>"),
         "<dinner>" + kLatinExtended + "</dinner>"},
        {"an attribute name with a dot", fourDays("<note a.b=\"1\"/>"), "<note a.b=\"1\"/>"},
        {"a character reference before another program's element",
         fourDays("&#65;<note>n</note>"), "<note>n</note>"},
        {"&amp; before another program's element", fourDays("&amp;<note>n</note>"),
         "<note>n</note>"},
        {"CDATA before another program's element", fourDays("<![CDATA[x]]><note>n</note>"),
         "<note>n</note>"},
        {"a stylesheet instruction and a comment before the journal",
         fourDays("", "<?xml-stylesheet type=\"text/xsl\" href=\"j.xsl\"?>\n<!-- mine -->\n"),
         "<?xml-stylesheet type=\"text/xsl\" href=\"j.xsl\"?>\n<!-- mine -->"},
        {"a DOCTYPE whose entity a field uses",
         fourDays("<dinner>&d;</dinner>", "<!DOCTYPE journal [<!ENTITY d \"Fish\">]>\n"),
         "<dinner>Fish</dinner>"},
        // U+FEFF is a character of the text wherever it stands, never taken
        // for a byte-order mark.
        {"a field beginning with U+FEFF", fourDays("<dinner>\xef\xbb\xbf" "Fish</dinner>"),
         "<dinner>\xef\xbb\xbf" "Fish</dinner>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_alerts.clear();
        writeJournal(c.file);
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
        EXPECT_EQ(dateEntries().count(), 4u);
        EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread");
        EXPECT_EQ(fieldOf(20200104, kFieldLunch), u"Cake");
        const QByteArray saved = saveTwice();
        EXPECT_TRUE(saved.contains(c.kept)) << saved.toStdString();
    }
}

// A field that holds markup is damage with a true cause, never split into
// two fields or moved out of the field at a save.
TEST_F(JournalXmlRules, AFieldHoldingMarkupIsDamageNeverSplit) {
    const QByteArray parts[] = {
        "<dinner>Rice<lunch>Tea</lunch></dinner>",
        "<concert>Gig <b>loud</b></concert>",
        "<concert>Gig <b>loud</b> after</concert>",
    };
    for (const QByteArray& part : parts) {
        SCOPED_TRACE(part.toStdString());
        m_alerts.clear();
        writeJournal(fourDays(part));
        ASSERT_TRUE(readAgain());
        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].contains(u"which Duderud does not keep there"))
            << m_alerts[0].toStdString();
        EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread") << "never the inner element's text";
        EXPECT_FALSE(fieldOf(20200102, kFieldConcerts));
        EXPECT_FALSE(fieldOf(20200103, kFieldLunch));
    }
}

// A name that only XML's fifth edition allows is damage at its first such
// character, the alert naming it and the edition the reader takes names by:
// the days before it are read, every character as written, and the file is
// kept aside as it was. Before the journal's element (in the DOCTYPE, an
// instruction's target) it is the same damage, never a file that is not XML.
// libxml2, which takes such names, finds the document well-formed and
// holding what the reader does not take.
TEST_F(JournalXmlRules, NamesOnlyTheFifthEditionAllowsAreDamage) {
    const QByteArray smile = "\xf0\x9f\x98\x80 smile";
    const QByteArray t = "\xc8\x9b";
    const struct {
        const char* name;
        QByteArray file;
        // The character named, and the first day's Lunch: none when the
        // name stands before the journal's element, and no day is read.
        const char* character;
        const char* code;
        QByteArray firstLunch;
    } cases[] = {
        {"the DOCTYPE's name", fourDays("", "<!DOCTYPE men" + t + "iune>\n"), "\xc8\x9b", "021B",
         ""},
        {"an instruction's target", fourDays("", "<?men" + t + "iune x?>\n"), "\xc8\x9b", "021B",
         ""},
        {"an entity's name in the DOCTYPE",
         fourDays("", "<!DOCTYPE journal [\n<!ENTITY e" + t + " \"x\">]>\n"), "\xc8\x9b", "021B",
         ""},
        {"an attribute declared in the DOCTYPE",
         fourDays("", "<!DOCTYPE journal [<!ATTLIST journal a" + t + " CDATA #IMPLIED>]>\n"),
         "\xc8\x9b", "021B", ""},
        {"the DOCTYPE's name after a byte-order mark",
         "\xef\xbb\xbf" + fourDays("", "<!DOCTYPE \xc5\xbf>\n"), "\xc5\xbf", "017F", ""},
        {"a Romanian element", fourDays("<men\xc8\x9biune/>"), "\xc8\x9b", "021B", "Soup"},
        {"an emoji element, the emoji in a field before it",
         fourDays("<\xf0\x9f\x98\x80/>").replace("Soup", smile), "\xf0\x9f\x98\x80", "1F600",
         smile},
        {"the long s", fourDays("<\xc5\xbf/>"), "\xc5\xbf", "017F", "Soup"},
        {"a Sinhala word",
         fourDays("<\xe0\xb7\x83\xe0\xb7\x92\xe0\xb6\x82\xe0\xb7\x84\xe0\xb6\xbd/>"),
         "\xe0\xb7\x83", "0DC3", "Soup"},
        {"U+FEFF in a name", fourDays("<no\xef\xbb\xbfte>n</no\xef\xbb\xbfte>"), "\xef\xbb\xbf",
         "FEFF", "Soup"},
        {"a name of the fourth edition before it", fourDays("<\xc4\x80\xc8\x9b/>"), "\xc8\x9b",
         "021B", "Soup"},
        {"an attribute's name", fourDays("<note b\xc8\x9b=\"1\"/>"), "\xc8\x9b", "021B", "Soup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceJournal reference = ReadReferenceJournal(c.file);
        EXPECT_TRUE(reference.wellFormed) << reference.error.toStdString();
        EXPECT_FALSE(reference.notTaken.isEmpty());
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        const QString alert = onlyAlertReading(c.file, true);
        const bool beforeTheJournal = c.firstLunch.isEmpty();
        const qsizetype at =
            c.file.indexOf(c.character, beforeTheJournal ? 0 : c.file.indexOf("Bread"));
        const qsizetype lineStart = c.file.lastIndexOf('\n', at) + 1;
        // (A U+FEFF that begins a text would be taken for a byte-order mark.)
        const QString character = QString::fromUtf8(QByteArray("x") + c.character).mid(1);
        EXPECT_TRUE(alert.contains(
            QStringLiteral(
                "stopped at line %1, column %2: a name holding \"%3\" (U+%4), a "
                "character that only XML's fifth edition allows in names: Duderud's "
                "reader takes names by XML's fourth edition. What follows it is missing.")
                .arg(c.file.left(at).count('\n') + 1)
                .arg(QString::fromUtf8(c.file.mid(lineStart, at - lineStart)).size() + 1)
                .arg(character, QLatin1String(c.code))))
            << alert.toStdString();
        EXPECT_FALSE(alert.contains(u"not XML")) << alert.toStdString();
        if (beforeTheJournal) {
            EXPECT_EQ(dateEntries().count(), 0u);
        } else {
            EXPECT_EQ(fieldOf(20200101, kFieldLunch), QString::fromUtf8(c.firstLunch));
            EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread");
            EXPECT_FALSE(fieldOf(20200103, kFieldLunch));
        }
        bool kept = false;
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            kept = kept || (name.contains(u"damaged") && ReadFileBytes(path(name)) == c.file);
        EXPECT_TRUE(kept);
        // What was read is saved as it was read.
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray saved = ReadFileBytes(g_databasePath);
        EXPECT_EQ(saved.contains("<lunch>" + c.firstLunch + "</lunch>"), !beforeTheJournal)
            << saved.toStdString();
    }
}

// A fault beside a character that only XML's fifth edition allows in names
// is told as the fault it is, where libxml2 finds it: an attribute's value
// without quotes where the value begins, a bare "&" where it stands; only a
// reference, which a ";" ends, is a name. The days before it are read.
TEST_F(JournalXmlRules, AFaultBesideAFifthEditionCharacterIsToldAsItself) {
    const QByteArray t = "\xc8\x9b";
    const QString unquoted = QStringLiteral(
        "the XML is not valid there (an attribute's value without quotes; XML writes it in "
        "quotes)");
    const QString bareAmpersand = QStringLiteral(
        "the XML is not valid there (an \"&\" that begins no reference; XML writes it "
        "\"&amp;\")");
    const struct {
        const char* name;
        QByteArray middle;
        // Where the fault stands in `middle`, the cause told, and libxml2's
        // words for it.
        QByteArray place;
        QString cause;
        const char* reference;
    } cases[] = {
        {"an unquoted value ending in the character", "<note a=b" + t + "/>", "b" + t, unquoted,
         "AttValue: \" or ' expected"},
        {"an unquoted value of the character", "<note a=" + t + "/>", t, unquoted,
         "AttValue: \" or ' expected"},
        {"an unquoted value beginning with it on a line of its own", "<note\n a =\n " + t + "b/>",
         t + "b", unquoted, "AttValue: \" or ' expected"},
        {"an unquoted value of ASCII", "<note a=b/>", "b/", unquoted, "AttValue: \" or ' expected"},
        {"a bare & before the character", "<dinner>a &" + t + " b</dinner>", "&", bareAmpersand,
         "EntityRef: expecting ';'"},
        {"a bare & before a word holding it", "<dinner>a &x" + t + " b</dinner>", "&",
         bareAmpersand, "EntityRef: expecting ';'"},
        {"a bare & before it in an attribute's value", "<note a=\"&" + t + " \"/>", "&",
         bareAmpersand, "EntityRef: expecting ';'"},
        {"a name after a quoted value, no blank between", "<note a=\"1\"b" + t + "/>", "b" + t,
         QStringLiteral("the XML is not valid there (a character or a mark XML does not allow "
                        "there)"),
         "attributes construct error"},
        {"a reference to a name of the character", "<dinner>&" + t + ";</dinner>", t,
         QStringLiteral("a name holding \"\u021b\" (U+021B), a character that only XML's "
                        "fifth edition allows in names"),
         "Entity '\xc8\x9b' not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = fourDays(c.middle);
        const ReferenceVerdict reference = ReferenceWellFormed(file);
        EXPECT_FALSE(reference.wellFormed);
        EXPECT_TRUE(reference.error.contains(QString::fromUtf8(c.reference)))
            << reference.error.toStdString();
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        const QString alert = onlyAlertReading(file, true);
        const qsizetype at = file.indexOf(c.place, file.indexOf("Bread"));
        const qsizetype lineStart = file.lastIndexOf('\n', at) + 1;
        const int line = int(file.left(at).count('\n')) + 1;
        EXPECT_EQ(reference.line, line);
        EXPECT_TRUE(alert.contains(
            QStringLiteral("stopped at line %1, column %2: %3")
                .arg(line)
                .arg(QString::fromUtf8(file.mid(lineStart, at - lineStart)).size() + 1)
                .arg(c.cause)))
            << alert.toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread");
        EXPECT_FALSE(fieldOf(20200103, kFieldLunch));
    }
}

// Elements nest as deep as the limit, the journal's own element the first
// level: another program's element nested deeper is damage at the element
// that passes the limit, with the days before it read; libxml2 refuses the
// same element.
TEST_F(JournalXmlRules, NestingDeeperThanTheLimitIsDamage) {
    // Another program's element holding `levels` levels of <a>.
    const auto nested = [](int levels) {
        return "<deep>" + QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels) +
               "</deep>";
    };
    const auto beside = [&](int levels) {
        return fourDays("").replace("</entries>\n", "</entries>\n" + nested(levels));
    };
    const struct {
        const char* name;
        QByteArray file;
        // The level of <deep>, and its <a> levels.
        int deepAt;
        int levels;
    } cases[] = {
        {"255 levels in an entry", fourDays(nested(251)), 4, 251},
        {"256 levels in an entry", fourDays(nested(252)), 4, 252},
        {"257 levels in an entry", fourDays(nested(253)), 4, 253},
        {"256 levels beside the entries", beside(254), 2, 254},
        {"257 levels beside the entries", beside(255), 2, 255},
        {"a million levels in an entry", fourDays(nested(1000000)), 4, 1000000},
    };
    using JournalFileInternal::kDeepestNesting;
    ASSERT_EQ(kDeepestNesting, 256);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tooDeep = c.deepAt + c.levels > kDeepestNesting;
        EXPECT_EQ(ReadReferenceJournal(c.file).wellFormed, !tooDeep);
        m_alerts.clear();
        writeJournal(c.file);
        ASSERT_TRUE(readAgain());
        EXPECT_EQ(g_journalDamaged, tooDeep);
        EXPECT_EQ(m_alerts.size(), tooDeep ? 1 : 0) << m_alerts.join('\n').toStdString();
        const QString alert = m_alerts.value(0);
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        if (!tooDeep) {
            EXPECT_EQ(dateEntries().count(), 4u);
            EXPECT_TRUE(saveTwice().contains(nested(c.levels)));
            continue;
        }
        // The first <a> past the limit.
        const qsizetype at =
            c.file.indexOf("<deep>") + 6 + 3 * (kDeepestNesting - c.deepAt);
        const qsizetype lineStart = c.file.lastIndexOf('\n', at) + 1;
        EXPECT_TRUE(alert.contains(QStringLiteral("line %1, column %2: the element <a> at level "
                                                  "257, deeper than the 256 levels of elements "
                                                  "Duderud reads")
                                       .arg(c.file.left(at).count('\n') + 1)
                                       .arg(at - lineStart + 1)))
            << alert.toStdString();
        // Beside the entries, the damage comes after every day.
        EXPECT_EQ(dateEntries().count(), c.deepAt == 4 ? 2u : 4u);
    }
}

// Encodings: UTF-32 and UTF-16 are read; XML 1.1 and EBCDIC are named as
// what is not read.
TEST_F(JournalXmlRules, EveryEncodingIsReadOrNamed) {
    const QString text = QString::fromUtf8(fourDays("<note>\xc3\xa6\xc3\xb8\xc3\xa5</note>"));
    for (const auto encoding : {QStringConverter::Utf32LE, QStringConverter::Utf32BE,
                                QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        SCOPED_TRACE(int(encoding));
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const bool wide = encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE;
        const QString declared = QString(text).replace(
            QStringLiteral("encoding=\"UTF-8\""), wide ? QStringLiteral("encoding=\"UTF-32\"") : QStringLiteral("encoding=\"UTF-16\""));
        const QByteArray bytes = encoder(declared);
        m_alerts.clear();
        writeJournal(bytes);
        ASSERT_TRUE(readAgain());
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
        EXPECT_EQ(dateEntries().count(), 4u);
        EXPECT_TRUE(saveTwice().contains("<note>\xc3\xa6\xc3\xb8\xc3\xa5</note>"));
    }

    // A byte-order mark and a declaration that disagree are not XML.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString conflict = onlyAlertReading(utf16(text), true);
    EXPECT_TRUE(conflict.contains(
        u"declares the encoding \"UTF-8\" but begins with the byte-order mark of UTF-16"))
        << conflict.toStdString();

    // Half a surrogate pair in UTF-16 and a value beyond Unicode in UTF-32 are
    // no characters: every day is read, the place is read as U+FFFD and the
    // alert names the encoding.
    for (const auto& [encoding, name, broken] :
         {std::tuple{QStringConverter::Utf16LE, "UTF-16", QByteArray("\x30\xd9", 2)},
          std::tuple{QStringConverter::Utf32BE, "UTF-32", QByteArray("\0\x11\0\0", 4)}}) {
        SCOPED_TRACE(name);
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        QString declared = QString::fromUtf8(fourDays("<dinner>ab</dinner>"));
        declared.replace(QStringLiteral("encoding=\"UTF-8\""),
                         QStringLiteral("encoding=\"%1\"").arg(QLatin1String(name)));
        QByteArray bytes = encoder(declared);
        const QByteArray a = QStringEncoder(encoding)(QStringLiteral("a"));
        const qsizetype at = bytes.indexOf(a + QStringEncoder(encoding)(QStringLiteral("b")));
        ASSERT_GT(at, 0);
        bytes.insert(at + a.size(), broken);
        const QString alert = onlyAlertReading(bytes, false);
        EXPECT_EQ(dateEntries().count(), 4u);
        EXPECT_EQ(fieldOf(20200102, kFieldDinner), QStringLiteral("a\ufffdb"));
        EXPECT_TRUE(alert.startsWith(
            QStringLiteral("Some of the journal file was not %1 text.").arg(QLatin1String(name))))
            << alert.toStdString();
        EXPECT_TRUE(
            alert.contains(QStringLiteral("bytes that were no %1 character").arg(QLatin1String(name))))
            << alert.toStdString();
        EXPECT_TRUE(saveTwice().contains("<dinner>a\xef\xbf\xbd" "b</dinner>"));
    }

    // A journal declared US-ASCII that holds UTF-8 is read as UTF-8, every
    // day with it, and the alert says where.
    QByteArray ascii = fourDays("<dinner>Caf\xc3\xa9</dinner>");
    ascii.replace("encoding=\"UTF-8\"", "encoding=\"US-ASCII\"");
    const QString notAscii = onlyAlertReading(ascii, false);
    EXPECT_EQ(dateEntries().count(), 4u);
    EXPECT_EQ(fieldOf(20200102, kFieldDinner), QStringLiteral("Caf\u00e9"));
    EXPECT_TRUE(notAscii.startsWith(u"Some of the journal file was not US-ASCII text."))
        << notAscii.toStdString();
    EXPECT_TRUE(notAscii.contains(u"the character that was not US-ASCII, as the file declares, as UTF-8"))
        << notAscii.toStdString();

    // A second byte-order mark is a character before the document, never
    // taken for a mark once the file is decoded.
    QString declared = QString::fromUtf8(fourDays(""));
    declared.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    onlyAlertReading(QByteArray("\xff\xfe\xff\xfe") + QStringEncoder(QStringConverter::Utf16LE)(declared),
                     true);

    QByteArray eleven = fourDays("");
    eleven.replace("version=\"1.0\"", "version=\"1.1\"");
    const QString xml11 = onlyAlertReading(eleven, true);
    EXPECT_TRUE(xml11.contains(u"The file is XML 1.1, which Duderud does not read"))
        << xml11.toStdString();
}
