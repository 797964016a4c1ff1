/*
 * Moves a find position to its next match, picking up where the last call left it.
 */
#include "PimFindWalk.h"

#include "DateEntryList.h"
#include "PimFields.h"

bool FindNextMatch(const DateEntryList& entries, const QList<int32_t>& days,
                   const PimTextMatcher& matcher, PimFindPosition& at) {
    constexpr uint64_t kFieldCount = g_allFields.size();
    for (; at.dayPosition < uint64_t(days.size()); ++at.dayPosition) {
        const PimDateEntry* entry = entries.findDay(days[qsizetype(at.dayPosition)]);
        for (; entry && at.fieldIndex < kFieldCount; ++at.fieldIndex) {
            // A match at 4 of length 3 resumes the search at 7; a field left with no match was
            // reset, so the next field starts at 0.
            at.range.location += at.range.length;
            at.range.length = 0;
            if (EntryMatchesCriteria(*entry, matcher, g_allFields[at.fieldIndex], &at.range))
                return true;
            at.range = {};
        }
        // The next day starts at its first field with no match.
        at.fieldIndex = 0;
        at.range = {};
    }
    return false;
}

bool FindNextMatch(const DateEntryList& entries, const QList<int32_t>& days, const QString& text,
                   bool ignoreCase, PimFindPosition& at) {
    return FindNextMatch(entries, days, PimTextMatcher(text, ignoreCase), at);
}
