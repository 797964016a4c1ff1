// A journal whose entries another program wrote in several lists of
// entries, each with attributes of its own: the attributes of every list are
// kept, each once, and written back on the journal's one list through saves
// and a new start; an attribute two lists give different values is met as
// damage that names both.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDate>
#include <QDir>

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
