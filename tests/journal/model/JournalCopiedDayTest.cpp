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

namespace {

struct RespelledCase {
    const char* name;
    // The entries of 2020 January 1, each the markup within its <entry>, in
    // order; the days that fill the reading's parts stand before the entry
    // of that index (none: the file is read in one part).
    QList<QByteArray> entries;
    int partsBefore;
    // What the day holds: some of its fields, and another program's elements
    // in order.
    std::vector<std::pair<int, QString>> fields;
    QStringList parts;
    // The start tells of the day's pictures, which are not in the folder.
    bool toldPictures = false;
    // Declarations of the journal's element, and of its list of entries.
    QByteArray journal = " xmlns:o=\"urn:o\"";
    QByteArray list = {};
};

QByteArray journalOf(const RespelledCase& test) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
                      test.journal + ">\n\t<entries" + test.list + ">\n";
    for (qsizetype i = 0; i < test.entries.size(); ++i) {
        if (i == test.partsBefore)
            text += DaysFillingParts();
        text += "\t\t<entry date=\"20200101\">" + test.entries[i] + "</entry>\n";
        if (i == 0)
            text += "\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n";
    }
    return text + "\t</entries>\n</journal>\n";
}

QByteArray decomposed(const QString& text) {
    return text.normalized(QString::NormalizationForm_D).toUtf8();
}

} // namespace

// A copy is known by what it means as XML, whichever part of the reading
// it stands in and however its markup is written; a text compares under
// canonical equivalence, and adds each piece as many times as it holds it
// beyond what the day holds. Each case is read, saved, and read and saved
// again twice, as by three starts.
TEST_F(JournalCopiedDay, ACopyIsKnownByWhatItMeans) {
    const QString note = QStringLiteral("<note kind=\"other\">Note</note>");
    const QString ledger = QStringLiteral("<o:ledger n=\"1\" kind=\"a\">A</o:ledger>");
    const QByteArray second = "<dinner>Stew</dinner>" + note.toUtf8();
    const QString cafe = QStringLiteral("Café crème; Pâté");
    const QString greek = QStringLiteral("Ελληνικά; ὅτι");
    const QString hebrew = QStringLiteral("שָׁלוֹם; 한국어");
    const RespelledCase cases[] = {
        {"a copy of the second entry in the last part",
         {"<lunch>Soup</lunch>", second, second},
         2,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {note}},
        {"a copy of the first entry after the first cut",
         {"<lunch>Soup</lunch><o:x>1</o:x>", "<dinner>Stew</dinner><o:y>2</o:y>",
          "<lunch>Soup</lunch><o:x>1</o:x>"},
         2,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {"<o:x>1</o:x>", "<o:y>2</o:y>"}},
        {"a copy joined in its part with a new entry",
         {"<lunch>Soup</lunch><o:x>1</o:x>", "<dinner>Stew</dinner><o:y>2</o:y>",
          "<lunch>Soup</lunch><o:x>1</o:x>"},
         1,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {"<o:x>1</o:x>", "<o:y>2</o:y>"}},
        {"a copy naming the day's other pictures in the last part",
         {"<image>a.jpg</image>", "<image>b.jpg</image><image>c.jpg</image>" + note.toUtf8(),
          "<image>b.jpg</image><image>c.jpg</image>" + note.toUtf8()},
         2,
         {},
         {"<image>c.jpg</image>", note, "<image>b.jpg</image>"},
         true},
        {"quotes and blanks of a start tag",
         {"<lunch>Soup</lunch>" + ledger.toUtf8(),
          "<lunch>Soup</lunch><o:ledger  n='1'\n\t\t\tkind = \"a\" >A</o:ledger >"},
         -1,
         {{kFieldLunch, "Soup"}},
         {ledger}},
        {"quotes and blanks of a start tag in the last part",
         {"<lunch>Soup</lunch>" + ledger.toUtf8(),
          "<lunch>Soup</lunch><o:ledger  n='1'\n\t\t\tkind = \"a\" >A</o:ledger >"},
         1,
         {{kFieldLunch, "Soup"}},
         {ledger}},
        {"a character reference",
         {"<ledger>A</ledger><ledger>&lt;B&gt;</ledger>",
          "<ledger>&#x41;</ledger><ledger>&#60;B></ledger>"},
         -1,
         {},
         {"<ledger>A</ledger>", "<ledger>&lt;B&gt;</ledger>"}},
        {"re-indented",
         {"<books>Dune</books>\n\t\t\t<ledger>\n\t\t\t\t<row>1</row>\n\t\t\t</ledger>\n\t\t",
          "<books>Dune</books><ledger><row>1</row></ledger>"},
         1,
         {},
         {"<books>Dune</books>", "<ledger>\n\t\t\t\t<row>1</row>\n\t\t\t</ledger>"}},
        {"attributes in another order",
         {R"(<x:p xmlns:x="urn:x" a="1" b="2">A</x:p>)",
          R"(<x:p b="2" a="1" xmlns:x="urn:x">A</x:p>)"},
         -1,
         {},
         {R"(<x:p xmlns:x="urn:x" a="1" b="2">A</x:p>)"}},
        {"another prefix for the same namespace",
         {R"(<x:p xmlns:x="urn:x" x:a="1">A</x:p>)", R"(<y:p xmlns:y="urn:x" y:a="1">A</y:p>)"},
         1,
         {},
         {R"(<x:p xmlns:x="urn:x" x:a="1">A</x:p>)"}},
        {"a decomposed copy",
         {"<lunch>" + cafe.toUtf8() + "; " + cafe.toUtf8() + "</lunch>" + note.toUtf8(),
          "<lunch>" + decomposed(cafe + QStringLiteral("; ") + cafe) + "</lunch>" + note.toUtf8()},
         -1,
         {{kFieldLunch, cafe + QStringLiteral("; ") + cafe}},
         {note}},
        {"decomposed copies in the last part",
         {"<lunch>" + greek.toUtf8() + "</lunch><dinner>" + hebrew.toUtf8() + "; 한국어</dinner>",
          "<lunch>" + decomposed(greek) + "</lunch><dinner>" +
              decomposed(hebrew + QStringLiteral("; 한국어")) + "</dinner>"},
         1,
         {{kFieldLunch, greek}, {kFieldDinner, hebrew + QStringLiteral("; 한국어")}},
         {}},
        {"a decomposed text partly new",
         {"<lunch>Café</lunch>", "<lunch>" + decomposed(QStringLiteral("Café; Thé")) + "</lunch>"},
         -1,
         {{kFieldLunch,
           QStringLiteral("Café; ") + QString::fromUtf8(decomposed(QStringLiteral("Thé")))}},
         {}},
        {"a later text's own repeated pieces",
         {"<exer>Walk</exer><lunch>Soup; Soup</lunch>",
          "<exer>Run; Run</exer><lunch>Tea; Tea</lunch>"},
         -1,
         {{kFieldExercise, "Walk; Run; Run"}, {kFieldLunch, "Soup; Soup; Tea; Tea"}},
         {}},
        {"a later text's own repeated pieces in the last part",
         {"<exer>Walk</exer><lunch>Soup; Soup</lunch>",
          "<exer>Run; Run</exer><lunch>Tea; Tea</lunch>"},
         1,
         {{kFieldExercise, "Walk; Run; Run"}, {kFieldLunch, "Soup; Soup; Tea; Tea"}},
         {}},
        {"a piece written more times than the day holds it",
         {"<lunch>Soup; Tea</lunch>", "<lunch>Tea; Soup; Soup</lunch>",
          "<lunch>Soup; Soup; Tea</lunch>"},
         2,
         {{kFieldLunch, "Soup; Tea; Soup"}},
         {}},
        {"a word-for-word copy of a text with repeated pieces",
         {"<exer>Walk</exer>", "<exer>Run; Run</exer>", "<exer>Run; Run</exer>"},
         2,
         {{kFieldExercise, "Walk; Run; Run"}},
         {}},
        {"a prefix the journal binds, another of the copy's own",
         {R"(<x:p x:a="1">A</x:p>)", R"(<y:p xmlns:y="urn:x" y:a="1">A</y:p>)"},
         -1,
         {},
         {R"(<x:p x:a="1">A</x:p>)"},
         false,
         R"( xmlns:x="urn:x")"},
        {"a prefix the journal binds, another of the copy's own in the last part",
         {R"(<x:p x:a="1">A</x:p>)", R"(<y:p xmlns:y="urn:x" y:a="1">A</y:p>)"},
         1,
         {},
         {R"(<x:p x:a="1">A</x:p>)"},
         false,
         R"( xmlns:x="urn:x")"},
        {"the journal's prefix in a copy in the last part of an entry that binds its own",
         {R"(<lunch>Soup</lunch><y:p xmlns:y="urn:x">A</y:p>)", "<dinner>Stew</dinner>",
          "<lunch>Soup</lunch><x:p>A</x:p>"},
         2,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {R"(<y:p xmlns:y="urn:x">A</y:p>)"},
         false,
         R"( xmlns:o="urn:o" xmlns:x="urn:x")"},
        {"a prefix the list binds, another of the copy's own",
         {R"(<x:p>A</x:p>)", R"(<y:p xmlns:y="urn:x">A</y:p>)"},
         -1,
         {},
         {R"(<x:p>A</x:p>)"},
         false,
         {},
         R"( xmlns:x="urn:x")"},
        {"a prefix the list binds, another of the copy's own in the last part",
         {R"(<lunch>Soup</lunch><x:p>A</x:p>)", "<dinner>Stew</dinner>",
          R"(<lunch>Soup</lunch><y:p xmlns:y="urn:x">A</y:p>)"},
         2,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {R"(<x:p>A</x:p>)"},
         false,
         {},
         R"( xmlns:x="urn:x")"},
        {"the list's prefix in a copy in the last part of an entry that binds its own",
         {R"(<lunch>Soup</lunch><y:p xmlns:y="urn:x">A</y:p>)", "<dinner>Stew</dinner>",
          "<lunch>Soup</lunch><x:p>A</x:p>"},
         2,
         {{kFieldLunch, "Soup"}, {kFieldDinner, "Stew"}},
         {R"(<y:p xmlns:y="urn:x">A</y:p>)"},
         false,
         {},
         R"( xmlns:x="urn:x")"},
        {"the default namespace for the journal's prefix",
         {R"(<x:p><x:q>A</x:q></x:p>)", R"(<p xmlns="urn:x"><q>A</q></p>)"},
         -1,
         {},
         {R"(<x:p><x:q>A</x:q></x:p>)"},
         false,
         R"( xmlns:x="urn:x")"},
        {"the default namespace for the journal's prefix in the last part",
         {R"(<x:p><x:q>A</x:q></x:p>)", R"(<p xmlns="urn:x"><q>A</q></p>)"},
         1,
         {},
         {R"(<x:p><x:q>A</x:q></x:p>)"},
         false,
         R"( xmlns:x="urn:x")"},
        {"the journal's prefix and the list's on one element",
         {R"(<x:p y:a="1">A</x:p>)", R"(<a:p xmlns:a="urn:x" xmlns:b="urn:y" b:a="1">A</a:p>)"},
         1,
         {},
         {R"(<x:p y:a="1">A</x:p>)"},
         false,
         R"( xmlns:x="urn:x")",
         R"( xmlns:y="urn:y")"},
    };
    for (const RespelledCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        if (test.partsBefore >= 0) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        const auto noAlerts = [&] {
            for (const QString& alert : m_alerts) {
                EXPECT_TRUE(test.toldPictures &&
                            alert.startsWith(u"2020 January 1 names 2 pictures"))
                    << alert.toStdString();
            }
        };
        ASSERT_TRUE(readAfresh(file));
        noAlerts();
        QByteArray saved;
        for (int save = 0; save <= 2; ++save) {
            SCOPED_TRACE(save);
            const PimDateEntry* const day = dateEntries().findDay(20200101);
            ASSERT_TRUE(day);
            for (const auto& [field, text] : test.fields)
                EXPECT_EQ(day->fieldValue(field), text) << field;
            const ForeignXml none;
            EXPECT_EQ((day->foreignXml() ? *day->foreignXml() : none).elements, test.parts);
            g_dirty = true;
            ASSERT_TRUE(SaveJournal());
            const QByteArray written = ReadFileBytes(g_databasePath);
            if (save == 2) {
                EXPECT_EQ(written, saved);
                break;
            }
            saved = written;
            m_alerts.clear();
            ASSERT_TRUE(readAgain());
            noAlerts();
        }
    }
}
