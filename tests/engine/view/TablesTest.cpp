/*
 * Tests the table helpers that find the row and table around a cp, number rows, split a row into
 * cell rectangles and indents, share autofit width among columns and measure each column's longest
 * word. FetchTable fills knot records for the table and the row plus the table's properties, and
 * caches the row and the table on the document. The other helpers take those records together with
 * a TableBody, so most tests fetch first and then lay out. The layOut helper passes
 * ApproximateRowNumber's number and kind into GetCellRects. ResetTableColumnWords clears the
 * shared word cache before the tests that measure words.
 */
#include "layout/Tables.h"

#include "TableDocs.h"

#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "layout/FormattedLine.h"
#include "layout/TableColumnWords.h"
#include "text/Replace.h"
#include "properties/Properties.h"
#include "text/LineSegments.h"
#include "Typesetter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace {

// Converts points to whole units at 12700 per point, rounding to nearest, so 6 points gives 76200.
int32_t tablesEmu(float points) {
    return int32_t(std::lround(points * 12700));
}

// Three rows of three cells.
TableDoc threeByThree() {
    return MakeTableDoc({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
}

// Holds what FetchTable fills, with found set to its result.
struct Fetched {
    bool found = false;
    KnotRecord table{};
    KnotRecord row{};
    PropertyRecord props{};
};

Fetched fetch(KorvelDoc* doc, int32_t cp) {
    Fetched f;
    f.found = FetchTable(doc, cp, &f.table, &f.row, &f.props);
    return f;
}

TEST(FetchTable, FindsTheRowAroundACpAndTheFirstRowOutsideEveryRow) {
    TableDoc t = threeByThree();
    ASSERT_TRUE(t.doc);
    struct Case {
        int32_t cp;
        size_t row;
    } cases[] = {
        {t.tableStart, 0},         // the table's own marker
        {t.rowStarts[0] + 1, 0},   // text of the first cell
        {t.cellEnds[1][1], 1},     // a closing marker
        {t.rowStarts[2], 2},       // a row's first marker
        {t.cellEnds[2][2] + 1, 0}, // the table's end marker
    };
    // Clearing the row cache before each lookup makes FetchTable find the row from the knots
    // rather than return the previous case's row. The table's end marker yields row 0, and one cp
    // past tableLimit finds nothing.
    for (const Case& c : cases) {
        ClearKnotRecord(t.doc->rowCache.get(), t.doc.get());
        const Fetched f = fetch(t.doc.get(), c.cp);
        ASSERT_TRUE(f.found) << c.cp;
        EXPECT_EQ(int32_t(f.row.range.start), t.rowStarts[c.row]) << c.cp;
        // Each row of three cells reports 4 markers.
        EXPECT_EQ(f.row.markerCount, 4u);
        EXPECT_EQ(int32_t(f.table.range.start), t.tableStart);
        EXPECT_EQ(int32_t(f.table.range.limit), t.tableLimit);
        EXPECT_EQ(f.props.group, uint32_t(kTableGroup));
    }
    EXPECT_FALSE(fetch(t.doc.get(), t.tableLimit + 1).found);
}

TEST(FetchTable, CachesTheRowAndTheTableUnlessTheDocumentForbidsKnotCaches) {
    TableDoc t = threeByThree();
    SetTableProps(t, [](TableBody& b) {
        b.cols = 3;
        b.stripe = 1;
    });
    EXPECT_TRUE(fetch(t.doc.get(), t.rowStarts[1] + 1).found);
    // After a fetch, the document's caches hold the fetched row and its table.
    EXPECT_EQ(int32_t(t.doc->rowCache->range.start), t.rowStarts[1]);
    EXPECT_EQ(int32_t(t.doc->tableCache->range.start), t.tableStart);

    // A cached row answers for its cps even when the knots say otherwise.
    t.doc->rowCache->markers[1] = 12345;
    EXPECT_EQ(fetch(t.doc.get(), t.rowStarts[1] + 2).row.markers[1], 12345u);

    // With the table cache cleared and noKnotCaches set, the fetch still finds the table and its
    // properties but leaves the table cache empty.
    ClearKnotRecord(t.doc->tableCache.get(), t.doc.get());
    t.doc->noKnotCaches = 1;
    const Fetched f = fetch(t.doc.get(), t.rowStarts[2]);
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.props.body.table.stripe, 1);
    EXPECT_EQ(t.doc->tableCache->range.start, kNone);
}

TEST(FetchTable, AGivenRowIsTakenAsItIs) {
    TableDoc t = threeByThree();
    KnotRecord row = fetch(t.doc.get(), t.rowStarts[2]).row;
    ClearKnotRecord(t.doc->rowCache.get(), t.doc.get());
    KnotRecord table;
    // A cp of -1 with a filled row makes FetchTable take the row as given: it finds the table
    // around the row, stores the row in the cache and accepts a null props pointer.
    EXPECT_TRUE(FetchTable(t.doc.get(), -1, &table, &row, nullptr));
    EXPECT_EQ(int32_t(row.range.start), t.rowStarts[2]);
    EXPECT_EQ(int32_t(table.range.start), t.tableStart);
    EXPECT_EQ(int32_t(t.doc->rowCache->range.start), t.rowStarts[2]);
}

TEST(FetchTable, OffTheEngineThreadTheCachesAreNeitherReadNorWritten) {
    TableDoc t = threeByThree();
    ClearKnotRecord(t.doc->rowCache.get(), t.doc.get());
    ClearKnotRecord(t.doc->tableCache.get(), t.doc.get());
    KorvelDoc* doc = t.doc.get();
    const int32_t cp = t.rowStarts[1] + 1;
    Fetched f;
    // The fetch runs on a separate thread that is joined before the checks; it still finds the
    // row, but both caches stay at kNone.
    std::thread([&f, doc, cp] { f = fetch(doc, cp); }).join();
    EXPECT_TRUE(f.found);
    EXPECT_EQ(int32_t(f.row.range.start), t.rowStarts[1]);
    EXPECT_EQ(doc->rowCache->range.start, kNone);
    EXPECT_EQ(doc->tableCache->range.start, kNone);
}

TEST(ApproximateRowNumber, CountsFirstSecondAndLaterRowsAndMarksTheLast) {
    TableDoc t = MakeTableDoc({{"a"}, {"b"}, {"c"}, {"d"}});
    struct Case {
        size_t row;
        int32_t paneStart;
        bool titleRow;
        uint32_t number;
        uint32_t kind;
    } cases[] = {
        {0, 0, false, 0, 2},
        {1, 0, false, 1, 3},
        {2, 0, false, 2, 4},
        {3, 0, false, 2, 3},
        // A row at the pane's start counts as the row after a title row, or as a later row.
        {2, t.rowStarts[2], true, 1, 3},
        {1, t.rowStarts[1], false, 2, 4},
    };
    // Each case overrides titlerow and passes the document's total length as the pane's limit.
    // Numbers run 0, 1, 2, and 2 for each later row; the last row keeps 2 but its kind is 3, not
    // row 2's 4. kind starts at 99 so that a value left unset shows.
    for (const Case& c : cases) {
        const Fetched f = fetch(t.doc.get(), t.rowStarts[c.row]);
        TableBody props = f.props.body.table;
        props.titlerow = c.titleRow;
        uint32_t kind = 99;
        EXPECT_EQ(
            ApproximateRowNumber(f.table, f.row, props, c.paneStart, t.doc->totalLength, &kind),
            c.number)
            << c.row;
        EXPECT_EQ(kind, c.kind) << c.row;
    }
    // A row that ends at the pane's limit is the last one shown.
    const Fetched f = fetch(t.doc.get(), t.rowStarts[1]);
    uint32_t kind = 0;
    // Here the limit passed is the second row's own limit, and the kind becomes 2.
    ApproximateRowNumber(f.table, f.row, f.props.body.table, 0, int32_t(f.row.range.limit), &kind);
    EXPECT_EQ(kind, 2u);
}

// Holds the row rectangle passed in and rewritten, each cell's rectangle, each column's text width
// in units and the number of cells laid out.
struct Layout {
    QRectF row;
    std::array<QRectF, kMaxTableColumns> cells{};
    std::array<int32_t, kMaxTableColumns> widths{};
    uint32_t count = 0;
};

// Numbers the row as seen from a pane running from 0 to the document's end, then passes that
// number and kind to GetCellRects.
Layout layOut(const TableDoc& t, size_t rowIndex, const TableBody& props, QRectF rect) {
    Fetched f = fetch(t.doc.get(), t.rowStarts[rowIndex]);
    uint32_t kind = 0;
    const uint32_t number =
        ApproximateRowNumber(f.table, f.row, props, 0, t.doc->totalLength, &kind);
    Layout l;
    l.row = rect;
    l.count = GetCellRects(props, number, kind, f.table, f.row, &l.row, l.cells, l.widths);
    return l;
}

// Starts from the document's default table properties and clears every margin, spacing, border,
// autofit, insideonly and alignment setting, so only the three widths shape the row.
TableBody threeColumns(KorvelDoc* doc, float a, float b, float c) {
    TableBody props = DefaultTableProps(doc).body.table;
    props.cols = 3;
    props.widths[0] = tablesEmu(a);
    props.widths[1] = tablesEmu(b);
    props.widths[2] = tablesEmu(c);
    props.left = props.right = props.top = props.bottom = 0;
    props.cleft = props.cright = props.before = props.after = 0;
    props.border = BorderProps{};
    props.autofit = props.insideonly = 0;
    props.align = 0;
    return props;
}

TEST(GetCellRects, InteriorSpacingLeavesTheOuterSidesWithoutMargins) {
    TableDoc t = threeByThree();
    TableBody props = threeColumns(t.doc.get(), 100, 100, 100);
    // With 6 points of spacing on each side and insideonly set, the middle column loses 12 points
    // (100 to 88) while each outer column loses only its inner 6 (94).
    props.cleft = props.cright = tablesEmu(6);
    props.insideonly = 1;
    const Layout l = layOut(t, 1, props, QRectF(0, 0, 500, 40));
    ASSERT_EQ(l.count, 3u);
    EXPECT_EQ(l.widths[0], tablesEmu(94));
    EXPECT_EQ(l.widths[1], tablesEmu(88));
    EXPECT_EQ(l.widths[2], tablesEmu(94));
    // The first column's text starts at the cell's left edge, the last one's
    // ends at its right edge, the middle one's is inset on both sides.
    const CellIndents first = GetCellIndents(props, 0, nullptr, nullptr);
    const CellIndents middle = GetCellIndents(props, 1, nullptr, nullptr);
    const CellIndents last = GetCellIndents(props, 2, nullptr, nullptr);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(middle.left, tablesEmu(6));
    EXPECT_EQ(middle.right, tablesEmu(6));
    // last.left is 6 points, so left + width makes 100 points and the text ends at the cell's
    // right edge.
    EXPECT_FLOAT_EQ(float(l.cells[2].right()),
                    float(l.cells[2].x()) + float(last.left + l.widths[2]) / 12700);
    EXPECT_EQ(last.right, 0);

    // Without insideonly every side is inset, so the first column also drops to 88 and is indented
    // 6 points on the left.
    props.insideonly = 0;
    const Layout plain = layOut(t, 1, props, QRectF(0, 0, 500, 40));
    EXPECT_EQ(plain.widths[0], tablesEmu(88));
    EXPECT_EQ(GetCellIndents(props, 0, nullptr, nullptr).left, tablesEmu(6));
}

TEST(GetCellIndents, InteriorSpacingDropsTheTopOfTheFirstRowAndTheBottomOfTheLast) {
    TableDoc t = threeByThree();
    TableBody props = threeColumns(t.doc.get(), 50, 50, 50);
    // With insideonly the first row's top indent and the last row's bottom indent are 0, and every
    // other side gets 3 points.
    props.before = props.after = tablesEmu(3);
    props.insideonly = 1;
    struct Case {
        size_t row;
        int32_t top;
        int32_t bottom;
    } cases[] = {{0, 0, tablesEmu(3)}, {1, tablesEmu(3), tablesEmu(3)}, {2, tablesEmu(3), 0}};
    for (const Case& c : cases) {
        const Fetched f = fetch(t.doc.get(), t.rowStarts[c.row]);
        const CellIndents indents = GetCellIndents(props, 1, &f.table, &f.row);
        EXPECT_EQ(indents.top, c.top) << c.row;
        EXPECT_EQ(indents.bottom, c.bottom) << c.row;
    }
}

TEST(GetCellRects, AutofitGivesTheLastColumnWhatTheOthersLeave) {
    TableDoc t = threeByThree();
    // With autofit the widths are read as percentages at 12700 units each, so 381000 is 30 and
    // 635000 is 50.
    TableBody props = threeColumns(t.doc.get(), 0, 0, 0);
    props.autofit = 1;
    props.widths[0] = props.widths[1] = 381000; // 30 %
    props.widths[2] = 635000;                   // 50 %
    props.left = tablesEmu(10);
    props.right = tablesEmu(10);
    props.align = 3; // ignored with autofit
    // Worked through: x 20 and width 420, less 10 on each side, gives a row at 30 that is 400
    // wide. 30 % is 120, so cell 1 starts at 150 and cell 2 at 270. The last column gets 400 − 240
    // = 160, less than its 50 % of 200.
    const Layout l = layOut(t, 1, props, QRectF(20, 5, 420, 30));
    EXPECT_FLOAT_EQ(float(l.row.x()), 30.0f);
    EXPECT_FLOAT_EQ(float(l.row.width()), 400.0f);
    EXPECT_FLOAT_EQ(float(l.cells[0].width()), 120.0f);
    EXPECT_FLOAT_EQ(float(l.cells[1].x()), 150.0f);
    EXPECT_FLOAT_EQ(float(l.cells[2].x()), 270.0f);
    EXPECT_FLOAT_EQ(float(l.cells[2].width()), 160.0f);
    EXPECT_EQ(l.widths[2], 160 * 12700);
    // ColumnWidth, given the full 420 points, gives the last column the same 160, so it takes off
    // the indents as well.
    EXPECT_EQ(ColumnWidth(props, fetch(t.doc.get(), t.rowStarts[1]).table,
                          fetch(t.doc.get(), t.rowStarts[1]).row, tablesEmu(420), 2),
              160 * 12700);
}

TEST(ShareTableWidth, EachColumnGetsItsLongestWordWhileTheLineHoldsThemAll) {
    // In the second case the shares of 400 are 40, 120 and 240. The first is raised to 80, and the
    // other 320 is split 3 : 6, giving 106.67 and 213.33. In the third, 200 remains after raising
    // the first to 100; split 1 : 8 the second would get 22.2, below its 90, so it is held at 90
    // and the third takes 110. In the fourth the least widths sum to 400 against 200, so each is
    // halved.
    const struct {
        std::array<float, 3> shares;
        std::array<float, 3> least;
        float available;
        std::array<float, 3> widths;
    } cases[] = {
        // Every share holds its words: the shares as they are.
        {{0.25f, 0.25f, 0.5f}, {10, 10, 10}, 400, {100, 100, 200}},
        // The narrow first column is raised to its word; the others share
        // the rest after their shares.
        {{0.1f, 0.3f, 0.6f}, {80, 10, 10}, 400, {80, 320.0f / 3, 640.0f / 3}},
        // Raising one pushes another below its word: both are held.
        {{0.1f, 0.1f, 0.8f}, {100, 90, 10}, 300, {100, 90, 110}},
        // No room for all the words: in proportion to them.
        {{0.3f, 0.3f, 0.4f}, {100, 200, 100}, 200, {50, 100, 50}},
    };
    for (const auto& c : cases) {
        std::array<float, 3> widths{};
        ShareTableWidth(c.shares, c.least, c.available, widths);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 0.01) << c.available << " column " << i;
    }
}

TEST(GetCellRects, AnAutofitColumnHoldsItsLongestWordWhole) {
    TableDoc t = MakeTableDoc({{"a", "Incomprehensibilities", "b"}, {"c", "d e", "f"}});
    TableBody props = threeColumns(t.doc.get(), 0, 0, 0);
    props.autofit = 1;
    // 571500 is 45 and 127000 is 10 in the same percentage units.
    props.widths[0] = props.widths[2] = 571500; // 45 %
    props.widths[1] = 127000;                   // 10 %
    const Layout l = layOut(t, 1, props, QRectF(0, 0, 400, 30));
    // Ten percent is 40 points, less than the word: the column holds the
    // word, measured as the line lays it out, and the others share the rest.
    const QString word = QStringLiteral("Incomprehensibilities");
    PropertyRecord chr;
    // rowStarts[0] + 3 is the word's first letter: the row's marker, "a" and the first cell's
    // closing marker come before it.
    FetchCharProps(t.doc.get(), uint32_t(t.rowStarts[0] + 3), nullptr, &chr);
    TypesetFormat format = CharPropertyFormat(chr);
    format.length = int(word.size());
    // The word is measured with the same character format, so the width compared below is the
    // width the line itself gives the word.
    const Typesetter setter(word, {format});
    const double wordWidth =
        setter.createLine(0, int(word.size()))->offsetForStringIndex(int(word.size()));
    ASSERT_GT(wordWidth, 60);
    // The middle column must hold the word within one point; the two 45 % columns share the rest
    // equally, and the three widths sum to 400.
    EXPECT_GE(float(l.cells[1].width()), wordWidth);
    EXPECT_LE(float(l.cells[1].width()), wordWidth + 1);
    EXPECT_NEAR(l.cells[0].width(), l.cells[2].width(), 0.01);
    EXPECT_NEAR(l.cells[0].width() + l.cells[1].width() + l.cells[2].width(), 400, 0.01);
}

TEST(LongestColumnWords, MeasuresEachColumnsWidestWordAndMeasuresAgainAfterAnEdit) {
    // Clears the shared word cache so that measurements from earlier tests cannot answer here.
    ResetTableColumnWords();
    TableDoc t = MakeTableDoc({{"a bb", "ccc dddddddddd"}, {"eeeeeeee", "f"}});
    const Fetched f = fetch(t.doc.get(), t.rowStarts[0]);
    std::array<float, 2> widths{};
    ASSERT_TRUE(LongestColumnWords(f.table, widths));
    // "eeeeeeee" and "dddddddddd", not the cells' whole texts.
    EXPECT_GT(widths[0], 0);
    EXPECT_GT(widths[1], widths[0]);
    const std::array<float, 2> before = widths;
    // A second call with no edit in between gives identical widths.
    ASSERT_TRUE(LongestColumnWords(f.table, widths));
    EXPECT_EQ(widths, before);
    // A longer word in the first column: measured afresh, not taken from
    // the cache.
    const auto e = uint32_t(t.cellEnds[1][0]) - 8;
    ASSERT_TRUE(ReplaceRangeSimpleWithString({t.doc.get(), e, e + 8}, nullptr,
                                             QStringLiteral("eeeeeeeeeeeeeeeeeeee")));
    const Fetched edited = fetch(t.doc.get(), t.rowStarts[0]);
    ASSERT_TRUE(LongestColumnWords(edited.table, widths));
    // After the edit the table is fetched again, and the first column's width more than doubles.
    EXPECT_GT(widths[0], 2 * before[0]);
}

TEST(LongestColumnWords, NothingIsMeasuredOfATableWithTextBetweenItsRows) {
    ResetTableColumnWords();
    TableDoc t = MakeTableDoc({{"a", "b"}, {"c", "d"}});
    const auto second = uint32_t(t.rowStarts[1]);
    // An "x" inserted at the second row's start puts text between the rows, and LongestColumnWords
    // then returns false.
    ASSERT_TRUE(
        ReplaceRangeSimpleWithString({t.doc.get(), second, second}, nullptr, QStringLiteral("x")));
    const Fetched f = fetch(t.doc.get(), t.rowStarts[0]);
    std::array<float, 2> widths{};
    EXPECT_FALSE(LongestColumnWords(f.table, widths));
}

TEST(GetCellRects, AlignmentPlacesTheRow) {
    TableDoc t = threeByThree();
    struct Case {
        uint32_t align;
        float x;
    } cases[] = {{3, 190}, {1, 105}, {0, 20}, {2, 20}};
    for (const Case& c : cases) {
        TableBody props = threeColumns(t.doc.get(), 100, 100, 100);
        props.align = c.align;
        props.left = tablesEmu(20);
        props.right = tablesEmu(10);
        const Layout l = layOut(t, 1, props, QRectF(0, 0, 500, 30));
        EXPECT_FLOAT_EQ(float(l.row.x()), c.x) << c.align;
        EXPECT_FLOAT_EQ(float(l.row.width()), 300.0f);
        EXPECT_FLOAT_EQ(float(l.cells[1].x()), c.x + 100) << c.align;
    }
}

TEST(GetCellRects, OuterIndentsAndTheBorderTakeRoomFromTheRow) {
    TableDoc t = threeByThree();
    TableBody props = threeColumns(t.doc.get(), 100, 100, 100);
    props.top = tablesEmu(4);
    props.bottom = tablesEmu(7);
    struct Case {
        size_t row;
        float y;
        float height;
    } cases[] = {{0, 4, 36}, {1, 0, 40}, {2, 0, 33}};
    for (const Case& c : cases) {
        const Layout l = layOut(t, c.row, props, QRectF(0, 0, 500, 40));
        EXPECT_FLOAT_EQ(float(l.row.y()), c.y) << c.row;
        EXPECT_FLOAT_EQ(float(l.row.height()), c.height) << c.row;
        EXPECT_FLOAT_EQ(float(l.cells[0].height()), c.height) << c.row;
    }
    // A box between the cells, one point wide: the cells sit one point
    // apart and the row loses a point above (first row) and below (last).
    props.top = props.bottom = 0;
    props.border.btype = 9;
    props.border.bwidth = tablesEmu(1);
    props.border.color = 0x64000000;
    const Layout first = layOut(t, 0, props, QRectF(0, 0, 500, 40));
    EXPECT_GT(first.row.y(), 0);
    EXPECT_GT(first.cells[1].x(), first.cells[0].right());
    EXPECT_GT(first.row.width(), 300);
}

TEST(IndexAndRangeForCell, FindsEachCellAndItsRange) {
    TableDoc t = threeByThree();
    const Fetched first = fetch(t.doc.get(), t.rowStarts[0]);
    const Fetched second = fetch(t.doc.get(), t.rowStarts[1]);
    // A case with index -1 looks the cell up by cp, and one with an index and cp 0 looks it up by
    // index. Index 3 in a three-cell row and a cp past the row both give -1.
    struct Case {
        const Fetched* f;
        int32_t cp;
        int32_t index;
        int32_t expected;
        int32_t start;
        int32_t limit;
    } cases[] = {
        // The first row's first cell starts at the table's marker.
        {&first, t.rowStarts[0] + 1, -1, 0, t.tableStart, t.cellEnds[0][0]},
        {&first, t.cellEnds[0][1], -1, 1, t.cellEnds[0][0] + 1, t.cellEnds[0][1]},
        // Later rows' first cells start at the row's marker.
        {&second, t.rowStarts[1], -1, 0, t.rowStarts[1], t.cellEnds[1][0]},
        {&second, 0, 2, 2, t.cellEnds[1][1] + 1, t.cellEnds[1][2]},
        {&second, 0, 3, -1, 0, 0},
        {&second, t.cellEnds[1][2] + 1, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // range is only checked when a cell is found.
        DocRange range{nullptr, 0, 0};
        EXPECT_EQ(IndexAndRangeForCell(&c.f->table, c.f->row, c.cp, c.index, &range), c.expected)
            << c.cp << " " << c.index;
        if (c.expected >= 0) {
            EXPECT_EQ(int32_t(range.start), c.start);
            EXPECT_EQ(int32_t(range.limit), c.limit);
        }
    }
}

// A record can hold more columns than the widths it stores; every walk stops
// at the widths and at the row's cells.
TEST(GetCellRects, ColumnsBeyondTheStoredWidthsOrTheCellsAreNeverWalked) {
    QStringList many;
    for (int i = 0; i < 100; ++i) {
        many << QStringLiteral("x");
    }
    TableDoc t = MakeTableDoc({{"a", "b", "c"}, many});
    TableBody props = threeColumns(t.doc.get(), 10, 10, 10);
    // Even with cols at 255 and every width stored, the count is 3 for the three-cell row and
    // kMaxTableColumns for the 100-cell row, with and without autofit.
    props.cols = 255;
    for (uint32_t i = 0; i < kMaxTableColumns; ++i) {
        props.widths[i] = tablesEmu(2);
    }
    for (const uint8_t autofit : {uint8_t(0), uint8_t(1)}) {
        props.autofit = autofit;
        EXPECT_EQ(layOut(t, 0, props, QRectF(0, 0, 500, 20)).count, 3u);
        const Layout wide = layOut(t, 1, props, QRectF(0, 0, 500, 20));
        EXPECT_EQ(wide.count, kMaxTableColumns);
        const Fetched f = fetch(t.doc.get(), t.rowStarts[1]);
        // Column 200 lies past every stored width and has width 0.
        EXPECT_EQ(ColumnWidth(props, f.table, f.row, tablesEmu(500), 200), 0);
    }
    props.autofit = 0;
    const Fetched f = fetch(t.doc.get(), t.rowStarts[1]);
    // Column 99's right indent is 0.
    EXPECT_EQ(GetCellIndents(props, 99, &f.table, &f.row).right, tablesEmu(0));
}

TEST(GetRowRectangles, ARowOutsideTheLineCacheHasNoGeometry) {
    TableDoc t = threeByThree();
    // A pane set up with no window still gets a line cache.
    ASSERT_TRUE(SetupPane(t.doc.get(), nullptr, kMainPane, 0));
    Pane* pane = &t.doc->panes[t.doc->paneCount - 1];
    ASSERT_TRUE(pane->lineCache);
    const Fetched f = fetch(t.doc.get(), t.rowStarts[1]);
    TableBody props = threeColumns(t.doc.get(), 100, 100, 100);
    FormattedLine line;
    line.width = tablesEmu(400);
    line.paneLimit = t.doc->totalLength;
    QRectF rect(-1, -1, -1, -1);
    std::array<QRectF, kMaxTableColumns> cells{};
    // With the cache empty, index 0 returns -1 and leaves rect at the -1 values it was given.
    EXPECT_EQ(GetRowRectangles(pane, 0, line, f.table, f.row, props, &rect, cells, {}), -1);
    EXPECT_EQ(rect, QRectF(-1, -1, -1, -1));

    // After one entry for the second row is put at index 0, index 0 gives a 300-point row 25 high
    // with the third cell at x 200. Index 1, past the single entry, and a null pane both give -1.
    LineCacheEntry entry{kLineObjectTableRow, 0, 0, 0, 12, 30, 400, 25};
    pane->lineCache->insertEntry(&entry, 0, t.rowStarts[1]);
    EXPECT_EQ(GetRowRectangles(pane, 0, line, f.table, f.row, props, &rect, cells, {}), 0);
    EXPECT_EQ(rect, QRectF(0, 0, 300, 25));
    EXPECT_EQ(cells[2], QRectF(200, 0, 100, 25));
    EXPECT_EQ(GetRowRectangles(pane, 1, line, f.table, f.row, props, &rect, cells, {}), -1);
    EXPECT_EQ(GetRowRectangles(nullptr, 0, line, f.table, f.row, props, &rect, cells, {}), -1);
}

} // namespace
