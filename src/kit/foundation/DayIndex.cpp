/*
 * Day indexes are 32-bit integers that pack a date as year * 10000 + month * 100 + day, so 25
 * December 2017 is 20171225. Arithmetic turns the parts into a count of days since 1 January 1970
 * in the proleptic Gregorian calendar and back. That count drives weekdays, adding years, months
 * and days with clamping, and conversion to QDateTime. Formatting follows the locale's
 * day-or-month order, which is worked out on first use and cached in an atomic flag until
 * ResetDayIndexState clears it.
 */
#include "DayIndex.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The largest year whose every day index fits in 32 bits (2147481231).
constexpr int64_t kLastYear = 214748;

// The day-first flag: 23 until decided, then 1 (day first) or 0 (month first).
constexpr int kUndecided = 23;
// Shared by all threads. IsDayFirstDateOrder reads it, setDateFormat fills it on first use, and
// ResetDayIndexState returns it to undecided so the locale is read again.
std::atomic<int> ukDateFormat{kUndecided};

// Rounds toward negative infinity, unlike C++'s /: floorDiv(-1, 12) is -1 where -1 / 12 is 0, and
// floorMod(-1, 12) is 11.
constexpr int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
constexpr int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

struct CivilDate {
    int64_t year;
    int64_t month;
    int64_t day;
};

// Brings a month of any value into 1-12 by whole years.
CivilDate normaliseMonth(CivilDate date) {
    // Month 14 of 2020 becomes February 2021; month 0 becomes December of the year before.
    const int64_t zeroBased = date.month - 1;
    return {date.year + floorDiv(zeroBased, 12), floorMod(zeroBased, 12) + 1, date.day};
}

// Days since 1 January 1970 in the proleptic Gregorian calendar, for a month
// in 1-12 and any day (day 0 is the last day of the month before).
int64_t daysFromCivil(CivilDate date) {
    // Years are counted from March, so a leap day is the last day of its year; January and
    // February belong to the year before. For 1 January 1970: y 1969, era 4, yearOfEra 369,
    // shiftedMonth 10, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const int64_t y = date.year - (date.month <= 2);
    const int64_t era = floorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t shiftedMonth = date.month > 2 ? date.month - 3 : date.month + 9;
    const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + date.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Results in January or February are moved back into their calendar year by adding one.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int64_t monthLength(int64_t year, int64_t month) {
    if (month < 1 || month > 12)
        return 0;
    // floorMod keeps the year in 0 to 399 even when it is negative. The Gregorian leap rule
    // repeats every 400 years, so the answer is unchanged.
    if (month == 2 && !IsLeapYear(int32_t(floorMod(year, 400))))
        return 28;
    return daysInMonth[size_t(month)];
}

CivilDate partsOf(int32_t dayIndex) {
    return {YearOfDayIndex(dayIndex), MonthOfDayIndex(dayIndex), DayOfDayIndex(dayIndex)};
}

// Day first when the short date of 25 December 2017 starts with a 2 (day
// first, or year first as in 2017-12-25). The digit is read by its value,
// so locales that write their own digits (٢٥/١٢/٢٠١٧, ২৫/১২/২০১৭) decide
// by the same rule; whatever comes before it (a direction mark) is passed over.
void setDateFormat() {
    const QString text = QLocale().toString(QDate(2017, 12, 25), QLocale::ShortFormat);
    const QList<uint> characters = text.toUcs4();
    const auto digit = std::find_if(characters.begin(), characters.end(),
                                    [](char32_t c) { return QChar::isDigit(c); });
    // If the date contains no digit at all, month first is chosen.
    ukDateFormat = digit != characters.end() && QChar::digitValue(char32_t(*digit)) == 2 ? 1 : 0;
}

} // namespace

int32_t LastDayOfMonth(int32_t dayIndex) {
    return int32_t(monthLength(YearOfDayIndex(dayIndex), MonthOfDayIndex(dayIndex)));
}

// Uses the local calendar date, so the same instant can fall on different indexes in different
// time zones.
int32_t DayIndexForDate(const QDateTime& date) {
    const QDate day = date.toLocalTime().date();
    return int32_t(int64_t(day.year()) * 10000 + day.month() * 100 + day.day());
}

int32_t TodayDayIndex() {
    return DayIndexForDate(QDateTime::currentDateTime());
}

QDateTime DateForDayIndex(int32_t dayIndex) {
    // The month is brought into 1 to 12 first, and the day may be anything: day 0 lands on the
    // last day of the month before. 2440588 is the Julian day of 1 January 1970, which turns days
    // since 1970 into a QDate. The time is midnight.
    const int64_t days = daysFromCivil(normaliseMonth(partsOf(dayIndex)));
    constexpr int64_t kJulianDayOf1970 = 2440588;
    return QDateTime(QDate::fromJulianDay(days + kJulianDayOf1970), QTime(0, 0));
}

QString FormatDayIndex(int32_t dayIndex, bool padded) {
    // An index between -9999 and 9999, 0 included, has year 0 in this packing and is shown as
    // "<Unknown>".
    if (dayIndex >= -9999 && dayIndex <= 9999)
        return QStringLiteral("<Unknown>");
    const int year = YearOfDayIndex(dayIndex);
    int first = MonthOfDayIndex(dayIndex);
    int second = DayOfDayIndex(dayIndex);
    // 20171225 prints as "25/12/2017" when the day comes first, and as "12/25/2017" otherwise;
    // padded gives every day and month two digits.
    if (IsDayFirstDateOrder())
        std::swap(first, second);
    return QString::asprintf(padded ? "%02d/%02d/%d" : "%d/%d/%d", first, second, year);
}

int32_t MonthsBetweenDays(int32_t first, int32_t second) {
    if (second < first)
        std::swap(first, second);
    const CivilDate earlier = partsOf(first);
    const CivilDate later = partsOf(second);
    // Counts both end months: a single month gives 1, and December 2017 to January 2018 gives 12 +
    // 1 - 12 + 1 = 2.
    return int32_t(12 * (later.year - earlier.year) + later.month - earlier.month + 1);
}

int32_t WeekdayStartMonth(int32_t dayIndex) {
    CivilDate date = partsOf(dayIndex);
    // A month outside 1 to 12 is read as January, so the day count gets a valid month.
    if (date.month < 1 || date.month > 12)
        date.month = 1;
    date.day = 1;
    // 1 January 1970 was a Thursday.
    return int32_t(floorMod(daysFromCivil(date) + 4, 7));
}

int32_t WeekdayOfDayIndex(int32_t dayIndex) {
    return int32_t(floorMod(WeekdayStartMonth(dayIndex) + DayOfDayIndex(dayIndex) - 1, 7));
}

int32_t AddToDayIndex(int32_t dayIndex, int32_t years, int32_t months, int32_t days) {
    // 0 stands for no date and is returned as it is.
    if (dayIndex == 0)
        return 0;
    const CivilDate start = partsOf(dayIndex);
    // Years and months are applied first and the day is then clamped to the new month (31 January
    // plus one month gives the last day of February). Only after that are the days added through
    // the day count.
    CivilDate moved =
        normaliseMonth({start.year + years, start.month + int64_t(months), start.day});
    const auto outOfRange = [](const CivilDate& date) {
        return date.year < 1 || date.year > kLastYear;
    };
    // A result outside years 1 to 214748 returns the original index unchanged instead of a clamped
    // one.
    if (outOfRange(moved))
        return dayIndex;
    moved.day = std::min(moved.day, monthLength(moved.year, moved.month));
    if (days != 0)
        moved = civilFromDays(daysFromCivil(moved) + days);
    if (outOfRange(moved))
        return dayIndex;
    return int32_t(moved.year * 10000 + moved.month * 100 + moved.day);
}

int32_t CalculateEaster(int32_t dayIndex) {
    // Only the year of the index is used. The result is an index in March or April: for 2017, h is
    // 21, l is 4 and m is 0, giving month 139 / 31 = 4 and day 139 % 31 + 1 = 16, so 20170416.
    const int64_t y = YearOfDayIndex(dayIndex);
    const int64_t a = floorMod(y, 19);
    const int64_t b = floorDiv(y, 100);
    const int64_t c = floorMod(y, 100);
    const int64_t d = floorDiv(b, 4);
    const int64_t e = floorMod(b, 4);
    const int64_t f = floorDiv(b + 8, 25);
    const int64_t g = floorDiv(b - f + 1, 3);
    const int64_t h = floorMod(19 * a + b - d - g + 15, 30);
    const int64_t i = c / 4;
    const int64_t k = c % 4;
    const int64_t l = floorMod(32 + 2 * e + 2 * i - h - k, 7);
    const int64_t m = (a + 11 * h + 22 * l) / 451;
    const int64_t month = (h + l - 7 * m + 114) / 31;
    const int64_t day = (h + l - 7 * m + 114) % 31 + 1;
    return int32_t(y * 10000 + month * 100 + day);
}

bool ExtractValidInteger(QStringView text, uint64_t& value) {
    // Accepts only ASCII digits. Empty text succeeds with 0. On failure `value` is left untouched.
    // The test stops any step where number * 10 + digit would pass UINT64_MAX.
    uint64_t number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t digit = c.unicode() - u'0';
        if (number > (UINT64_MAX - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

bool IsDayFirstDateOrder() {
    // Decided once, from the locale at that moment, until ResetDayIndexState.
    if (ukDateFormat == kUndecided)
        setDateFormat();
    return ukDateFormat == 1;
}

QVariant numberWithDayIndex(int32_t dayIndex) {
    // Stored as an unsigned 32-bit number; dayIndexValue casts it back, so negative indexes come
    // back with the same 32 bits.
    return QVariant::fromValue(uint32_t(dayIndex));
}

int32_t dayIndexValue(const QVariant& number) {
    return int32_t(number.toUInt());
}

void ResetDayIndexState() {
    ukDateFormat = kUndecided;
}
