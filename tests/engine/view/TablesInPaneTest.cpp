/*
 * Checks that a pane's line cache holds table rows and that a row has geometry only while its line
 * is in the cache. The fixture ties a six-row table to a 400 by 100 point test view, fixes every
 * row at 30 points and sets up a main pane at scale 1. CalculateLines fills the cache. The test
 * then formats chosen rows with a measure pass, fetches each row's knots through the line's rowCp,
 * and asks GetRowRectangles for the row's rectangle and its cells at a cache index.
 */
#include "layout/Tables.h"

#include "TableDocs.h"
#include "TestPaneView.h"

#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/LineCache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// A pane 400 by 100 points showing a table of six rows 30 points high,
// three columns 100 points wide.
class TablesInPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view = std::make_unique<TestPaneView>(400, 100);
        m_t = MakeTableDoc({{"a", "b", "c"},
                            {"d", "e", "f"},
                            {"g", "h", "i"},
                            {"j", "k", "l"},
                            {"m", "n", "o"},
                            {"p", "q", "r"}});
        ASSERT_TRUE(m_t.doc);
        m_t.doc->window = m_view.get();
        m_t.doc->docProps.ignorem = 1;
        SetTableProps(m_t, [](TableBody& b) {
            b.cols = 3;
            for (int i = 0; i < 3; ++i) {
                b.widths[i] = 100 * 12700;
            }
            b.left = b.right = b.top = b.bottom = 0;
            b.border = BorderProps{};
            // The negative height gives rows exactly 30 points high, as the cached heights checked
            // below show.
            b.height = -30 * 12700;
        });
        ASSERT_TRUE(SetupPane(m_t.doc.get(), m_view.get(), kMainPane, 0));
        // The pane just set up is taken as the last of the document's panes.
        m_pane = &m_t.doc->panes[m_t.doc->paneCount - 1];
        m_pane->scale = 1;
    }
    std::unique_ptr<TestPaneView> m_view;
    TableDoc m_t;
    Pane* m_pane = nullptr;
};

TEST_F(TablesInPaneTest, CachedRowsHaveTheirCellsAndRowsOutsideTheCacheHaveNone) {
    uint32_t count = 0;
    // The fourth row starts at 90, inside the 100-point view, and a fifth would start at 120, so
    // the cache holds four lines.
    ASSERT_TRUE(CalculateLines(m_t.doc.get(), m_pane, &count));
    // Rows start at 0, 30, 60 and 90, all above the view's bottom; the
    // first line starts at the pane's start, before the table.
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(CacheEntryAt(m_pane, i)->objectKind, uint32_t(kLineObjectTableRow));
        EXPECT_EQ(CacheEntryAt(m_pane, i)->height, 30.0);
        if (i > 0) {
            EXPECT_EQ(m_pane->lineCache->cpAtIndex(i), m_t.rowStarts[i]);
        }
    }

    FormattedLine line;
    // One line is initialised once and reused for every case; ReleaseLineRuns frees its runs at
    // the end.
    ASSERT_TRUE(InitFormatLine(m_t.doc.get(), m_pane, &line, kFormatMeasurePass));
    struct Case {
        uint32_t lineIndex;
        size_t row;
        int32_t result;
    } cases[] = {{1, 1, 0}, {3, 3, 0}, {4, 4, -1}, {5, 5, -1}};
    for (const Case& c : cases) {
        FormatLine(m_t.rowStarts[c.row], DraftWidth(m_t.doc.get(), m_pane), &line);
        KnotRecord table;
        KnotRecord row;
        PropertyRecord props;
        ASSERT_TRUE(FetchTable(m_t.doc.get(), line.rowCp, &table, &row, &props));
        QRectF rect(-1, -1, -1, -1);
        std::array<QRectF, kMaxTableColumns> cells{};
        EXPECT_EQ(GetRowRectangles(m_pane, c.lineIndex, line, table, row, props.body.table, &rect,
                                   cells, {}),
                  c.result)
            << c.row;
        // A cached row gives the 300-point row at y 0 and cells 100 wide, the second at x 100; a
        // miss leaves rect at the -1 values it was given.
        if (c.result == 0) {
            EXPECT_EQ(rect, QRectF(0, 0, 300, 30)) << c.row;
            EXPECT_EQ(cells[1], QRectF(100, 0, 100, 30)) << c.row;
        } else {
            EXPECT_EQ(rect, QRectF(-1, -1, -1, -1)) << c.row;
        }
    }
    ReleaseLineRuns(&line);
}

} // namespace
