// The walk of find and replace through a list of days: one match at a time,
// within a field by position, then field by field in the order of
// g_allFields, then day by day in the order of the list.
#pragma once

#include "PimViewModes.h"

#include <QList>
#include <QString>

#include <cstdint>

class DateEntryList;

// Where a walk stands: the day's position in the list, the field's position
// in g_allFields, and the current match in that field's value.
struct PimFindPosition {
    uint64_t dayPosition = 0;
    uint64_t fieldIndex = 0;
    PimTextRange range;
};

// Moves `at` to the next occurrence of `text` after the current match (a
// match of length 0 is searched from its location), reading "?" as itself.
// True with `at` on the match; false with `at` past the last day. Days
// without an entry hold no match; empty text matches nothing. The text's
// matcher is made once for the whole call.
bool FindNextMatch(const DateEntryList& entries, const QList<int32_t>& days, const QString& text,
                   bool ignoreCase, PimFindPosition& at);
// The same with the matcher made by the caller, once for a whole walk.
bool FindNextMatch(const DateEntryList& entries, const QList<int32_t>& days,
                   const PimTextMatcher& matcher, PimFindPosition& at);
