// The room each column of a table needs to hold its words whole: the width
// of the longest piece of its cells' text that a line may not be broken
// inside, over all the table's rows, in points (the cell's margins not
// counted). Autofit tables give their columns at least this much where the
// line has room for it.
#pragma once

#include "text/Knots.h"

#include <cstdint>
#include <span>

// Fills `widths` (one entry a column, as many as it holds) for the table
// knot; false when the table's document or rows cannot be read. Answers from
// a cache on the engine's thread, keyed by the table's text and the look of
// its runs, so an edit or a new base font measures afresh.
bool LongestColumnWords(const KnotRecord& table, std::span<float> widths);

// Forgets the measured tables.
void ResetTableColumnWords();
