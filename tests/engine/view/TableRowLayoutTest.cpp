/*
 * Checks how one table row is formatted as a single line and how one cell is formatted as its own
 * line. The fixture opens a table document built from rows of cell strings, gives it a plain
 * three-column layout with an optional change, then formats a line at a cp with a width given in
 * points. The tests read the line's kind, end, next cp, height, horizontal edges and selection
 * runs, and compare them with the row and cell positions the table document records.
 */
#include "layout/FormatLine.h"

#include "TableDocs.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Converts points to whole units at 12700 per point, rounding to nearest, so 3 points gives 38100
// and 500 gives 6350000.
int32_t tableRowLayoutEmu(float points) {
    return int32_t(std::lround(points * 12700));
}

class TableRowLayoutTest : public ::testing::Test {
protected:
    void open(const std::vector<QStringList>& rows) {
        m_pane = OpenTable(m_t, rows);
        ASSERT_TRUE(m_pane);
    }
    // Three columns 100 points wide, no margins, indents or border.
    template <typename Change> void props(Change change) { SetPlainTableProps(m_t, change); }
    // Every call initialises a new line with the flags and lays it out from cp in a line as wide
    // as widthPoints, so nothing carries over between calls.
    FormattedLine format(int32_t cp, float widthPoints, uint32_t flags = kFormatKeepRuns) {
        FormattedLine line;
        EXPECT_TRUE(InitFormatLine(m_t.doc.get(), m_pane, &line, flags));
        FormatLine(cp, tableRowLayoutEmu(widthPoints), &line);
        return line;
    }
    TableDoc m_t;
    Pane* m_pane = nullptr;
};

TEST_F(TableRowLayoutTest, EachRowIsOneLineAndTheLastSkipsTheTablesEnd) {
    open({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    props([](TableBody&) {});
    int32_t cp = m_t.tableStart;
    // Walks the table by feeding each line's nextCp into the next call: each row's nextCp is the
    // next row's start, and the last row's is tableLimit.
    for (size_t r = 0; r < 3; ++r) {
        const FormattedLine line = format(cp, 500);
        EXPECT_EQ(line.objectKind, uint32_t(kLineObjectTableRow)) << r;
        EXPECT_EQ(line.endKind, uint32_t(kLineEndTableRow)) << r;
        EXPECT_EQ(line.rowCp, m_t.rowStarts[r]) << r;
        EXPECT_EQ(line.lookAhead, 0);
        EXPECT_GT(line.height, 0) << r;
        cp = line.nextCp;
        EXPECT_EQ(cp, r + 1 < 3 ? m_t.rowStarts[r + 1] : m_t.tableLimit) << r;
    }
    // Past the table the line is no table-row object, and its nextCp is the document's user
    // length.
    const FormattedLine after = format(cp, 500);
    EXPECT_EQ(after.objectKind, uint32_t(kLineObjectNone));
    EXPECT_EQ(after.nextCp, m_t.doc->userLength);
}

TEST_F(TableRowLayoutTest, ARowIsAsHighAsItsTallestCellPlusSpacingAndInsets) {
    // The second row's middle cell holds a line separator, U+2028, so its content is two lines
    // high; the test expects more than 1.8 times a single line.
    open({{"a", "b", "c"}, {"d", QStringLiteral("e") + QChar(0x2028) + "e", "f"}, {"g", "h", "i"}});
    props([](TableBody&) {});
    // The single-line height is read at one cp before the first row's start; the cases below use
    // it for rows 0 and 2 and use the two-line height for row 1.
    const float single = format(m_t.rowStarts[0] - 1, 500).height;
    const float two = format(m_t.rowStarts[1], 500).height;
    EXPECT_GT(two, single * 1.8f);

    // Each case gives a change, the row to format and the points it adds, and the expected height
    // is ceil(content + extra). Spacing of 3 before and 4 after adds 7 to row 0; with insideonly
    // the first row keeps only the 4 and the last row only the 3. Insets of 5 top and 6 bottom
    // reach only the first and last rows, and the middle row gets nothing.
    struct Case {
        const char* name;
        void (*change)(TableBody&);
        size_t row;
        float extra; // points added to the content
    } cases[] = {
        {"spacing",
         [](TableBody& b) {
             b.before = tableRowLayoutEmu(3);
             b.after = tableRowLayoutEmu(4);
         },
         0, 7},
        {"inside only, first",
         [](TableBody& b) {
             b.before = tableRowLayoutEmu(3);
             b.after = tableRowLayoutEmu(4);
             b.insideonly = 1;
         },
         0, 4},
        {"inside only, last",
         [](TableBody& b) {
             b.before = tableRowLayoutEmu(3);
             b.after = tableRowLayoutEmu(4);
             b.insideonly = 1;
         },
         2, 3},
        {"top inset",
         [](TableBody& b) {
             b.top = tableRowLayoutEmu(5);
             b.bottom = tableRowLayoutEmu(6);
         },
         0, 5},
        {"bottom inset",
         [](TableBody& b) {
             b.top = tableRowLayoutEmu(5);
             b.bottom = tableRowLayoutEmu(6);
         },
         2, 6},
        {"middle row",
         [](TableBody& b) {
             b.top = tableRowLayoutEmu(5);
             b.bottom = tableRowLayoutEmu(6);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        // Every case sets all the values it needs, because props starts from the plain layout each
        // time.
        props(c.change);
        const int32_t cp = c.row == 0 ? m_t.tableStart : m_t.rowStarts[c.row];
        const float expected = std::ceil((c.row == 1 ? two : single) + c.extra);
        EXPECT_FLOAT_EQ(format(cp, 500).height, expected) << c.name;
    }
    // A negative height of 30, with before 3 and top 2, gives the first row 32 points rather than
    // a height based on its content.
    props([](TableBody& b) {
        b.height = -tableRowLayoutEmu(30);
        b.before = tableRowLayoutEmu(3);
        b.top = tableRowLayoutEmu(2);
    });
    EXPECT_FLOAT_EQ(format(m_t.tableStart, 500).height, 32.0f);
    // A positive height of 50, larger than the two-line content, gives the middle row exactly 50.
    props([](TableBody& b) { b.height = tableRowLayoutEmu(50); });
    EXPECT_FLOAT_EQ(format(m_t.rowStarts[1], 500).height, 50.0f);
}

TEST_F(TableRowLayoutTest, TheRowTakesItsPlaceFromTheColumnLayout) {
    open({{"a", "b", "c"}});
    props([](TableBody& b) {
        // In a 500-point line with align 3 and a right indent of 10, the 300-point row ends at 500
        // − 10 = 490 and starts at 490 − 300 = 190; every edge checked below is one of these two
        // numbers.
        b.align = 3;
        b.right = tableRowLayoutEmu(10);
    });
    const FormattedLine right = format(m_t.tableStart, 500);
    EXPECT_FLOAT_EQ(right.leftX, 190.0f);
    EXPECT_FLOAT_EQ(right.indentX, 190.0f);
    EXPECT_FLOAT_EQ(right.rightX, 490.0f);
    EXPECT_FLOAT_EQ(right.rightEdge, 490.0f);
    EXPECT_FLOAT_EQ(right.extent, 490.0f);

    // A 2-point border puts indentX left of leftX and rightEdge right of rightX, so the border
    // lies outside those edges.
    props([](TableBody& b) {
        b.border.btype = 7;
        b.border.bwidth = tableRowLayoutEmu(2);
        b.border.color = 0x64000000;
    });
    const FormattedLine boxed = format(m_t.tableStart, 500);
    EXPECT_LT(boxed.indentX, boxed.leftX);
    EXPECT_GT(boxed.rightEdge, boxed.rightX);
}

TEST_F(TableRowLayoutTest, ACellLineEndsAtItsClosingMarker) {
    open({{"ab", "cd"}, {"ef", "gh"}});
    props([](TableBody& b) { b.cols = 2; });
    struct Case {
        int32_t start;
        int32_t next;
    } cases[] = {
        {m_t.tableStart, m_t.cellEnds[0][0] + 1}, // steps over table and row markers
        {m_t.cellEnds[0][0] + 1, m_t.cellEnds[0][1] + 1},
        {m_t.rowStarts[1], m_t.cellEnds[1][0] + 1}, // steps over the row's marker
    };
    // With kFormatTableCell a line covers one cell: it is no table-row object, ends as a paragraph
    // end, and its nextCp is one past the cell's closing marker.
    for (const Case& c : cases) {
        const FormattedLine line = format(c.start, 100, kFormatKeepRuns | kFormatTableCell);
        EXPECT_EQ(line.objectKind, uint32_t(kLineObjectNone)) << c.start;
        EXPECT_EQ(line.endKind, uint32_t(kLineEndParagraphEnd)) << c.start;
        EXPECT_EQ(line.nextCp, c.next) << c.start;
    }
    // An empty cell still has the height of a line.
    open({{"", "x"}});
    props([](TableBody& b) { b.cols = 2; });
    EXPECT_GT(format(m_t.tableStart, 100, kFormatTableCell).height, 5);
}

TEST_F(TableRowLayoutTest, ASelectionInTheLastCellReachesTheTablesEnd) {
    open({{"ab", "cd"}});
    props([](TableBody& b) { b.cols = 2; });
    // The selection runs from the second cell's first cp to tableLimit, so it passes the cell's
    // closing marker and the table's end.
    m_pane->selStart = m_t.cellEnds[0][0] + 1;
    m_pane->selLimit = m_t.tableLimit;
    const FormattedLine last =
        format(m_t.cellEnds[0][0] + 1, 100, kFormatKeepRuns | kFormatTableCell);
    const LineRun* selection = nullptr;
    // The loop keeps the last selection run it finds; in the last cell's line that run must reach
    // tableLimit rather than stop at the cell's end.
    for (const LineRun& run : last.runs) {
        if (run.kind == kRunSelection) {
            selection = &run;
        }
    }
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->limitCp, m_t.tableLimit);

    // Once the selection starts at the table, the first cell's line is wholly selected, but each
    // selection run in it stops at that line's nextCp.
    m_pane->selStart = m_t.tableStart;
    const FormattedLine first = format(m_t.tableStart, 100, kFormatKeepRuns | kFormatTableCell);
    for (const LineRun& run : first.runs) {
        if (run.kind == kRunSelection) {
            EXPECT_EQ(run.limitCp, first.nextCp);
        }
    }
}

} // namespace
