/*
 * Decides what a day view shows by testing, in order, Picture's hiding, the show-everything cases,
 * then the field's own mask bit or, under bit 31, the values in its grid row.
 */
#include "PimFieldFilter.h"

#include "PimDateEntry.h"
#include "PimFields.h"

#include <algorithm>

bool ShouldShowField(uint32_t mask, int field, const PimDateEntry& entry, bool showAll,
                     std::span<const PimGridCell> grid) {
    // Tested before the mask-0 case, so a zero mask still hides Picture.
    if (field == kFieldPicture && (mask == 0 || (mask & kFilterPictureColumn)))
        return false;
    if (mask == 0 || showAll)
        return true;
    if (field < 0 || field > 31)
        return false;
    if (field == kSlotPictureColumn || field == kSlotWeatherColumn ||
        !(mask & kFilterRowsWithValues))
        return (mask & (1u << field)) != 0;

    const auto cell = std::find_if(grid.begin(), grid.end(),
                                   [field](const PimGridCell& c) { return c.field == field; });
    if (cell == grid.end() || cell->row == 0)
        return true;
    const uint32_t values = entry.fieldMask();
    // Lunch (row 9) shows when Breakfast, Lunch or Dinner holds a value.
    for (const PimGridCell& other : grid) {
        if (other.row == cell->row && (values & (1u << other.field)))
            return true;
    }
    return false;
}
