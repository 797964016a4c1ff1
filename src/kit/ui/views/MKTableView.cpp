#include "views/MKTableView.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTreeView>

#include <cmath>

namespace {

// The shown row above or below `index`: a tree steps through open items,
// any other view through the rows of its root.
QModelIndex neighbour(const QAbstractItemView& view, const QModelIndex& index, bool below) {
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return below ? tree->indexBelow(index) : tree->indexAbove(index);
    return index.siblingAtRow(index.row() + (below ? 1 : -1));
}

QModelIndex firstRow(const QAbstractItemView& view) {
    return view.model() ? view.model()->index(0, 0, view.rootIndex()) : QModelIndex();
}

// The index of shown row `row`, invalid past the last.
QModelIndex indexOfRow(const QAbstractItemView& view, int64_t row) {
    if (!qobject_cast<const QTreeView*>(&view)) {
        const QAbstractItemModel* model = view.model();
        return model && row < model->rowCount(view.rootIndex())
                   ? model->index(int(row), 0, view.rootIndex())
                   : QModelIndex();
    }
    QModelIndex index = firstRow(view);
    for (int64_t i = 0; i < row && index.isValid(); ++i)
        index = neighbour(view, index, true);
    return index;
}

// Scrolls by `delta` pixels. A view scrolled by items takes the row found
// that far from the top row; past either end it goes to that end.
void scrollBy(QAbstractItemView& view, double delta) {
    QScrollBar* const bar = view.verticalScrollBar();
    if (view.verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        bar->setValue(static_cast<int>(std::max(0.0, bar->value() + delta)));
        return;
    }
    QModelIndex at = view.indexAt(QPoint(0, 0));
    if (!at.isValid())
        return;
    // Down: the row under the point `delta` below the top. Up: the row above
    // the top that reaches `-delta` above it.
    const bool down = delta > 0;
    const double distance = std::abs(delta);
    double covered = down ? view.visualRect(at).height() : 0;
    int steps = 0;
    while (down ? covered <= distance : covered < distance) {
        at = neighbour(view, at, down);
        if (!at.isValid()) {
            bar->setValue(down ? bar->maximum() : bar->minimum());
            return;
        }
        covered += view.visualRect(at).height();
        ++steps;
    }
    bar->setValue(bar->value() + (down ? steps : -steps));
}

void centerIndex(QAbstractItemView& view, const QModelIndex& index) {
    // In viewport coordinates: the visible area starts at 0 below any header.
    const QRect row = view.visualRect(index);
    const double height = view.viewport()->height();
    const double rowTop = row.top();
    const double rowHeight = row.height();
    if (rowHeight > rowTop)
        scrollBy(view, -std::floor(static_cast<float>(height / 3.0)));
    else if (rowHeight > height - (rowTop + rowHeight))
        scrollBy(view, std::floor(static_cast<float>(2.0 * height / 3.0)));
}

} // namespace

void selectAndCenter(QAbstractItemView& view, int64_t row) {
    QItemSelectionModel* const selection = view.selectionModel();
    if (!selection || !view.model())
        return;
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = indexOfRow(view, row);
    if (!index.isValid())
        return;
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    centerSelection(view);
}

int64_t rowOfIndex(const QAbstractItemView& view, const QModelIndex& index) {
    if (!index.isValid())
        return -1;
    if (!qobject_cast<const QTreeView*>(&view))
        return index.parent() == view.rootIndex() ? index.row() : -1;
    int64_t row = 0;
    for (QModelIndex at = firstRow(view); at.isValid(); at = neighbour(view, at, true), ++row) {
        if (at == index)
            return row;
    }
    return -1;
}

void centerSelection(QAbstractItemView& view) {
    QItemSelectionModel* const selection = view.selectionModel();
    if (!selection)
        return;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return;
    view.scrollTo(rows.front());
    if (!view.property("shouldNotCenterTwice").toBool())
        centerIndex(view, rows.front());
}

void centerRow(QAbstractItemView& view, int row) {
    const QModelIndex index = indexOfRow(view, row);
    if (index.isValid())
        centerIndex(view, index);
}

void reloadRow(QAbstractItemView& view, int row) {
    const QModelIndex first = indexOfRow(view, row);
    if (!first.isValid())
        return;
    const int columns = view.model()->columnCount(first.parent());
    for (int column = 0; column < columns; ++column)
        view.update(first.siblingAtColumn(column));
}
