/*
 * Checks the day index, a date packed into an int32_t as year × 10000 + month × 100 + day, against
 * the leap rule, QDate and fixed tables. It covers month lengths, month counts, weekdays, moves by
 * years, months and days, Easter, conversion to and from local-midnight QDateTime, QVariant
 * storage and digit parsing. Hand-picked cases pin down the edges, while two sweeps compare every
 * month from 1900 to 3000 and 20000 seeded random moves against QDate.
 */
#include "DayIndex.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <random>

namespace {
// Packs a QDate the same way as the index, so 2024-02-29 gives 2024 × 10000 + 2 × 100 + 29 =
// 20240229.
int32_t indexOf(QDate date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}
} // namespace

TEST(DayIndex, MonthLengthsFollowTheLeapRule) {
    // Only the year and month count, so 20230210 still gives 28, and month 0 or 13 gives 0 days;
    // 1900 and 2100 are common years and 2000 is a leap year.
    const struct {
        int32_t dayIndex;
        int32_t days;
    } cases[] = {{20000215, 29}, {20240201, 29}, {19000201, 28}, {21000201, 28}, {20230210, 28},
                 {20240131, 31}, {20240430, 30}, {20241231, 31}, {20240001, 0},  {20241301, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LastDayOfMonth(c.dayIndex), c.days) << c.dayIndex;
}

// Both end months are counted and the order does not matter: March 2023 to November 2024 is 10 +
// 11 = 21, and 31 December to 1 January is 2.
TEST(DayIndex, MonthsBetweenCountsBothMonthsInEitherOrder) {
    EXPECT_EQ(MonthsBetweenDays(20241115, 20230310), 21);
    EXPECT_EQ(MonthsBetweenDays(20230310, 20241115), 21);
    EXPECT_EQ(MonthsBetweenDays(20240101, 20241231), 12);
    EXPECT_EQ(MonthsBetweenDays(20240101, 20240131), 1);
    EXPECT_EQ(MonthsBetweenDays(20231231, 20240101), 2);
}

// Weekdays run from 0 on Sunday to 6, as QDate's dayOfWeek() modulo 7 does, so a Monday gives 1;
// the day part is ignored, and month 13 gives the same weekday as January of that year.
TEST(DayIndex, WeekdayOfTheFirstOfTheMonth) {
    EXPECT_EQ(WeekdayStartMonth(20240101), 1);
    EXPECT_EQ(WeekdayStartMonth(20240315), 5);
    EXPECT_EQ(WeekdayStartMonth(19000101), 1);
    EXPECT_EQ(WeekdayStartMonth(21010101), 6);
    EXPECT_EQ(WeekdayStartMonth(22000201), 6);
    EXPECT_EQ(WeekdayStartMonth(20241301), WeekdayStartMonth(20240101));
}

TEST(DayIndex, WeekdayIsRightForEveryMonthOfEveryAcceptedYear) {
    for (int year = 1900; year <= 3000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int expected = QDate(year, month, 1).dayOfWeek() % 7;
            // Day 15 is passed rather than day 1, so a right answer shows that only the year and
            // month decide it.
            ASSERT_EQ(WeekdayStartMonth(year * 10000 + month * 100 + 15), expected)
                << year << "-" << month;
        }
    }
    // Years past 9999 are checked too, up to 214748, where 214748 × 10000 + 301 = 2147480301 still
    // fits in int32_t.
    for (const int year : {1, 400, 1582, 1600, 9999, 100000, 214748})
        EXPECT_EQ(WeekdayStartMonth(year * 10000 + 301), QDate(year, 3, 1).dayOfWeek() % 7) << year;
}

TEST(DayIndex, MovesByYearsMonthsAndDays) {
    // Where a result would fall before year 1 or past the largest index, the start comes back
    // unchanged: 2147481231 plus one day would need 2147490101, which is above INT32_MAX.
    const struct {
        int32_t from, years, months, days, to;
    } cases[] = {
        {20240229, 1, 0, 0, 20250228},     // leap day into a common year
        {20240229, 4, 0, 0, 20280229},     //
        {20240229, 0, 0, 365, 20250228},   //
        {20240131, 0, 1, 0, 20240229},     // a month move stays inside the month
        {20230131, 0, 1, 0, 20230228},     //
        {20240115, 0, -1, 0, 20231215},    // back over the year boundary
        {20240115, 0, -12, 0, 20230115},   //
        {20240115, 0, -13, 0, 20221215},   //
        {20241115, 0, 2, 0, 20250115},     //
        {20240130, 0, 0, 2, 20240201},     // month end
        {20241231, 0, 0, 1, 20250101},     // year end
        {20250101, 0, 0, -1, 20241231},    //
        {20240305, 0, 0, -6, 20240228},    // back over a leap February
        {19000305, 0, 0, -6, 19000227},    // 1900 is no leap year
        {20000305, 0, 0, -5, 20000229},    // 2000 is one
        {20240301, 0, 0, -1, 20240229},    //
        {20240315, 0, 0, -74, 20240101},   //
        {20240315, 0, 0, -366, 20230315},  //
        {20240101, 1, 1, 1, 20250202},     // all three at once
        {20240331, 0, -1, 1, 20240301},    // the day is cut before days are added
        {10101, -1, 0, 0, 10101},          // year 0 does not exist
        {10101, 0, 0, -1, 10101},          //
        {20240101, -2024, 0, 0, 20240101}, //
        {0, 0, 0, 5, 0},                   // no day stays no day
        {2147481231, 0, 0, 1, 2147481231}, // the last day an index can hold
        {20240101, 300000, 0, 0, 20240101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddToDayIndex(c.from, c.years, c.months, c.days), c.to)
            << c.from << " " << c.years << "y " << c.months << "m " << c.days << "d";
}

TEST(DayIndex, MovesAgreeWithQDate) {
    // The fixed seed gives the same 20000 cases on every run, and the start days span 1800 to
    // about 2199.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> dayNumber(0, 400 * 365);
    std::uniform_int_distribution<int> step(-800, 800);
    for (int i = 0; i < 20000; ++i) {
        const QDate start = QDate(1800, 1, 1).addDays(dayNumber(random));
        // Dividing by ten keeps the month steps within ±80.
        const int months = step(random) / 10;
        const int days = step(random);
        const QDate expected = start.addMonths(months).addDays(days);
        // Both months / 12 and months % 12 truncate toward zero and so share a sign, for example
        // −25 splits into −2 years and −1 month, the same total that QDate::addMonths moves by;
        // both sides move the months before the days.
        ASSERT_EQ(AddToDayIndex(indexOf(start), months / 12, months % 12, days), indexOf(expected))
            << start.toString(Qt::ISODate).toStdString() << " " << months << "m " << days << "d";
    }
}

TEST(DayIndex, EasterOverSeveralCenturies) {
    const int32_t easters[] = {15830410, 17000411, 18180322, 19000415, 19430425, 19540418,
                               19610402, 20000423, 20080323, 20110424, 20190421, 20240331,
                               20250420, 20380425, 21000328, 22850322, 24000416, 30000413};
    for (const int32_t easter : easters) {
        // Stripping the month and day, as in 20240331 / 10000 × 10000 = 20240000, shows that both
        // 31 December and 1 January of a year give that year's Easter.
        EXPECT_EQ(CalculateEaster(easter / 10000 * 10000 + 1231), easter);
        EXPECT_EQ(CalculateEaster(easter / 10000 * 10000 + 101), easter);
    }
}

TEST(DayIndex, DatesConvertAtLocalMidnight) {
    const QDateTime date = DateForDayIndex(20240229);
    EXPECT_EQ(date.date(), QDate(2024, 2, 29));
    EXPECT_EQ(date.time(), QTime(0, 0));
    EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(DayIndexForDate(date), 20240229);
    EXPECT_EQ(DayIndexForDate(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))), 20231231);
    // Day 0 falls back to the last day of the month before, and month 13 rolls to January of the
    // next year; the time of day is dropped, and an invalid QDateTime gives index 0.
    EXPECT_EQ(DateForDayIndex(20240300).date(), QDate(2024, 2, 29));
    EXPECT_EQ(DateForDayIndex(20241301).date(), QDate(2025, 1, 1));
    EXPECT_EQ(DayIndexForDate(QDateTime()), 0);
}

TEST(DayIndex, DayIndexesRideInAVariantAsUnsigned32Bits) {
    const QVariant number = numberWithDayIndex(20240305);
    EXPECT_EQ(number.metaType(), QMetaType::fromType<uint32_t>());
    // The index travels as a uint32_t, and small values such as 305 come back unchanged.
    EXPECT_EQ(dayIndexValue(number), 20240305);
    EXPECT_EQ(dayIndexValue(numberWithDayIndex(305)), 305);
}

TEST(DayIndex, ExtractValidIntegerTakesDigitsThatFit) {
    const struct {
        const char* text;
        bool valid;
        uint64_t value;
    } cases[] = {
        {"", true, 0},
        {"0042", true, 42},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 99}, // one past the largest: refused, not wrapped
        {"99999999999999999999999", false, 99},
        {"12a", false, 99},
        {"-1", false, 99},
        {" 1", false, 99},
    };
    for (const auto& c : cases) {
        // The parsed values in the table are never 99, so finding 99 afterwards proves that a
        // refused text leaves the output untouched; an empty text is valid and yields 0.
        uint64_t value = 99;
        EXPECT_EQ(ExtractValidInteger(QString::fromLatin1(c.text), value), c.valid) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
