/*
 * Tests HolidayName, which maps a yyyymmdd day index to the name of a US holiday or to none. A
 * fixed table checks single days, including days in years before some rules applied and the clash
 * of Easter with 1 April. A calendar walk then checks that from 1974 to 2040 each holiday is named
 * once a year and falls on its weekday.
 */
#include "PimHolidays.h"

#include <QDate>
#include <QMap>
#include <gtest/gtest.h>

namespace {

struct HolidayCase {
    int32_t day;
    const char* holiday; // null: no holiday
};

// Day indexes are yyyymmdd. The 1970 rows without a name fall on days that rules starting only in
// 1974 would otherwise name.
constexpr HolidayCase kHolidays[] = {
    {19700202, "Groundhog Day"},
    {19700119, nullptr}, // a third Monday before the rule began
    {19750120, "Martin Luther King Day"},
    {20240115, "Martin Luther King Day"},
    {20240101, "New Year's Day"},
    {20240214, "St. Valentine's Day"},
    {20240219, "President's Day"},
    {19700216, nullptr},
    {20240317, "St. Patrick's Day"},
    {20240331, "Easter"},
    {20250420, "Easter"},
    {20160327, "Easter"},
    {20180401, "Easter"}, // Easter on 1 April wins
    {20190401, "April Fool's Day"},
    {20240527, "Memorial Day"},
    {20210531, "Memorial Day"}, // May with five Mondays
    {20240512, "Mother's Day"},
    {20240614, "Flag Day"},
    {20240616, "Father's Day"},
    {20240704, "Independence Day"},
    {20240902, "Labor Day"},
    {19700907, nullptr},
    {20241031, "Halloween"},
    {20241014, "Columbus Day"},
    {20241111, "Veterans' Day"},
    {19701111, nullptr},
    {20231123, "Thanksgiving"},
    {20241128, "Thanksgiving"},
    {20161108, "Election Day"}, // the first Tuesday was the 1st
    {20201103, "Election Day"},
    {20241105, "Election Day"},
    {20241225, "Christmas"},
    {20240102, nullptr},
    {20240801, nullptr},
};

TEST(Holidays, NamesTheHolidaysOfEachRule) {
    for (const HolidayCase& c : kHolidays) {
        const std::optional<QString> name = HolidayName(c.day);
        if (c.holiday)
            EXPECT_EQ(name, QString::fromLatin1(c.holiday)) << c.day;
        else
            EXPECT_FALSE(name) << c.day << " " << name.value_or(QString()).toStdString();
    }
}

// Counts the named days of every year by walking the calendar.
QMap<QString, int> holidaysOfYear(int year) {
    // Each day index is built as year*10000 + month*100 + day, so 17 March 2024 gives 20240317.
    QMap<QString, int> counts;
    for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
        if (const auto name = HolidayName(year * 10000 + date.month() * 100 + date.day()))
            ++counts[*name];
    }
    return counts;
}

TEST(Holidays, EveryHolidayFallsOnceAYearOnItsWeekday) {
    const QMap<QString, int> weekdays{
        {QStringLiteral("Martin Luther King Day"), Qt::Monday},
        {QStringLiteral("President's Day"), Qt::Monday},
        {QStringLiteral("Easter"), Qt::Sunday},
        {QStringLiteral("Memorial Day"), Qt::Monday},
        {QStringLiteral("Mother's Day"), Qt::Sunday},
        {QStringLiteral("Father's Day"), Qt::Sunday},
        {QStringLiteral("Labor Day"), Qt::Monday},
        {QStringLiteral("Columbus Day"), Qt::Monday},
        {QStringLiteral("Thanksgiving"), Qt::Thursday},
        {QStringLiteral("Election Day"), Qt::Tuesday},
    };
    for (int year = 1974; year <= 2040; ++year) {
        const QMap<QString, int> counts = holidaysOfYear(year);
        // April Fool's Day is lost in the years whose Easter is 1 April.
        const bool easterOnFirstApril = HolidayName(year * 10000 + 401) == u"Easter";
        EXPECT_EQ(counts.size(), easterOnFirstApril ? 19 : 20) << year;
        // Each name must occur exactly once, so a rule that fires on two days fails here.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            EXPECT_EQ(it.value(), 1) << year << " " << it.key().toStdString();
        // Checks every named day's weekday against the table; holidays with a fixed date are not
        // in the table and are skipped.
        for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
            const auto name = HolidayName(year * 10000 + date.month() * 100 + date.day());
            if (name && weekdays.contains(*name)) {
                EXPECT_EQ(date.dayOfWeek(), weekdays[*name]) << date.toString().toStdString();
            }
        }
    }
}

TEST(Holidays, RulesOfNineteenSeventyFourOnlyFromThen) {
    const QMap<QString, int> counts = holidaysOfYear(1973);
    for (const char* modern : {"Martin Luther King Day", "President's Day", "Labor Day",
                               "Columbus Day", "Veterans' Day"})
        EXPECT_FALSE(counts.contains(QString::fromLatin1(modern))) << modern;
    // In 1973 the five rules above are absent, leaving 15 names.
    EXPECT_EQ(counts.size(), 15);
}

} // namespace
