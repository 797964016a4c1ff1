// A day written again as it was (as a sync tool can leave a file): an entry
// that repeats an earlier one of its day adds nothing, and a field text the
// day holds already, whole or as its "; "-separated pieces, is not joined
// again.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

namespace {

class JournalCopiedDay : public JournalFolder {};

struct CopiedDayCase {
    const char* name;
    // What each entry of 2020 January 1 holds, in order.
    QList<QByteArray> entries;
    // The entries after the first in another part of a large text read at once.
    bool apart;
    // What the day holds: its Lunch and Dinner, and another program's
    // elements in order; and the line the log gives for it.
    QString lunch;
    std::optional<QString> dinner;
    QStringList parts;
    QString logged;
};

QByteArray journalOf(const CopiedDayCase& test) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                      "\t<entries>\n";
    for (qsizetype i = 0; i < test.entries.size(); ++i) {
        if (i == 1 && test.apart)
            text += DaysFillingParts();
        text += "\t\t<entry date=\"20200101\">" + test.entries[i] + "</entry>\n";
        if (i == 0)
            text += "\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n";
    }
    return text + "\t</entries>\n</journal>\n";
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again:
// the day holds what the case says each time, and the file is written alike
// both times.
TEST_F(JournalCopiedDay, ADayWrittenAgainIsNotDoubled) {
    const QByteArray copy = "<lunch>Soup; Bread</lunch><books>Dune</books>";
    const QString books = QStringLiteral("<books>Dune</books>");
    const CopiedDayCase cases[] = {
        {"two identical entries",
         {copy, copy},
         false,
         "Soup; Bread",
         std::nullopt,
         {books},
         "Joined a repeated entry for 20200101"},
        {"two identical entries in two parts of the reading",
         {copy, copy},
         true,
         "Soup; Bread",
         std::nullopt,
         {books},
         "Joined a repeated entry for 20200101"},
        {"three identical entries",
         {copy, copy, copy},
         false,
         "Soup; Bread",
         std::nullopt,
         {books},
         "Joined 2 repeated entries for 20200101"},
        {"three identical entries, two in another part",
         {copy, copy, copy},
         true,
         "Soup; Bread",
         std::nullopt,
         {books},
         "Joined 2 repeated entries for 20200101"},
        {"a later entry that repeats the second, not the first",
         {"<lunch>Soup</lunch>", copy, copy},
         false,
         "Soup; Bread",
         std::nullopt,
         {books},
         "Joined 2 repeated entries for 20200101: lunch, <books>"},
        {"a repeated text with \"; \" in an entry that differs",
         {copy, "<lunch>Soup; Bread</lunch><dinner>Stew</dinner>"},
         false,
         "Soup; Bread",
         "Stew",
         {books},
         "Joined a repeated entry for 20200101: dinner"},
        {"a repeated text with \"; \" in another part",
         {copy, "<lunch>Soup; Bread</lunch><dinner>Stew</dinner>"},
         true,
         "Soup; Bread",
         "Stew",
         {books},
         "Joined a repeated entry for 20200101: dinner"},
        {"a partly new text",
         {copy, "<lunch>Bread; Rice</lunch>"},
         false,
         "Soup; Bread; Rice",
         std::nullopt,
         {books},
         "Joined a repeated entry for 20200101: lunch"},
        {"a partly new text in another part",
         {copy, "<lunch>Bread; Rice</lunch>"},
         true,
         "Soup; Bread; Rice",
         std::nullopt,
         {books},
         "Joined a repeated entry for 20200101: lunch"},
        {"an entry that differs keeps its elements",
         {copy, "<lunch>Soup; Bread</lunch><books>Dune</books><dinner>Stew</dinner>"},
         false,
         "Soup; Bread",
         "Stew",
         {books, books},
         "Joined a repeated entry for 20200101: dinner, <books>"},
    };
    for (const CopiedDayCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.contains(test.logged)) << m_log.join(u'\n').toStdString();
        QByteArray saved;
        for (int save = 0; save <= 2; ++save) {
            SCOPED_TRACE(save);
            const PimDateEntry* const day = dateEntries().findDay(20200101);
            ASSERT_TRUE(day);
            EXPECT_EQ(day->fieldValue(kFieldLunch), test.lunch);
            EXPECT_EQ(day->fieldValue(kFieldDinner), test.dinner);
            const ForeignXml none;
            EXPECT_EQ((day->foreignXml() ? *day->foreignXml() : none).elements, test.parts);
            if (save == 2)
                break;
            g_dirty = true;
            ASSERT_TRUE(SaveJournal());
            const QByteArray written = ReadFileBytes(g_databasePath);
            if (save == 1) {
                EXPECT_EQ(written, saved);
            }
            saved = written;
            ASSERT_TRUE(readAgain());
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        }
    }
}
