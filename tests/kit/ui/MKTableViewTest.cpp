#include "views/MKTableView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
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
        // The header's own minimum follows the font; the rows here are 20
        // pixels whatever the desktop's font is.
        view.verticalHeader()->setMinimumSectionSize(1);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(300, 200);
        view.show();
        view.resize(300, 200 + (200 - view.viewport()->height()));
    }
    int selectedRow() const {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    int top() const { return view.verticalScrollBar()->value(); }
};

// An outline of 30 topics with 3 subtopics each, all open: 120 shown rows
// ("Topic 0", "0.0", "0.1", "0.2", "Topic 1", ...), in a viewport 200 high.
// A tree has no vertical header; its rows are counted as shown.
struct Outline {
    QStandardItemModel model;
    QTreeView view;
    explicit Outline(QAbstractItemView::ScrollMode mode) {
        for (int topic = 0; topic < 30; ++topic) {
            auto* item = new QStandardItem(QStringLiteral("Topic %1").arg(topic));
            for (int sub = 0; sub < 3; ++sub)
                item->appendRow(new QStandardItem(QStringLiteral("%1.%2").arg(topic).arg(sub)));
            model.appendRow(item);
        }
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.setVerticalScrollMode(mode);
        view.expandAll();
        view.resize(300, 200);
        view.show();
        view.resize(300, 200 + (200 - view.viewport()->height()));
    }
    QString selected() const {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString() : QString();
    }
    QRect selectedRect() const {
        return view.visualRect(view.selectionModel()->selectedRows().front());
    }
};

} // namespace

TEST(TableView, TreesCountShownRowsAndCentreThem) {
    for (const auto mode : {QAbstractItemView::ScrollPerPixel, QAbstractItemView::ScrollPerItem}) {
        SCOPED_TRACE(mode == QAbstractItemView::ScrollPerPixel ? "by pixel" : "by item");
        Outline outline(mode);
        ASSERT_EQ(outline.view.viewport()->height(), 200);
        const int rowHeight = outline.view.visualRect(outline.model.index(0, 0)).height();
        ASSERT_GT(rowHeight, 0);
        ASSERT_LT(rowHeight, 40);

        // Shown row 81 is the first subtopic of topic 20. scrollTo leaves it
        // at the bottom edge; centring moves it to the upper third.
        selectAndCenter(outline.view, 81);
        EXPECT_EQ(outline.selected(), QStringLiteral("20.0"));
        QRect row = outline.selectedRect();
        EXPECT_GE(row.top(), 200 - rowHeight - 133 - rowHeight);
        EXPECT_LE(row.top(), 200 - rowHeight - 133 + rowHeight);

        // Above the view: scrollTo puts it at the top; centring leaves a third above it.
        outline.view.verticalScrollBar()->setValue(outline.view.verticalScrollBar()->maximum());
        selectAndCenter(outline.view, 6);
        EXPECT_EQ(outline.selected(), QStringLiteral("1.1"));
        row = outline.selectedRect();
        EXPECT_GE(row.top(), 66 - rowHeight);
        EXPECT_LE(row.top(), 66 + rowHeight);

        // Rows past the last shown one do nothing; a closed topic hides its rows.
        selectAndCenter(outline.view, 120);
        EXPECT_EQ(outline.selected(), QStringLiteral("1.1"));
        outline.view.collapse(outline.model.index(0, 0));
        selectAndCenter(outline.view, 1);
        EXPECT_EQ(outline.selected(), QStringLiteral("Topic 1"));
        selectAndCenter(outline.view, -1);
        EXPECT_EQ(outline.selected(), QString());
        reloadRow(outline.view, 2);
    }
}

TEST(TableView, RowOfIndexCountsShownRowsAsSelectAndCenterDoes) {
    Outline outline(QAbstractItemView::ScrollPerItem);
    const QModelIndex topic1 = outline.model.index(1, 0);
    const QModelIndex sub12 = outline.model.index(2, 0, topic1);
    EXPECT_EQ(rowOfIndex(outline.view, outline.model.index(0, 0)), 0);
    EXPECT_EQ(rowOfIndex(outline.view, sub12), 7);
    selectAndCenter(outline.view, rowOfIndex(outline.view, sub12));
    EXPECT_EQ(outline.selected(), QStringLiteral("1.2"));
    outline.view.collapse(outline.model.index(0, 0));
    EXPECT_EQ(rowOfIndex(outline.view, sub12), 4);
    EXPECT_EQ(rowOfIndex(outline.view, outline.model.index(1, 0, outline.model.index(0, 0))), -1);
    EXPECT_EQ(rowOfIndex(outline.view, QModelIndex()), -1);
    Table table;
    EXPECT_EQ(rowOfIndex(table.view, table.model.index(42, 1)), 42);
}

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
    EXPECT_EQ(table.top(), 400);
    table.view.setProperty("shouldNotCenterTwice", true);
    selectAndCenter(table.view, 50);
    EXPECT_EQ(table.top(), 1000 + 20 - 200);
}

TEST(TableView, OutOfRangeRowsDoNothingAndNegativeRowsDeselect) {
    Table table;
    selectAndCenter(table.view, 3);
    selectAndCenter(table.view, 100);
    selectAndCenter(table.view, INT64_MAX);
    EXPECT_EQ(table.selectedRow(), 3);
    selectAndCenter(table.view, -1);
    EXPECT_EQ(table.selectedRow(), -1);
    reloadRow(table.view, 3);
}
