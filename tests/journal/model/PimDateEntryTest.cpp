/*
 * Checks the journal's per-day entry against the field tables and the global journal state that
 * its setters write into. That state covers year-independent anniversaries, the completion lists,
 * the pending titles for yesterday and the day-index mover hook. Each DateEntry fixture test
 * resets that state before and after running, because a word, anniversary or mover left behind
 * would change the next test's expectations. The FieldTable tests read only constant tables, so
 * they run without the fixture. The batch tests build the food completion list twice, once word by
 * word and once inside nested CompletionBatch scopes, and require the same result.
 */
#include "PimDateEntry.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "PimFields.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Resetting in both SetUp and TearDown means neither this test nor a later test without the
// fixture sees anything left by another.
class DateEntry : public ::testing::Test {
protected:
    void SetUp() override { ResetJournalState(); }
    void TearDown() override { ResetJournalState(); }
};

// Day index of the current local date, so the tests about yesterday follow the clock.
int32_t today() {
    return DayIndexForDate(QDateTime::currentDateTime());
}

// Mask bit of a field number, for example field 3 gives 0x8; a shift of 32 or more is undefined,
// so only field numbers below 32 belong here.
uint32_t bit(int field) {
    return 1u << field;
}

} // namespace

TEST(FieldTable, RowsGiveNamesKeysAndKinds) {
    ASSERT_EQ(g_fieldInfo.size(), 33u);
    const FieldInfo& books = g_fieldInfo[kFieldBooks];
    EXPECT_EQ(books.name, u"Books");
    EXPECT_EQ(books.key, u"book");
    EXPECT_EQ(books.kind, FieldKind::FromCatalogue);
    EXPECT_TRUE(books.acronyms);
    EXPECT_FALSE(books.centred);
    EXPECT_EQ(g_fieldInfo[kFieldPicture].kind, FieldKind::Special);
    EXPECT_TRUE(g_fieldInfo[kFieldPicture].centred);
    EXPECT_TRUE(g_fieldInfo[kFieldHome].centred && g_fieldInfo[kFieldHome].acronyms);
    EXPECT_EQ(g_fieldInfo[kFieldSpecialEvents].name, u"Special events");
    EXPECT_EQ(g_fieldInfo[kSlotPictureColumn].key, u"image");
    EXPECT_EQ(g_fieldInfo[kSlotWeatherColumn].key, u"wicon");
    // Slots from kJournalFieldCount up to kFieldSlotCount are columns rather than text fields:
    // they have no text flag and no name, and their kind is Special.
    for (int slot = kJournalFieldCount; slot < kFieldSlotCount; ++slot) {
        EXPECT_FALSE(g_fieldInfo[size_t(slot)].text) << slot;
        EXPECT_TRUE(g_fieldInfo[size_t(slot)].name.isEmpty()) << slot;
        EXPECT_EQ(g_fieldInfo[size_t(slot)].kind, FieldKind::Special) << slot;
    }
    QSet<QString> keys;
    // Every journal field is text, and its key must be unique; a shared key would leave the set
    // smaller than kJournalFieldCount.
    for (int field = 0; field < kJournalFieldCount; ++field) {
        EXPECT_TRUE(g_fieldInfo[size_t(field)].text) << field;
        keys.insert(g_fieldInfo[size_t(field)].key.toString());
    }
    EXPECT_EQ(keys.size(), kJournalFieldCount) << "every field has its own file key";
}

TEST(FieldTable, SearchableFieldsAreAllButDateAndPicture) {
    // g_allFields must stay sorted because the search walk visits fields in this order, and the
    // find tests expect matches ordered field by field.
    ASSERT_TRUE(std::is_sorted(g_allFields.begin(), g_allFields.end()));
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const bool listed =
            std::find(g_allFields.begin(), g_allFields.end(), field) != g_allFields.end();
        EXPECT_EQ(listed, field != kFieldDate && field != kFieldPicture) << field;
    }
    EXPECT_EQ(g_weatherImageNames[3], u"weatherLightning");
    // The check mark is a single character, and it is the value stored for checked fields.
    EXPECT_EQ(g_checkmark, QString(QChar(0x2714)));
}

TEST_F(DateEntry, StartsEmpty) {
    // A new entry holds no values; Date is skipped because its value is derived from the day
    // index.
    const PimDateEntry entry(20240305);
    EXPECT_EQ(entry.dayIndex(), 20240305);
    EXPECT_EQ(entry.fieldMask(), 0u);
    EXPECT_EQ(entry.weatherMask(), 0u);
    EXPECT_FALSE(entry.imagePath());
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (field == kFieldDate)
            continue;
        EXPECT_FALSE(entry.fieldValue(field)) << field;
    }
}

// Each case first stores "before" and then the test value, so an empty or null value must clear
// the earlier text and drop the field's bit. A lone x in either case becomes the check mark on
// Exercise and Fun, stays as typed on Weight, and "xx" is kept as typed.
TEST_F(DateEntry, ValueRulesAndTheFieldMask) {
    const struct {
        int field;
        QString value;
        std::optional<QString> stored;
    } cases[] = {
        {kFieldExercise, "X", g_checkmark},
        {kFieldFun, "x", g_checkmark},
        {kFieldWeight, "x", "x"},
        {kFieldExercise, "xx", "xx"},
        {kFieldEvents, "Party", "Party"},
        {kFieldEvents, "", std::nullopt},
        {kFieldHome, QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        PimDateEntry entry(20240305);
        entry.setValue(QStringLiteral("before"), c.field);
        entry.setValue(c.value, c.field);
        EXPECT_EQ(entry.fieldValue(c.field), c.stored) << c.field << " " << c.value.toStdString();
        // The mask holds exactly the field's bit while a value remains, for example Events with
        // "Party" gives bit(kFieldEvents), and it holds zero once the value is cleared.
        EXPECT_EQ(entry.fieldMask(), c.stored ? bit(c.field) : 0u) << c.field;
    }
}

// The date text comes from the day index, so the text passed in is discarded, but a non-null set
// still marks the Date bit and a null set clears it.
TEST_F(DateEntry, DateAndPictureFieldsAreDerivedButMarkTheMask) {
    PimDateEntry entry(20240229);
    entry.setValue(QStringLiteral("ignored"), kFieldDate);
    EXPECT_EQ(entry.fieldValue(kFieldDate), QStringLiteral("2024 February 29\tThursday"));
    EXPECT_EQ(entry.fieldMask(), bit(kFieldDate));
    entry.setValue(QString(), kFieldDate);
    EXPECT_EQ(entry.fieldMask(), 0u);

    // Picture stores no text of its own; it reports the check mark only once an image path exists,
    // even though the set already marked its bit.
    entry.setValue(QStringLiteral("some text"), kFieldPicture);
    EXPECT_FALSE(entry.fieldValue(kFieldPicture)) << "the Picture field shows the picture";
    EXPECT_EQ(entry.fieldMask(), bit(kFieldPicture));
    entry.setImagePath(QStringLiteral("/pictures/20240229.jpg"));
    EXPECT_EQ(entry.fieldValue(kFieldPicture), g_checkmark);
}

// The cases span centuries, from 1900 to 2999, and include the leap day of 2024.
TEST_F(DateEntry, DatesNameMonthAndWeekday) {
    const struct {
        int32_t day;
        const char* date;
    } cases[] = {{20240229, "2024 February 29\tThursday"},
                 {20230305, "2023 March 5\tSunday"},
                 {19000101, "1900 January 1\tMonday"},
                 {22000101, "2200 January 1\tWednesday"},
                 {29991231, "2999 December 31\tTuesday"}};
    for (const auto& c : cases)
        EXPECT_EQ(PimDateEntry(c.day).fieldValue(kFieldDate), QString::fromUtf8(c.date));
    EXPECT_EQ(PimDateEntry(20230305).shortDate(), "2023 March 5");
    // Month 13 has no name, so the month part is empty and the two spaces around it remain.
    EXPECT_EQ(PimDateEntry(20231305).shortDate(), "2023  5");
}

// Anniversaries live in g_anniversaries keyed by month*100+day, so 5 March is 305 in every year
// and 6 March is a different key.
TEST_F(DateEntry, AnniversariesAreSharedByEveryYear) {
    PimDateEntry thisYear(20240305);
    const PimDateEntry lastYear(20230305);
    PimDateEntry otherDay(20240306);
    thisYear.setValue(QStringLiteral("Wedding"), kFieldAnniversaries);
    EXPECT_EQ(g_anniversaries.value(305), "Wedding");
    EXPECT_EQ(lastYear.fieldValue(kFieldAnniversaries), QStringLiteral("Wedding"));
    EXPECT_FALSE(otherDay.fieldValue(kFieldAnniversaries));
    EXPECT_EQ(thisYear.fieldMask(), bit(kFieldAnniversaries));
    // Reading the shared value through another year's entry does not set that entry's mask bit.
    EXPECT_EQ(lastYear.fieldMask(), 0u) << "the mask records what went through this entry";

    // Clearing from any year, here 2099, removes the one shared entry, so every year loses it.
    PimDateEntry(20990305).setValue(QString(), kFieldAnniversaries);
    EXPECT_FALSE(thisYear.fieldValue(kFieldAnniversaries));
    EXPECT_TRUE(g_anniversaries.isEmpty());
}

// Only the text before the first comma goes into a completion list, so ", cheese" adds nothing and
// "Toast, jam" adds Toast. A later word differing only in case, such as toast, keeps the first
// spelling, and the list sorts ignoring case.
TEST_F(DateEntry, CompletionListsKeepOneSortedEntryPerWord) {
    PimDateEntry entry(20240305);
    entry.setValue(QStringLiteral(", cheese"), kFieldLunch);
    EXPECT_EQ(entry.fieldValue(kFieldLunch), QStringLiteral(", cheese"));
    EXPECT_TRUE(g_foodAutoCompleteStrings.isEmpty());
    entry.setValue(QStringLiteral("Toast, jam"), kFieldLunch);
    entry.setValue(QStringLiteral("toast"), kFieldBreakfast);
    entry.setValue(QStringLiteral("Pizza, salad"), kFieldDinner);
    entry.setValue(QStringLiteral("apple pie"), kFieldDinner);
    entry.setValue(QStringLiteral("Muesli"), kFieldBreakfast);
    entry.setValue(QString(), kFieldBreakfast);
    EXPECT_EQ(g_foodAutoCompleteStrings, (QStringList{"apple pie", "Muesli", "Pizza", "Toast"}))
        << "nothing is removed when a value is cleared";

    // Movies and Videos share one list, so VERTIGO counts as a case duplicate of Vertigo.
    entry.setValue(QStringLiteral("Vertigo"), kFieldMovies);
    entry.setValue(QStringLiteral("casablanca"), kFieldVideos);
    entry.setValue(QStringLiteral("VERTIGO"), kFieldVideos);
    EXPECT_EQ(g_videoAutoCompleteStrings, (QStringList{"casablanca", "Vertigo"}));

    entry.setValue(QStringLiteral("Kitchen"), kFieldProject1);
    entry.setValue(QStringLiteral("Garden"), kFieldProject2);
    // Weight has no completion list, so Running is added to no list.
    entry.setValue(QStringLiteral("Running"), kFieldWeight);
    EXPECT_EQ(g_project1AutoCompleteStrings, QStringList{"Kitchen"});
    EXPECT_EQ(g_project2AutoCompleteStrings, QStringList{"Garden"});
}

// The loop runs one past each end of the field range, so -1 and kFieldSlotCount are also checked
// to have no list.
TEST_F(DateEntry, CompletionListOfEachField) {
    for (int field = -1; field <= kFieldSlotCount; ++field) {
        const QStringList* expected = nullptr;
        if (field == kFieldBreakfast || field == kFieldLunch || field == kFieldDinner)
            expected = &g_foodAutoCompleteStrings;
        else if (field == kFieldMovies || field == kFieldVideos)
            expected = &g_videoAutoCompleteStrings;
        else if (field == kFieldProject1)
            expected = &g_project1AutoCompleteStrings;
        else if (field == kFieldProject2)
            expected = &g_project2AutoCompleteStrings;
        EXPECT_EQ(AutoCompleteList(field), expected) << field;
    }
}

// Movies and Books join appended titles with "; " and skip a null title. Lunch keeps Soup and
// drops Bread, yet it is still marked in the mask.
TEST_F(DateEntry, AppendingJoinsCatalogueFieldsOnly) {
    PimDateEntry entry(20240305);
    entry.appendValue(QStringLiteral("Vertigo"), kFieldMovies);
    entry.appendValue(QStringLiteral("Casablanca"), kFieldMovies);
    entry.appendValue(QString(), kFieldMovies);
    EXPECT_EQ(entry.fieldValue(kFieldMovies), QStringLiteral("Vertigo; Casablanca"));
    entry.appendValue(QStringLiteral("Dune"), kFieldBooks);
    entry.appendValue(QStringLiteral("Emma"), kFieldBooks);
    EXPECT_EQ(entry.fieldValue(kFieldBooks), QStringLiteral("Dune; Emma"));
    entry.appendValue(QStringLiteral("Soup"), kFieldLunch);
    entry.appendValue(QStringLiteral("Bread"), kFieldLunch);
    EXPECT_EQ(entry.fieldValue(kFieldLunch), QStringLiteral("Soup"));
    EXPECT_EQ(entry.fieldMask(), bit(kFieldMovies) | bit(kFieldBooks) | bit(kFieldLunch));
}

// Field numbers below zero or at kFieldSlotCount and beyond change nothing and read as no value.
TEST_F(DateEntry, FieldNumbersOutsideTheEntryAreIgnored) {
    PimDateEntry entry(20240305);
    entry.setValue(QStringLiteral("x"), kFieldSlotCount);
    entry.setValue(QStringLiteral("x"), -1);
    EXPECT_EQ(entry.fieldMask(), 0u);
    EXPECT_FALSE(entry.fieldValue(24));
    EXPECT_FALSE(entry.fieldValue(-1));
}

// A copy carries the values, mask, weather bits and image path, and changing the copy leaves the
// original as it was.
TEST_F(DateEntry, CopiesAreIndependent) {
    PimDateEntry original(20240305);
    original.setValue(QStringLiteral("Party"), kFieldEvents);
    original.setValue(QStringLiteral("x"), kFieldFun);
    original.setImagePath(QStringLiteral("/pictures/20240305.jpg"));
    original.setWeatherMask(0x05);
    PimDateEntry copy = original;
    EXPECT_EQ(copy.fieldValue(kFieldEvents), QStringLiteral("Party"));
    EXPECT_EQ(copy.fieldValue(kFieldFun), g_checkmark);
    EXPECT_EQ(copy.fieldMask(), original.fieldMask());
    EXPECT_EQ(copy.weatherMask(), 0x05u);
    EXPECT_EQ(copy.imagePath(), original.imagePath());
    copy.setValue(QStringLiteral("Concert"), kFieldEvents);
    copy.setWeatherMask(0);
    EXPECT_EQ(original.fieldValue(kFieldEvents), QStringLiteral("Party"));
    EXPECT_EQ(original.weatherMask(), 0x05u);
}

// Only an entry for yesterday, built while pending titles exist, takes them as its Movies and
// Videos values, joined with "; " and marked in its mask. Entries for today and for two days ago
// get none.
TEST_F(DateEntry, YesterdayStartsWithThePendingTitles) {
    const int32_t yesterday = AddToDayIndex(today(), 0, 0, -1);
    // This entry is built before any pending lists are set, so it gets nothing.
    const PimDateEntry withoutCatalogue(yesterday);
    EXPECT_FALSE(withoutCatalogue.fieldValue(kFieldMovies));

    g_pendingMovies = QStringList{"Vertigo", "Casablanca"};
    g_pendingVideos = QStringList{"Rope"};
    const PimDateEntry entry(yesterday);
    EXPECT_EQ(entry.fieldValue(kFieldMovies), QStringLiteral("Vertigo; Casablanca"));
    EXPECT_EQ(entry.fieldValue(kFieldVideos), QStringLiteral("Rope"));
    EXPECT_EQ(entry.fieldMask(), bit(kFieldMovies) | bit(kFieldVideos));
    EXPECT_FALSE(PimDateEntry(today()).fieldValue(kFieldMovies));
    EXPECT_FALSE(PimDateEntry(AddToDayIndex(today(), 0, 0, -2)).fieldValue(kFieldVideos));
}

// Pending titles are applied only when an entry is built from a day index, so a copy made after
// they are set does not gain them.
TEST_F(DateEntry, CopyOfYesterdaysEntryGainsNoPendingTitles) {
    const int32_t yesterday = AddToDayIndex(today(), 0, 0, -1);
    PimDateEntry entry(yesterday);
    g_pendingMovies = QStringList{"Vertigo"};
    const PimDateEntry copy = entry;
    EXPECT_FALSE(copy.fieldValue(kFieldMovies));
    EXPECT_EQ(copy.fieldMask(), 0u);
}

// With no mover installed, the entry changes its own day.
TEST_F(DateEntry, ChangingTheDayAsksTheMoverFirst) {
    PimDateEntry entry(20240305);
    entry.setDayIndex(20240306);
    EXPECT_EQ(entry.dayIndex(), 20240306) << "an entry outside the list still changes its day";

    int32_t seenOld = 0;
    int32_t seenNew = 0;
    int32_t dayDuringMove = 0;
    const PimDateEntry* seenEntry = nullptr;
    // Once a mover is set, setDayIndex calls it with the old day, the entry and the new day before
    // updating. The mover therefore still sees 20240306 while the entry moves to 20250101.
    SetDayIndexMover([&](int32_t oldDay, PimDateEntry& moved, int32_t newDay) {
        seenOld = oldDay;
        seenNew = newDay;
        seenEntry = &moved;
        dayDuringMove = moved.dayIndex();
    });
    entry.setDayIndex(20250101);
    EXPECT_EQ(seenOld, 20240306);
    EXPECT_EQ(seenNew, 20250101);
    EXPECT_EQ(dayDuringMove, 20240306);
    EXPECT_EQ(seenEntry, &entry);
    EXPECT_EQ(entry.dayIndex(), 20250101);
}

// ResetJournalState empties the anniversaries, acronyms, configurations and completion lists. It
// also sets g_fieldNames to 24 empty names, clears the pending titles, and replaces the test's
// mover with the entry list's own.
TEST_F(DateEntry, ResetPutsTheTablesBackToStartUp) {
    PimDateEntry entry(20240305);
    entry.setValue(QStringLiteral("Wedding"), kFieldAnniversaries);
    entry.setValue(QStringLiteral("Toast"), kFieldLunch);
    g_acronyms.insert(QStringLiteral("BBC"), QStringLiteral("British Broadcasting Corporation"));
    g_configurations.append({0x10, QStringLiteral("Meals")});
    g_fieldNames[3] = QStringLiteral("Morning");
    g_pendingMovies = QStringList{"Vertigo"};
    SetDayIndexMover([](int32_t, PimDateEntry&, int32_t) {});

    ResetJournalState();
    EXPECT_TRUE(g_anniversaries.isEmpty());
    EXPECT_TRUE(g_acronyms.isEmpty());
    EXPECT_TRUE(g_configurations.isEmpty());
    EXPECT_EQ(g_fieldNames, QStringList(24));
    EXPECT_TRUE(g_foodAutoCompleteStrings.isEmpty());
    EXPECT_FALSE(g_pendingMovies);
    EXPECT_FALSE(g_pendingVideos);
    ASSERT_TRUE(dayIndexMover()) << "the entry list's own mover is back";
}

// Words set inside nested CompletionBatch scopes must leave the food list exactly as adding them
// one at a time would, whatever the duplicates, case folding or ordering.
TEST_F(DateEntry, BatchedCompletionWordsEndAsIfAddedOneByOne) {
    // Many words that agree in their first letters or differ only in case,
    // also beyond ASCII: the micro sign folds to a Greek letter and the Kelvin
    // sign to a k, the sharp s and y with diaeresis have no one-unit upper
    // case, the multiplication sign lies among the capitals.
    QStringList many;
    const QStringList starts{"Walked the harbour ",
                             "walked THE HARBOUR ",
                             "Crêpes ",
                             "CRÊPES ",
                             "µ ",
                             "Μ ",
                             "Straße ",
                             "STRASSE ",
                             "ÿ ",
                             "Ÿ ",
                             "K ",
                             "\u212A ",
                             "×",
                             "÷",
                             "🍣 ",
                             "Walked",
                             "walk"};
    // 400 words cycle through the starts, adding i mod 37 and a capital or small accented E. Many
    // of them therefore repeat exactly or differ only in case.
    for (int i = 0; i < 400; ++i)
        many << starts[i % starts.size()] + QString::number(i % 37) +
                    (i % 3 == 0 ? QStringLiteral(" É") : QStringLiteral(" é"));
    // Each case: the words stored before the batch, then those stored inside it.
    const struct {
        QStringList before;
        QStringList inside;
    } cases[] = {
        {{}, {"Toast, jam", "toast", "Pizza", "apple", "TOAST", "pizza, salad", "Apple"}},
        {{"Muesli", "toast"}, {"Toast", "muesli", "Bread", "bread", "Zwieback", "MUESLI"}},
        {{"Crêpes"}, {"crêpes", "CRÊPES", "Éclair", "éclair", "eclair", "Ôat", ", none"}},
        {{"b", "a", "c"}, {}},
        {{}, {"x", "x", "x"}},
        {{"walked the"}, many},
        // Letters that fold beyond Latin-1 or onto it, and long words whose
        // letters are folded eight at a time, with other units among them.
        {{},
         {"sun",
          "\u017Fun",
          "SUN",
          "\u212Aelvin",
          "kelvin",
          "\u00B5g",
          "\u03BCg",
          "\u039CG",
          "stra\u00DFe",
          "STRASSE",
          "\u0178es",
          "\u00FFes",
          "Sushi \U0001F363",
          "sushi \U0001F363",
          "\u03A3\u03BF\u03C6\u03AF\u03B1",
          "\u03C3\u03BF\u03C6\u03AF\u03B1",
          "Walked The Harbour Again",
          "walked the harbour again",
          "WALKED THE HARBOUR AGAIN!",
          "Walked the harb\u00C9",
          "WALKED THE HARB\u00E9",
          "Walked the harbour, late",
          "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`",
          "abcdefghijklmnopqrstuvwxyz{|}~@",
          "@ABCDEFGZ[`abcdefgz{",
          "@abcdefgz[`ABCDEFGZ{"}},
    };
    // The reference list sets every word one by one into Lunch. The second run sets the before
    // words outside any batch and the inside words within the inner batch, then sets the first
    // inside word again in the outer batch.
    for (const auto& c : cases) {
        // Resetting between the two runs makes both lists start empty.
        ResetJournalState();
        PimDateEntry entry(20240305);
        for (const QString& word : c.before + c.inside)
            entry.setValue(word, kFieldLunch);
        const QStringList oneByOne = g_foodAutoCompleteStrings;

        ResetJournalState();
        for (const QString& word : c.before)
            entry.setValue(word, kFieldDinner);
        {
            const CompletionBatch outer;
            {
                const CompletionBatch inner;
                for (const QString& word : c.inside)
                    entry.setValue(word, kFieldBreakfast);
            }
            // For an empty inside list, value(0) is a null string, which clears Lunch instead of
            // adding a word.
            entry.setValue(c.inside.value(0), kFieldLunch);
        }
        // The comparison happens after the outer batch closes, so it checks the list as it stands
        // once batching has ended.
        EXPECT_EQ(g_foodAutoCompleteStrings, oneByOne) << c.inside.join(u'|').toStdString();
    }
}

// Resetting inside an open batch drops Toast and Zwieback queued so far. Only the words set
// afterwards reach the list, sorted, with Toast counted once.
TEST_F(DateEntry, ResetForgetsTheWordsOfAnOpenBatch) {
    PimDateEntry entry(20240305);
    {
        const CompletionBatch batch;
        entry.setValue(QStringLiteral("Toast"), kFieldLunch);
        entry.setValue(QStringLiteral("Zwieback"), kFieldLunch);
        ResetJournalState();
        entry.setValue(QStringLiteral("Soup"), kFieldLunch);
        entry.setValue(QStringLiteral("Bread"), kFieldLunch);
        entry.setValue(QStringLiteral("Toast"), kFieldLunch);
    }
    EXPECT_EQ(g_foodAutoCompleteStrings, (QStringList{"Bread", "Soup", "Toast"}));
}
