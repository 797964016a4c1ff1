/*
 * Tests how PimViewModes selects and orders the journal's days for each view mode, builds each
 * view's header, places a day at a position in a view, maps modes to tabs, and finds entries by
 * text. The fixture builds a fixed ten-year journal, and each expected list comes from a plain
 * linear filter over it. PimTextMatcher is then checked on its own for quote forms, canonical
 * equivalence and locale case folding.
 */
#include "PimViewModes.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "TestSupport.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Day index as yyyymmdd: 14 June 2021 gives 2021 * 10000 + 6 * 100 + 14 = 20210614.
int32_t dayOf(const QDate& date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// A journal from 2015 to 2024 with an entry on every third day of the year,
// on every 5 March, and on 29 February in 2016 and 2020 but not 2024. Every
// seventh entry has Lunch, every eleventh a picture.
class ViewModes : public ::testing::Test {
protected:
    void SetUp() override {
        ResetJournalState();
        int count = 0;
        // Starts on 3 January, the first day whose day of the year divides by three.
        for (QDate date(2015, 1, 3); date.year() <= 2024; date = date.addDays(1)) {
            const bool feb29 = date.month() == 2 && date.day() == 29;
            const bool march5 = date.month() == 3 && date.day() == 5;
            // 29 February is kept except in 2024, where its day of the year, 60, would otherwise
            // keep it. Any other day is kept when its day of the year divides by three or it is 5
            // March.
            if (feb29 ? date.year() == 2024 : date.dayOfYear() % 3 != 0 && !march5)
                continue;
            auto entry = std::make_unique<PimDateEntry>(dayOf(date));
            // count numbers the kept entries from 0, so entries 0, 7, 14 and so on get Lunch; n
            // entries hold (n + 6) / 7 lunches, which a later test relies on.
            if (count % 7 == 0)
                entry->setValue(QStringLiteral("Soup %1").arg(count), kFieldLunch);
            if (count % 11 == 0)
                entry->setImagePath(QStringLiteral("/pictures/%1.jpg").arg(dayOf(date)));
            entry->setValue(QStringLiteral("Walk in the Park"), kFieldEvents);
            dateEntries().insert(std::move(entry));
            ++count;
        }
    }
    void TearDown() override { ResetJournalState(); }

    // The journal's days for which `keep` holds, ascending: the answer worked
    // out without the binary searches of the selection.
    static QList<int32_t> daysWhere(const std::function<bool(int32_t)>& keep) {
        QList<int32_t> days;
        for (const auto& entry : dateEntries()) {
            if (keep(entry->dayIndex()))
                days.append(entry->dayIndex());
        }
        return days;
    }
    static QList<int32_t> reversed(QList<int32_t> days) {
        std::reverse(days.begin(), days.end());
        return days;
    }
    static QList<int32_t> select(int32_t mode, int32_t day, bool descending = false) {
        return SelectDaysForMode(dateEntries(), mode, day, descending);
    }
};

TEST_F(ViewModes, EachModeSelectsItsDaysAndHeader) {
    const int32_t current = 20210614; // a Monday
    // Expected days for the month modes: the first entry of each month, optionally Junes only. day
    // / 100 is the yyyymm part of a day index.
    const auto firstOfEachMonth = [](bool onlyJune) {
        QList<int32_t> days;
        int32_t month = 0;
        for (const auto& entry : dateEntries()) {
            const int32_t day = entry->dayIndex();
            if (day / 100 != month && (!onlyJune || MonthOfDayIndex(day) == 6))
                days.append(day);
            month = day / 100;
        }
        return days;
    };
    const struct {
        int32_t mode;
        QList<int32_t> expected;
        const char* header;
    } cases[] = {
        {kViewMonth, daysWhere([](int32_t d) { return d / 100 == 202106; }), "June 2021"},
        {kViewYear, daysWhere([](int32_t d) { return d / 10000 == 2021; }), "2021"},
        {kViewSameDay, daysWhere([](int32_t d) { return d % 10000 == 614; }), "June 14"},
        {kViewWeekday, daysWhere([](int32_t d) {
             return QDate(d / 10000, d / 100 % 100, d % 100).dayOfWeek() == Qt::Monday;
         }),
         "Monday"},
        {kViewAllMonths, firstOfEachMonth(false), "June 2021"},
        {kViewMonthEveryYear, firstOfEachMonth(true), "June 2021"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(select(c.mode, current), c.expected);
        // The header for the current day; while find results are shown, a fixed title replaces it.
        EXPECT_EQ(ViewModeString(c.mode, current, false), QString::fromUtf8(c.header));
        EXPECT_EQ(ViewModeString(c.mode, current, true), QStringLiteral("Find results"));
    }
    // Ten years of twelve months, each month with an entry, give 120 first days.
    EXPECT_EQ(firstOfEachMonth(false).size(), 120);
    // 7 is none of the six modes, so nothing is selected and no header is given.
    EXPECT_TRUE(select(7, current).isEmpty());
    EXPECT_EQ(ViewModeString(7, current, false), QString());
}

TEST_F(ViewModes, DescendingOrderTurnsTheDayModesOnly) {
    // In descending order, the day modes give exactly the ascending list reversed.
    for (const int32_t mode : {kViewMonth, kViewYear, kViewSameDay, kViewWeekday})
        EXPECT_EQ(select(mode, 20210615, true), reversed(select(mode, 20210615))) << mode;
    // The month modes stay ascending even when descending order is asked for.
    for (const int32_t mode : {kViewAllMonths, kViewMonthEveryYear}) {
        const QList<int32_t> days = select(mode, 20210615, true);
        EXPECT_TRUE(std::is_sorted(days.begin(), days.end())) << mode;
    }
    // Every year has a 5 March entry, so there are ten days, newest first.
    const QList<int32_t> march5 = select(kViewSameDay, 20180305, true);
    ASSERT_EQ(march5.size(), 10);
    EXPECT_EQ(march5.front(), 20240305);
    EXPECT_EQ(march5.back(), 20150305);
}

TEST_F(ViewModes, SameDayOn29FebruaryShowsOnlyLeapYearsWithAnEntry) {
    // 2024 has no 29 February entry, so only 2016 and 2020 appear, and no other day stands in for
    // it.
    EXPECT_EQ(select(kViewSameDay, 20200229), (QList<int32_t>{20160229, 20200229}));
    EXPECT_EQ(ViewModeString(kViewSameDay, 20200229, false), QStringLiteral("February 29"));
}

TEST_F(ViewModes, YearModeMovesACurrentDayOutsideTheJournalIntoIt) {
    // The current day is passed by reference: year mode moves a day before the journal onto the
    // first entry, and a day after it onto the last entry.
    int32_t before = 20100505;
    const QList<int32_t> first = SelectDaysForMode(dateEntries(), kViewYear, before, false);
    EXPECT_EQ(before, 20150103);
    EXPECT_EQ(first, daysWhere([](int32_t d) { return d / 10000 == 2015; }));

    int32_t after = 20300101;
    const QList<int32_t> last = SelectDaysForMode(dateEntries(), kViewYear, after, false);
    EXPECT_EQ(after, dateEntries().at(dateEntries().count() - 1).dayIndex());
    EXPECT_EQ(YearOfDayIndex(last.front()), 2024);

    // Other modes leave such a day alone and show nothing.
    int32_t month = 20100505;
    EXPECT_TRUE(SelectDaysForMode(dateEntries(), kViewMonth, month, false).isEmpty());
    EXPECT_EQ(month, 20100505);
}

TEST_F(ViewModes, EmptyJournalShowsNothingAndCurrentDayZeroMeansToday) {
    // With no entries, every mode from kViewMonth to kViewMonthEveryYear selects nothing.
    dateEntries().clear();
    int32_t day = 20210615;
    for (int32_t mode = kViewMonth; mode <= kViewMonthEveryYear; ++mode)
        EXPECT_TRUE(SelectDaysForMode(dateEntries(), mode, day, false).isEmpty());
    dateEntries().insert(std::make_unique<PimDateEntry>(20210615));
    int32_t zero = 0;
    // A current day of 0 is replaced by today's day index.
    SelectDaysCore(dateEntries(), kViewMonth, zero);
    EXPECT_EQ(zero, DayIndexForDate(QDateTime::currentDateTime()));
}

TEST_F(ViewModes, PositionForDayCountsFromTheFirstEntry) {
    // The first entry is 3 January 2015, a Saturday.
    const struct {
        int32_t mode;
        int32_t day;
        uint64_t position;
    } cases[] = {
        {kViewMonth, 20150103, 0},      {kViewMonth, 20150201, 1},
        {kViewMonth, 20171231, 35},     {kViewMonth, 20100101, 0},
        {kViewYear, 20240301, 9},       {kViewMonthEveryYear, 20150731, 0},
        {kViewSameDay, 20240101, 0},    {kViewSameDay, 20240229, 59},
        {kViewSameDay, 20230301, 60},   {kViewSameDay, 20240301, 60},
        {kViewSameDay, 20241231, 365},  {kViewWeekday, 20150103, 6},
        {kViewWeekday, 20150104, 0},    {kViewAllMonths, 20150115, 0},
        {kViewAllMonths, 20160115, 12}, {0, 20160115, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionForDay(c.mode, c.day), c.position) << c.mode << " " << c.day;
    dateEntries().clear();
    // With an empty journal there is no first entry, and the position is 0.
    EXPECT_EQ(PositionForDay(kViewYear, 20240301), 0u);
}

TEST_F(ViewModes, QuestionMarkFindsEveryDayWithAValueInTheField) {
    const QList<int32_t> all = AllDays(dateEntries(), false);
    // "?" with allowAny matches every day whose field holds a value.
    const QList<int32_t> lunch =
        FindMatchingDays(dateEntries(), all, QStringLiteral("?"), kFieldLunch, true);
    EXPECT_EQ(lunch, daysWhere([](int32_t d) {
                  return dateEntries().findDay(d)->fieldValue(kFieldLunch).has_value();
              }));
    EXPECT_EQ(lunch.size(), (all.size() + 6) / 7);

    const QList<int32_t> pictures =
        FindMatchingDays(dateEntries(), all, QStringLiteral("anything"), kFieldPicture, true);
    EXPECT_EQ(pictures.size(), (all.size() + 10) / 11);
    // Taking the days in descending order gives the same matches reversed.
    EXPECT_EQ(FindMatchingDays(dateEntries(), AllDays(dateEntries(), true), QStringLiteral("?"),
                               kFieldLunch, true),
              reversed(lunch));
}

TEST(FindMatchingDays, FindsTheDaysEntryMatchesCriteriaMatches) {
    ResetJournalState();
    GenerateJournal(2, 5);
    // Anniversaries are keyed by month and day, so 314 stands for 14 March.
    g_anniversaries.insert(314, QStringLiteral("Pi Day"));
    dateEntries().findDay(19860704)->setValue(QStringLiteral("Straße CAFÉ ünï"), kFieldEvents);
    const QList<int32_t> all = AllDays(dateEntries(), true);
    const struct {
        const char* text;
        int32_t field;
        bool ignoreCase;
    } cases[] = {{"the", PimPrefController::kFindAllFields, true},
                 {"The", PimPrefController::kFindAllFields, false},
                 {"caf\u00E9", PimPrefController::kFindAllFields, true},
                 {"STRASSE", PimPrefController::kFindAllFields, true},
                 {"stra\u00DFe caf\u00C9", kFindEvents, true},
                 {"\u1F363", kFindMeals, true},
                 {"pi day", kFindEvents, true},
                 {"pi day", kFieldAnniversaries, false},
                 {"Pi Day", kFieldAnniversaries, false},
                 {"jul", kFieldDate, true},
                 {"vertigo", kFindCultural, true},
                 {"<draft>", kFindProjects, true},
                 {"no such words", PimPrefController::kFindAllFields, true}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        QList<int32_t> expected;
        // The reference list comes from applying EntryMatchesCriteria with allowAny on to each day
        // in turn, and FindMatchingDays must agree with it in every case.
        for (const int32_t day : all) {
            if (EntryMatchesCriteria(*dateEntries().findDay(day), text, c.field, c.ignoreCase,
                                     true))
                expected.append(day);
        }
        EXPECT_EQ(FindMatchingDays(dateEntries(), all, text, c.field, c.ignoreCase), expected);
    }
    ResetJournalState();
}

TEST_F(ViewModes, EntryMatchesCriteriaSearchesTheFieldsOfItsCode) {
    PimDateEntry entry(20200101);
    entry.setValue(QStringLiteral("Pasta with Pesto"), kFieldDinner);
    entry.setValue(QStringLiteral("Met Anna"), kFieldSpecialEvents);
    // Group codes search their member fields: kFindMeals covers dinner and kFindEvents covers
    // special events. "?" needs allowAny and a value in the field, and empty text never matches.
    // The date is searched only through kFieldDate, not through kFindAllFields.
    const struct {
        const char* text;
        int32_t field;
        bool ignoreCase;
        bool allowAny;
        bool expected;
    } cases[] = {
        {"pesto", kFieldDinner, true, true, true},
        {"pesto", kFieldDinner, false, true, false},
        {"Pesto", kFieldLunch, true, true, false},
        {"Pesto", kFindMeals, false, true, true},
        {"Pesto", kFindEvents, false, true, false},
        {"Anna", kFindEvents, false, true, true},
        {"Anna", PimPrefController::kFindAllFields, false, true, true},
        {"?", kFieldDinner, true, true, true},
        {"?", kFieldDinner, true, false, false},
        {"?", kFieldLunch, true, true, false},
        {"", kFieldDinner, true, true, false},
        {"2020", PimPrefController::kFindAllFields, true, true, false},
        {"2020", kFieldDate, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryMatchesCriteria(entry, QString::fromUtf8(c.text), c.field, c.ignoreCase,
                                       c.allowAny),
                  c.expected)
            << c.text << " in " << c.field;
    }
}

TEST_F(ViewModes, EntryMatchesCriteriaWithARangeSearchesFromItsStart) {
    PimDateEntry entry(20200101);
    entry.setValue(QStringLiteral("tea, tea and more tea"), kFieldBreakfast);
    entry.setValue(QStringLiteral("tea"), kFieldLunch);
    // range.location is where the search starts: from 1, the next "tea" in breakfast is at 5 and
    // is 3 long.
    PimTextRange range{1, 0};
    ASSERT_TRUE(
        EntryMatchesCriteria(entry, QStringLiteral("tea"), kFindMeals, true, false, &range));
    EXPECT_EQ(range.location, 5);
    EXPECT_EQ(range.length, 3);
    // Lunch is not longer than the start and is skipped.
    range = {18, 0};
    ASSERT_TRUE(
        EntryMatchesCriteria(entry, QStringLiteral("tea"), kFindMeals, true, false, &range));
    EXPECT_EQ(range.location, 18);
    // From 18 the last "tea" in breakfast is found at 18; from 19 nothing is left in either field.
    range = {19, 0};
    EXPECT_FALSE(
        EntryMatchesCriteria(entry, QStringLiteral("tea"), kFindMeals, true, false, &range));
    range = {0, 0};
    // "?" with a range reports the whole value, from 0 for its length of 3.
    ASSERT_TRUE(EntryMatchesCriteria(entry, QStringLiteral("?"), kFieldLunch, true, true, &range));
    EXPECT_EQ(range.location, 0);
    EXPECT_EQ(range.length, 3);
}

TEST(ViewSegments, TabsAndModesMapBothWays) {
    // Indexed by mode - 1 across the six modes; -1 marks a mode with no tab, and any other value
    // is the mode's tab.
    const int tabs[] = {-1, 3, 1, 0, 2, -1};
    for (int32_t mode = kViewMonth; mode <= kViewMonthEveryYear; ++mode) {
        EXPECT_EQ(ViewSegmentForMode(mode), tabs[mode - 1]) << mode;
        if (tabs[mode - 1] >= 0) {
            EXPECT_EQ(ModeForViewSegment(tabs[mode - 1]), mode);
        }
    }
    // 7 is a tab number with no mode of its own, and it maps to kViewSameDay.
    EXPECT_EQ(ModeForViewSegment(7), kViewSameDay);
    // Only the two month modes show months.
    EXPECT_TRUE(ShowingMonths(kViewAllMonths));
    EXPECT_TRUE(ShowingMonths(kViewMonthEveryYear));
    EXPECT_FALSE(ShowingMonths(kViewSameDay));
}

} // namespace

namespace {

// Straight and curly quotes and apostrophes are one character to the search,
// in both directions, with and without regard to case; the match keeps the
// value's positions.
TEST(PimTextMatcher, QuotesMatchInEitherForm) {
    // at is the match's position in the value, or -1 for none. Each case is checked directly and
    // through EntryMatchesCriteria; the range length equals the text's length because every quote
    // is one character in either form.
    const struct {
        const char* text;
        const char* value;
        bool ignoreCase;
        qsizetype at;
    } cases[] = {
        {"anna's", "Anna\u2019s soup", true, 0},
        {"anna's", "Anna\u2019s soup", false, -1},
        {"Anna\u2019s", "Anna's soup", false, 0},
        {"ANNA\u2018S", "anna\u2019s soup", true, 0},
        {"\"best\"", "the \u201Cbest\u201D", false, 4},
        {"\u201Cbest\u201D", "the \"best\"", false, 4},
        {"\u201Dbest\u201C", "the \"BEST\"", true, 4},
        {"it's \"x\"", "It\u2019s \u201Cx\u201D", true, 0},
        {"'", "a \u201Cb\u201D", false, -1},
        {"\"", "a \u2018b\u2019", false, -1},
        {"soup", "Anna\u2019s soup", false, 7},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE(text.toStdString() + " in " + value.toStdString());
        EXPECT_EQ(PimTextMatcher(text, c.ignoreCase).indexIn(value), c.at);
        PimDateEntry entry(20240101);
        entry.setValue(value, kFieldLunch);
        PimTextRange range;
        EXPECT_EQ(EntryMatchesCriteria(entry, text, kFieldLunch, c.ignoreCase, false, &range),
                  c.at >= 0);
        if (c.at >= 0) {
            EXPECT_EQ(range.location, c.at);
            EXPECT_EQ(range.length, text.size());
        }
    }
}

// A letter with its marks composed or decomposed is one text to the search
// (canonical equivalence); the range found is the one in the value as stored,
// whatever its length, and a search goes on after it.
TEST(PimTextMatcher, CanonicallyEquivalentTextsMatch) {
    // A found length of 0 means no match, and from is the position the search starts at. Lengths
    // count the value's own code units: Grüne found in the decomposed value is 6 long, and in the
    // precomposed one 5.
    const struct {
        const char* text;
        const char* value;
        bool ignoreCase;
        PimTextRange found; // length 0: no match
        qsizetype from = 0;
    } cases[] = {
        {"Gr\u00FCne", "die Gru\u0308ne Tante", false, {4, 6}},
        {"Gru\u0308ne", "die Gr\u00FCne Tante", false, {4, 5}},
        {"GRU\u0308NE", "gr\u00FCne", true, {0, 5}},
        {"\u00FC", "u\u0308 und u\u0308", false, {7, 2}, 1},
        {"\u00FC", "u\u0308 und u\u0308", false, {0, 2}},
        // A mark is searched with its letter, not alone: "u" is not "ü".
        {"u", "u\u0308ber", false, {}},
        {"Gr\u00FCne", "Grune", false, {}},
        // Marks in either order are the same text; the range holds both.
        {"a\u0323\u0302", "xa\u0302\u0323y", false, {1, 3}},
        {"\u1EAD", "xa\u0302\u0323y", false, {1, 3}},
        // Hangul syllables and their jamo.
        {"\uD55C", "\u1112\u1161\u11AB\uAE00", false, {0, 3}},
        {"\uAE00", "\u1112\u1161\u11AB\uAE00", false, {3, 1}},
        {"\u00E9t\u00E9", "\U0001F600 e\u0301te\u0301", false, {3, 5}},
    };
    // In the last case the emoji takes two UTF-16 units and the space one, so the match starts at
    // 3 and spans e, mark, t, e, mark, a length of 5.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE(text.toStdString() + " in " + value.toStdString());
        const std::optional<PimTextRange> found =
            PimTextMatcher(text, c.ignoreCase).match(value, c.from);
        ASSERT_EQ(found.has_value(), c.found.length > 0);
        if (!found)
            continue;
        EXPECT_EQ(found->location, c.found.location);
        EXPECT_EQ(found->length, c.found.length);
    }
}

// Case is folded by the rules of the locale's language: Turkish pairs the
// dotted and the dotless i as it writes them (I with ı, İ with i), every
// other language as Unicode's folding does (I with i), and a match's range
// is the value's, however the letters were folded or composed.
TEST(PimTextMatcher, CaseIsFoldedByTheRulesOfTheLocalesLanguage) {
    // Puts the default locale back when the test ends, since each case changes it.
    const ScopedLocale keptLocale;
    const struct {
        const char* locale;
        const char* text;
        const char* value;
        PimTextRange found; // length 0: no match
    } cases[] = {
        {"tr_TR", "izmir", "Gezi: \u0130ZM\u0130R", {6, 5}},
        {"tr_TR", "\u0130ZM\u0130R", "izmir'e", {0, 5}},
        {"tr_TR", "ILGAZ", "Da\u011F: \u0131lgaz", {5, 5}},
        {"tr_TR", "\u0131lgaz", "ILGAZ", {0, 5}},
        {"tr_TR", "izmir", "I\u0307ZMI\u0307R", {0, 7}},
        {"tr_TR", "izmir", "IZMIR", {}},
        {"tr_TR", "ILGAZ", "ilgaz", {}},
        {"az_AZ", "ilham", "\u0130LHAM", {0, 5}},
        {"en_US", "I", "big", {1, 1}},
        {"en_US", "BIG", "a big one", {2, 3}},
        {"en_US", "izmir", "\u0130ZM\u0130R", {}},
        {"de_DE", "STRASSE", "Die stra\u00DFe", {}},
        {"de_DE", "GR\u00DC\u1E9EE", "gr\u00FC\u00DFe", {0, 5}},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString text = QString::fromUtf8(c.text);
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE(std::string(c.locale) + ": " + text.toStdString() + " in " +
                     value.toStdString());
        const std::optional<PimTextRange> found = PimTextMatcher(text, true).match(value);
        EXPECT_EQ(found.has_value(), c.found.length > 0);
        // A case that expects no match, or a match that failed, has no range to check.
        if (!found || c.found.length == 0)
            continue;
        EXPECT_EQ(found->location, c.found.location);
        EXPECT_EQ(found->length, c.found.length);
        // Every matching case differs somewhere in letter case, so a case-sensitive matcher must
        // find nothing.
        EXPECT_FALSE(PimTextMatcher(text, false).match(value));
    }
}

} // namespace
