/*
 * Names a day's holiday by its month: that month's rules are tried in order and the first match
 * wins, comparing the day with a fixed date, a weekday derived from the month's first weekday, or
 * Easter.
 */
#include "PimHolidays.h"

#include "DayIndex.h"

namespace {

// The first year of the rules that name a day only from then on.
constexpr int32_t kModernHolidayYear = 1974;

// Days of the month of each first weekday, from the weekday w (0 Sunday) of
// the month's first day.
struct FirstWeekdays {
    int32_t sunday;
    int32_t monday;
    int32_t tuesday;
    int32_t thursday;
};

constexpr FirstWeekdays firstWeekdays(int32_t w) {
    // Each weekday's first date is its offset from w, plus a week if it comes before w: for w = 3,
    // Sunday 5, Monday 6, Tuesday 7, Thursday 2.
    return {w == 0 ? 1 : 8 - w, w <= 1 ? 2 - w : 9 - w, w <= 2 ? 3 - w : 10 - w,
            w <= 4 ? 5 - w : 12 - w};
}

// The n-th (1-based) weekday of a month whose first one falls on `first`.
constexpr int32_t nth(int32_t first, int32_t n) {
    return first + 7 * (n - 1);
}

QString name(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

std::optional<QString> HolidayName(int32_t dayIndex) {
    const int32_t year = YearOfDayIndex(dayIndex);
    const int32_t month = MonthOfDayIndex(dayIndex);
    const int32_t day = DayOfDayIndex(dayIndex);
    // Martin Luther King, President's, Labor, Columbus and Veterans' Day are named only from
    // kModernHolidayYear on.
    const bool modern = year >= kModernHolidayYear;
    const FirstWeekdays first = firstWeekdays(WeekdayStartMonth(dayIndex));

    switch (month) {
    case 1:
        if (day == 1)
            return name("New Year's Day");
        if (modern && day == nth(first.monday, 3))
            return name("Martin Luther King Day");
        break;
    case 2:
        if (day == 2)
            return name("Groundhog Day");
        if (day == 14)
            return name("St. Valentine's Day");
        if (modern && day == nth(first.monday, 3))
            return name("President's Day");
        break;
    case 3:
        if (day == 17)
            return name("St. Patrick's Day");
        // Easter is named in whichever of March and April CalculateEaster places it, by comparing
        // its result with the day.
        if (CalculateEaster(dayIndex) == dayIndex)
            return name("Easter");
        break;
    case 4: {
        // Tested first so that April Fool's Day gives way to Easter on 1 April.
        const bool easter = CalculateEaster(dayIndex) == dayIndex;
        if (day == 1 && !easter)
            return name("April Fool's Day");
        if (easter)
            return name("Easter");
        break;
    }
    case 5:
        // The last Monday: a first Monday on the 6th adds (31 - 6) / 7 = 3 weeks, giving the 27th,
        // as the 34th would pass May's end.
        if (day == first.monday + 7 * ((31 - first.monday) / 7))
            return name("Memorial Day");
        if (day == nth(first.sunday, 2))
            return name("Mother's Day");
        break;
    case 6:
        if (day == 14)
            return name("Flag Day");
        if (day == nth(first.sunday, 3))
            return name("Father's Day");
        break;
    case 7:
        if (day == 4)
            return name("Independence Day");
        break;
    case 9:
        if (modern && day == first.monday)
            return name("Labor Day");
        break;
    case 10:
        if (day == 31)
            return name("Halloween");
        if (modern && day == nth(first.monday, 2))
            return name("Columbus Day");
        break;
    case 11:
        if (modern && day == 11)
            return name("Veterans' Day");
        if (day == nth(first.thursday, 4))
            return name("Thanksgiving");
        // The Tuesday after the first Monday: a month starting on a Tuesday has its first Monday
        // on the 7th, hence the 8th.
        if (day == (first.tuesday == 1 ? 8 : first.tuesday))
            return name("Election Day");
        break;
    case 12:
        if (day == 25)
            return name("Christmas");
        break;
    default:
        break;
    }
    return std::nullopt;
}
