/*
 * Builds what the journal window shows for each view mode from a DateEntryList, which the code
 * reads as ordered by day index (yyyymmdd). SelectDaysCore gathers a mode's days in ascending
 * order around a current day, using findDay for binary lookups and positions. SelectDaysForMode
 * adds the year-mode fallback and the newest-first reversal. ViewModeString and PositionForDay
 * turn the current day into a header and a scroll position. PimTextMatcher, EntryMatchesCriteria
 * and FindMatchingDays carry out find: the pattern is composed and its quotes straightened once,
 * then it is searched in stored field values, first as they lie and in composed form only when
 * needed.
 */
#include "PimViewModes.h"

#include "CanonicalText.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "PimFields.h"
#include "PimPrefController.h"

#include <algorithm>
#include <span>

namespace {

// Day 1 of the month, so a lookup from it lands at or before the month's first entry.
constexpr int32_t firstOfMonth(int32_t year, int32_t month) {
    return year * 10000 + month * 100 + 1;
}

bool inMonth(int32_t day, int32_t year, int32_t month) {
    return YearOfDayIndex(day) == year && MonthOfDayIndex(day) == month;
}

// The entries from `position` on while `keep` holds for their days.
void takeWhile(const DateEntryList& entries, uint64_t position, QList<int32_t>& days,
               const auto& keep) {
    // Stops at the first day that fails `keep`, so it collects one contiguous run of the ordered
    // list.
    for (; position < entries.count(); ++position) {
        const int32_t day = entries.at(position).dayIndex();
        if (!keep(day))
            break;
        days.append(day);
    }
}

// The first entry of month `month` of `year`, when there is one; false once
// the month lies past the last entry.
bool takeFirstOfMonth(const DateEntryList& entries, int32_t year, int32_t month,
                      QList<int32_t>& days) {
    uint64_t position = 0;
    // The code reads `position` as the first entry at or after the month's first day, whether or
    // not that day itself has an entry.
    entries.findDay(firstOfMonth(year, month), &position);
    // No entry on or after this month means no later month has one either, so callers stop
    // looping.
    if (position >= entries.count())
        return false;
    const int32_t day = entries.at(position).dayIndex();
    // The entry found may lie in a later month; the month then adds nothing but the scan goes on.
    if (inMonth(day, year, month))
        days.append(day);
    return true;
}

constexpr int32_t kEventFields[] = {kFieldAnniversaries, kFieldAppointments, kFieldEvents,
                                    kFieldMilestones, kFieldSpecialEvents};
constexpr int32_t kProjectFields[] = {kFieldProject1, kFieldProject2};
constexpr int32_t kCulturalFields[] = {kFieldConcerts, kFieldMovies, kFieldPlays, kFieldVideos};
constexpr int32_t kMealFields[] = {kFieldBreakfast, kFieldDinner, kFieldLunch};

// Takes the code by reference because the default case returns a one-element span over the
// caller's own integer, which is valid only while that argument lives.
std::span<const int32_t> fieldsOfCode(const int32_t& fieldCode) {
    switch (fieldCode) {
    case PimPrefController::kFindAllFields:
        return g_allFields;
    case kFindEvents:
        return kEventFields;
    case kFindProjects:
        return kProjectFields;
    case kFindCultural:
        return kCulturalFields;
    case kFindMeals:
        return kMealFields;
    default:
        return {&fieldCode, 1};
    }
}

} // namespace

bool ShowingMonths(int32_t mode) {
    return mode == kViewAllMonths || mode == kViewMonthEveryYear;
}

int ViewSegmentForMode(int32_t mode) {
    switch (mode) {
    case kViewYear:
        return 3;
    case kViewSameDay:
        return 1;
    case kViewWeekday:
        return 0;
    case kViewAllMonths:
        return 2;
    default:
        return -1;
    }
}

int32_t ModeForViewSegment(int tab) {
    switch (tab) {
    case 3:
        return kViewYear;
    case 2:
        return kViewAllMonths;
    case 0:
        return kViewWeekday;
    default:
        return kViewSameDay;
    }
}

// `currentDay` is in and out: a 0 becomes today and is written back to the caller.
QList<int32_t> SelectDaysCore(const DateEntryList& entries, int32_t mode, int32_t& currentDay) {
    QList<int32_t> days;
    if (entries.isEmpty())
        return days;
    if (currentDay == 0)
        currentDay = TodayDayIndex();
    const int32_t y = YearOfDayIndex(currentDay);
    const int32_t m = MonthOfDayIndex(currentDay);
    const int32_t firstYear = YearOfDayIndex(entries.at(0).dayIndex());
    const int32_t lastYear = YearOfDayIndex(entries.at(entries.count() - 1).dayIndex());
    uint64_t position = 0;
    switch (mode) {
    case kViewMonth:
        entries.findDay(firstOfMonth(y, m), &position);
        takeWhile(entries, position, days, [y, m](int32_t day) { return inMonth(day, y, m); });
        break;
    case kViewYear:
        entries.findDay(firstOfMonth(y, 1), &position);
        takeWhile(entries, position, days, [y](int32_t day) { return YearOfDayIndex(day) == y; });
        break;
    case kViewSameDay: {
        // The month and day as mmdd, e.g. 20240229 gives 229; a year without that date, such as
        // 2023, simply has no entry there.
        const int32_t monthDay = currentDay % 10000;
        for (int32_t year = firstYear; year <= lastYear; ++year) {
            if (entries.findDay(year * 10000 + monthDay))
                days.append(year * 10000 + monthDay);
        }
        break;
    }
    case kViewWeekday: {
        // A week at a time from the first such weekday of the journal: a
        // seventh of the days are looked at, each found by halving.
        const int32_t first = entries.at(0).dayIndex();
        const int32_t last = entries.at(entries.count() - 1).dayIndex();
        // Days from the first entry to the first day on the current weekday, e.g. current weekday
        // 1 and first entry's weekday 5 give (1 − 5 + 7) % 7 = 3.
        const int32_t ahead = (WeekdayOfDayIndex(currentDay) - WeekdayOfDayIndex(first) + 7) % 7;
        for (int32_t day = AddToDayIndex(first, 0, 0, ahead); day <= last;) {
            if (entries.findDay(day))
                days.append(day);
            const int32_t next = AddToDayIndex(day, 0, 0, 7);
            // Stops if adding a week does not move the day forward, so the loop cannot run
            // forever.
            if (next <= day)
                break;
            day = next;
        }
        break;
    }
    case kViewAllMonths:
        for (int32_t year = firstYear; year <= lastYear; ++year) {
            for (int32_t month = 1; month <= 12; ++month) {
                // Returning here leaves both loops once a month lies past the last entry.
                if (!takeFirstOfMonth(entries, year, month, days))
                    return days;
            }
        }
        break;
    case kViewMonthEveryYear:
        for (int32_t year = firstYear; year <= lastYear; ++year) {
            if (!takeFirstOfMonth(entries, year, m, days))
                break;
        }
        break;
    default:
        break;
    }
    return days;
}

QList<int32_t> SelectDaysForMode(const DateEntryList& entries, int32_t mode, int32_t& currentDay,
                                 bool sortDescending) {
    QList<int32_t> days = SelectDaysCore(entries, mode, currentDay);
    // Only year mode retries: e.g. a current day 20300101 after a last entry 20251231 is clamped
    // to 20251231, and the year 2025 is shown.
    if (days.isEmpty() && mode == kViewYear && !entries.isEmpty()) {
        currentDay = std::clamp(currentDay, entries.at(0).dayIndex(),
                                entries.at(entries.count() - 1).dayIndex());
        days = SelectDaysCore(entries, mode, currentDay);
    }
    // Every mode gathers its days in ascending order.
    if (sortDescending && !ShowingMonths(mode))
        std::reverse(days.begin(), days.end());
    return days;
}

QString ViewModeString(int32_t mode, int32_t currentDay, bool showingFindResults) {
    if (showingFindResults)
        return QStringLiteral("Find results");
    // The clamp keeps the index into g_monthNames in range for a day index whose month is out of
    // range.
    const int32_t month = std::clamp(MonthOfDayIndex(currentDay), 1, 12);
    const QString monthName = g_monthNames[size_t(month - 1)].toString();
    switch (mode) {
    case kViewMonth:
    case kViewAllMonths:
    case kViewMonthEveryYear:
        return QStringLiteral("%1 %2").arg(monthName).arg(YearOfDayIndex(currentDay));
    case kViewYear:
        return QString::number(YearOfDayIndex(currentDay));
    case kViewSameDay:
        return QStringLiteral("%1 %2").arg(monthName).arg(DayOfDayIndex(currentDay));
    case kViewWeekday:
        return g_weekdayNames[size_t(WeekdayOfDayIndex(currentDay))].toString();
    default:
        return QString();
    }
}

uint64_t PositionForDay(int32_t mode, int32_t day) {
    const DateEntryList& entries = dateEntries();
    const int32_t first = entries.isEmpty() ? 0 : entries.at(0).dayIndex();
    // An empty journal (first entry 0) or a day before the first entry gives position 0.
    const auto fromFirst = [&](int64_t steps) -> uint64_t {
        return first == 0 || steps < 0 ? 0 : uint64_t(steps);
    };
    const int64_t year = YearOfDayIndex(day);
    const int64_t month = MonthOfDayIndex(day);
    switch (mode) {
    case kViewMonth:
    case kViewAllMonths:
        // Months since the first entry's month, e.g. first 20231115 and day 20240302 give
        // 2024×12+3 − (2023×12+11) = 4.
        return fromFirst(year * 12 + month -
                         (int64_t(YearOfDayIndex(first)) * 12 + MonthOfDayIndex(first)));
    case kViewYear:
    case kViewMonthEveryYear:
        return fromFirst(year - YearOfDayIndex(first));
    case kViewSameDay: {
        // Zero-based day of the year, e.g. March 5 gives 4 plus the lengths daysInMonth holds for
        // months 1 and 2.
        int64_t position = DayOfDayIndex(day) - 1;
        for (int64_t m = 1; m < month && m <= 12; ++m)
            position += daysInMonth[size_t(m)];
        return uint64_t(std::max<int64_t>(position, 0));
    }
    case kViewWeekday:
        return uint64_t(WeekdayOfDayIndex(day));
    default:
        return 0;
    }
}

QString StraightenQuotes(QString text) {
    for (QChar& c : text)
        c = QChar(StraightQuote(c.unicode()));
    return text;
}

PimTextMatcher::PimTextMatcher(const QString& text, bool ignoreCase)
    : m_matcher(StraightenQuotes(CanonicalText(text).text().toString()),
                ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) {
    const QString& pattern = m_matcher.pattern();
    m_length = pattern.size();
    m_hasQuote = pattern.contains(u'\'') || pattern.contains(u'"');
    const bool turkic = m_matcher.rules() == MKCaseRules::Turkic;
    m_foundWhereItLies = std::all_of(pattern.begin(), pattern.end(), [turkic](QChar c) {
        return c.unicode() < 0x80 && c != u'K' && c != u'k' && c != u';' && c != u'`' &&
               !(turkic && c == u'i');
    });
}

qsizetype PimTextMatcher::indexWhereItLies(QStringView value, qsizetype from) const {
    // The value is straightened only when both the pattern and the value hold quotes;
    // straightening keeps the length, so positions found stay positions in the value.
    const bool curly = m_hasQuote && std::any_of(value.begin(), value.end(), [](QChar c) {
                           return StraightQuote(c.unicode()) != c.unicode();
                       });
    return curly ? m_matcher.indexIn(StraightenQuotes(value.toString()), from)
                 : m_matcher.indexIn(value, from);
}

std::optional<PimTextRange> PimTextMatcher::match(const QString& value, qsizetype from) const {
    // Fast path: a miss here is final, and a hit stands unless a mark joins the character just
    // after it, in which case the composed search below decides.
    if (m_foundWhereItLies) {
        const qsizetype found = indexWhereItLies(value, from);
        if (found < 0)
            return std::nullopt;
        if (!CanonicalText::joinsThePrevious(value, found + m_length))
            return PimTextRange{int32_t(found), int32_t(m_length)};
    }
    // Compared in the composed form, so that a letter and its marks typed
    // either way meet; the range found is mapped back to the stored text.
    const CanonicalText canonical(value);
    // `from` is moved into the composed text, and storedRange maps the match back, so the range
    // returned may differ in length from the pattern.
    const qsizetype found = indexWhereItLies(canonical.text(), canonical.canonicalIndex(from));
    if (found < 0)
        return std::nullopt;
    const auto [start, length] = canonical.storedRange(found, m_length);
    return PimTextRange{int32_t(start), int32_t(length)};
}

qsizetype PimTextMatcher::indexIn(const QString& value, qsizetype from) const {
    if (m_foundWhereItLies) {
        const qsizetype found = indexWhereItLies(value, from);
        // Returns at once on a miss or a hit that no mark follows; otherwise match repeats the raw
        // search and then searches the composed form.
        if (found < 0 || !CanonicalText::joinsThePrevious(value, found + m_length))
            return found;
    }
    const std::optional<PimTextRange> found = match(value, from);
    return found ? found->location : -1;
}

bool EntryMatchesCriteria(const PimDateEntry& entry, const QString& text, int32_t fieldCode,
                          bool ignoreCase, bool allowAny, PimTextRange* range) {
    // The Picture field ignores the text and asks only whether there is a picture.
    if (fieldCode == kFieldPicture)
        return entry.imagePath().has_value();
    // Without `allowAny`, or with any text but "?", the search goes through a matcher made for
    // this one call.
    if (!allowAny || text != QStringLiteral("?"))
        return EntryMatchesCriteria(entry, PimTextMatcher(text, ignoreCase), fieldCode, range);
    for (const int32_t field : fieldsOfCode(fieldCode)) {
        if (const std::optional<QString> value = entry.fieldValue(field)) {
            // "?" matches the whole of the first field of the group that has a value.
            if (range)
                *range = {0, int32_t(value->size())};
            return true;
        }
    }
    return false;
}

bool EntryMatchesCriteria(const PimDateEntry& entry, const PimTextMatcher& matcher,
                          int32_t fieldCode, PimTextRange* range) {
    if (fieldCode == kFieldPicture)
        return entry.imagePath().has_value();
    // An empty pattern matches nothing, which is how empty text finds no entries.
    if (matcher.length() == 0)
        return false;
    for (const int32_t field : fieldsOfCode(fieldCode)) {
        // Stored values are searched where they lie; only the fields whose
        // text is made (the date, the anniversary, the picture's mark) are made.
        const std::optional<QString>& stored = entry.storedValue(field);
        // A made value is built only when the field has no stored one, so stored text is searched
        // as kept.
        const std::optional<QString> made = stored ? std::nullopt : entry.fieldValue(field);
        const std::optional<QString>& value = stored ? stored : made;
        if (!value)
            continue;
        qsizetype start = 0;
        // With a range, its location is where the search starts in every field; a field no longer
        // than that start is skipped, and a match overwrites the whole range.
        if (range) {
            start = range->location;
            if (value->size() <= start)
                continue;
            range->length = int32_t(value->size() - start);
        }
        if (const std::optional<PimTextRange> found = matcher.match(*value, start)) {
            if (range)
                *range = *found;
            return true;
        }
    }
    return false;
}

QList<int32_t> AllDays(const DateEntryList& entries, bool descending) {
    QList<int32_t> days;
    days.reserve(qsizetype(entries.count()));
    for (const auto& entry : entries)
        days.append(entry->dayIndex());
    if (descending)
        std::reverse(days.begin(), days.end());
    return days;
}

QList<int32_t> FindMatchingDays(const DateEntryList& entries, const QList<int32_t>& candidates,
                                const QString& text, int32_t fieldCode, bool ignoreCase) {
    QList<int32_t> found;
    // Picture, empty and "?" searches go through EntryMatchesCriteria with "any" allowed; empty
    // text still matches nothing there.
    if (fieldCode == kFieldPicture || text.isEmpty() || text == QStringLiteral("?")) {
        for (const int32_t day : candidates) {
            const PimDateEntry* entry = entries.findDay(day);
            if (entry && EntryMatchesCriteria(*entry, text, fieldCode, ignoreCase, true))
                found.append(day);
        }
        return found;
    }
    // The same search as EntryMatchesCriteria, with the text's matcher made
    // once for every day and the stored values looked at where they lie.
    const PimTextMatcher matcher(text, ignoreCase);
    const std::span<const int32_t> fields = fieldsOfCode(fieldCode);
    const auto matches = [&](const PimDateEntry& entry) {
        for (const int32_t field : fields) {
            if (const std::optional<QString>& stored = entry.storedValue(field)) {
                if (matcher.indexIn(*stored) >= 0)
                    return true;
            } else if (field == kFieldAnniversaries || field == kFieldDate ||
                       field == kFieldPicture) {
                const std::optional<QString> made = entry.fieldValue(field);
                if (made && matcher.indexIn(*made) >= 0)
                    return true;
            }
        }
        return false;
    };
    for (const int32_t day : candidates) {
        const PimDateEntry* entry = entries.findDay(day);
        if (entry && matches(*entry))
            found.append(day);
    }
    return found;
}
