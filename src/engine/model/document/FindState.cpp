/*
 * Keeps the single search state in a function-local static; the reset assigns a
 * default-constructed FindState over it.
 */
#include "document/FindState.h"

FindState& CurrentFindState() {
    static FindState state;
    return state;
}

void ForgetBookmarkSearches() {
    FindState& state = CurrentFindState();
    if (state.findType == 1 || (state.findType == 8 && !state.knotIndex))
        state.findType = 0;
    state.knotIndex = true;
}

void ResetFindState() {
    CurrentFindState() = FindState{};
}
