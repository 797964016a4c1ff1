// Moving the caret inside table cells, where a row is one cached line but
// each cell wraps its text into lines of its own: one cell line up or down
// at the same x (into the rows above and below), and the ends of the cell
// line holding a cp.
#pragma once

#include <cstdint>

struct KnotRecord;
struct KorvelDoc;
struct Locator;
struct Pane;

// The cp one cell line above (key kSelectUp) or below (kSelectDown) the
// locator's cp, in the same column at x (relative to the row line's origin,
// as LocateCpInTableRow takes it). The locator's line is the cached row
// line holding its cp. At the table's top or bottom edge the move goes on
// into an adjacent table, or, with ordinary text there, is handed to the
// ordinary keyboard move (SelectKeyDraft with modifiers) and -1 answered;
// -1 also when the move leaves the pane or a cell cannot be found.
int32_t FindUpOrDownInTable(Locator* locator, const KnotRecord& table, int32_t key,
                            uint32_t modifiers, double x);

enum TableLineEdge : int {
    kCellLineStart = 0,
    kCellLineEnd = 1,      // the next cell line's first cp, or the cell's end
    kCellLineEndCaret = 2, // the same, before a break that ends the line
};
// The start or end (TableLineEdge) of the cell line holding cp, which is
// taken into the table's cells first; limitOut (may be null) gets the
// line's first cp for a start and its next cp for an end. -1 (and -1 in
// limitOut) when the cell line cannot be found.
int32_t LineEdgeInTable(KorvelDoc* doc, Pane* pane, int32_t cp, const KnotRecord& table,
                        int32_t* limitOut, int mode);
