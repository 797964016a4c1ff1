/*
 * Tests hit testing and caret placement in a table row. LocateCpInTableRow turns a point into a
 * cp, a title column or a column edge, and TableCaretRect gives the caret's rectangle in view
 * coordinates. The fixture builds a two-row table, puts one of its rows into the pane's line cache
 * by hand, and takes the row's cell rectangles from GetRowRectangles, so each test can aim at a
 * cell without a full layout. The last test clicks cells in a real view.
 */
#include "scroll/TableHitTesting.h"

#include "TableDocs.h"
#include "TableViewTest.h"

#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "TestPaneView.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"
#include "scroll/HitTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Converts points to the units of table widths: 100 points becomes 1270000.
int32_t tableHitTestingEmu(float points) {
    return int32_t(std::lround(points * 12700));
}

class TableHitTestingTest : public ::testing::Test {
protected:
    // Two rows of three 100-point columns; row `row`'s line is cached first,
    // 12 points from the view's left and 30 from its top.
    void open(size_t row) {
        m_table = MakeTableDoc({{"alpha", "beta", "gamma"}, {"one", "two", "three"}});
        ASSERT_TRUE(m_table.doc);
        SetTableProps(m_table, [](TableBody& b) {
            b.cols = 3;
            for (int i = 0; i < 3; ++i)
                b.widths[i] = tableHitTestingEmu(100);
        });
        KorvelDoc* doc = m_table.doc.get();
        doc->window = &m_view;
        doc->docProps.ignorem = 1;
        ASSERT_TRUE(SetupPane(doc, &m_view, kMainPane, 0));
        m_pane = &doc->panes[doc->paneCount - 1];
        m_row = row;
        m_line.document = doc;
        m_line.pane = m_pane;
        m_line.objectKind = kLineObjectTableRow;
        // Row 0's line begins at the table marker, one cp before its row marker. A line ends where
        // the next row starts, or at the table's limit for row 1, the last row.
        m_line.firstCp = row == 0 ? m_table.tableStart : m_table.rowStarts[row];
        m_line.nextCp = row == 0 ? m_table.rowStarts[1] : m_table.tableLimit;
        m_line.rowCp = m_table.rowStarts[row];
        m_line.width = tableHitTestingEmu(300);
        m_line.paneLimit = doc->userLength;
        const LineCacheEntry entry{kLineObjectTableRow, 0, 0, 0, 12, 30, 300, 40};
        ASSERT_TRUE(m_pane->lineCache->insertEntry(&entry, 0, m_line.firstCp));
        KnotRecord table, rowRecord;
        PropertyRecord props;
        ASSERT_TRUE(FetchTable(doc, m_line.firstCp, &table, &rowRecord, &props));
        // GetRowRectangles must return 0 and fill the three cell rectangles that the tests aim at.
        ASSERT_EQ(GetRowRectangles(m_pane, 0, m_line, table, rowRecord, props.body.table, nullptr,
                                   m_cells, {}),
                  0);
    }
    Locator locate(double x, double y) {
        Locator l;
        l.doc = m_table.doc.get();
        l.pane = m_pane;
        l.line = 0;
        LocateCpInTableRow(&l, m_line, x, y);
        return l;
    }
    // The first cp of cell c of the cached row and its closing marker.
    std::pair<int32_t, int32_t> cellText(size_t c) {
        const int32_t first =
            c == 0 ? m_table.rowStarts[m_row] + 1 : m_table.cellEnds[m_row][c - 1] + 1;
        return {first, m_table.cellEnds[m_row][c]};
    }

    TestPaneView m_view{400, 200};
    TableDoc m_table;
    Pane* m_pane = nullptr;
    size_t m_row = 0;
    FormattedLine m_line;
    std::array<QRectF, 3> m_cells{};
};

TEST_F(TableHitTestingTest, APointInACellLocatesTheCellsText) {
    for (const size_t row : {size_t(0), size_t(1)}) {
        open(row);
        for (size_t c = 0; c < 3; ++c) {
            const auto [first, end] = cellText(c);
            // Left of the cell's text and right of it.
            Locator l = locate(m_cells[c].left() + 0.5, m_cells[c].top() + 4);
            EXPECT_EQ(l.cp, first) << row << " " << c;
            // A point 8 points inside the right edge is past each short cell text, so it locates
            // the closing marker.
            l = locate(m_cells[c].right() - 8, m_cells[c].top() + 4);
            EXPECT_EQ(l.cp, end) << row << " " << c;
            // Only the first row names the cell as a title column.
            l = locate(m_cells[c].center().x(), m_cells[c].top() + 4);
            EXPECT_EQ(l.headerColumn, row == 0 ? int32_t(c) : -1);
            EXPECT_EQ(l.columnEdge, -1);
        }
    }
}

TEST_F(TableHitTestingTest, APointOnTheBorderBetweenCellsNamesTheColumnEdge) {
    for (const double scale : {1.0, 2.0}) {
        open(1);
        m_pane->scale = float(scale);
        // The boundary is the midpoint between adjacent cells plus one device pixel. Points within
        // 1.9 device pixels on either side still name edge 0, and 2.5 pixels off names none.
        // Dividing by scale keeps this tolerance fixed in device pixels at both zooms.
        const double boundary = (m_cells[0].right() + m_cells[1].left()) / 2 + 1 / scale;
        struct Case {
            double x;
            int32_t edge;
        };
        const Case cases[] = {
            {boundary, 0},
            {boundary + 1.9 / scale, 0},
            {boundary - 1.9 / scale, 0},
            {boundary + 2.5 / scale, -1},
            {(m_cells[1].right() + m_cells[2].left()) / 2 + 1 / scale, 1},
            {m_cells[2].right() + 1 / scale, 2}, // the last column's right edge
        };
        for (const Case& c : cases)
            EXPECT_EQ(locate(c.x, m_cells[0].top() + 4).columnEdge, c.edge) << scale << " " << c.x;
    }
}

TEST_F(TableHitTestingTest, TheCaretOfACellCpStandsInItsCell) {
    open(1);
    for (size_t c = 0; c < 3; ++c) {
        const auto [first, end] = cellText(c);
        Locator l;
        l.doc = m_table.doc.get();
        l.pane = m_pane;
        l.line = 0;
        QRectF left, right;
        l.cp = first;
        // Both rectangles must fall inside the cell once the row's cached x of 12 is added; the
        // 0.01 allows for rounding.
        ASSERT_TRUE(TableCaretRect(&l, first + 1, &left));
        l.cp = end;
        ASSERT_TRUE(TableCaretRect(&l, end, &right));
        // In view coordinates: the row's cached place plus the cell's.
        EXPECT_GE(left.left(), 12 + m_cells[c].left() - 0.01) << c;
        EXPECT_LT(right.left(), 12 + m_cells[c].right()) << c;
        EXPECT_GT(left.width(), 0.0);
        EXPECT_EQ(right.width(), 0.0);
        EXPECT_GT(right.left(), left.left());
        EXPECT_GE(left.top(), 30.0);
        EXPECT_GT(l.baseline, 0.0f);
    }
}

// A view whose text starts with a table of two rows.
class TopTableClickTest : public TableViewTest {
protected:
    void SetUp() override {
        openTables({{{"alpha beta", "gamma delta"}, {"one two", "three four"}}}, QString());
        m_view->setFocus();
    }
};

TEST_F(TopTableClickTest, AClickInAnyCellPutsTheCaretThere) {
    for (size_t r = 0; r < 2; ++r) {
        for (size_t c = 0; c < 2; ++c) {
            // 3 cps into each cell; a click at that cp's point must collapse the selection onto
            // it.
            const int32_t inside = cell(r, c).first + 3;
            QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(inside));
            EXPECT_EQ(selection(), std::make_pair(inside, inside)) << r << " " << c;
        }
    }
}

} // namespace
