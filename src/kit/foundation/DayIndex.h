// The day index: one integer per calendar day, year × 10000 + month × 100 +
// day in the Gregorian calendar (25 December 2017 is 20171225, 0 is no day).
// All of the journal's date arithmetic works on it; dates as QDateTime appear
// only at the two conversion functions.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <cstdint>

// Days per month, indexed by month; February holds 29 and LastDayOfMonth
// takes one off outside leap years.
inline constexpr std::array<int32_t, 13> daysInMonth{0,  31, 29, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

// Parts of a day index, taken with division that truncates toward zero.
constexpr int32_t YearOfDayIndex(int32_t dayIndex) {
    return dayIndex / 10000;
}
constexpr int32_t MonthOfDayIndex(int32_t dayIndex) {
    return (dayIndex / 100) % 100;
}
constexpr int32_t DayOfDayIndex(int32_t dayIndex) {
    return dayIndex % 100;
}

constexpr bool IsLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of the index's month (28-31); 0 for a month outside 1-12.
int32_t LastDayOfMonth(int32_t dayIndex);
// The day index of the date's year, month and day in local time.
int32_t DayIndexForDate(const QDateTime& date);
// The day index of the current local date.
int32_t TodayDayIndex();
// Local midnight at the start of the day. Out-of-range months and days roll
// over as a calendar does (day 0 is the last day of the month before).
QDateTime DateForDayIndex(int32_t dayIndex);
// "m/d/y" or "d/m/y" after the locale's short date order; with `padded` the
// day and month get two digits. Indexes from -9999 to 9999 give "<Unknown>".
QString FormatDayIndex(int32_t dayIndex, bool padded);
// Calendar months from the earlier to the later day, both counted; either order.
int32_t MonthsBetweenDays(int32_t first, int32_t second);
// Weekday (0 Sunday ... 6 Saturday) of the first day of the index's month.
// Every year of the proleptic Gregorian calendar is answered; a month outside
// 1-12 answers for January.
int32_t WeekdayStartMonth(int32_t dayIndex);
// Weekday (0 Sunday ... 6 Saturday) of the day itself.
int32_t WeekdayOfDayIndex(int32_t dayIndex);
// Moves a day by years and months (keeping the day inside the month reached)
// and then by days. 0 stays 0; a move that would leave years 1 to 214748,
// the years a day index can hold, returns the index unchanged.
int32_t AddToDayIndex(int32_t dayIndex, int32_t years, int32_t months, int32_t days);
// Easter Sunday of the index's year (anonymous Gregorian computus).
int32_t CalculateEaster(int32_t dayIndex);

// True for empty text (value 0) or text of the digits 0-9 alone whose number
// fits in 64 bits; `value` is left untouched when false.
bool ExtractValidInteger(QStringView text, uint64_t& value);

// Whether dates are written day first. Decided once, from the current
// locale's short date form of 25 December 2017 beginning with a 2 in any
// script's digits (so year-first forms count as day first too).
bool IsDayFirstDateOrder();

// A day index in a QVariant, held as an unsigned 32-bit value.
QVariant numberWithDayIndex(int32_t dayIndex);
int32_t dayIndexValue(const QVariant& number);

// Forgets the decided date order, so that the next use asks the locale again.
void ResetDayIndexState();
