// One entry of a pane's line cache: where a laid-out line stands in its
// view and whether it must be formatted again before it is trusted.
#pragma once

#include <cstdint>

struct LineCacheEntry {
    uint32_t objectKind; // 0 ordinary line, 2 divider line, 3 table row
    uint16_t lookAhead;  // cps after the line's end that can still change its break
    uint8_t dirty;
    uint8_t pad0;
    double x;
    double top;
    double width;
    double height;
};
static_assert(sizeof(LineCacheEntry) == 40);
