/*
 * Draws whole table rows into an image and checks pixels for stripes, cell colours, dark mode, the
 * light grid, title rows, borders, interior spacing, cell selection, drag images and printing. The
 * fixture opens a table with OpenTable and gives it plain properties through props. drawRows then
 * formats and draws every row from the table's start, each below the last, at x 20. Checks read
 * pixels with at, which drops alpha, mostly at spot points that lie in a cell away from its text.
 * Tests that change the palette or the global config put them back before they end.
 */
#include "draw/TableRowDrawing.h"

#include "Canvas.h"
#include "TableDocs.h"

#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKKernel.h"
#include "document/Pane.h"
#include "draw/LineDrawing.h"
#include "layout/BorderGeometry.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>

namespace {

int32_t tableRowDrawingEmu(float points) {
    return int32_t(std::lround(points * 12700));
}

constexpr float kRowX = 20;
constexpr QRgb kStripe = qRgb(200, 220, 240);

class TableRowDrawingTest : public ::testing::Test {
protected:
    void open(const std::vector<QStringList>& rows) {
        m_pane = OpenTable(m_t, rows);
        ASSERT_TRUE(m_pane);
    }
    // Columns 100 points wide, rows 30 high, no margins, border or colours.
    template <typename Change> void props(Change change) {
        SetPlainTableProps(m_t, [&](TableBody& b) {
            // Every field is set here before `change` runs, so a test states only what differs,
            // and each later props call starts again from this same base. SetPlainTableProps drops
            // the cached record, so the next drawRows uses the new one.
            b.height = -tableRowDrawingEmu(30);
            b.border.back = kNoKolor;
            b.border.color = kNoKolor;
            b.titlerow = b.stripe = 0;
            b.stripecolor = KolorFromColorCore(QColor(kStripe));
            change(b);
        });
    }
    // Draws every row of the table one under the other from y 0 and
    // answers the image; row r spans y [30 r, 30 r + 30).
    QImage drawRows(double zoom = 1, uint32_t flags = 0) {
        // At zoom 1, 120 pixels hold four 30-point rows. The pane's scale is set to the zoom so
        // the layout matches the canvas.
        Canvas canvas(int(400 * zoom), int(120 * zoom), zoom);
        m_pane->scale = float(zoom);
        FormattedLine line;
        // One FormattedLine is reused for every row, and its runs are released once, after the
        // loop.
        EXPECT_TRUE(InitFormatLine(m_t.doc.get(), m_pane, &line,
                                   kFormatMeasurePass | kFormatKeepRuns | flags));
        int32_t cp = m_t.tableStart;
        float y = 0;
        for (size_t r = 0; r < m_t.rowStarts.size(); ++r) {
            // Each row is formatted 380 points wide from the current cp, and its nextCp starts the
            // next row; the drawing rectangle takes the height that formatting produced.
            FormatLine(cp, tableRowDrawingEmu(380), &line);
            EXPECT_EQ(line.objectKind, uint32_t(kLineObjectTableRow));
            DrawFormattedLine(*canvas.painter, line, kNoKolor, 0,
                              QRectF(kRowX, y, 380, line.height), QRectF());
            y += line.height;
            cp = line.nextCp;
        }
        ReleaseLineRuns(&line);
        return canvas.done();
    }
    TableDoc m_t;
    Pane* m_pane = nullptr;
};

// A spot in row r, column c clear of the cell's text.
QPoint spot(int row, int column) {
    // x is 90 points into the column, 10 before its right edge, and y is the row's middle: at zoom
    // 1, spot(1, 2) is (310, 45).
    return QPoint(int(kRowX) + 100 * column + 90, 30 * row + 15);
}

QRgb at(const QImage& image, QPoint p) {
    // Drops the alpha byte so pixels compare with qRgb values masked the same way.
    return image.pixel(p) & 0xFFFFFF;
}

TEST_F(TableRowDrawingTest, StripesSkipTheTitleRowAndTheFirstDataRow) {
    open({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}});
    props([](TableBody& b) {
        b.titlerow = 1;
        b.stripe = 1;
    });
    QImage image = drawRows();
    // The title row: white at its edges, grey 226 in the middle.
    EXPECT_NEAR(qRed(at(image, spot(0, 1))), 226, 1);
    EXPECT_GT(qRed(image.pixel(spot(0, 1).x(), 1)), 250);
    // Stripes start with the second data row: with a title row, row 1 stays white, row 2 is
    // striped and row 3 is white again.
    EXPECT_EQ(at(image, spot(1, 1)), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(2, 1)), kStripe & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(3, 1)), qRgb(255, 255, 255) & 0xFFFFFF);

    // Without a title row the first row counts as the first data row.
    props([](TableBody& b) { b.stripe = 1; });
    image = drawRows();
    EXPECT_EQ(at(image, spot(0, 0)), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(1, 0)), kStripe & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(2, 0)), qRgb(255, 255, 255) & 0xFFFFFF);
}

TEST_F(TableRowDrawingTest, ACellColourFillsItsCell) {
    open({{"a", "b", "c"}, {"d", "e", "f"}});
    props([](TableBody& b) { b.stripe = 1; });
    SetCellColor(m_t, 1, 2, MakeKolor(255, 0, 0));
    const QImage image = drawRows();
    // Row 1 is a striped row here; the red cell colour replaces the stripe in its own cell while
    // the cell beside it keeps the stripe.
    EXPECT_EQ(at(image, spot(1, 2)), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(1, 1)), kStripe & 0xFFFFFF);
}

// Sets the application palette's Base colour and the global dark-mode flag for as long as it
// lives, and puts both back when it goes out of scope.
class DarkMode {
public:
    explicit DarkMode(const QColor& base) : m_palette(QApplication::palette()) {
        QPalette dark = m_palette;
        dark.setColor(QPalette::Base, base);
        QApplication::setPalette(dark);
        g_darkMode = true;
    }
    ~DarkMode() {
        g_darkMode = false;
        QApplication::setPalette(m_palette);
    }

private:
    QPalette m_palette;
};

TEST_F(TableRowDrawingTest, DarkModeDrawsAWhiteTableInTheTextBackgroundAndDarkensTheLightStripe) {
    open({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    props([](TableBody& b) {
        b.stripe = 1;
        b.stripecolor = MakeKolor(243, 246, 250);
        b.border.back = MakeKolor(255, 255, 255);
    });
    SetCellColor(m_t, 2, 1, MakeKolor(255, 255, 255));
    const QRgb base = qRgb(20, 30, 40);
    QImage image;
    {
        const DarkMode dark{QColor(base)};
        image = drawRows();
    }
    // The block has ended, so the light-mode draw below sees the old palette. In dark mode the
    // white table background became the palette's base colour, and the light stripe became the
    // fixed colour checked on row 1.
    EXPECT_EQ(at(image, spot(0, 0)), base & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(1, 0)), qRgb(4, 20, 120) & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(2, 0)), base & 0xFFFFFF);
    // A white cell colour is drawn as the text background too.
    EXPECT_EQ(at(image, spot(2, 1)), base & 0xFFFFFF);

    // In light mode the same table keeps its colours.
    image = drawRows();
    EXPECT_EQ(at(image, spot(0, 0)), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(at(image, spot(1, 0)), qRgb(243, 246, 250) & 0xFFFFFF);
}

TEST_F(TableRowDrawingTest, TheGridShowsOnASelectedRowOrWithParagraphBounds) {
    open({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    props([](TableBody&) {});
    const QRgb grid = qRgb(224, 224, 224) & 0xFFFFFF;
    const QRgb white = qRgb(255, 255, 255) & 0xFFFFFF;
    // The line between the first two cells lies one pixel left of their edge.
    const int between = int(kRowX) + 100 - 1;
    QImage image = drawRows();
    // With no selection and no paragraph bounds, no grid is drawn at all.
    EXPECT_EQ(at(image, QPoint(between, 45)), white);

    // Selecting exactly row 1 shows that row's grid, while row 2 at y 75 stays white.
    m_pane->selStart = m_t.rowStarts[1];
    m_pane->selLimit = m_t.rowStarts[2];
    image = drawRows();
    // One pixel wide: beside it lie the cells, white or, as far down as the
    // font's line reaches, the selected text's highlight.
    EXPECT_EQ(at(image, QPoint(between, 45)), grid);
    EXPECT_NE(at(image, QPoint(between - 1, 45)), grid);
    EXPECT_NE(at(image, QPoint(between + 1, 45)), grid);
    EXPECT_EQ(at(image, QPoint(between, 75)), white);
    EXPECT_EQ(at(image, QPoint(150, 30)), grid); // the selected row's top edge

    m_pane->selStart = m_pane->selLimit = 0;
    m_pane->showParaBounds = 1;
    for (const double zoom : {1.0, 2.0}) {
        image = drawRows(zoom);
        for (const int y : {15, 45, 75}) {
            // The grid pixel scales with the zoom: at zoom 2 it is at x 239, and column 240 is
            // white.
            const int x = int((kRowX + 100) * zoom) - 1;
            EXPECT_EQ(at(image, QPoint(x, int(y * zoom))), grid) << zoom << " " << y;
            EXPECT_EQ(at(image, QPoint(x + 1, int(y * zoom))), white) << zoom << " " << y;
        }
    }
}

TEST_F(TableRowDrawingTest, TheTitleRowOfATableWithoutBorderHasADarkerGrid) {
    open({{"a", "b", "c"}, {"d", "e", "f"}});
    props([](TableBody& b) { b.titlerow = 1; });
    const QImage image = drawRows();
    // Without a border, the title row's grid is grey 192, both between cells and along its bottom
    // at y 29; row 1 shows no grid.
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 99, 15)), qRgb(192, 192, 192) & 0xFFFFFF);
    EXPECT_EQ(at(image, QPoint(150, 29)), qRgb(192, 192, 192) & 0xFFFFFF);
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 99, 45)), qRgb(255, 255, 255) & 0xFFFFFF);
}

TEST_F(TableRowDrawingTest, APlainTitleRowFillReplacesTheGradient) {
    open({{"a", "b", "c"}, {"d", "e", "f"}});
    props([](TableBody& b) { b.titlerow = 1; });
    // The global config is changed for the three draws and restored by ResetKorvelConfig before
    // the checks.
    g_korvelConfig.plainTitleRowFill = 1;
    g_korvelConfig.titleRowFill = MakeKolor(230, 230, 230);
    QImage light = drawRows();
    QImage dark;
    {
        const DarkMode mode{QColor(20, 30, 40)};
        dark = drawRows();
    }
    g_korvelConfig.titleRowFill = kNoKolor;
    const QImage none = drawRows();
    ResetKorvelConfig();
    // At y 2 the plain fill matches the middle, so no gradient is drawn. Dark mode turns the fill
    // into the checked colour, and kNoKolor leaves the row white.
    EXPECT_EQ(at(light, QPoint(spot(0, 1).x(), 2)), qRgb(230, 230, 230) & 0xFFFFFF);
    EXPECT_EQ(at(light, spot(0, 1)), qRgb(230, 230, 230) & 0xFFFFFF);
    EXPECT_EQ(at(dark, spot(0, 1)), qRgb(65, 65, 77) & 0xFFFFFF);
    EXPECT_EQ(at(none, spot(0, 1)), qRgb(255, 255, 255) & 0xFFFFFF);
}

// The x of the first black pixel along row y in [x0, x1); -1 for none.
int blackAt(const QImage& image, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        if (at(image, QPoint(x, y)) == 0) {
            return x;
        }
    }
    return -1;
}

TEST_F(TableRowDrawingTest, ABorderedTableDrawsItsBorderRoundEveryCellAndNoGrid) {
    // Empty cells keep text ink out of the search for black border pixels.
    open({{"", "", ""}, {"", "", ""}});
    props([](TableBody& b) {
        b.border.btype = kBorderBoxBetween;
        b.border.bline = kBorderLineSingle;
        b.border.bwidth = tableRowDrawingEmu(1);
        b.border.color = MakeKolor(0, 0, 0);
        b.border.back = MakeKolor(255, 0, 0);
    });
    m_pane->showParaBounds = 1;
    const QImage image = drawRows();
    // The outer line on the left, a line between the first two cells, and
    // the table's background inside the cells.
    const int left = blackAt(image, 45, 0, int(kRowX) + 5);
    ASSERT_GE(left, int(kRowX) - 1);
    // The next black pixel, more than 95 points past the outer line, is the line between the first
    // two cells.
    EXPECT_GT(blackAt(image, 45, left + 2, left + 110), left + 95);
    EXPECT_EQ(at(image, spot(1, 1)), qRgb(255, 0, 0) & 0xFFFFFF);
    // Paragraph bounds are on, yet the grid colour must not appear on a bordered table.
    EXPECT_NE(at(image, QPoint(left + 50, 0)), qRgb(224, 224, 224) & 0xFFFFFF);

    // A drag image of a cell selection leaves the borders out.
    m_pane->granularity = 1;
    m_pane->selStart = m_t.rowStarts[1];
    m_pane->selLimit = m_t.tableLimit;
    m_pane->cellSelStart = 0;
    m_pane->cellSelLimit = 3;
    // kFormatPlainRuns draws the drag image; no black pixel along y 45 means the borders were left
    // out.
    EXPECT_EQ(blackAt(drawRows(1, kFormatPlainRuns), 45, 0, 400), -1);
}

// The left edge of the dark ink in [x0, x1) of row 0.
int inkLeft(const QImage& image, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < 30; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                return x;
            }
        }
    }
    return -1;
}

TEST_F(TableRowDrawingTest, CellTextStartsAtTheMarginOrAtTheEdgeWithInteriorSpacing) {
    open({{"W", "W", "W"}});
    props([](TableBody& b) {
        // With insideonly set, the first cell's text starts within 2 pixels of the table edge;
        // without it, the text starts 6 points further in.
        b.cleft = b.cright = tableRowDrawingEmu(6);
        b.insideonly = 1;
    });
    const int tight = inkLeft(drawRows(), int(kRowX), int(kRowX) + 100);
    props([](TableBody& b) { b.cleft = b.cright = tableRowDrawingEmu(6); });
    const int spaced = inkLeft(drawRows(), int(kRowX), int(kRowX) + 100);
    ASSERT_GE(tight, int(kRowX));
    EXPECT_LE(tight, int(kRowX) + 2);
    EXPECT_EQ(spaced - tight, 6);
    // The middle column keeps its margin either way.
    EXPECT_GE(inkLeft(drawRows(), int(kRowX) + 100, int(kRowX) + 200), int(kRowX) + 106);
}

TEST_F(TableRowDrawingTest, AColumnCountBeyondTheStoredWidthsDrawsOnlyTheRowsCells) {
    QStringList many;
    for (int i = 0; i < 100; ++i) {
        many << QStringLiteral("x");
    }
    open({many, {"a", "b"}});
    props([](TableBody& b) {
        // cols asks for 255 columns and every stored width is 3 points, but each row draws only
        // the cells it holds.
        b.cols = 255;
        for (uint32_t i = 0; i < kMaxTableColumns; ++i) {
            b.widths[i] = tableRowDrawingEmu(3);
        }
    });
    m_pane->showParaBounds = 1;
    const QImage image = drawRows();
    // 100 cells of 3 points: the grid ends 300 points along the first row,
    // two cells along the second.
    const QRgb grid = qRgb(224, 224, 224) & 0xFFFFFF;
    // The first row's last grid pixel is at 20 + 300 - 1 = 319. The second row's two cells end at
    // 26, so its grid sits at 25 and the row is white by 32.
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 299, 15)), grid);
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 305, 15)), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 5, 45)), grid);
    EXPECT_EQ(at(image, QPoint(int(kRowX) + 12, 45)), qRgb(255, 255, 255) & 0xFFFFFF);
}

// Whether row r, column c holds dark ink.
bool hasInk(const QImage& image, int row, int column) {
    for (int y = 30 * row; y < 30 * row + 30; ++y) {
        for (int x = int(kRowX) + 100 * column; x < int(kRowX) + 100 * column + 100; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(TableRowDrawingTest, SelectedCellsAreHighlightedAndADragImageDrawsOnlyThem) {
    open({{"a", "b", "c"}, {"d", "e", "f"}});
    props([](TableBody&) {});
    // Granularity 1, with the selection over row 1 and the cell range 1 up to 2, selects only cell
    // (1, 1).
    m_pane->granularity = 1;
    m_pane->selStart = m_t.rowStarts[1];
    m_pane->selLimit = m_t.tableLimit;
    m_pane->cellSelStart = 1;
    m_pane->cellSelLimit = 2;
    const QRgb highlight = qRgb(192, 192, 192) & 0xFFFFFF;
    const QRgb white = qRgb(255, 255, 255) & 0xFFFFFF;
    QImage image = drawRows();
    EXPECT_EQ(at(image, spot(1, 1)), highlight);
    EXPECT_EQ(at(image, spot(1, 0)), white);
    EXPECT_EQ(at(image, spot(0, 1)), white);
    EXPECT_TRUE(hasInk(image, 1, 0));

    // The drag image drops the highlight and draws only the selected cell's text.
    image = drawRows(1, kFormatPlainRuns);
    EXPECT_EQ(at(image, spot(1, 1)), white);
    EXPECT_FALSE(hasInk(image, 1, 0));
    EXPECT_TRUE(hasInk(image, 1, 1));
    EXPECT_FALSE(hasInk(image, 1, 2));
}

TEST_F(TableRowDrawingTest, PrintingLeavesOutACellLineThatWouldEndBelowTheCell) {
    open({{"W", "W", "W"}});
    // With rows only 8 points high, the text still shows on screen but printing leaves the line
    // out; once the row is back to 30 points, it prints again.
    props([](TableBody& b) { b.height = -tableRowDrawingEmu(8); });
    EXPECT_TRUE(hasInk(drawRows(), 0, 0));
    m_pane->printing = 1;
    EXPECT_FALSE(hasInk(drawRows(), 0, 0));
    props([](TableBody&) {});
    EXPECT_TRUE(hasInk(drawRows(), 0, 0));
}

} // namespace
