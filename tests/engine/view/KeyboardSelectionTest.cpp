/*
 * Checks how key presses move and extend the selection in a text pane and in a table. Each case
 * places a selection with select(), sends one key with press(), and compares selection() with the
 * expected start and limit. Positions are built from para(n) plus an offset, or from cell line
 * starts, all supplied by the SelectionViewTest and TableViewTest fixtures. The column cases also
 * write the pane's column-selection fields directly before the press.
 */
#include "SelectionViewTest.h"
#include "TableViewTest.h"

namespace {

class KeyboardSelectionTest : public SelectionViewTest {};

// One keyboard case: the selection before the press and the one expected after it, each end given
// as a paragraph index plus an offset into that paragraph.
struct KeyCase {
    const char* name;
    int startPara, startOffset, limitPara, limitOffset;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int wantStartPara, wantStartOffset, wantLimitPara, wantLimitOffset;
};

TEST_F(KeyboardSelectionTest, KeysMoveAndExtendWithinTheText) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The word cases put word starts at offsets 5 and 8 of paragraph 1 and a word end at 13:
    // ctrl-right from 8 stops at 13, ctrl-left from 11 goes back to 8, and ctrl-left from 8 itself
    // goes on to 5.
    const KeyCase cases[] = {
        {"left moves a caret back", 1, 3, 1, 3, Qt::Key_Left, none, 1, 2, 1, 2},
        {"left at the first cp stays", 0, 0, 0, 0, Qt::Key_Left, none, 0, 0, 0, 0},
        {"left collapses to the start", 1, 3, 1, 9, Qt::Key_Left, none, 1, 3, 1, 3},
        {"right moves a caret on", 1, 3, 1, 3, Qt::Key_Right, none, 1, 4, 1, 4},
        {"right collapses to the limit", 1, 3, 1, 9, Qt::Key_Right, none, 1, 9, 1, 9},
        {"shift-right takes one more", 1, 3, 1, 3, Qt::Key_Right, shift, 1, 3, 1, 4},
        {"shift-left moves the start", 1, 3, 1, 9, Qt::Key_Left, shift, 1, 2, 1, 9},
        {"ctrl-right ends the word", 1, 8, 1, 8, Qt::Key_Right, ctrl, 1, 13, 1, 13},
        {"ctrl-left starts the word", 1, 11, 1, 11, Qt::Key_Left, ctrl, 1, 8, 1, 8},
        {"ctrl-left from a word start takes the word before", 1, 8, 1, 8, Qt::Key_Left, ctrl, 1, 5,
         1, 5},
        {"down keeps the column", 1, 9, 1, 9, Qt::Key_Down, none, 2, 9, 2, 9},
        {"up keeps the column", 2, 9, 2, 9, Qt::Key_Up, none, 1, 9, 1, 9},
        {"shift-down extends by a line", 1, 9, 1, 9, Qt::Key_Down, shift, 1, 9, 2, 9},
        {"ctrl-down goes to the next paragraph", 1, 9, 1, 9, Qt::Key_Down, ctrl, 2, 0, 2, 0},
        {"ctrl-up goes to this paragraph's start", 2, 9, 2, 9, Qt::Key_Up, ctrl, 2, 0, 2, 0},
        {"ctrl-up at a paragraph start goes to the one before", 2, 0, 2, 0, Qt::Key_Up, ctrl, 1, 0,
         1, 0},
        {"home goes to the start", 3, 4, 3, 4, Qt::Key_Home, none, 0, 0, 0, 0},
        {"shift-home extends to the start", 3, 4, 3, 4, Qt::Key_Home, shift, 0, 0, 3, 4},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh select(), so one case's press never carries over into the
        // next.
        select(para(c.startPara) + c.startOffset, para(c.limitPara) + c.limitOffset);
        press(c.key, c.modifiers);
        EXPECT_EQ(selection(), std::make_pair(para(c.wantStartPara) + c.wantStartOffset,
                                              para(c.wantLimitPara) + c.wantLimitOffset));
    }
}

TEST_F(KeyboardSelectionTest, TheDocumentEndsStopMovesAndTakeTheFinalMark) {
    // m_limit is one past the last position, so Right at last is expected to stay put rather than
    // reach m_limit.
    const int32_t last = m_limit - 1;
    select(last, last);
    press(Qt::Key_Right);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    // Down from the last line stops before the final paragraph mark.
    const int32_t lastLine = para(kParagraphs - 1) + 4;
    select(lastLine, lastLine);
    press(Qt::Key_Down);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    // End without Shift also stops at last, so only an extending move reaches m_limit.
    press(Qt::Key_End);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    // Shift-End takes the final paragraph mark in.
    select(lastLine, lastLine);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::make_pair(lastLine, m_limit));
    // After the forward extension the pane is expected to hold 1 in movingEnd.
    EXPECT_EQ(pane()->movingEnd, 1);
}

TEST_F(KeyboardSelectionTest, DownAtTheBottomScrollsAndGoesOn) {
    select(para(0) + 5, para(0) + 5);
    // Down is pressed two more times than the cache holds lines, so the caret must leave the first
    // view; the expected para(shown + 2) + 5 assumes each paragraph is one line and the offset 5
    // is kept.
    const uint64_t shown = pane()->lineCache->count();
    for (uint64_t i = 0; i < shown + 2; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(selection().first, para(int(shown) + 2) + 5);
    EXPECT_GT(pane()->topCp, m_start);
}

TEST_F(KeyboardSelectionTest, PageKeysScrollAndLeaveTheCaret) {
    select(para(1) + 2, para(1) + 2);
    press(Qt::Key_PageDown);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 2, para(1) + 2));
    // Page keys change only the scroll: the caret stays at para(1) + 2 while topCp moves past
    // m_start, and PageUp brings topCp back to exactly m_start.
    EXPECT_GT(pane()->topCp, m_start);
    press(Qt::Key_PageUp);
    EXPECT_EQ(pane()->topCp, m_start);
}

TEST_F(KeyboardSelectionTest, ShiftWordMovesFirstSnapToWholeWords) {
    // The selection 9..11 lies inside the word 8..13, so the first shift-ctrl-right widens both
    // ends to that word and only the second press reaches the next word end at 18.
    select(para(1) + 9, para(1) + 11);
    press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 8, para(1) + 13));
    press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 8, para(1) + 18));
}

class TableKeysTest : public TableViewTest {};

TEST_F(TableKeysTest, DownAndUpWalkTheCellLinesAndLeaveTheTable) {
    // The walk visits every line start of cell (0, 0) and then every line start of cell (1, 0), in
    // order.
    const QList<int32_t> top = cellLineStarts(0, 0);
    const QList<int32_t> bottom = cellLineStarts(1, 0);
    ASSERT_GE(top.size(), 3);
    QList<int32_t> walk = top + bottom;
    select(walk.front() + 2, walk.front() + 2);
    // The caret starts on walk[0], so the Down loop begins at index 1 and the Up loop at size() -
    // 2; each step expects the offset 2 to be kept.
    for (qsizetype i = 1; i < walk.size(); ++i) {
        press(Qt::Key_Down);
        EXPECT_EQ(selection(), std::make_pair(walk[i] + 2, walk[i] + 2)) << i;
    }
    for (qsizetype i = walk.size() - 2; i >= 0; --i) {
        press(Qt::Key_Up);
        EXPECT_EQ(selection(), std::make_pair(walk[i] + 2, walk[i] + 2)) << i;
    }
    // Past the table's last row the caret goes on into the text after it.
    select(bottom.back() + 2, bottom.back() + 2);
    press(Qt::Key_Down);
    // Only the direction is checked: any position past tableLimit counts as leaving the table.
    EXPECT_GT(selection().first, m_table.tableLimit);
    // Shift extends through the cells as well.
    select(top[0] + 2, top[0] + 2);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::make_pair(top[0] + 2, top[1] + 2));
}

TEST_F(TableKeysTest, AltLeftAndRightGoToTheCellLinesEnds) {
    const QList<int32_t> lines = cellLineStarts(0, 0);
    ASSERT_GE(lines.size(), 3);
    // The break case expects alt-right from offset 1 of cell (1, 1) to stop at offset 4 of that
    // cell.
    const int32_t breakCell = cell(1, 1).first;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    struct Case {
        const char* name;
        int32_t from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t wantStart, wantLimit;
    };
    // Alt-left from the first line of cell (0, 0) is expected to leave the table for kMainStart,
    // and alt-right lands on the next line's start, lines[2].
    const Case cases[] = {
        {"alt-left to the line's start", lines[1] + 3, Qt::Key_Left, alt, lines[1], lines[1]},
        {"alt-left at a line start takes the line before", lines[1], Qt::Key_Left, alt, lines[0],
         lines[0]},
        {"alt-left in the first cell's first line leaves the table", lines[0], Qt::Key_Left, alt,
         int32_t(kMainStart), int32_t(kMainStart)},
        {"alt-right to the line's end", lines[1] + 3, Qt::Key_Right, alt, lines[2], lines[2]},
        {"alt-right stops before a break", breakCell + 1, Qt::Key_Right, alt, breakCell + 4,
         breakCell + 4},
        {"shift-alt-right takes the line in", lines[1] + 3, Qt::Key_Right, alt | Qt::ShiftModifier,
         lines[1] + 3, lines[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.from, c.from);
        press(c.key, c.modifiers);
        EXPECT_EQ(selection(), std::make_pair(c.wantStart, c.wantLimit));
    }
}

TEST_F(TableKeysTest, LeftAndRightCollapseAColumnSelection) {
    struct Case {
        uint32_t first, limit;
        Qt::Key key;
        int32_t want;
    };
    // Left collapses to the row-0 cell of the first selected column; Right collapses to the row-0
    // cell of the limit column, and with limit 2 tableLimit is expected instead.
    const Case cases[] = {
        {1, 2, Qt::Key_Left, cell(0, 1).first},
        {1, 2, Qt::Key_Right, m_table.tableLimit},
        {0, 1, Qt::Key_Left, cell(0, 0).first},
        {0, 1, Qt::Key_Right, cell(0, 1).first},
    };
    for (const Case& c : cases) {
        // The whole table plus one position is selected first; the column fields are then written
        // straight into the pane, so the press sees columns first up to limit with granularity 1.
        select(m_table.tableStart, m_table.tableLimit + 1);
        pane()->cellSelStart = c.first;
        pane()->cellSelLimit = c.limit;
        pane()->granularity = 1;
        press(c.key);
        EXPECT_EQ(selection(), std::make_pair(c.want, c.want)) << c.first << " " << c.key;
        // The collapse must also clear the column selection, leaving cellSelStart empty.
        EXPECT_TRUE(IsNone(pane()->cellSelStart));
    }
}

} // namespace
