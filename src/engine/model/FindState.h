// The current search, one per process: what kind of search is under way,
// the text it looks for, its options, and whether any object counts as a
// hit. Edits of the text keep it honest. Main thread only.
#pragma once

#include <QString>

#include <cstdint>

enum FindOption : uint32_t {
    kFindWholeWord = 1,
    kFindIgnoreCase = 2,
    kFindWrapAround = 4,
    // Set by the search itself when it starts at the range's beginning.
    kFindStartOver = 8,
};

// The kind of the current search that looks for text.
inline constexpr uint32_t kFindText = 10;

struct FindState {
    uint32_t findType = 0;
    QString findString;       // caret codes already translated; empty for none
    uint32_t findOptions = 0; // FindOption bits
    bool knotIndex = false;   // any picture counts as a hit of type 8
};

FindState& CurrentFindState();
// Searches that name positions by bookmark index cannot survive the loss
// of bookmarks: a search of type 1, or of type 8 limited to some pictures,
// is forgotten, and from then on every picture counts.
void ForgetBookmarkSearches();
// The start-up state, for tests.
void ResetFindState();
