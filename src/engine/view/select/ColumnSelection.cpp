/*
 * Keeps a column selection as two parts: the whole table's text selected in the current pane, and
 * a column index range [cellSelStart, cellSelLimit) stored on the pane. SelectColumns writes both,
 * and ColumnsSelected tests the index pair. CollapseColumnSelection reads the indexes back against
 * the markers of the row FetchTable finds at the selection start to place a caret. ColumnAtCp maps
 * a cp to the column of its cell.
 */
#include "select/ColumnSelection.h"

#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "layout/Tables.h"
#include "select/MouseSelection.h"
#include "select/Selection.h"

#include <algorithm>

bool ColumnsSelected(const Pane& pane) {
    // Both ends must be set and the range must not be empty, so an equal start and limit counts as
    // no column selection.
    return !IsNone(pane.cellSelStart) && !IsNone(pane.cellSelLimit) &&
           pane.cellSelStart < pane.cellSelLimit;
}

void CollapseColumnSelection(KorvelDoc* doc, bool toFirst) {
    Pane* pane = doc ? CurrentPane(doc) : nullptr;
    if (!pane || !ColumnsSelected(*pane))
        return;
    KnotRecord table;
    KnotRecord row;
    if (!FetchTable(doc, pane->selStart, &table, &row, nullptr))
        return;
    // The caret goes on the marker before a cell and lands on the cell's
    // first visible cp.
    const uint32_t markers = std::min(row.markerCount, kMaxKnotMarkers);
    // A row with n markers has n-1 cells. For example, 4 markers give cells 0 to 2, and column 3
    // (the limit after the last column) then falls through to the table's limit.
    const uint32_t cells = markers > 1 ? markers - 1 : 0;
    const uint32_t column = toFirst ? pane->cellSelStart : pane->cellSelLimit;
    const auto caret = column < cells ? int32_t(row.markers[column]) : int32_t(table.range.limit);
    SelectCpsCore(doc, caret, caret, true, false);
}

void SelectColumns(KorvelDoc* doc, const DocRange& table, uint32_t first, uint32_t limit) {
    // The table's text is selected first, and the column fields are written afterwards. MarkCps
    // then runs over the new selection once granularity says columns.
    SelectCpsCore(doc, int32_t(table.start), int32_t(table.limit), false, false);
    Pane* pane = CurrentPane(doc);
    pane->cellSelStart = first;
    pane->cellSelLimit = limit;
    pane->granularity = kGranularityColumns;
    MarkCps(doc, pane, pane->selStart, pane->selLimit);
}

int32_t ColumnAtCp(KorvelDoc* doc, int32_t cp) {
    KnotRecord table;
    KnotRecord row;
    // Gives -1 for a negative cp, for a cp in no table, or for a cp outside the row's range
    // [start, limit).
    if (cp < 0 || !FetchTable(doc, cp, &table, &row, nullptr) || cp < int32_t(row.range.start) ||
        cp >= int32_t(row.range.limit))
        return -1;
    return IndexAndRangeForCell(&table, row, cp, -1, nullptr);
}
