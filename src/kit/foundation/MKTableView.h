// Table views that keep the selected row away from their edges: selecting a
// row scrolls it into view and, when it would sit against the top or bottom
// edge, scrolls further so that it lands about a third of the way in.
#pragma once

#include <QTableView>

#include <cstdint>

// Selects only `row` and centres the selection; a negative row clears the
// selection; a row past the last (INT64_MAX stands for "none") does nothing.
void selectAndCenter(QTableView& table, int64_t row);
// Scrolls the selected row into view and then centres it, unless the table
// has the dynamic property "shouldNotCenterTwice" set to true.
void centerSelection(QTableView& table);
// Scrolls so that a row touching the top or bottom edge of the visible
// area sits a third of the height away from it.
void centerRow(QTableView& table, int row);
// Redraws every column of `row`.
void reloadRow(QTableView& table, int row);
