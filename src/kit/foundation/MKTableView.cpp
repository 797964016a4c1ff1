/*
 * Selection and scrolling helpers for QTableView. selectAndCenter selects a row through the
 * selection model and hands over to centerSelection. centerSelection first scrolls the row into
 * view with scrollTo, then lets centerRow move it further from the edge. Each function returns
 * without effect when the table lacks the model or selection model it needs. reloadRow only
 * repaints cells.
 */
#include "MKTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <cmath>

void selectAndCenter(QTableView& table, int64_t row) {
    QItemSelectionModel* const selection = table.selectionModel();
    if (!selection || !table.model())
        return;
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    // The row is checked against the row count before it is narrowed to int, so INT64_MAX and any
    // other row past the end return here.
    if (row >= table.model()->rowCount(table.rootIndex()))
        return;
    const QModelIndex index = table.model()->index(static_cast<int>(row), 0, table.rootIndex());
    // Rows with ClearAndSelect selects the whole row, makes it current and drops any earlier
    // selection.
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    centerSelection(table);
}

void centerSelection(QTableView& table) {
    QItemSelectionModel* const selection = table.selectionModel();
    if (!selection)
        return;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return;
    // Only the first entry of selectedRows is scrolled to and centred.
    const int row = rows.front().row();
    table.scrollTo(rows.front());
    // An unset property reads as false, so centring is the default.
    if (!table.property("shouldNotCenterTwice").toBool())
        centerRow(table, row);
}

void centerRow(QTableView& table, int row) {
    // In content coordinates: the viewport already excludes the header, so
    // the visible area starts at the scroll offset.
    QScrollBar* const bar = table.verticalScrollBar();
    const bool perPixel = table.verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
    QHeaderView* const rows = table.verticalHeader();
    const double top = rows->offset();
    const double height = table.viewport()->height();
    const double rowTop = rows->sectionPosition(row);
    const double rowHeight = rows->sectionSize(row);

    double target;
    // The target moves from the current offset, not from the row's position. With top 300, height
    // 600, rowTop 310 and rowHeight 20, the row lies within one row height of the top edge, so the
    // target becomes 300 - 200 = 100. The bottom case adds two thirds instead. A row clear of both
    // edges is left alone.
    if (rowHeight > rowTop - top)
        target = top - std::floor(static_cast<float>(height / 3.0));
    else if (rowHeight > top + height - (rowTop + rowHeight))
        target = top + std::floor(static_cast<float>(2.0 * height / 3.0));
    else
        return;
    if (perPixel) {
        // Negative targets become 0; QScrollBar keeps the value within its own range.
        bar->setValue(static_cast<int>(std::max(0.0, target)));
        return;
    }
    // Scrolling by items: the value is the row found at the target offset.
    const int targetRow = rows->visualIndexAt(static_cast<int>(std::max(0.0, target) - top));
    bar->setValue(targetRow < 0 ? bar->maximum() : targetRow);
}

void reloadRow(QTableView& table, int row) {
    if (!table.model())
        return;
    const int columns = table.model()->columnCount(table.rootIndex());
    // QAbstractItemView::update(index) schedules a repaint of that cell's rectangle only.
    for (int column = 0; column < columns; ++column)
        table.update(table.model()->index(row, column, table.rootIndex()));
}
