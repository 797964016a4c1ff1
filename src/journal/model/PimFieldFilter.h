// The journal window's view filter: which fields, rows and columns a day
// view shows for a 32-bit field mask. 0 shows everything; bits 0-23 show the
// grid row whose first field they name; bit 29 the picture column, bit 30
// the weather column; bit 31 every row that holds a value, and always row 0.
#pragma once

#include "PimDayGrid.h"

#include <cstdint>
#include <span>

class PimDateEntry;

inline constexpr uint32_t kFilterPictureColumn = 1u << 29;
inline constexpr uint32_t kFilterWeatherColumn = 1u << 30;
inline constexpr uint32_t kFilterRowsWithValues = 1u << 31;

// Whether a day view shows `field` (a field 0-23, or the picture or weather
// column slot) of `entry` under `mask`, with `grid` the current layout's
// grid. `showAll` marks the entry that is shown in full whatever the mask.
// The Picture field is hidden whenever the picture column stands for it.
bool ShouldShowField(uint32_t mask, int field, const PimDateEntry& entry, bool showAll,
                     std::span<const PimGridCell> grid);
