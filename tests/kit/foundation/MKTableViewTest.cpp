/*
 * Checks how selectAndCenter scrolls a real QTableView. The Table fixture shows 100 rows of 20
 * pixels in a 200-pixel viewport scrolled by pixel, so the scroll bar value is the pixel offset of
 * the top edge. Each test selects a row and compares that offset with worked numbers.
 */
#include "MKTableView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// 100 rows of 20 pixels in a viewport 200 pixels high, scrolled by pixel.
struct Table {
    QStandardItemModel model{100, 2};
    QTableView view;
    Table() {
        view.setModel(&model);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(300, 200);
        view.show();
        // Adds whatever the frame and headers take so the viewport itself is exactly 200 pixels
        // high, as the first test asserts.
        view.resize(300, 200 + (200 - view.viewport()->height()));
    }
    int selectedRow() const {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        // -1 when no row, or more than one, is selected.
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    int top() const { return view.verticalScrollBar()->value(); }
};

} // namespace

TEST(TableView, SelectingARowBelowTheViewBringsItAThirdOfTheWayIn) {
    Table table;
    ASSERT_EQ(table.view.viewport()->height(), 200);
    selectAndCenter(table.view, 50);
    EXPECT_EQ(table.selectedRow(), 50);
    // scrollTo puts row 50 (y 1000) at the bottom edge: top 820; then it moves
    // two thirds of the height down, floor(400 / 3) = 133.
    EXPECT_EQ(table.top(), 820 + 133);
    const int rowY = table.view.rowViewportPosition(50);
    EXPECT_GT(rowY, 20);
    EXPECT_LT(rowY + 20, 180);
}

TEST(TableView, SelectingARowAboveTheViewLeavesRoomAboveIt) {
    Table table;
    table.view.verticalScrollBar()->setValue(1500);
    selectAndCenter(table.view, 40);
    // scrollTo puts row 40 (y 800) at the top; then up by floor(200 / 3) = 66.
    EXPECT_EQ(table.top(), 800 - 66);
}

TEST(TableView, ARowWellInsideTheViewDoesNotMove) {
    Table table;
    table.view.verticalScrollBar()->setValue(400);
    selectAndCenter(table.view, 24);
    // Row 24 spans 480 to 500, inside the visible 400 to 600, so nothing scrolls.
    EXPECT_EQ(table.top(), 400);
    table.view.setProperty("shouldNotCenterTwice", true);
    selectAndCenter(table.view, 50);
    // With the property set, row 50 is only brought to the bottom edge, 1000 + 20 - 200 = 820,
    // without the extra third.
    EXPECT_EQ(table.top(), 1000 + 20 - 200);
}

TEST(TableView, OutOfRangeRowsDoNothingAndNegativeRowsDeselect) {
    Table table;
    selectAndCenter(table.view, 3);
    selectAndCenter(table.view, 100);
    selectAndCenter(table.view, INT64_MAX);
    // Rows 100 and INT64_MAX lie past the last row and leave row 3 selected; -1 then clears the
    // selection.
    EXPECT_EQ(table.selectedRow(), 3);
    selectAndCenter(table.view, -1);
    EXPECT_EQ(table.selectedRow(), -1);
    reloadRow(table.view, 3);
}
