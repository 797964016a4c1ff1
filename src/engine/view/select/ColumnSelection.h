// Column selections: whole columns of a table chosen through its first row
// (the pane's cellSelStart to cellSelLimit, over the whole table's text),
// and turning one back into a caret.
#pragma once

#include <cstdint>

struct DocRange;
struct KorvelDoc;
struct Pane;

// Whether the pane has columns selected.
bool ColumnsSelected(const Pane& pane);
// Turns the current pane's column selection into a caret, scrolled into
// view: at the start of the first selected column's cell in the table's
// first row (toFirst), else at the start of the cell after the last
// selected column, or after the table when that column is its last.
// Nothing happens without a column selection.
void CollapseColumnSelection(KorvelDoc* doc, bool toFirst);
// Selects the whole table `table` in the current pane, without scrolling,
// with its columns [first, limit); the whole view is redrawn.
void SelectColumns(KorvelDoc* doc, const DocRange& table, uint32_t first, uint32_t limit);
// The column of the cell that holds cp in its table row; -1 when cp lies in
// no cell.
int32_t ColumnAtCp(KorvelDoc* doc, int32_t cp);
