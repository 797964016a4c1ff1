// A journal whose entries another program wrote in several lists of
// entries, each with attributes of its own: the attributes of every list are
// kept, each once, and written back on the journal's one list through saves
// and a new start; an attribute two lists give different values is met as
// damage that names both.
#include "DateEntryList.h"
#include "DayNamespaces.h"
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
    return wrong.join(QStringLiteral("; "));
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again:
// the journal keeps the attributes of every list, each once, by namespace and local name as a
// day's; the file is written alike both times.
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
};

// Three prefixes the journal binds, that a list binds otherwise.
const QByteArray kJournalBinds = " xmlns:p0=\"urn:a0\" xmlns:p1=\"urn:a1\" xmlns:p2=\"urn:a2\"";
const QByteArray kListRebinds = " xmlns:p0=\"urn:b0\" xmlns:p1=\"urn:b1\" xmlns:p2=\"urn:b2\"";

QByteArray journalOf(const UsedBindingsCase& test) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
           test.journalAttributes + ">\n\t<entries" + test.lists[0] +
           ">\n\t\t<entry date=\"20200101\"><lunch>Lunch 0</lunch></entry>\n"
           "\t\t<entry date=\"20200301\"><lunch>Soup</lunch></entry>\n\t</entries>\n"
           "\t<entries" +
           test.lists[1] + ">\n\t\t<entry date=\"20200102\"" + test.entryAttributes + ">" +
           test.entry +
           "</entry>\n\t\t<entry date=\"20200301\"><p1:late>1</p1:late></entry>\n"
           "\t</entries>\n</journal>\n";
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
// attributes', its elements' and their attributes', at any depth) and the
// default namespace its fields stand in; each saved file means what was
// read (Qt's namespace-aware reader), a day joined across the lists too.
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
    };
    for (const UsedBindingsCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        QString error;
        const DayMeaning meant =
            MeaningOfDay(file, QStringLiteral("20200102"), listsFieldNames(), error);
        const DayMeaning joined =
            MeaningOfDay(file, QStringLiteral("20200301"), listsFieldNames(), error);
        ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
        ASSERT_TRUE(readAfresh(file));
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        savesTwiceAlike([&](const QByteArray& written) {
            EXPECT_EQ(entryDeclarations(written).join(u' ').toStdString(),
                      test.declarations.join(u' ').toStdString())
                << written.data();
            QString savedError;
            const DayMeaning kept =
                MeaningOfDay(written, QStringLiteral("20200102"), listsFieldNames(), savedError);
            const DayMeaning keptJoined =
                MeaningOfDay(written, QStringLiteral("20200301"), listsFieldNames(), savedError);
            EXPECT_EQ(savedError.toStdString(), "") << written.data();
            EXPECT_EQ(MeaningDifferences(meant, kept).toStdString(), "") << written.data();
            EXPECT_EQ(MeaningDifferences(joined, keptJoined).toStdString(), "") << written.data();
        });
    }
}
