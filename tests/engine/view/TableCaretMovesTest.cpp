/*
 * Tests caret moves inside tables on a TableViewTest view: FindUpOrDownInTable for the up and down
 * keys, and LineEdgeInTable for the start and end of a cell line. upOrDown measures the caret's x
 * from its cached line and asks for the cp one line up or down in that column. An answer of -1
 * means the move left the table and the ordinary line move has already run, which the tests see in
 * the selection. Two derived fixtures replace the table: one opens two tables back to back, the
 * other a table at the top of the text.
 */
#include "select/TableCaretMoves.h"

#include "TableViewTest.h"

#include "select/KeyboardSelection.h"

namespace {

class TableCaretMovesTest : public TableViewTest {
protected:
    // FindUpOrDownInTable from cp at the x of its caret.
    int32_t upOrDown(int32_t cp, int32_t key) {
        Locator locator;
        locator.doc = doc();
        locator.pane = pane();
        locator.cp = cp;
        // The locator names the cached line holding cp, so x is measured from that line's left,
        // matching the line index given.
        locator.line = uint32_t(pane()->lineCache->indexOfCpSafe(cp));
        const double x = caretRect(cp).x() - CacheEntryAt(pane(), locator.line)->x;
        return FindUpOrDownInTable(&locator, tableAt(cp), key, 0, x);
    }
    int32_t edge(int32_t cp, int mode, int32_t* limit = nullptr) {
        // The table is fetched at the table's start rather than at cp, so a cp outside the cells
        // still resolves against this table.
        return LineEdgeInTable(doc(), pane(), cp, tableAt(m_table.tableStart), limit, mode);
    }
};

TEST_F(TableCaretMovesTest, UpAndDownKeepTheColumnThroughCellLinesAndRows) {
    const QList<int32_t> top = cellLineStarts(0, 0);
    const QList<int32_t> bottom = cellLineStarts(1, 0);
    ASSERT_GE(top.size(), 3);
    // Each case starts 2 cps into a line and expects 2 cps into the target line, which shows the
    // column's x was kept across cell lines and rows.
    ASSERT_EQ(bottom.size(), top.size());
    const int32_t lastTop = top.back();
    struct Case {
        const char* name;
        int32_t from;
        int32_t key;
        int32_t want;
    };
    const Case cases[] = {
        {"down to the cell's next line", top[0] + 2, kSelectDown, top[1] + 2},
        {"down again", top[1] + 2, kSelectDown, top[2] + 2},
        {"up to the cell's line above", top[2] + 2, kSelectUp, top[1] + 2},
        {"down from the cell's last line into the next row", lastTop + 2, kSelectDown,
         bottom[0] + 2},
        {"up from a row's first line into the row above", bottom[0] + 2, kSelectUp, lastTop + 2},
        {"the second column keeps its own column", cell(0, 1).first + 2, kSelectDown,
         cell(1, 1).first + 2},
        {"and back up", cell(1, 1).first + 2, kSelectUp, cell(0, 1).first + 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upOrDown(c.from, c.key), c.want) << c.name;
}

TEST_F(TableCaretMovesTest, LeavingTheTableHandsTheMoveToTheTextAround) {
    const QList<int32_t> bottom = cellLineStarts(1, 0);
    const int32_t after = m_table.tableLimit;
    // A collapsed caret on the bottom cell's last line; moving down must leave the table and land
    // within 16 cps after its limit.
    select(bottom.back() + 1, bottom.back() + 1);
    EXPECT_EQ(upOrDown(bottom.back() + 1, kSelectDown), -1);
    // The ordinary move took the caret to the line after the table.
    EXPECT_GE(selection().first, after);
    EXPECT_LT(selection().first, after + 16);

    select(cell(0, 0).first + 1, cell(0, 0).first + 1);
    EXPECT_EQ(upOrDown(cell(0, 0).first + 1, kSelectUp), -1);
    EXPECT_LT(selection().first, m_table.tableStart);
}

TEST_F(TableCaretMovesTest, CellLineEdgesInEachMode) {
    const QList<int32_t> lines = cellLineStarts(0, 0);
    ASSERT_GE(lines.size(), 3);
    const auto [breakFirst, breakEnd] = cell(1, 1);
    struct Case {
        const char* name;
        int32_t cp;
        int mode;
        int32_t want;
        int32_t limit;
    };
    // For the line that ends at a break, end mode gives breakFirst + 5 and caret mode stops one cp
    // earlier, while the limit is breakFirst + 5 in both. A wrapped line has no such cp to stop
    // before, so both modes give lines[2]. A cp past the table limit is placed in cell (1, 1).
    const Case cases[] = {
        {"start of a middle line", lines[1] + 3, kCellLineStart, lines[1], lines[1]},
        {"end of a middle line", lines[1] + 3, kCellLineEnd, lines[2], lines[2]},
        {"a wrapped line has no break to stop before", lines[1] + 3, kCellLineEndCaret, lines[2],
         lines[2]},
        {"the table's first cell starts after the row's marker", lines[0] + 1, kCellLineStart,
         lines[0], m_table.tableStart},
        {"a cell's last line ends at its closing marker", lines.back() + 1, kCellLineEnd,
         cell(0, 0).second, cell(0, 0).second + 1},
        {"a line ending at a break", breakFirst + 1, kCellLineEnd, breakFirst + 5, breakFirst + 5},
        {"before that break", breakFirst + 1, kCellLineEndCaret, breakFirst + 4, breakFirst + 5},
        {"the line after the break", breakFirst + 6, kCellLineStart, breakFirst + 5,
         breakFirst + 5},
        {"a cp outside the cells is taken into them", m_table.tableLimit + 3, kCellLineEnd,
         breakEnd, breakEnd + 1},
    };
    for (const Case& c : cases) {
        // Starting the limit at -2 shows whether each call wrote it.
        int32_t limit = -2;
        EXPECT_EQ(edge(c.cp, c.mode, &limit), c.want) << c.name;
        EXPECT_EQ(limit, c.limit) << c.name;
    }
    int32_t limit = 0;
    // A cleared knot record names no table, so the call answers -1 and sets the limit to -1.
    KnotRecord none;
    ClearKnotRecord(&none, doc());
    EXPECT_EQ(LineEdgeInTable(doc(), pane(), lines[1], none, &limit, kCellLineStart), -1);
    EXPECT_EQ(limit, -1);
}

class AdjacentTablesTest : public TableCaretMovesTest {
protected:
    // Replaces the base fixture's table with two two-by-two tables, one right after the other.
    void SetUp() override {
        openTables({{{"one", "two"}, {"three", "four"}}, {{"five", "six"}, {"seven", "eight"}}});
    }
};

TEST_F(AdjacentTablesTest, UpAndDownCrossIntoTheNextTable) {
    // Rows 0 and 1 are the first table's, 2 and 3 the second's.
    const int32_t lastOfFirst = cell(1, 1).first + 1;
    const int32_t firstOfSecond = cell(2, 1).first + 1;
    EXPECT_EQ(upOrDown(lastOfFirst, kSelectDown), firstOfSecond);
    EXPECT_EQ(upOrDown(firstOfSecond, kSelectUp), lastOfFirst);
}

class TopTableTest : public TableCaretMovesTest {
protected:
    void SetUp() override { openTables({{{"one", "two"}, {"three", "four"}}}, QString()); }
};

TEST_F(TopTableTest, UpFromTheFirstRowOfATableAtTheTopGoesToTheFirstCell) {
    const int32_t first = cell(0, 0).first;
    // Up from either cell of the first row has no line above; it lands on the first cell's first
    // cp rather than answering -1.
    EXPECT_EQ(upOrDown(cell(0, 1).first + 2, kSelectUp), first);
    EXPECT_EQ(upOrDown(first + 2, kSelectUp), first);
    // Down still reaches the row below.
    EXPECT_EQ(upOrDown(cell(0, 1).first + 2, kSelectDown), cell(1, 1).first + 2);
}

} // namespace
