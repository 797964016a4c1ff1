// Reads a date as a person types it into the journal: in the numeric order
// of the date order setting ("3/14/2026", "14.3.26", "14-3"), year first
// ("2026-03-14", "2026/3/14"), as yyyymmdd ("20260314"), or with the
// English month name in any order ("March 14, 2026", "14 Mar 2026",
// "2026 March 14", the form the day's date field shows). Blanks, commas,
// full stops, slashes and dashes separate the parts; a weekday name and an
// ordinal ending ("14th") are passed over, and so are the direction marks
// and other invisible format characters a locale writes into its dates
// ("٢٥\u200F/٣\u200F/٢٠٢٥").
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

inline constexpr int32_t kFirstTypedYear = 1900;
inline constexpr int32_t kLastTypedYear = 2100;

// The day typed, from 1900 to 2100; none when the text is no such date.
// A missing year, or a year typed as 0, is `thisYear`; a year below 100 is
// in the century of `thisYear`.
std::optional<int32_t> ParseTypedDate(QStringView text, bool dayFirst, int32_t thisYear);

// The text without its format characters (Unicode's category Cf: direction
// marks, joiners, the byte order mark).
QString WithoutFormatCharacters(QStringView text);

// The month (1-12) an English month name or its first three or more letters
// names, without regard to case; 0 for any other word.
int MonthOfTypedName(QStringView word);
