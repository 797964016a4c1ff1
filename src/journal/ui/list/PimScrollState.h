// A scroll record of the journal list: one for the vertical scroller, one
// for the date scroller. Positions count whole entries (day views or month
// columns), never points.
#pragma once

#include <cstdint>

class QScrollBar;

struct PimScrollState {
    QScrollBar* scroller = nullptr; // owned by the view hierarchy
    uint64_t currentPosition = 0;   // the first shown entry
    uint64_t maxPosition = 0;       // the number of positions
    uint64_t visibleEntries = 0;    // the entries that fit, counted by the container
};
