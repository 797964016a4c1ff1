// The part of the current search that edits of the text must keep honest:
// what kind of search is under way and whether any object counts as a hit.
// Process-wide, main thread only.
#pragma once

#include <cstdint>

struct FindState {
    uint32_t findType = 0;
    bool knotIndex = false; // any picture counts as a hit of type 8
};

FindState& CurrentFindState();
// Searches that name positions by bookmark index cannot survive the loss
// of bookmarks: a search of type 1, or of type 8 limited to some pictures,
// is forgotten, and from then on every picture counts.
void ForgetBookmarkSearches();
// The start-up state, for tests.
void ResetFindState();
