/*
 * Turns the text a person types for a date into a day index of the form yyyymmdd (year × 10000 +
 * month × 100 + day). ParseTypedDate first removes invisible format characters. partsOf then
 * splits the text into numbers and month names, passing over separators, weekday names and ordinal
 * endings. withMonthName or numeric decides which number is the year, month and day, by whether a
 * month name was typed and by the day-first setting. The year is then completed from `thisYear`,
 * and the whole date is checked against the typed-year range and the length of its month.
 */
#include "PimTypedDate.h"

#include "DayIndex.h"
#include "PimFields.h"

#include <QList>

namespace {

// Words shorter than this never name a month or a weekday, so a two-letter word such as "Ma" makes
// partsOf reject the whole text.
constexpr qsizetype kShortestPrefix = 3;

// One token of the text: a number when `number` is set, otherwise a month name carrying `month`.
struct Part {
    bool number = false;
    int64_t value = 0; // a number's value
    // Counts every digit read, including those past the ninth that `value` leaves out; a year is
    // told by more than two digits, and yyyymmdd by exactly eight.
    qsizetype digits = 0;
    int month = 0; // a month name's month
};

bool separates(QChar c) {
    return c.isSpace() || c == u',' || c == u'.' || c == u'/' || c == u'-';
}

// True for a word of three or more letters that begins an entry of g_weekdayNames, in any case,
// e.g. "tue" or "Tues".
bool namesWeekday(QStringView word) {
    for (const QStringView name : g_weekdayNames) {
        if (word.size() >= kShortestPrefix && name.startsWith(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isOrdinalEnding(QStringView word) {
    for (const char16_t* ending : {u"st", u"nd", u"rd", u"th"}) {
        if (word.compare(QStringView(ending), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The numbers and month names of the text; none when it holds anything else.
std::optional<QList<Part>> partsOf(QStringView text) {
    QList<Part> parts;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (separates(c)) {
            ++at;
            continue;
        }
        qsizetype end = at;
        // digitValue accepts any Unicode decimal digit, so Arabic-Indic digits read as numbers
        // just as ASCII ones do.
        if (c.digitValue() >= 0) {
            Part part{true};
            for (; end < text.size() && text[end].digitValue() >= 0; ++end) {
                // Nine digits are more than any part holds; more are not read.
                if (part.digits < 9)
                    part.value = part.value * 10 + text[end].digitValue();
                ++part.digits;
            }
            parts.append(part);
            // "14th": the ending belongs to the number.
            qsizetype word = end;
            while (word < text.size() && text[word].isLetter())
                ++word;
            // Letters directly after the digits must be an ordinal ending: "14th" passes, while
            // "14x" rejects the whole text.
            if (word > end && !isOrdinalEnding(text.sliced(end, word - end)))
                return std::nullopt;
            at = word;
            continue;
        }
        if (!c.isLetter())
            return std::nullopt;
        while (end < text.size() && text[end].isLetter())
            ++end;
        const QStringView word = text.sliced(at, end - at);
        // MonthOfTypedName returns 0 for a word that is not a month, so a nonzero value means a
        // month name was typed.
        if (const int month = MonthOfTypedName(word))
            parts.append(Part{false, 0, 0, month});
        else if (!namesWeekday(word))
            return std::nullopt;
        at = end;
    }
    return parts;
}

struct Date {
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
};

// With one number it is the day, and a number of three or more digits there is rejected; e.g.
// "March 14, 2026" gives [14, 2026], year 2026 and day 14; "14 March 26" has no long number, so 26
// is the year.
std::optional<Date> withMonthName(const QList<Part>& numbers, int month, int64_t noYear) {
    if (numbers.isEmpty() || numbers.size() > 2)
        return std::nullopt;
    const auto isYear = [](const Part& part) { return part.digits > 2; };
    if (numbers.size() == 1)
        return isYear(numbers[0]) ? std::nullopt
                                  : std::optional<Date>({noYear, month, numbers[0].value});
    if (isYear(numbers[0]) && isYear(numbers[1]))
        return std::nullopt;
    // The year is the number of more than two digits, else the second one.
    const bool yearFirst = isYear(numbers[0]);
    return Date{numbers[yearFirst ? 0 : 1].value, month, numbers[yearFirst ? 1 : 0].value};
}

std::optional<Date> numeric(const QList<Part>& numbers, bool dayFirst, int64_t noYear) {
    // E.g. 20260314: 20260314 / 10000 = 2026, 20260314 / 100 % 100 = 3, 20260314 % 100 = 14.
    if (numbers.size() == 1 && numbers[0].digits == 8) {
        const int64_t raw = numbers[0].value;
        return Date{raw / 10000, raw / 100 % 100, raw % 100};
    }
    // Three numbers led by a long one are year, month, day whatever the setting, as in
    // "2026-03-14".
    if (numbers.size() == 3 && numbers[0].digits > 2)
        return Date{numbers[0].value, numbers[1].value, numbers[2].value};
    if (numbers.size() != 2 && numbers.size() != 3)
        return std::nullopt;
    const int64_t first = numbers[0].value;
    const int64_t second = numbers[1].value;
    const int64_t year = numbers.size() == 3 ? numbers[2].value : noYear;
    // E.g. "3/14/2026" without dayFirst gives month 3 and day 14; "14.3.26" with dayFirst gives
    // month 3, day 14 and year 26.
    return dayFirst ? Date{year, second, first} : Date{year, first, second};
}

} // namespace

// Month names are tried in calendar order and the first whose start matches wins.
int MonthOfTypedName(QStringView word) {
    if (word.size() < kShortestPrefix)
        return 0;
    for (size_t i = 0; i < g_monthNames.size(); ++i) {
        if (g_monthNames[i].startsWith(word, Qt::CaseInsensitive))
            return int(i) + 1;
    }
    return 0;
}

QString WithoutFormatCharacters(QStringView text) {
    // Working in UCS-4 tests format characters outside the Basic Multilingual Plane by their whole
    // code point, not by their surrogate halves.
    QList<uint> characters = text.toUcs4();
    characters.removeIf([](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Format; });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                             characters.size());
}

std::optional<int32_t> ParseTypedDate(QStringView text, bool dayFirst, int32_t thisYear) {
    const std::optional<QList<Part>> parts = partsOf(WithoutFormatCharacters(text));
    if (!parts)
        return std::nullopt;
    QList<Part> numbers;
    int month = 0;
    // A second month name makes the text ambiguous and rejects it.
    for (const Part& part : *parts) {
        if (part.number)
            numbers.append(part);
        else if (month != 0)
            return std::nullopt;
        else
            month = part.month;
    }
    // A year read as 0 is a year left out.
    constexpr int64_t kNoYear = 0;
    std::optional<Date> date =
        month != 0 ? withMonthName(numbers, month, kNoYear) : numeric(numbers, dayFirst, kNoYear);
    if (!date)
        return std::nullopt;
    if (date->year == 0)
        date->year = thisYear;
    else if (date->year < 100)
        date->year += thisYear / 100 * 100;
    if (date->year < kFirstTypedYear || date->year > kLastTypedYear || date->month < 1 ||
        date->month > 12 || date->day < 1)
        return std::nullopt;
    // The index of day 0 of the month; adding 1 gives the month's first day, which LastDayOfMonth
    // takes to report the month's length, so a day such as 31 in a 30-day month is rejected.
    const auto dayIndex = int32_t(date->year * 10000 + date->month * 100);
    if (date->day > LastDayOfMonth(dayIndex + 1))
        return std::nullopt;
    return dayIndex + int32_t(date->day);
}
