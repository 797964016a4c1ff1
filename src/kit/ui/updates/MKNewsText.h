// Reading the maker's news page: its items, each headed at the start of a
// line by a date such as "3/14/24: " or "3/14/2024: ", newest first, and
// the cut that keeps only the items newer than those shown before.
#pragma once

#include <QString>

#include <cstdint>

struct NewsHeading {
    qsizetype location = -1; // -1: no heading
    qsizetype length = 0;    // up to and with the ":", without the blank after it
    int32_t date = 0;        // year × 10000 + month × 100 + day
    bool found() const { return location >= 0; }
};

// The first heading in `text` whose first "/" lies after `start`. Two-digit
// years take the century of `currentYear`; four-digit years must be 2018 or later.
NewsHeading findNextNewsItem(const QString& text, qsizetype start, int currentYear);

// Cuts `text` down to the news newer than `previousDate` (0: every item down
// to the line that ends in "news"), without trailing white space. False, and
// `text` unchanged, when it holds no heading; `latestDate` receives the first
// item's date.
bool handleNewsText(QString& text, int32_t previousDate, int32_t& latestDate, int currentYear);

// The page as plain text: no links, pictures or anything else fetched or
// kept; object replacement characters dropped; ends with a line feed.
QString NewsPlainText(const QString& html);
