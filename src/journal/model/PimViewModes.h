// The journal window's six view modes as pure functions of the entry list:
// which days each mode shows around the current day and in what order, the
// header over them, the horizontal position that stands for a day, and the
// find test that picks the days of a search.
#pragma once

#include "MKCaseFolding.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class DateEntryList;
class PimDateEntry;

// The modes. 5 and 6 are the month views, whose shown days stand for months.
enum PimViewMode : int32_t {
    kViewMonth = 1,          // the entries of the current day's month
    kViewYear = 2,           // the entries of the current day's year
    kViewSameDay = 3,        // the current day's month and day in every year
    kViewWeekday = 4,        // every entry on the current day's weekday
    kViewAllMonths = 5,      // the first entry of every month with entries
    kViewMonthEveryYear = 6, // the first entry of the current day's month in every year
};

bool ShowingMonths(int32_t mode);

// The tab of the toolbar's View segments ("Weekday", "Day", "Month", "Year")
// that stands for a mode; -1 for the modes without one (1 and 6).
int ViewSegmentForMode(int32_t mode);
// The mode a View segment tab selects: Year 2, Month 5, Weekday 4, else 3.
int32_t ModeForViewSegment(int tab);

// The shown days of `mode` around `currentDay`, in the entry list's order.
// A current day of 0 first becomes today. A mode outside 1-6 shows nothing.
QList<int32_t> SelectDaysCore(const DateEntryList& entries, int32_t mode, int32_t& currentDay);
// The shown days in display order: by day, newest first when `sortDescending`
// outside the month views. In mode 2 a current day outside the journal's
// years is first moved to the nearer end of the journal.
QList<int32_t> SelectDaysForMode(const DateEntryList& entries, int32_t mode, int32_t& currentDay,
                                 bool sortDescending);

// The header over the shown days: "March 2024" (modes 1, 5, 6), "2024",
// "March 5", "Tuesday"; "Find results" while search results are shown; empty
// for a mode outside 1-6.
QString ViewModeString(int32_t mode, int32_t currentDay, bool showingFindResults);

// The horizontal scroll position that stands for `day` in `mode`, counted
// from the journal's first entry where the mode counts months or years (0
// for a day before it and in an empty journal); in mode 3 the day of the year
// in a leap year, in mode 4 the weekday.
uint64_t PositionForDay(int32_t mode, int32_t day);

// Field groups a search may name instead of one field, besides
// PimPrefController::kFindAllFields (-1, every field but Date and Picture).
inline constexpr int32_t kFindEvents = -2; // Anniversaries, Appointments, Events, ...
inline constexpr int32_t kFindProjects = -3;
inline constexpr int32_t kFindCultural = -4; // Concerts, Movies, Plays, Videos
inline constexpr int32_t kFindMeals = -5;

// A span of UTF-16 positions in a field value.
struct PimTextRange {
    int32_t location = 0;
    int32_t length = 0;
};

// The straight form of a quote or apostrophe: ‘ and ’ give ', “ and ” give ";
// every other character is itself.
constexpr char16_t StraightQuote(char16_t c) {
    switch (c) {
    case u'\u2018':
    case u'\u2019':
        return u'\'';
    case u'\u201C':
    case u'\u201D':
        return u'"';
    default:
        return c;
    }
}
// `text` with every curly quote made straight; the length stays the same.
QString StraightenQuotes(QString text);

// The search of every find: `text` in a value, with or without regard to
// case (folded by the rules of the language of the locale the matcher is
// made under), where the straight and curly forms of a quote or an
// apostrophe count as the same character. Positions and lengths are those
// of the value.
class PimTextMatcher {
public:
    PimTextMatcher(const QString& text, bool ignoreCase);
    // The first match at or after `from` in `value`, canonically equivalent
    // text read as equal: its range in `value` as stored, whose length may
    // differ from the text's.
    std::optional<PimTextRange> match(const QString& value, qsizetype from = 0) const;
    // The start of that match, or -1.
    qsizetype indexIn(const QString& value, qsizetype from = 0) const;
    // The length of the text in its composed form.
    qsizetype length() const { return m_length; }

private:
    MKFoldedMatcher m_matcher;
    qsizetype m_length = 0;
    // Only a text with a quote in it can meet a quote of the other form.
    bool m_hasQuote = false;
    // A text of plain ASCII (but for K, ; and `, which a composed text may
    // hold as other characters, and under Turkish rules i, which meets an I
    // and a combining dot above) is found where it lies: composing a value
    // never makes or breaks such a match, unless a mark follows it.
    bool m_foundWhereItLies = false;
    // The search without composing; -1 for none.
    qsizetype indexWhereItLies(QStringView value, qsizetype from) const;
};

// Whether the entry holds `text` in a field that `fieldCode` names (a field
// 0-23 or a group above). With `allowAny` the text "?" matches any value. For
// the Picture field (14) the test is whether the entry has a picture. With a
// range, each value is searched only from the range's start, and the range
// receives the match. Empty text matches nothing.
bool EntryMatchesCriteria(const PimDateEntry& entry, const QString& text, int32_t fieldCode,
                          bool ignoreCase, bool allowAny, PimTextRange* range = nullptr);
// The same search for the matcher's text (no "any"), with the matcher made
// once by the caller for many entries or fields.
bool EntryMatchesCriteria(const PimDateEntry& entry, const PimTextMatcher& matcher,
                          int32_t fieldCode, PimTextRange* range = nullptr);

// Every day of the journal, ascending or, with `descending`, newest first.
QList<int32_t> AllDays(const DateEntryList& entries, bool descending);
// The candidate days whose entries match the search ("?" finds any value), in
// candidate order.
QList<int32_t> FindMatchingDays(const DateEntryList& entries, const QList<int32_t>& candidates,
                                const QString& text, int32_t fieldCode, bool ignoreCase);
