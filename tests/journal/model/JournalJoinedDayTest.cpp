// A day another program wrote in two entries of a journal file: what it
// wrote in each is kept with the day and written back in the day's one entry,
// through saves and a new start; an attribute the day's entries give two
// values is met as damage that names it.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDir>

namespace {

class JournalJoinedDay : public JournalFolder {};

constexpr int32_t kDay = 20200101;

struct JoinedDayCase {
    const char* name;
    // The attributes (each after a blank) and another program's elements of
    // the day's first entry and of its later one.
    QByteArray firstAttributes;
    QByteArray firstParts;
    QByteArray laterAttributes;
    QByteArray laterParts;
    // The day's entries in different parts of a large text read at once.
    bool apart;
    // What the day keeps: its start tag's attributes as written, and its
    // other program's elements in order; or the attribute the alert names as
    // not kept, and the value the day holds.
    QByteArray keptAttributes;
    QStringList keptParts;
    QByteArray conflict;
    QByteArray held;
};

QByteArray journalOf(const JoinedDayCase& test) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n\t<entries>\n"
           "\t\t<entry date=\"20200101\"" +
           test.firstAttributes + "><lunch>Soup</lunch>" + test.firstParts +
           "</entry>\n\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n" +
           (test.apart ? DaysFillingParts() : QByteArray()) + "\t\t<entry date=\"20200101\"" +
           test.laterAttributes + "><dinner>Stew</dinner>" + test.laterParts +
           "</entry>\n\t</entries>\n</journal>\n";
}

// Why the day does not hold what the case keeps, read and in the file; empty
// when it does.
QString keptWrong(const JoinedDayCase& test, const QByteArray& file) {
    QStringList wrong;
    const PimDateEntry* const day = dateEntries().findDay(kDay);
    if (!day)
        return QStringLiteral("the day is missing");
    if (day->fieldValue(kFieldLunch) != u"Soup" || day->fieldValue(kFieldDinner) != u"Stew")
        wrong << QStringLiteral("its fields lost");
    const ForeignXml none;
    const ForeignXml& foreign = day->foreignXml() ? *day->foreignXml() : none;
    if (foreign.elements != test.keptParts)
        wrong << QStringLiteral("holds the elements [%1]").arg(foreign.elements.join(u' '));
    QByteArray attributes;
    for (const auto& [name, value] : foreign.attributes)
        attributes += ' ' + name.toUtf8() + "=\"" + value.toUtf8() + '"';
    if (attributes != test.keptAttributes)
        wrong << QStringLiteral("holds the attributes [%1]").arg(QString::fromUtf8(attributes));
    const qsizetype entry = file.indexOf("<entry date=\"20200101\"" + test.keptAttributes + '>');
    if (entry < 0 || file.indexOf("<entry date=\"20200101\"", entry + 1) >= 0)
        wrong << QStringLiteral("is not written in one entry with those attributes");
    qsizetype at = entry;
    for (const QString& part : test.keptParts) {
        at = at < 0 ? -1 : file.indexOf(part.toUtf8(), at);
        if (at < 0)
            wrong << QStringLiteral("%1 is not written in it in its order").arg(part);
    }
    return wrong.join(QStringLiteral("; "));
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again:
// the day holds every element of both entries in the order read, and each
// attribute once, by name as any tag's; the file is written alike both times.
// An attribute the day holds with another value stops the reading there as
// text Duderud cannot keep does: the alert names it, and the file is kept
// aside.
TEST_F(JournalJoinedDay, AnotherProgramsPartsOfEveryEntryOfADayAreKept) {
    const QByteArray ledger = "<ledger amount=\"12\">paid the rent</ledger>";
    const JoinedDayCase cases[] = {
        {"parts in both, an attribute in the later entry",
         "",
         "<note>first</note>",
         " mood=\"calm\"",
         ledger,
         false,
         " mood=\"calm\"",
         {"<note>first</note>", ledger},
         "",
         ""},
        {"parts in the first entry only",
         " mood=\"calm\"",
         "<note>first</note>",
         "",
         "",
         false,
         " mood=\"calm\"",
         {"<note>first</note>"},
         "",
         ""},
        {"parts in the later entry only",
         "",
         "",
         " mood=\"calm\"",
         ledger + "<tag/>",
         false,
         " mood=\"calm\"",
         {ledger, "<tag/>"},
         "",
         ""},
        {"the same element in both, kept once",
         "",
         "<tag/>",
         "",
         "<tag/>",
         false,
         "",
         {"<tag/>"},
         "",
         ""},
        {"an equal attribute",
         " mood=\"calm\"",
         "",
         " mood=\"calm\"",
         "<tag/>",
         false,
         " mood=\"calm\"",
         {"<tag/>"},
         "",
         ""},
        {"a new attribute, kept by name",
         " z=\"1\"",
         "",
         " a=\"2\" z=\"1\"",
         "<tag/>",
         false,
         " a=\"2\" z=\"1\"",
         {"<tag/>"},
         "",
         ""},
        {"a conflicting attribute",
         " mood=\"calm\"",
         "<note>first</note>",
         " mood=\"sad\"",
         ledger,
         false,
         "",
         {},
         "mood=\"sad\"",
         "mood=\"calm\""},
        {"parts in both parts of the reading, a new attribute",
         " a=\"1\"",
         "<note>first</note>",
         " a=\"1\" b=\"2\"",
         ledger,
         true,
         " a=\"1\" b=\"2\"",
         {"<note>first</note>", ledger},
         "",
         ""},
        {"a conflicting attribute in another part of the reading",
         " mood=\"calm\"",
         "",
         " mood=\"sad\"",
         ledger,
         true,
         "",
         {},
         "mood=\"sad\"",
         "mood=\"calm\""},
    };
    for (const JoinedDayCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        if (!test.conflict.isEmpty()) {
            // The reading stopped at the later entry: the days before it
            // are read, the day as its first entry holds it.
            EXPECT_EQ(m_alerts.size(), 1);
            const QString alert = m_alerts.value(0);
            EXPECT_TRUE(alert.contains(QString::fromUtf8(test.conflict)) &&
                        alert.contains(QString::fromUtf8(test.held)))
                << alert.toStdString();
            const qsizetype line = file.left(file.lastIndexOf("<entry")).count('\n') + 1;
            EXPECT_TRUE(alert.contains(QStringLiteral("line %1, column 3:").arg(line)))
                << alert.toStdString();
            EXPECT_EQ(fieldOf(kDay, kFieldLunch), u"Soup");
            EXPECT_FALSE(fieldOf(kDay, kFieldDinner));
            EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread");
            const QStringList kept =
                QDir(m_folder).entryList({QStringLiteral("Duderud (damaged *).xml")}, QDir::Files);
            EXPECT_EQ(kept.size(), 1);
            EXPECT_TRUE(!kept.isEmpty() && alert.contains(kept[0])) << alert.toStdString();
            EXPECT_TRUE(!kept.isEmpty() && ReadFileBytes(path(kept[0])) == file);
            continue;
        }
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        // The log names what the later entry added, its elements among it.
        if (test.laterParts.contains(ledger)) {
            EXPECT_TRUE(
                logged(QStringLiteral("Joined a repeated entry for 20200101: dinner, <ledger>")))
                << m_log.join(u'\n').toStdString();
        }
        savesTwiceAlike([&test](const QByteArray& written) {
            EXPECT_EQ(keptWrong(test, written).toStdString(), "") << written.left(400).data();
        });
        EXPECT_EQ(keptWrong(test, ReadFileBytes(g_databasePath)).toStdString(), "");
    }
}
