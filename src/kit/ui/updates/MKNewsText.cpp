/*
 * Finds the dated headings in the news page text and cuts that text down to the items the reader
 * has not seen yet. findNextNewsItem walks each "/" from a start position and lets headingAt test
 * whether a complete "M/D/Y: " heading surrounds it at the start of a line. handleNewsText takes
 * the first heading's date as the newest. It then scans the later headings for the first date
 * already seen. NewsPlainText prepares the page text for both.
 */
#include "updates/MKNewsText.h"

#include "AsciiDigit.h"

#include <QTextDocumentFragment>

namespace {

// Four-digit years below this are not taken as headings.
constexpr int kEarliestFourDigitYear = 2018;
constexpr qsizetype kMaximumMonthDigits = 2;

// The digits of `text` from `at` on: their value and count (at most `limit` read).
struct Digits {
    int value = 0;
    qsizetype count = 0;
};

// Stops at the first non-digit, at the text's end, or after `limit` digits. Callers read one digit
// more than a field allows, so an overlong number shows up in `count`.
Digits digitsAt(const QString& text, qsizetype at, qsizetype limit) {
    Digits digits;
    while (at + digits.count < text.size() && IsAsciiDigit(text.at(at + digits.count)) &&
           digits.count < limit) {
        digits.value = digits.value * 10 + (text.at(at + digits.count).unicode() - u'0');
        ++digits.count;
    }
    return digits;
}

// The heading whose first "/" is at `slash`, or none.
NewsHeading headingAt(const QString& text, qsizetype start, qsizetype slash, int currentYear) {
    qsizetype first = slash;
    while (first > start && IsAsciiDigit(text.at(first - 1)))
        --first;
    const qsizetype monthDigits = slash - first;
    // The month needs one or two digits, with a line feed right before them at or after `start`.
    // So a heading at the very start of `text` is never found.
    if (monthDigits == 0 || monthDigits > kMaximumMonthDigits || first == start ||
        text.at(first - 1) != u'\n')
        return {};
    const int month = digitsAt(text, first, monthDigits).value;
    if (month < 1 || month > 12)
        return {};

    // Three digits are read so that "3/140/24" fails instead of matching day 14.
    const Digits day = digitsAt(text, slash + 1, 3);
    if (day.count < 1 || day.count > 2 || day.value < 1 || day.value > 31)
        return {};
    const qsizetype secondSlash = slash + 1 + day.count;
    if (secondSlash >= text.size() || text.at(secondSlash) != u'/')
        return {};

    const Digits year = digitsAt(text, secondSlash + 1, 5);
    int fullYear = 0;
    // For example, "24" in 2024 gives 2024, and "5" gives 2005.
    if (year.count == 1 || year.count == 2)
        fullYear = currentYear / 100 * 100 + year.value;
    else if (year.count == 4 && year.value >= kEarliestFourDigitYear)
        fullYear = year.value;
    // A three-digit year, an earlier four-digit year or a zero year is refused.
    if (fullYear == 0 || year.value == 0)
        return {};
    const qsizetype colon = secondSlash + 1 + year.count;
    if (colon + 1 >= text.size() || text.at(colon) != u':' || text.at(colon + 1) != u' ')
        return {};

    NewsHeading heading;
    heading.location = first;
    heading.length = colon + 1 - first;
    // For example, 3/14/24 in 2024 gives 20240314, so dates compare as plain integers.
    heading.date = fullYear * 10000 + month * 100 + day.value;
    return heading;
}

} // namespace

NewsHeading findNextNewsItem(const QString& text, qsizetype start, int currentYear) {
    if (text.size() <= start)
        return {};
    for (qsizetype slash = text.indexOf(u'/', start); slash >= 0;
         slash = text.indexOf(u'/', slash + 1)) {
        // No month digits can lie between `start` and this slash.
        if (slash == start)
            continue;
        const NewsHeading heading = headingAt(text, start, slash, currentYear);
        if (heading.found())
            return heading;
    }
    return {};
}

bool handleNewsText(QString& text, int32_t previousDate, int32_t& latestDate, int currentYear) {
    const NewsHeading first = findNextNewsItem(text, 0, currentYear);
    if (!first.found())
        return false;
    latestDate = first.date;
    // From here the first heading is at 0, and later locations refer to the shortened text.
    text.remove(0, first.location);

    bool cut = false;
    if (previousDate != 0 && latestDate > previousDate) {
        qsizetype from = first.length;
        for (NewsHeading next = findNextNewsItem(text, from, currentYear); next.found();
             next = findNextNewsItem(text, from, currentYear)) {
            // Items run newest first, so everything from the first seen item on is dropped.
            if (next.date <= previousDate) {
                text.truncate(next.location);
                cut = true;
                break;
            }
            from = next.location + next.length;
        }
    }
    if (!cut) {
        // Without an old item to cut at, the line holding the last "news" and everything after it
        // go.
        const qsizetype news = text.lastIndexOf(QLatin1String("news\n"));
        if (news >= 0) {
            const qsizetype lineStart = news > 0 ? text.lastIndexOf(u'\n', news - 1) : -1;
            text.truncate(lineStart >= 0 ? lineStart : 1);
        }
    }
    qsizetype end = text.size();
    while (end > 1 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return true;
}

QString NewsPlainText(const QString& html) {
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    // Pictures in the HTML turn into these characters.
    text.remove(QChar::ObjectReplacementCharacter);
    // Qt drops the last line feed; the cut looks for a line ending in "news".
    text.append(u'\n');
    return text;
}
