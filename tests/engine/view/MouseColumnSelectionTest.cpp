/*
 * Opens a table of four rows and three columns, either between two paragraphs or at the top of the
 * document, in a view that counts whole redraws. It then drives hovers, clicks, shift-clicks and
 * drags over the table. cell and columnEdge find widget points by hit testing the whole view, and
 * hoverOver moves the real cursor before asking the view to recheck hovering. Column selections
 * are read from the pane's cellSelStart and cellSelLimit as a half-open range, and tableSelected
 * checks that the text selection spans the table at column granularity.
 */
#include "SelectionViewTest.h"

#include "TableDocs.h"
#include "select/ColumnSelection.h"
#include "select/MouseSelection.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// A document view that counts the requests to redraw all of it.
class CountingView : public KVDraftView {
public:
    // Counts every request to redraw the whole view, then lets the base view handle it as usual.
    void setNeedsDisplay() override {
        ++wholeRedraws;
        KVDraftView::setNeedsDisplay();
    }
    int wholeRedraws = 0;
};

using Columns = std::pair<uint32_t, uint32_t>;

// A paragraph, a table of four rows and three columns 100 points wide, then
// a paragraph; or the table first, then the paragraph.
class MouseColumnSelectionTest : public SelectionViewTest {
protected:
    void SetUp() override { openTable(QStringLiteral("Before\n")); }
    // Shows the table after `before` (which ends with its paragraph mark when given).
    void openTable(const QString& before) {
        // Each cell holds one letter, a to l row by row. rowStarts, cellEnds, tableStart and
        // tableLimit in m_t give their cps.
        m_t = MakeTableDoc({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}},
                           QStringLiteral("After"), before);
        ASSERT_TRUE(m_t.doc);
        SetTableProps(m_t, [](TableBody& b) {
            // Widths are in units of 12700 per point, so each column is 100 points wide.
            b.cols = 3;
            for (int i = 0; i < 3; ++i)
                b.widths[i] = 100 * 12700;
            // Margins and borders are zeroed so that column edges and cells are found only where
            // the hit tests below look for them.
            b.left = b.right = b.top = b.bottom = 0;
            b.border = BorderProps{};
            b.height = -30 * 12700;
        });
        // m_counting keeps a pointer to the view so tests can read and reset its count.
        m_counting = new CountingView;
        open(KVDocument::create(std::move(m_t.doc)), m_counting);
        m_view->setFocus();
        QApplication::processEvents();
    }
    Columns columns() const { return {pane()->cellSelStart, pane()->cellSelLimit}; }
    // The selection covers the table's shown text, from the first cell's
    // text to the last cell's, as columns.
    bool tableSelected() const {
        // The start must be exactly one past the first row's start. The limit may run past the
        // last cell's end, so only a lower bound is checked.
        return pane()->selStart == m_t.rowStarts.front() + 1 &&
               pane()->selLimit >= m_t.cellEnds.back().back() &&
               pane()->granularity == kGranularityColumns;
    }
    // The first widget point whose located point meets `wanted`.
    QPoint find(const std::function<bool(const Locator&)>& wanted) const {
        // Scans in 2-point steps with y outer and x inner, so the first match is the topmost, then
        // the leftmost. x and y are view coordinates and are converted to widget coordinates only
        // for the result.
        for (int y = 0; y < m_view->height(); y += 2) {
            for (int x = 0; x < m_view->width(); x += 2) {
                Locator locator;
                locator.doc = doc();
                locator.pane = pane();
                LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, x, y);
                if (wanted(locator))
                    return m_view->widgetRectFromView(QRectF(x, y, 1, 1)).topLeft();
            }
        }
        ADD_FAILURE() << "no such point";
        return {};
    }
    // A point in the cell at (row, column), off any border.
    QPoint cell(size_t row, size_t column) const {
        // A row runs from its start to the next row's start, or to tableLimit for the last row.
        const int32_t first = m_t.rowStarts[row];
        const int32_t limit =
            row + 1 < m_t.rowStarts.size() ? m_t.rowStarts[row + 1] : m_t.tableLimit;
        return find([&](const Locator& l) {
                   // The located point must be on a text line, on no column edge, inside the row
                   // and in the wanted column. The 4 points added move the result from the first
                   // matching corner further into the cell.
                   return l.kind == kLocatedOnLine && l.columnEdge < 0 && l.cp >= first &&
                          l.cp < limit && ColumnAtCp(doc(), l.cp) == int32_t(column);
               }) +
               QPoint(4, 4);
    }
    QPoint columnEdge() const {
        // Returns the first point the locator reports as a column edge, whichever column it
        // belongs to.
        return find([](const Locator& l) { return l.columnEdge >= 0; });
    }
    void hoverOver(QPoint point) {
        // tableHovering is called right after the cursor moves, so tableHover reflects the
        // cursor's new position.
        QCursor::setPos(m_view->mapToGlobal(point));
        m_view->tableHovering();
    }
    void selectColumns(uint32_t first, uint32_t limit) {
        // Selects columns [first, limit) across the whole table range, from tableStart to
        // tableLimit.
        SelectColumns(doc(), DocRange{doc(), uint32_t(m_t.tableStart), uint32_t(m_t.tableLimit)},
                      first, limit);
    }

    TableDoc m_t;
    CountingView* m_counting = nullptr;
};

TEST_F(MouseColumnSelectionTest, AClickWhileHoveringOnAFirstRowCellSelectsItsColumn) {
    const QPoint header = cell(0, 1);
    hoverOver(header);
    // Hovering over a first-row cell arms the column click. The click consumes the hover and
    // selects column 1, the range [1, 2).
    EXPECT_TRUE(m_view->tableHover());
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, header);
    EXPECT_FALSE(m_view->tableHover());
    EXPECT_TRUE(tableSelected());
    EXPECT_EQ(columns(), Columns(1, 2));

    // Without hovering, or after the mouse moved on, a click leaves a caret.
    for (const bool moved : {false, true}) {
        // The first pass clicks with the hover already cleared by the click above. The second pass
        // arms the hover and then moves one point, which clears it.
        SCOPED_TRACE(moved ? "moved" : "not hovering");
        if (moved) {
            hoverOver(header);
            QTest::mouseMove(m_view, header + QPoint(1, 0));
            EXPECT_FALSE(m_view->tableHover());
        }
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, header);
        EXPECT_EQ(pane()->selStart, pane()->selLimit);
        EXPECT_TRUE(IsNone(pane()->cellSelStart));
    }

    // A cell of a later row is no header.
    hoverOver(cell(2, 1));
    EXPECT_FALSE(m_view->tableHover());
}

TEST_F(MouseColumnSelectionTest, DraggingAcrossCellsSelectsTheColumnsBetween) {
    const QPoint header = cell(0, 0);
    // The press is made while hovering over the header cell, as the single column click above
    // needed.
    hoverOver(header);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, header);
    const struct {
        const char* name;
        QPoint to;
        Columns want;
    } moves[] = {
        {"to the third column two rows down", cell(2, 2), {0, 3}},
        {"back to the second in the last row", cell(3, 1), {0, 2}},
        {"out of the table", QPoint(40, m_view->height() - 5), {0, 2}},
    };
    // The columns run from the pressed column 0 through the column under the mouse, whatever the
    // row, so column 2 gives [0, 3). Once the mouse leaves the table, the last range, [0, 2),
    // stays.
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        QTest::mouseMove(m_view, m.to);
        EXPECT_EQ(columns(), m.want);
    }
    // Releasing outside the table keeps the range reached inside it.
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, moves[2].to);
    EXPECT_TRUE(tableSelected());
    EXPECT_EQ(columns(), Columns(0, 2));
}

TEST_F(MouseColumnSelectionTest, AShiftClickWithColumnsSelectedReachesTheClickedColumn) {
    const struct {
        const char* name;
        Columns selected;
        QPoint click;
        Columns want;
    } cases[] = {
        {"a later column in a later row", {0, 2}, cell(2, 2), {0, 3}},
        {"an earlier column's first cell", {1, 3}, cell(0, 0), {0, 3}},
        {"an earlier column in a later row", {1, 2}, cell(3, 0), {0, 2}},
        {"inside the selection", {0, 3}, cell(1, 1), {0, 2}},
    };
    // A shift-click before the selection's first column moves the start there and keeps the limit,
    // so {1, 3} clicked in column 0 gives {0, 3}. A click in or after the selection keeps the
    // start and sets the limit to the clicked column plus one, so {0, 3} clicked in column 1
    // shrinks to {0, 2}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own column selection, so no case depends on the one before.
        selectColumns(c.selected.first, c.selected.second);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::ShiftModifier, c.click);
        EXPECT_TRUE(tableSelected());
        EXPECT_EQ(columns(), c.want);
    }
}

TEST_F(MouseColumnSelectionTest, AClickOnAColumnBorderOfAnUnlockedDocumentStartsAResize) {
    const QPoint edge = columnEdge();
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        // Only an unlocked document turns a press on a column edge into a resize. A locked one
        // treats the press as a plain click.
        m_document->setLocked(locked);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, edge);
        EXPECT_EQ(m_view->columnResizeInProgress(), !locked);
        EXPECT_EQ(m_view->selectionType(), locked ? kSelectPlainClick : kSelectColumnEdgeClick);
        // Either way, the release ends the mouse selection and leaves a caret.
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, edge);
        EXPECT_FALSE(m_view->selectionInProgress());
        EXPECT_EQ(pane()->selStart, pane()->selLimit);
    }
}

TEST_F(MouseColumnSelectionTest, WhileColumnsAreSelectedARedrawOfAnyRangeRedrawsTheWholeView) {
    // inCell is one before the end recorded for the cell at row 1, column 1. Marking that single
    // cp asks for no whole redraw while no columns are selected.
    const int32_t inCell = m_t.cellEnds[1][1] - 1;
    m_counting->wholeRedraws = 0;
    MarkCps(doc(), pane(), inCell, inCell + 1);
    EXPECT_EQ(m_counting->wholeRedraws, 0);
    selectColumns(1, 2);
    // The count is reset after selecting, so only the MarkCps call is counted. With columns
    // selected, marking one cp asks for exactly one whole redraw.
    m_counting->wholeRedraws = 0;
    MarkCps(doc(), pane(), inCell, inCell + 1);
    EXPECT_EQ(m_counting->wholeRedraws, 1);
}

TEST_F(MouseColumnSelectionTest, ASentenceClickBesideARowSelectsTheWholeTable) {
    // A Control click at x = 2, level with row 2, selects the table's text from one past its first
    // row start as plain text, so cellSelStart stays none.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::ControlModifier, QPoint(2, cell(2, 0).y()));
    EXPECT_EQ(pane()->selStart, m_t.rowStarts.front() + 1);
    EXPECT_GE(pane()->selLimit, m_t.cellEnds.back().back());
    EXPECT_TRUE(IsNone(pane()->cellSelStart));
}

class TopTableColumnSelectionTest : public MouseColumnSelectionTest {
protected:
    // An empty before string puts the table at the very start of the document.
    void SetUp() override { openTable({}); }
};

TEST_F(TopTableColumnSelectionTest, AFirstRowCellOfATableAtTheTopSelectsItsColumn) {
    // Columns 0 and 2 are the two outer columns, and each header click gives a one-column range.
    for (const uint32_t column : {0u, 2u}) {
        SCOPED_TRACE(column);
        const QPoint header = cell(0, column);
        hoverOver(header);
        EXPECT_TRUE(m_view->tableHover());
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, header);
        EXPECT_TRUE(tableSelected());
        EXPECT_EQ(columns(), Columns(column, column + 1));
    }
    // Dragging from the first row across to the last column.
    const QPoint header = cell(0, 0);
    hoverOver(header);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, header);
    // A single move to column 2 of row 1, followed by a release there, selects all three columns,
    // [0, 3).
    QTest::mouseMove(m_view, cell(1, 2));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, cell(1, 2));
    EXPECT_TRUE(tableSelected());
    EXPECT_EQ(columns(), Columns(0, 3));
}

} // namespace
