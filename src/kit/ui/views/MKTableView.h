// Item views that keep the selected row away from their edges: selecting a
// row scrolls it into view and, when it would sit against the top or bottom
// edge, scrolls further so that it lands about a third of the way in. Any
// item view will do: tables, lists, and trees, whose rows are counted as
// shown, an open item's children following it.
#pragma once

#include <QAbstractItemView>

#include <cstdint>

// Selects only `row` and centres the selection; a negative row clears the
// selection; a row past the last (INT64_MAX stands for "none") does nothing.
void selectAndCenter(QAbstractItemView& view, int64_t row);
// The shown row of `index` as selectAndCenter counts rows; -1 when the index
// is not shown (invalid, or inside a closed item of a tree).
int64_t rowOfIndex(const QAbstractItemView& view, const QModelIndex& index);
// Scrolls the selected row into view and then centres it, unless the view
// has the dynamic property "shouldNotCenterTwice" set to true.
void centerSelection(QAbstractItemView& view);
// Scrolls so that a row touching the top or bottom edge of the visible
// area sits a third of the height away from it.
void centerRow(QAbstractItemView& view, int row);
// Redraws every column of `row`.
void reloadRow(QAbstractItemView& view, int row);
