// A journal whose entries another program wrote in several lists of
// entries, each with attributes of its own: the attributes of every list are
// kept, each once, and written back on the journal's one list through saves
// and a new start; an attribute two lists give different values is met as
// damage that names both.
#include "DateEntryList.h"
#include "DayNamespaces.h"
#include "JoinedDay.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QXmlStreamReader>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

class JournalEntriesLists : public JournalFolder {};

struct ListsCase {
    const char* name;
    // The attributes of each list of entries, each after a blank; list i
    // holds the day 2020 January i + 1.
    QList<QByteArray> lists;
    // The lists in different parts of a large text read at once.
    bool apart;
    // The attributes the journal's list keeps, as written (by name); or the attribute
    // the alert names as not kept, and the value the lists before it hold.
    QByteArray kept;
    QByteArray conflict;
    QByteArray held;
};

int32_t dayOfList(qsizetype list) {
    return 20200101 + int32_t(list);
}

QString lunchOfList(qsizetype list) {
    return QStringLiteral("Lunch %1").arg(list);
}

// The Lunch read for the day of the list; none when its day was not read.
std::optional<QString> lunchRead(qsizetype list) {
    const PimDateEntry* const day = dateEntries().findDay(dayOfList(list));
    return day ? day->fieldValue(kFieldLunch) : std::nullopt;
}

QByteArray journalOf(const ListsCase& test) {
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n";
    for (qsizetype list = 0; list < test.lists.size(); ++list) {
        file += "\t<entries" + test.lists[list] + ">\n";
        if (list == 0 && test.apart)
            file += DaysFillingParts();
        file += "\t\t<entry date=\"" + QByteArray::number(dayOfList(list)) + "\"><lunch>" +
                lunchOfList(list).toUtf8() + "</lunch></entry>\n\t</entries>\n";
    }
    return file + "\t<acronyms><acronym name=\"Dr\">Doctor</acronym></acronyms>\n</journal>\n";
}

// Why the journal does not hold what the case keeps, read and in the file;
// empty when it does.
QString keptWrong(const ListsCase& test, const QByteArray& file) {
    QStringList wrong;
    for (qsizetype list = 0; list < test.lists.size(); ++list) {
        if (lunchRead(list) != lunchOfList(list))
            wrong << QStringLiteral("the day of list %1 lost").arg(list);
    }
    QByteArray attributes;
    for (const auto& [name, value] : g_foreignEntriesAttributes)
        attributes += ' ' + name.toUtf8() + "=\"" + value.toUtf8() + '"';
    if (attributes != test.kept)
        wrong << QStringLiteral("holds the attributes [%1]").arg(QString::fromUtf8(attributes));
    if (!file.contains("<entries" + test.kept + '>') || file.count("<entries") != 1)
        wrong << QStringLiteral("is not written in one list of entries with those attributes");
    QXmlStreamReader xml(file);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        wrong << QStringLiteral("is not namespace-well-formed: ") + xml.errorString();
    return wrong.join(QStringLiteral("; "));
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again:
// the journal keeps the attributes of every list, each once, by namespace and local name as a
// day's, values that are one under canonical equivalence as one, the first
// form kept; the file is written alike both times, namespace-well-formed.
// An attribute that a list gives another value than a list before it stops
// the reading there, as one a day's entries give two values does: the alert
// names both, the entries before it are read, and the file is kept aside.
TEST_F(JournalEntriesLists, EveryListKeepsItsAttributes) {
    const ListsCase cases[] = {
        {"two lists, different attributes",
         {" src=\"listA\"", " origin=\"listB\""},
         false,
         " origin=\"listB\" src=\"listA\"",
         "",
         ""},
        {"an attribute repeated with the same value",
         {" src=\"listA\" kind=\"daily\"", " src=\"listA\""},
         false,
         " kind=\"daily\" src=\"listA\"",
         "",
         ""},
        {"three lists",
         {" a=\"1\"", " b=\"2\" a=\"1\"", " c=\"3\""},
         false,
         " a=\"1\" b=\"2\" c=\"3\"",
         "",
         ""},
        {"attributes only on the first list",
         {" src=\"listA\"", ""},
         false,
         " src=\"listA\"",
         "",
         ""},
        {"two lists in different parts of the reading",
         {" src=\"listA\"", " origin=\"listB\" src=\"listA\""},
         true,
         " origin=\"listB\" src=\"listA\"",
         "",
         ""},
        {"a conflicting value",
         {" src=\"listA\"", " src=\"listB\""},
         false,
         "",
         "src=\"listB\"",
         "src=\"listA\""},
        {"a conflicting value in the third list",
         {" a=\"1\"", " b=\"2\"", " c=\"3\" b=\"two\""},
         false,
         "",
         "b=\"two\"",
         "b=\"2\""},
        {"one attribute under two prefixes of one namespace",
         {" xmlns:p=\"urn:p\" p:mood=\"calm\"", " xmlns:q=\"urn:p\" q:mood=\"calm\""},
         false,
         " p:mood=\"calm\" xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"",
         "",
         ""},
        {"one attribute under two prefixes of one namespace, two values",
         {" xmlns:p=\"urn:p\" p:mood=\"calm\"", " xmlns:q=\"urn:p\" q:mood=\"sad\""},
         false,
         "",
         "q:mood=\"sad\"",
         "p:mood=\"calm\""},
        {"a prefix two lists bind to two namespaces",
         {" xmlns:p=\"urn:a\" p:x=\"1\"", " xmlns:p=\"urn:b\" p:y=\"1\""},
         false,
         "",
         "xmlns:p=\"urn:b\"",
         "xmlns:p=\"urn:a\""},
        {"a conflicting value in another part of the reading",
         {" src=\"listA\"", " src=\"listB\""},
         true,
         "",
         "src=\"listB\"",
         "src=\"listA\""},
        // Values are one under canonical equivalence, as an entry's are: the
        // first form stays.
        {"a value repeated decomposed",
         {" mood=\"caf\xc3\xa9\"", " mood=\"cafe\xcc\x81\""},
         false,
         " mood=\"caf\xc3\xa9\"",
         "",
         ""},
        {"a value repeated composed",
         {" mood=\"cafe\xcc\x81\"", " mood=\"caf\xc3\xa9\" k=\"1\""},
         false,
         " k=\"1\" mood=\"cafe\xcc\x81\"",
         "",
         ""},
        {"a value repeated decomposed in another part of the reading",
         {" mood=\"caf\xc3\xa9\"", " mood=\"cafe\xcc\x81\""},
         true,
         " mood=\"caf\xc3\xa9\"",
         "",
         ""},
        {"a value repeated decomposed in the third list",
         {" a=\"1\"", " mood=\"caf\xc3\xa9\"", " mood=\"cafe\xcc\x81\" c=\"3\""},
         false,
         " a=\"1\" c=\"3\" mood=\"caf\xc3\xa9\"",
         "",
         ""},
        {"a value repeated decomposed under another prefix of its namespace",
         {" xmlns:p=\"urn:p\" p:mood=\"caf\xc3\xa9\"",
          " xmlns:q=\"urn:p\" q:mood=\"cafe\xcc\x81\""},
         false,
         " p:mood=\"caf\xc3\xa9\" xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"",
         "",
         ""},
        {"a value that differs once composed",
         {" mood=\"caf\xc3\xa9\"", " mood=\"cafe\xcc\x80\""},
         false,
         "",
         "mood=\"cafe\xcc\x80\"",
         "mood=\"caf\xc3\xa9\""},
        {"a value that differs once composed, in another part of the reading",
         {" mood=\"caf\xc3\xa9\"", " mood=\"cafe\xcc\x80\""},
         true,
         "",
         "mood=\"cafe\xcc\x80\"",
         "mood=\"caf\xc3\xa9\""},
    };
    for (const ListsCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        if (!test.conflict.isEmpty()) {
            // The reading stopped at the last list: the lists before it are
            // read, its day is not.
            EXPECT_TRUE(g_journalDamaged);
            EXPECT_EQ(m_alerts.size(), 1);
            const QString alert = m_alerts.value(0);
            EXPECT_TRUE(alert.contains(QString::fromUtf8(test.conflict) +
                                       QStringLiteral(" of <entries>")) &&
                        alert.contains(QString::fromUtf8(test.held)))
                << alert.toStdString();
            const qsizetype line = file.left(file.lastIndexOf("<entries")).count('\n') + 1;
            EXPECT_TRUE(alert.contains(QStringLiteral("line %1, column 2:").arg(line)))
                << alert.toStdString();
            for (qsizetype list = 0; list + 1 < test.lists.size(); ++list)
                EXPECT_EQ(lunchRead(list), lunchOfList(list));
            EXPECT_FALSE(lunchRead(test.lists.size() - 1));
            const QStringList kept =
                QDir(m_folder).entryList({QStringLiteral("Duderud (damaged *).xml")}, QDir::Files);
            EXPECT_EQ(kept.size(), 1);
            EXPECT_TRUE(!kept.isEmpty() && alert.contains(kept[0])) << alert.toStdString();
            EXPECT_TRUE(!kept.isEmpty() && ReadFileBytes(path(kept[0])) == file);
            continue;
        }
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        savesTwiceAlike([&test](const QByteArray& written) {
            EXPECT_EQ(keptWrong(test, written).toStdString(), "") << written.left(400).data();
        });
        EXPECT_EQ(keptWrong(test, ReadFileBytes(g_databasePath)).toStdString(), "");
    }
}

namespace {

struct ListNamespacesCase {
    const char* name;
    // The journal element's attributes, and those of each of the two lists
    // (each after a blank), with another program's elements of each list's
    // day.
    QByteArray journalAttributes;
    std::array<QByteArray, 2> lists;
    std::array<QByteArray, 2> parts;
    // What the entries of 2020 March 1 hold in each list: its day is joined
    // across them; no such day when empty.
    std::array<QByteArray, 2> joined;
    // The first list's days fill parts of a large text read at once, which
    // puts the second list in another.
    bool apart;
    // What the alert names when the journal cannot be kept as it means;
    // empty when it can.
    QByteArray alert;
};

QByteArray journalOf(const ListNamespacesCase& test) {
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
                      test.journalAttributes + ">\n";
    for (size_t list = 0; list < test.lists.size(); ++list) {
        file += "\t<entries" + test.lists[list] + ">\n\t\t<entry date=\"" +
                QByteArray::number(dayOfList(qsizetype(list))) + "\"><lunch>" +
                lunchOfList(qsizetype(list)).toUtf8() + "</lunch>" + test.parts[list] +
                "</entry>\n";
        if (!test.joined[list].isEmpty())
            file += "\t\t<entry date=\"20200301\">" + test.joined[list] + "</entry>\n";
        if (list == 0 && test.apart)
            file += DaysFillingParts();
        file += "\t</entries>\n";
    }
    return file + "\t<acronyms><acronym name=\"Dr\">Doctor</acronym></acronyms>\n</journal>\n";
}

const QStringList& listsFieldNames() {
    static const QStringList names = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    return names;
}

// What each of the cases' days means in the text under namespaces, and why
// it is not namespace-well-formed (empty when it is).
std::pair<QString, std::vector<DayMeaning>> listsDaysMeaning(const QByteArray& text) {
    std::vector<DayMeaning> meanings;
    QString errors;
    for (const char* day : {"20200101", "20200102", "20200301", "20200401"}) {
        QString error;
        meanings.push_back(MeaningOfDay(text, QString::fromLatin1(day), listsFieldNames(), error));
        errors += error;
    }
    return {errors, meanings};
}

// The namespace an entry without declarations of its own has in the
// journal's one list of entries of the text: what a day the program writes
// means.
QString namespaceOfNewEntries(const QByteArray& text) {
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"entries")
            return xml.namespaceUri().toString();
    }
    return QStringLiteral("(no list)");
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again
// (three starts): each saved file is written in one list of entries and is
// namespace-well-formed, and each day in it means under namespaces what it
// meant in its list (a namespace-aware reader, Qt's QXmlStreamReader, reads
// both), a day joined across the lists too. A day written after the start
// stands where the first list's days stood. What cannot be written so is
// met as damage that says why.
TEST_F(JournalEntriesLists, EachListsEntriesKeepTheirNamespaces) {
    const QByteArray note = "<o:note>first</o:note>";
    const QByteArray ledger = "<o:ledger amount=\"12\">paid</o:ledger>";
    const QByteArray plainLedger = "<ledger>paid</ledger>";
    const ListNamespacesCase cases[] = {
        {"a later list binds a prefix the journal binds otherwise",
         " xmlns:o=\"urn:journal\"",
         {"", " xmlns:o=\"urn:later\""},
         {note, ledger},
         {},
         false,
         ""},
        {"a later list declares a default namespace",
         "",
         {"", " xmlns=\"urn:dflt\" k=\"1\""},
         {"<note>first</note>", plainLedger},
         {},
         false,
         ""},
        {"a day joined across a list binding a prefix otherwise",
         " xmlns:o=\"urn:journal\"",
         {"", " xmlns:o=\"urn:later\""},
         {note, ledger},
         {"<lunch>Soup</lunch>" + note, "<dinner>Stew</dinner>" + ledger},
         false,
         ""},
        {"a day joined across a list declaring a default namespace, its parts alone",
         "",
         {"", " xmlns=\"urn:dflt\" k=\"1\""},
         {"", plainLedger},
         {"<lunch>Soup</lunch><note>first</note>", plainLedger},
         false,
         ""},
        {"a day joined across a list declaring a default namespace, with a field",
         "",
         {"", " xmlns=\"urn:dflt\" k=\"1\""},
         {"", plainLedger},
         {"<lunch>Soup</lunch>", "<dinner>Stew</dinner>"},
         false,
         "<dinner> in the namespace \"urn:dflt\""},
        {"the first list declares a default namespace, a later one none",
         "",
         {" xmlns=\"urn:first\"", ""},
         {"<note>first</note>", plainLedger},
         {},
         false,
         ""},
        {"the first list binds a prefix the journal binds otherwise, a later one not",
         " xmlns:o=\"urn:journal\"",
         {" xmlns:o=\"urn:first\"", ""},
         {note, ledger},
         {},
         false,
         ""},
        {"a later list's attribute of a prefix bound otherwise, under another prefix",
         " xmlns:o=\"urn:journal\" xmlns:j=\"urn:later\"",
         {"", " xmlns:o=\"urn:later\" o:k=\"1\""},
         {note, ledger},
         {},
         false,
         ""},
        {"a later list's attribute of a prefix bound otherwise, with no other prefix",
         " xmlns:o=\"urn:journal\"",
         {"", " xmlns:o=\"urn:later\" o:k=\"1\""},
         {note, ledger},
         {},
         false,
         "xmlns:o=\"urn:later\" of <entries>, which Duderud does not keep (the journal holds "
         "xmlns:o=\"urn:journal\")"},
        {"a later list binds a prefix otherwise, in another part",
         " xmlns:o=\"urn:journal\"",
         {"", " xmlns:o=\"urn:later\""},
         {note, ledger},
         {"<lunch>Soup</lunch>" + note, "<dinner>Stew</dinner>" + ledger},
         true,
         ""},
        {"a later list declares a default namespace, in another part",
         "",
         {"", " xmlns=\"urn:dflt\" k=\"1\""},
         {"", plainLedger},
         {"<lunch>Soup</lunch><note>first</note>", plainLedger},
         true,
         ""},
        {"the first list declares a default namespace, in another part",
         "",
         {" xmlns=\"urn:first\"", ""},
         {"<note>first</note>", plainLedger},
         {"<lunch>Soup</lunch>", plainLedger},
         true,
         ""},
        {"a later list declaring a default namespace adds a field, in another part",
         "",
         {"", " xmlns=\"urn:dflt\" k=\"1\""},
         {"", plainLedger},
         {"<lunch>Soup</lunch>", "<dinner>Stew</dinner>"},
         true,
         "<dinner> in the namespace \"urn:dflt\""},
    };
    for (const ListNamespacesCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        const auto [error, meant] = listsDaysMeaning(file);
        ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        if (!test.alert.isEmpty()) {
            EXPECT_TRUE(g_journalDamaged);
            EXPECT_EQ(m_alerts.size(), 1);
            EXPECT_TRUE(m_alerts.value(0).contains(QString::fromUtf8(test.alert)))
                << m_alerts.value(0).toStdString();
            EXPECT_EQ(lunchRead(0), lunchOfList(0));
            continue;
        }
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        // A day written after the start, as the program writes one.
        const QString fresh = namespaceOfNewEntries(file);
        dateEntries()
            .insert(std::make_unique<PimDateEntry>(20200401))
            .setValue(QStringLiteral("New"), kFieldLunch);
        std::vector<DayMeaning> expected = meant;
        expected[3] =
            DayMeaning{fresh, {fresh}, {}, {u'{' + fresh + QStringLiteral("}lunch=New")}, {}};
        savesTwiceAlike([&](const QByteArray& written) {
            EXPECT_EQ(written.count("<entries"), 1);
            const auto [savedError, kept] = listsDaysMeaning(written);
            EXPECT_EQ(savedError.toStdString(), "") << written.left(1200).data();
            for (size_t day = 0; day < kept.size(); ++day) {
                // A day the case does not write is in neither.
                const QString wrong = expected[day] == DayMeaning()
                                          ? QString(kept[day] == DayMeaning() ? "" : "written")
                                          : MeaningDifferences(expected[day], kept[day]);
                EXPECT_EQ(wrong.toStdString(), "") << "day " << day << ":\n"
                                                   << written.left(1200).data();
            }
        });
    }
}

namespace {

struct UsedBindingsCase {
    const char* name;
    // The journal element's attributes and those of its two lists, each
    // after a blank; the attributes (after a blank) and the content of the
    // second list's entry of 2020 January 2.
    QByteArray journalAttributes;
    std::array<QByteArray, 2> lists;
    QByteArray entryAttributes;
    QByteArray entry;
    // The declarations that entry carries once saved, in order by name.
    QStringList declarations;
    // What the second list's entry of 2020 March 1 holds: that day is
    // joined across the lists.
    QByteArray joined = "<p1:late>1</p1:late>";
    // Read in parts cut before that entry too.
    bool cutBeforeJoined = false;
};

// Three prefixes the journal binds, that a list binds otherwise.
const QByteArray kJournalBinds = " xmlns:p0=\"urn:a0\" xmlns:p1=\"urn:a1\" xmlns:p2=\"urn:a2\"";
const QByteArray kListRebinds = " xmlns:p0=\"urn:b0\" xmlns:p1=\"urn:b1\" xmlns:p2=\"urn:b2\"";

// The days that fill the reading's parts stand before the entry of that
// index (0: the first list's first, 2: the second list's first; none: the
// file is read in one part).
QByteArray journalOf(const UsedBindingsCase& test, int partsBefore = -1) {
    const auto fill = [partsBefore](int entry) {
        return entry == partsBefore ? DaysFillingParts() : QByteArray();
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
           test.journalAttributes + ">\n\t<entries" + test.lists[0] + ">\n" + fill(0) +
           "\t\t<entry date=\"20200101\"><lunch>Lunch 0</lunch></entry>\n" + fill(1) +
           "\t\t<entry date=\"20200301\"><lunch>Soup</lunch></entry>\n\t</entries>\n"
           "\t<entries" +
           test.lists[1] + ">\n" + fill(2) + "\t\t<entry date=\"20200102\"" + test.entryAttributes +
           ">" + test.entry + "</entry>\n" + fill(3) + "\t\t<entry date=\"20200301\">" +
           test.joined + "</entry>\n\t</entries>\n</journal>\n";
}

// The lines of the text that hold the days of 2020 and the lists, for
// failure messages: the days that fill the reading's parts are left out.
QByteArray shown(const QByteArray& text) {
    QByteArray lines;
    for (const QByteArray& line : text.split('\n')) {
        if (line.contains("\"2020") || line.contains("<entries") || line.contains("<journal"))
            lines += line + '\n';
    }
    return lines;
}

// The namespace declarations of the text's entry of 2020 January 2.
QStringList entryDeclarations(const QByteArray& text) {
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"entry" &&
            xml.attributes().value(QStringLiteral("date")) == u"20200102") {
            QStringList found;
            for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations())
                found << (declaration.prefix().isEmpty()
                              ? QStringLiteral("xmlns")
                              : QStringLiteral("xmlns:") + declaration.prefix().toString()) +
                             u'=' + declaration.namespaceUri().toString();
            found.sort();
            return found;
        }
    }
    return {QStringLiteral("(no entry)")};
}

} // namespace

// An entry of a later list that binds prefixes otherwise than the one list
// written carries, once saved, only the bindings its markup uses (its own
// attributes', its elements' and their attributes', at any depth, and the
// prefixes their values and texts name) and the default namespace its fields
// stand in; each saved file means what was read (Qt's namespace-aware
// reader), the prefixes named in values and texts too, a day joined across
// the lists too; read whole and in parts cut before the later list's entry
// (and before the joined day's later entry).
TEST_F(JournalEntriesLists, ALaterListsEntryCarriesOnlyTheBindingsItUses) {
    const UsedBindingsCase cases[] = {
        {"fields alone", kJournalBinds, {"", kListRebinds}, "", "<lunch>Lunch 1</lunch>", {}},
        {"an element using one prefix",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<lunch>Lunch 1</lunch><p1:x>1</p1:x>",
         {"xmlns:p1=urn:b1"}},
        {"an attribute of the entry",
         kJournalBinds,
         {"", kListRebinds},
         " p2:mood=\"calm\"",
         "<lunch>Lunch 1</lunch>",
         {"xmlns:p2=urn:b2"}},
        {"an attribute of an element inside another program's",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<lunch>Lunch 1</lunch><note><in p0:k=\"1\"/></note>",
         {"xmlns:p0=urn:b0"}},
        {"two prefixes, one of them twice",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<p2:x p0:k=\"1\"/><lunch>Lunch 1</lunch><p2:y/>",
         {"xmlns:p0=urn:b0", "xmlns:p2=urn:b2"}},
        {"the first list binds otherwise, the later list as the journal",
         kJournalBinds,
         {" xmlns:p0=\"urn:f0\" xmlns:p1=\"urn:f1\" xmlns:p2=\"urn:f2\"", ""},
         "",
         "<lunch>Lunch 1</lunch><p2:x/>",
         {"xmlns:p2=urn:a2"}},
        {"the later list declares a default namespace too",
         kJournalBinds,
         {"", " xmlns=\"urn:dflt\"" + kListRebinds},
         "",
         "<lunch>Lunch 1</lunch><p1:x/>",
         {"xmlns:p1=urn:b1", "xmlns=urn:dflt"}},
        // A prefix named in a value or a text (as XML vocabularies name
        // types and things) is used as one in a name is.
        {"a value of another program's element naming a prefix",
         "",
         {" xmlns:p=\"urn:first\"", " xmlns:p=\"urn:p\""},
         "",
         "<lunch>Lunch 1</lunch><o:r xmlns:o=\"urn:o\" ref=\"p:Thing\"/>",
         {"xmlns:p=urn:p"},
         "<p:late>1</p:late>"},
        {"a value deep inside another program's element",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<note><in><at type=\"p0:T p2:U\"/></in></note><lunch>Lunch 1</lunch>",
         {"xmlns:p0=urn:b0", "xmlns:p2=urn:b2"}},
        {"a value of the entry's own attribute naming a prefix",
         kJournalBinds,
         {"", kListRebinds},
         " kind=\"p2:T\"",
         "<lunch>Lunch 1</lunch>",
         {"xmlns:p2=urn:b2"}},
        {"a text naming a prefix",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<lunch>Lunch 1</lunch><select>p0:a/p0:b</select>",
         {"xmlns:p0=urn:b0"}},
        {"a CDATA section naming a prefix",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<select><![CDATA[p1:a]]></select><lunch>Lunch 1</lunch>",
         {"xmlns:p1=urn:b1"}},
        {"a value naming a prefix its element binds itself",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<lunch>Lunch 1</lunch><r xmlns:p1=\"urn:own\" ref=\"p1:Thing\"/>",
         {}},
        {"values and texts with colons naming no prefix the list binds otherwise",
         kJournalBinds,
         {"", kListRebinds},
         " at=\"12:30\"",
         "<lunch>Lunch 1: soup</lunch><link href=\"http://example.com/a:b\">q:x at 9:15</link>",
         {}},
        {"a value naming a prefix in a day joined across the lists",
         kJournalBinds,
         {"", kListRebinds},
         "",
         "<lunch>Lunch 1</lunch>",
         {},
         "<o:r xmlns:o=\"urn:o\" ref=\"p1:Thing\">p2:Other</o:r>",
         true},
    };
    for (const UsedBindingsCase& test : cases) {
        for (const int partsBefore : {-1, 2, 3}) {
            if (partsBefore == 3 && !test.cutBeforeJoined)
                continue;
            SCOPED_TRACE(std::string(test.name) + " (parts before " + std::to_string(partsBefore) +
                         ')');
            const QByteArray file = journalOf(test, partsBefore);
            QString error;
            const DayMeaning meant =
                MeaningOfDay(file, QStringLiteral("20200102"), listsFieldNames(), error);
            const DayMeaning joined =
                MeaningOfDay(file, QStringLiteral("20200301"), listsFieldNames(), error);
            const QStringList named = NamedPrefixesOfDay(file, QStringLiteral("20200102"), error);
            const QStringList namedJoined =
                NamedPrefixesOfDay(file, QStringLiteral("20200301"), error);
            ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
            if (partsBefore >= 0) {
                ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
            }
            ASSERT_TRUE(readAfresh(file));
            EXPECT_FALSE(g_journalDamaged);
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
            savesTwiceAlike([&](const QByteArray& written) {
                EXPECT_EQ(entryDeclarations(written).join(u' ').toStdString(),
                          test.declarations.join(u' ').toStdString())
                    << shown(written).data();
                QString savedError;
                const DayMeaning kept = MeaningOfDay(written, QStringLiteral("20200102"),
                                                     listsFieldNames(), savedError);
                const DayMeaning keptJoined = MeaningOfDay(written, QStringLiteral("20200301"),
                                                           listsFieldNames(), savedError);
                EXPECT_EQ(savedError.toStdString(), "") << shown(written).data();
                EXPECT_EQ(MeaningDifferences(meant, kept).toStdString(), "")
                    << shown(written).data();
                EXPECT_EQ(MeaningDifferences(joined, keptJoined).toStdString(), "")
                    << shown(written).data();
                EXPECT_EQ(NamedPrefixesOfDay(written, QStringLiteral("20200102"), savedError)
                              .join(u' ')
                              .toStdString(),
                          named.join(u' ').toStdString());
                EXPECT_EQ(NamedPrefixesOfDay(written, QStringLiteral("20200301"), savedError)
                              .join(u' ')
                              .toStdString(),
                          namedJoined.join(u' ').toStdString());
            });
        }
    }
}

namespace {

struct RenamedListsCase {
    const char* name;
    // The journal's declarations, and those of list k (its "%1" is k).
    QByteArray journalAttributes;
    QByteArray listAttributes;
    // The namespace (its "%1" is k) the later entry of list k's day gives its
    // attribute, under a prefix its first entry binds to another.
    QByteArray renamedTo;
};

constexpr int kRenamedLists = 12;

QByteArray ofList(QByteArray pattern, int list) {
    return pattern.replace("%1", QByteArray::number(list));
}

// kRenamedLists lists, list k holding 1990 January k + 1 written twice; the
// days that fill the reading's parts stand before the entries of the list
// of that index (none: the file is read in one part).
QByteArray journalOf(const RenamedListsCase& test, int partsBefore) {
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
                      test.journalAttributes + ">\n";
    for (int list = 0; list < kRenamedLists; ++list) {
        const QByteArray date = "\t\t<entry date=\"" + QByteArray::number(19900101 + list) + '"';
        file += "\t<entries" + ofList(test.listAttributes, list) + ">\n" +
                (list == partsBefore ? DaysFillingParts() : QByteArray()) + date +
                " xmlns:p=\"urn:x\"><lunch>Soup</lunch></entry>\n" + date + " xmlns:p=\"" +
                ofList(test.renamedTo, list) +
                "\" p:v=\"1\"><dinner>Stew</dinner></entry>\n\t</entries>\n";
    }
    return file + "</journal>\n";
}

} // namespace

// Many lists, each declaring a prefix of its own, each with a day whose later
// entry's attribute is written under another prefix for its namespace on the
// day: one the journal binds, the list's own, or an earlier list's (the
// scope around the entries grows list by list, and the reader's table of its
// prefixes follows it rather than being made again for each list). Each day
// is read joined, means under namespaces what it meant through two saves
// and a new start, read whole and in parts.
TEST_F(JournalEntriesLists, ManyListsDeclaringPrefixesKeepTheirDaysMeaning) {
    const RenamedListsCase cases[] = {
        {"renamed by the journal's prefixes",
         " xmlns:a0=\"urn:0\" xmlns:a1=\"urn:1\" xmlns:a2=\"urn:2\" xmlns:a3=\"urn:3\" "
         "xmlns:a4=\"urn:4\" xmlns:a5=\"urn:5\" xmlns:a6=\"urn:6\" xmlns:a7=\"urn:7\" "
         "xmlns:a8=\"urn:8\" xmlns:a9=\"urn:9\" xmlns:a10=\"urn:10\" xmlns:a11=\"urn:11\"",
         " xmlns:l%1=\"urn:l%1\"", "urn:%1"},
        {"renamed by the list's own prefix", "", " xmlns:l%1=\"urn:%1\"", "urn:%1"},
        {"renamed by the first list's prefix", "", " xmlns:l%1=\"urn:%1\"", "urn:0"},
    };
    const QStringList fields = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    for (const RenamedListsCase& test : cases) {
        for (const int partsBefore : {-1, 2}) {
            SCOPED_TRACE(std::string(test.name) + " (parts before list " +
                         std::to_string(partsBefore) + ')');
            const QByteArray file = journalOf(test, partsBefore);
            QString error;
            std::vector<DayMeaning> meant;
            for (int list = 0; list < kRenamedLists; ++list)
                meant.push_back(
                    MeaningOfDay(file, QString::number(19900101 + list), fields, error));
            ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
            if (partsBefore >= 0) {
                ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
            }
            ASSERT_TRUE(readAfresh(file));
            EXPECT_FALSE(g_journalDamaged);
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
            for (int list = 0; list < kRenamedLists; ++list) {
                const PimDateEntry* const day = dateEntries().findDay(19900101 + list);
                ASSERT_TRUE(day);
                EXPECT_EQ(day->fieldValue(kFieldDinner), QStringLiteral("Stew"));
            }
            savesTwiceAlike([&](const QByteArray& written) {
                EXPECT_EQ(written.count("<entries"), 1);
                for (int list = 0; list < kRenamedLists; ++list) {
                    QString savedError;
                    const DayMeaning kept =
                        MeaningOfDay(written, QString::number(19900101 + list), fields, savedError);
                    EXPECT_EQ(savedError.toStdString(), "");
                    EXPECT_EQ(MeaningDifferences(meant[size_t(list)], kept).toStdString(), "")
                        << "list " << list << ":\n"
                        << shown(written).data();
                }
            });
        }
    }
}

// The table of the prefixes the scope around the entries binds to each
// namespace, followed through declarations added to that scope, answers as
// a table made afresh of the scope they make, and counts itself changed
// only when they change what it answers.
TEST(JournalOuterPrefixes, ATableFollowsTheDeclarationsAddedToItsScope) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> scope;
        QList<std::pair<QString, QString>> added;
        bool changes;
    };
    const auto binding = [](const char* prefix, const char* uri) {
        return std::pair(XmlNamespaces::DeclarationName(QString::fromLatin1(prefix)),
                         QString::fromLatin1(uri));
    };
    const Case cases[] = {
        {"a new prefix of a new namespace", {binding("a", "urn:1")}, {binding("l", "urn:2")}, true},
        {"a new prefix of a namespace bound before",
         {binding("b", "urn:1"), binding("d", "urn:1")},
         {binding("c", "urn:1"), binding("a", "urn:1"), binding("e", "urn:1")},
         true},
        {"a prefix bound again to another namespace",
         {binding("a", "urn:1"), binding("b", "urn:1"), binding("c", "urn:2")},
         {binding("b", "urn:2")},
         true},
        {"the last prefix of a namespace bound again",
         {binding("a", "urn:1"), binding("c", "urn:2")},
         {binding("a", "urn:2")},
         true},
        {"a prefix bound again alike, and the default namespace",
         {binding("a", "urn:1")},
         {binding("a", "urn:1"), binding("", "urn:1"), {QStringLiteral("k"), QStringLiteral("1")}},
         false},
    };
    const QStringList uris = {QStringLiteral("urn:1"), QStringLiteral("urn:2"),
                              QStringLiteral("urn:3")};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        XmlNamespaces::Scope scope;
        XmlNamespaces::Declare(scope, test.scope);
        JoinedDay::OuterPrefixes followed;
        followed.of(scope, uris[0]);
        const int made = followed.made();
        followed.declare(scope, test.added);
        EXPECT_EQ(followed.made(), made + (test.changes ? 1 : 0));
        const int changed = followed.made();
        XmlNamespaces::Scope expected;
        XmlNamespaces::Declare(expected, test.scope);
        XmlNamespaces::Declare(expected, test.added);
        EXPECT_EQ(scope, expected);
        for (const QString& uri : uris) {
            JoinedDay::OuterPrefixes afresh;
            EXPECT_EQ(followed.of(scope, uri), afresh.of(expected, uri)) << uri.toStdString();
        }
        EXPECT_EQ(followed.made(), changed) << "the table was made again";
    }
}
