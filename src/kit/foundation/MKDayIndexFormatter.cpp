/*
 * Converts between day indexes, stored as year × 10000 + month × 100 + day, and the text of a date
 * field. parse() picks a form by the text's shape, and the chosen parser checks year, month and
 * day against fixed ranges and a month-length table. A last check against the calendar then
 * catches days the table lets through. Each refusal carries a reason, which getObjectValue() puts
 * into its error sentence.
 */
#include "MKDayIndexFormatter.h"

#include "DayIndex.h"
#include "LeadingInteger.h"

#include <QDate>
#include <QStringList>

namespace {

// Every form refuses years outside 1900 ... 3000, except a two-digit year, which joins the current
// century.
constexpr int kFirstYear = 1900;
constexpr int kLastFormattedYear = 3000;

bool validYear(uint64_t year) {
    return year >= kFirstYear && year <= kLastFormattedYear;
}
bool validMonth(uint64_t month) {
    return month >= 1 && month <= 12;
}
// Against the table, where February always has 29 days; the leap rule comes last.
bool validDay(uint64_t day, uint64_t month) {
    return day != 0 && day <= uint64_t(daysInMonth[size_t(month)]);
}

// Answers nothing when ExtractValidInteger refuses the text, so a part that is not a number is
// refused rather than read as 0.
std::optional<uint64_t> digitsValue(QStringView text) {
    uint64_t value = 0;
    if (!ExtractValidInteger(text, value))
        return std::nullopt;
    return value;
}

// For example, 1950, 7 and 4 give 19500704.
int32_t makeDayIndex(uint64_t year, uint64_t month, uint64_t day) {
    return int32_t(year * 10000 + month * 100 + day);
}

// A parse step's answer: a day index, or the reason the text is not a date.
struct Parsed {
    int32_t dayIndex = 0;
    const char* reason = nullptr;
};

Parsed refuse(const char* reason) {
    return {0, reason};
}

// Reads fixed columns of an 8-character text: characters 0-3 are the year, 4-5 the month and 6-7
// the day.
Parsed parseRaw(QStringView text) {
    constexpr const char* reason = "invalid raw date (yyyymmdd)";
    const std::optional<uint64_t> year = digitsValue(text.mid(0, 4));
    const std::optional<uint64_t> month = digitsValue(text.mid(4, 2));
    const std::optional<uint64_t> day = digitsValue(text.mid(6, 2));
    if (!year || !month || !day || !validYear(*year) || !validMonth(*month) ||
        !validDay(*day, *month))
        return refuse(reason);
    return {makeDayIndex(*year, *month, *day)};
}

Parsed parseDashed(const QString& text) {
    const QStringList parts = text.split(u'-');
    if (parts.size() != 3)
        return refuse("invalid date (yyyy-mm-dd)");
    // LeadingIntegerValue reads each part's leading number. Negative values are refused before the
    // unsigned casts, which would otherwise turn them into huge numbers.
    const int64_t year = LeadingIntegerValue(parts[0]);
    const int64_t month = LeadingIntegerValue(parts[1]);
    const int64_t day = LeadingIntegerValue(parts[2]);
    if (year < 0 || month < 0 || day < 0 || !validYear(uint64_t(year)) ||
        !validMonth(uint64_t(month)) || !validDay(uint64_t(day), uint64_t(month)))
        return refuse("invalid date (yyyy-mm-dd)");
    return {makeDayIndex(uint64_t(year), uint64_t(month), uint64_t(day))};
}

// The parts come from splitting on '/', and the locale's date order decides which of the first two
// is the day. With only two parts, the year is the current one.
Parsed parseSlashed(const QStringList& parts, bool dayFirst) {
    if (parts.size() != 2 && parts.size() != 3)
        return refuse(dayFirst ? "not in day/month/year format" : "not in month/day/year format");
    const std::optional<uint64_t> month = digitsValue(parts[dayFirst ? 1 : 0]);
    if (!month || !validMonth(*month))
        return refuse("invalid month value");
    const std::optional<uint64_t> day = digitsValue(parts[dayFirst ? 0 : 1]);
    if (!day || !validDay(*day, *month))
        return refuse("invalid day value");
    const int thisYear = QDate::currentDate().year();
    uint64_t year = uint64_t(thisYear);
    if (parts.size() == 3) {
        const std::optional<uint64_t> typed = digitsValue(parts[2]);
        if (!typed)
            return refuse("invalid year value");
        // A year under 100 is added to the current century: in a year of the 2000s, 7 gives 2007.
        // Years from 100 to 1899 and above 3000 are refused.
        if (*typed < 100)
            year = uint64_t(thisYear / 100 * 100) + *typed;
        else if (validYear(*typed))
            year = *typed;
        else
            return refuse("invalid year value");
    }
    return {makeDayIndex(year, *month, *day)};
}

// Empty text, "?" and "<Unknown>" all answer day 0 with no reason, so they count as accepted.
Parsed parse(const QString& text) {
    if (text.isEmpty() || text == u"?" ||
        text.compare(QStringLiteral("<Unknown>"), Qt::CaseInsensitive) == 0)
        return {0};
    const bool dayFirst = IsDayFirstDateOrder();
    const QStringList parts = text.split(u'/');
    Parsed parsed;
    // Only text without '/' can be raw or dashed, and its length tells which: 8 characters are
    // read as yyyymmdd and 10 as yyyy-mm-dd. Anything else, including a single part of another
    // length, goes to the slashed parser, which refuses fewer than two parts.
    if (parts.size() == 1 && text.size() == 8)
        parsed = parseRaw(text);
    else if (parts.size() == 1 && text.size() == 10)
        parsed = parseDashed(text);
    else
        parsed = parseSlashed(parts, dayFirst);
    // The table allows 29 February in every year, so any day beyond LastDayOfMonth is refused here
    // after the parser has accepted it.
    if (!parsed.reason && DayOfDayIndex(parsed.dayIndex) > LastDayOfMonth(parsed.dayIndex))
        return refuse("day is beyond the end of that month");
    return parsed;
}

} // namespace

QString MKDayIndexFormatter::stringForObjectValue(int32_t dayIndex) const {
    if (dayIndex != 0)
        return FormatDayIndex(dayIndex, false);
    return blankUnknown_ ? QString() : QStringLiteral("<Unknown>");
}

std::optional<int32_t> MKDayIndexFormatter::getObjectValue(const QString& string,
                                                           QString* errorDescription) const {
    const Parsed parsed = parse(string);
    if (!parsed.reason)
        return parsed.dayIndex;
    if (errorDescription)
        *errorDescription =
            QStringLiteral("The value you entered, \"%1\", is not a valid date: %2.")
                .arg(string, QString::fromLatin1(parsed.reason));
    return std::nullopt;
}
