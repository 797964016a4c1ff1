// A day written again as it was (as a sync tool can leave a file): an entry
// that repeats an earlier one of its day adds nothing, and a field text the
// day holds already, whole or as its "; "-separated pieces, is not joined
// again.
#include "DateEntryList.h"
#include "DayNamespaces.h"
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
        {"an entry that differs adds only what the day does not hold",
         {copy, "<lunch>Soup; Bread</lunch><books>Dune</books><dinner>Stew</dinner>"},
         false,
         "Soup; Bread",
         "Stew",
         {books},
         "Joined a repeated entry for 20200101: dinner"},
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

// A journal holding the entries of 2020 January 1, whole, in order, and one
// of January 2 after the first of them; the days that fill the reading's
// parts stand before the entry of index `partsBefore` (none: the file is
// read in one part). `journal` and `list` are declarations of the journal's
// element and of its list of entries.
QByteArray journalWith(const QList<QByteArray>& entries, int partsBefore,
                       const QByteArray& journal, const QByteArray& list = {}) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
                      journal + ">\n\t<entries" + list + ">\n";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i == partsBefore)
            text += DaysFillingParts();
        text += "\t\t" + entries[i] + "\n";
        if (i == 0)
            text += "\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n";
    }
    return text + "\t</entries>\n</journal>\n";
}

QByteArray journalOf(const RespelledCase& test) {
    QList<QByteArray> entries;
    for (const QByteArray& holds : test.entries)
        entries << "<entry date=\"20200101\">" + holds + "</entry>";
    return journalWith(entries, test.partsBefore, test.journal, test.list);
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

namespace {

// An entry of 2020 January 1: its attributes after the date, and what it holds.
QByteArray entryOfDay(const QByteArray& holds, const QByteArray& attributes = {}) {
    return "<entry date=\"20200101\"" + attributes + ">" + holds + "</entry>";
}

struct HeldPartsCase {
    const char* name;
    // The entries of 2020 January 1 in order, whole; the days that fill the
    // reading's parts stand before the entry of that index (none: the file
    // is read in one part).
    QList<QByteArray> entries;
    int partsBefore;
    // What the day holds: some of its fields, its own attributes by name,
    // and another program's elements in order; and the log's line for it.
    std::vector<std::pair<int, QString>> fields;
    QList<std::pair<QString, QString>> attributes;
    QStringList parts;
    QString logged;
};

QByteArray journalOf(const HeldPartsCase& test) {
    return journalWith(test.entries, test.partsBefore, " xmlns:o=\"urn:o\"");
}

} // namespace

// Another program's elements count as the pieces of a field's text do: a
// later entry adds each, known by what it means, as many times as it holds
// it beyond what the day holds, so a day merged back whole, an older copy
// beside a newer one or an entry holding parts of two earlier ones adds
// nothing again, and an element written several times keeps its count. An
// entry's own attribute compares under canonical equivalence, the day
// keeping the form it had first. Each case is read and goes through two
// saves, each read again as by a new start; a namespace-aware reader finds
// the day's elements in each saved file, each as many times as the day holds it.
TEST_F(JournalCopiedDay, AnEntryAddsEachPartAsManyTimesAsItHoldsItBeyondTheDay) {
    const QByteArray p = R"(<x:p xmlns:x="urn:x" a="1">A</x:p>)";
    const QByteArray q = R"(<y:q xmlns:y="urn:y">B</y:q>)";
    const QByteArray first = "<lunch>Soup</lunch>" + p;
    const QByteArray second = "<dinner>Stew</dinner>" + q;
    const QByteArray mergedBack = "<lunch>Soup</lunch><dinner>Stew</dinner>" + p + q;
    const QByteArray respelledBack = "<dinner>Stew</dinner>\n\t\t\t<z:q xmlns:z='urn:y'>&#x42;"
                                     "</z:q><lunch>Soup</lunch><x:p a='1' xmlns:x='urn:x'>A</x:p>";
    const QByteArray x = "<o:x>1</o:x>";
    const QString cafe = QStringLiteral("caf\u00e9");
    const QString cafeDecomposed = QStringLiteral("cafe\u0301");
    // Shalom, its shin's points in their canonical order and in the other.
    const QString shalom = QStringLiteral("\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd");
    const QString shalomReordered = QStringLiteral("\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd");
    const QString mood = QStringLiteral("\u05de\u05e6\u05d1");
    const auto moodOf = [](const QString& name, const QString& value) {
        return " " + name.toUtf8() + "=\"" + value.toUtf8() + "\"";
    };
    const std::vector<std::pair<int, QString>> lunchAndDinner = {{kFieldLunch, "Soup"},
                                                                 {kFieldDinner, "Stew"}};
    std::vector<HeldPartsCase> cases;
    for (const int partsBefore : {-1, 1, 2}) {
        cases.push_back({"a day merged back whole",
                         {entryOfDay(first), entryOfDay(second), entryOfDay(mergedBack)},
                         partsBefore,
                         lunchAndDinner,
                         {},
                         {QString::fromUtf8(p), QString::fromUtf8(q)},
                         "Joined 2 repeated entries for 20200101: dinner, <y:q>"});
        cases.push_back({"a day merged back whole in other markup",
                         {entryOfDay(first), entryOfDay(second), entryOfDay(respelledBack)},
                         partsBefore,
                         lunchAndDinner,
                         {},
                         {QString::fromUtf8(p), QString::fromUtf8(q)},
                         "Joined 2 repeated entries for 20200101: dinner, <y:q>"});
        cases.push_back({"a later entry holding parts of two earlier ones",
                         {entryOfDay("<lunch>Soup</lunch>" + x),
                          entryOfDay("<dinner>Stew</dinner><o:y>2</o:y>"),
                          entryOfDay("<dinner>Stew</dinner>" + x)},
                         partsBefore,
                         lunchAndDinner,
                         {},
                         {"<o:x>1</o:x>", "<o:y>2</o:y>"},
                         "Joined 2 repeated entries for 20200101: dinner, <o:y>"});
    }
    for (const int partsBefore : {-1, 1}) {
        cases.push_back(
            {"an older copy beside a newer one with one field more",
             {entryOfDay(first), entryOfDay("<lunch>Soup</lunch><special>Kite</special>" + p)},
             partsBefore,
             {{kFieldLunch, "Soup"}, {kFieldSpecialEvents, "Kite"}},
             {},
             {QString::fromUtf8(p)},
             "Joined a repeated entry for 20200101: special"});
        cases.push_back({"an element written twice, then three times",
                         {entryOfDay("<lunch>Soup</lunch>" + x + x), entryOfDay(x + x + x)},
                         partsBefore,
                         {{kFieldLunch, "Soup"}},
                         {},
                         {"<o:x>1</o:x>", "<o:x>1</o:x>", "<o:x>1</o:x>"},
                         "Joined a repeated entry for 20200101: <o:x>"});
        cases.push_back(
            {"an element written twice, then once",
             {entryOfDay("<lunch>Soup</lunch>" + x + x), entryOfDay(x + "<o:y>2</o:y>")},
             partsBefore,
             {{kFieldLunch, "Soup"}},
             {},
             {"<o:x>1</o:x>", "<o:x>1</o:x>", "<o:y>2</o:y>"},
             "Joined a repeated entry for 20200101: <o:y>"});
        cases.push_back({"an entry's attribute decomposed in a copy",
                         {entryOfDay(first, moodOf("mood", cafe)),
                          entryOfDay(first, moodOf("mood", cafeDecomposed))},
                         partsBefore,
                         {{kFieldLunch, "Soup"}},
                         {{"mood", cafe}},
                         {QString::fromUtf8(p)},
                         "Joined a repeated entry for 20200101"});
        cases.push_back({"an entry's attribute decomposed first, composed in a later entry",
                         {entryOfDay("<lunch>Soup</lunch>", moodOf("mood", cafeDecomposed)),
                          entryOfDay("<dinner>Stew</dinner>", moodOf("mood", cafe))},
                         partsBefore,
                         lunchAndDinner,
                         {{"mood", cafeDecomposed}},
                         {},
                         "Joined a repeated entry for 20200101: dinner"});
        cases.push_back({"an entry's attribute with its points in another canonical order",
                         {entryOfDay(first, moodOf(mood, shalom)),
                          entryOfDay(first, moodOf(mood, shalomReordered))},
                         partsBefore,
                         {{kFieldLunch, "Soup"}},
                         {{mood, shalom}},
                         {QString::fromUtf8(p)},
                         "Joined a repeated entry for 20200101"});
    }
    const QStringList fieldNames = {QStringLiteral("lunch"), QStringLiteral("dinner"),
                                    QStringLiteral("special")};
    for (const HeldPartsCase& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " (parts before " + std::to_string(test.partsBefore) +
                     ")");
        const QByteArray file = journalOf(test);
        if (test.partsBefore >= 0) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.contains(test.logged)) << m_log.join(u'\n').toStdString();
        const auto expectDay = [&] {
            const PimDateEntry* const day = dateEntries().findDay(20200101);
            ASSERT_TRUE(day);
            for (const auto& [field, text] : test.fields)
                EXPECT_EQ(day->fieldValue(field), text) << field;
            const ForeignXml none;
            const ForeignXml& parts = day->foreignXml() ? *day->foreignXml() : none;
            EXPECT_EQ(parts.attributes, test.attributes);
            EXPECT_EQ(parts.elements, test.parts);
        };
        expectDay();
        savesTwiceAlike([&](const QByteArray& written) {
            expectDay();
            QString error;
            const DayMeaning saved =
                MeaningOfDay(written, QStringLiteral("20200101"), fieldNames, error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(saved.parts.size(), test.parts.size());
        });
        expectDay();
    }
}
