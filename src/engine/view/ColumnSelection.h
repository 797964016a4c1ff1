// Column selections: whole columns of a table chosen through its first row
// (the pane's cellSelStart to cellSelLimit, over the whole table's text),
// and turning one back into a caret.
#pragma once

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
