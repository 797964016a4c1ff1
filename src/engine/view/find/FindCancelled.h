// Whether the reader stopped a find: the finds take the flag a find sheet
// sets, or none.
#pragma once

inline bool FindCancelled(const bool* cancel) {
    return cancel && *cancel;
}
