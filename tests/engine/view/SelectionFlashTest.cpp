/*
 * Checks the flash that marks the selection. It covers the rectangle FlashRectForSelection gives
 * for a caret, for text over several lines, and for selections in and across table cells. It also
 * covers how FlashSwell and FlashBand grow and shrink the band, how edges align to pixels, and the
 * view's flash, which runs on the event loop. The pane's flashImage is 1 while a flash runs and
 * returns to 0 when the flash ends or its window or document closes. SelectionFlashTest shows 20
 * numbered lines in a draft view whose highlight is pure red, so band pixels are easy to
 * recognise. TableFlashTest uses a 2 by 2 table in a TestPaneView, and CellFlashTest builds on
 * TableViewTest.
 */
#include "select/SelectionFlash.h"

#include "EngineDocs.h"
#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVDraftView.h"
#include "document/KorvelConfig.h"
#include "MKArrayCP.h"
#include "NotificationQueue.h"
#include "document/Pane.h"
#include "text/Replace.h"
#include "ShownDocument.h"
#include "TableDocs.h"
#include "TableViewTest.h"
#include "TestPaneView.h"
#include "layout/FormattedLine.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "select/Selection.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int32_t kSelectionFlashStart = int32_t(kMainStart);
// Each line of the test text is "Line nn" and its mark: 8 cps.
constexpr int32_t kLineCps = 8;
// This becomes the view's Highlight colour, which the band is drawn in.
const QColor kFlashColor(255, 0, 0);

class SelectionFlashTest : public ShownDocumentTest {
protected:
    void SetUp() override {
        auto* view = new KVDraftView;
        QPalette palette = view->palette();
        palette.setColor(QPalette::Highlight, kFlashColor);
        view->setPalette(palette);
        show(DocumentWithText(NumberedLines(20)), view, 300, 200);
        // Grabbing paints the view once. The check after it wants more than three cached lines,
        // since the tests work on the second line.
        m_view->grab();
        ASSERT_GT(pane()->lineCache->count(), 3u);
    }
    void TearDown() override {
        // The window is closed before the base class's own tear-down runs.
        m_window.reset();
        ShownDocumentTest::TearDown();
    }
    void select(int32_t start, int32_t limit) {
        pane()->selStart = start;
        pane()->selLimit = limit;
    }
    // Where a caret at cp stands: its x and its line's rectangle.
    QRectF caretAt(int32_t cp) const {
        Locator locator;
        locator.doc = doc();
        locator.pane = pane();
        locator.cp = cp;
        QRectF rect;
        EXPECT_TRUE(IsLocationVisible(&locator, &rect, false));
        XAndWidthForCp(&locator, cp, &rect);
        return rect;
    }
    bool flashColoured(const QImage& image, QPointF at) const {
        // Only exact red counts, so blended edge pixels do not.
        return image.pixelColor(at.toPoint()) == kFlashColor;
    }
};

// Three cps into the second line, the band is 16 points wide, 8 on each side of the caret's x, and
// as tall as the line.
TEST_F(SelectionFlashTest, ACaretFlashesAsABandCentredOnIt) {
    const int32_t cp = kSelectionFlashStart + kLineCps + 3;
    select(cp, cp);
    const QRectF caret = caretAt(cp);
    const QRectF rect = FlashRectForSelection(doc(), pane());
    EXPECT_DOUBLE_EQ(rect.width(), 16.0);
    EXPECT_DOUBLE_EQ(rect.center().x(), caret.x());
    EXPECT_DOUBLE_EQ(rect.top(), caret.top());
    EXPECT_DOUBLE_EQ(rect.height(), caret.height());
}

TEST_F(SelectionFlashTest, TheBandSwellsHoldsAndShrinksByTheMargin) {
    const int32_t cp = kSelectionFlashStart + kLineCps + 3;
    select(cp, cp);
    const QRectF rect = FlashRectForSelection(doc(), pane());
    struct Case {
        float progress;
        bool noObject;
        double side;
        double vertical;
    };
    // The swell grows to full by progress 0.17, holds, then falls back to none at 1.0. At full
    // swell the band gains 20 points a side. Vertically it gains 6 points when noObject is true
    // and 20 when it is false; half swell halves both.
    const Case cases[] = {
        {0.0f, true, 0, 0},      {0.085f, true, 10, 3}, {0.17f, true, 20, 6},
        {0.5f, true, 20, 6},     {0.915f, true, 10, 3}, {1.0f, true, 0, 0},
        {0.085f, false, 10, 10}, {0.5f, false, 20, 20},
    };
    for (const Case& c : cases) {
        const QRectF band = FlashBand(rect, FlashSwell(c.progress), c.noObject, 1.0);
        // Aligned to whole pixels at zoom 1: within half a point of the
        // unaligned edges.
        EXPECT_NEAR(band.left(), rect.left() - c.side, 0.5) << c.progress;
        EXPECT_NEAR(band.right(), rect.right() + c.side, 0.5) << c.progress;
        EXPECT_NEAR(band.top(), rect.top() - c.vertical, 0.5) << c.progress;
        EXPECT_NEAR(band.bottom(), rect.bottom() + c.vertical, 0.5) << c.progress;
    }
}

// Every aligned edge times the zoom is a whole number, and no edge moves by more than half a
// device pixel. At zoom 2, for example, left 10.3 is 20.6 pixels, becomes 21, and so lands at
// 10.5.
TEST_F(SelectionFlashTest, AlignedEdgesFallOnDevicePixels) {
    const QRectF rect(10.3, 20.7, 33.2, 11.1);
    for (const double zoom : {1.0, 1.5, 2.0}) {
        const QRectF aligned = AlignRectToPixels(rect, zoom);
        for (const double edge : {aligned.left(), aligned.top(), aligned.right(), aligned.bottom()})
            EXPECT_NEAR(edge * zoom, std::round(edge * zoom), 1e-4) << zoom;
        EXPECT_NEAR(aligned.left(), rect.left(), 0.5 / zoom);
        EXPECT_NEAR(aligned.bottom(), rect.bottom(), 0.5 / zoom);
    }
}

TEST_F(SelectionFlashTest, NothingFlashesForACaretWhileAnObjectIsSelected) {
    select(kSelectionFlashStart + 3, kSelectionFlashStart + 3);
    // An object index other than kNone counts as a selected object. The caret then has no
    // rectangle, flashSelection starts nothing, and flashImage stays 0.
    pane()->selectedObject = 0;
    EXPECT_TRUE(FlashRectForSelection(doc(), pane()).isEmpty());
    m_view->flashSelection();
    EXPECT_FALSE(m_view->isFlashing());
    EXPECT_TRUE(m_view->flashRect().isEmpty());
    EXPECT_EQ(pane()->flashImage, 0);
}

TEST_F(SelectionFlashTest, ASelectionOverTwoLinesCoversThemFromItsStart) {
    // The selection runs from 2 cps into the first line to 4 cps into the second.
    const int32_t start = kSelectionFlashStart + 2;
    const int32_t limit = kSelectionFlashStart + kLineCps + 4;
    select(start, limit);
    const QRectF first = caretAt(start);
    const QRectF lineStart = caretAt(kSelectionFlashStart + kLineCps);
    const QRectF end = caretAt(limit);
    QRectF rect;
    FormattedLine line;
    ASSERT_TRUE(InitFormatLine(doc(), pane(), &line, kFormatKeepRuns));
    // The rectangle spans from the first line's top to the second line's bottom. Its right side
    // lies past the end caret because the first line's part runs to that line's end.
    ASSERT_TRUE(GetTextDragRect(doc(), pane(), &line, &rect));
    EXPECT_DOUBLE_EQ(rect.top(), first.top());
    EXPECT_DOUBLE_EQ(rect.bottom(), end.bottom());
    // The second line's selected part begins at the text's left edge.
    EXPECT_DOUBLE_EQ(rect.left(), lineStart.x());
    EXPECT_GT(rect.right(), end.x());
}

TEST_F(SelectionFlashTest, AFlashRunsWithoutBlockingAndLeavesTheSelectionAsItWas) {
    const int32_t cp = kSelectionFlashStart + kLineCps + 3;
    select(cp, cp);
    const QRectF caret = caretAt(cp);
    // At half progress the band reaches 8 + 20 points from the caret, so points 15 either side are
    // inside it, while the 16-point band alone would not reach them.
    const QPointF leftOfBand(caret.x() - 15, caret.center().y());
    const QPointF rightOfBand(caret.x() + 15, caret.center().y());

    // ShowSelection starts the flash and returns at once; the flash goes on while the event loop
    // runs.
    ShowSelection(doc(), false, true);
    ASSERT_TRUE(m_view->isFlashing());
    EXPECT_EQ(pane()->flashImage, 1);
    EXPECT_EQ(m_view->flashRect(), FlashRectForSelection(doc(), pane()));

    m_view->setFlashProgress(0.5f);
    const QImage during = m_view->grab().toImage();
    EXPECT_TRUE(flashColoured(during, leftOfBand));
    EXPECT_TRUE(flashColoured(during, rightOfBand));

    // The flash ends by itself within 2 seconds. It then clears its rectangle and flashImage and
    // leaves no red behind.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isFlashing(); }, 2000));
    EXPECT_TRUE(m_view->flashRect().isEmpty());
    EXPECT_EQ(pane()->flashImage, 0);
    const QImage after = m_view->grab().toImage();
    EXPECT_FALSE(flashColoured(after, leftOfBand));
    EXPECT_FALSE(flashColoured(after, rightOfBand));
}

TEST_F(SelectionFlashTest, TheFlashDrawsOnlyTheSelectedTextOverTheBand) {
    // "Line 01": the word "Line" selected; the number stays under the band.
    select(kSelectionFlashStart + kLineCps, kSelectionFlashStart + kLineCps + 4);
    const QRectF numberArea = caretAt(kSelectionFlashStart + kLineCps + 5);
    m_view->flashSelection();
    ASSERT_TRUE(m_view->isFlashing());
    m_view->setFlashProgress(0.5f);
    const QImage during = m_view->grab().toImage();
    const QRectF word = m_view->flashRect();
    int inkInWord = 0;
    for (int x = int(word.left()); x < int(word.right()); ++x)
        for (int y = int(word.top()); y < int(word.bottom()); ++y)
            inkInWord += qGray(during.pixel(x, y)) < 60;
    EXPECT_GT(inkInWord, 10);
    // Right of the word, inside the band, nothing but the band is drawn.
    for (int x = int(numberArea.x()) + 1; x < int(word.right()) + 19; ++x)
        EXPECT_TRUE(flashColoured(during, QPointF(x, numberArea.center().y()))) << x;
}

TEST_F(SelectionFlashTest, ClosingTheWindowMidFlashIsClean) {
    select(kSelectionFlashStart + 2, kSelectionFlashStart + 5);
    ShowSelection(doc(), false, true);
    // QPointer turns null when the view is deleted along with its window.
    QPointer<KVDraftView> view = m_view;
    ASSERT_TRUE(view->isFlashing());
    m_window.reset();
    EXPECT_TRUE(view.isNull());
    // Waiting past the flash's length lets any pending tick run after the window is gone.
    QTest::qWait(kFlashDuration + 100);
    // The document outlives the window; its pane is not left flashing.
    EXPECT_EQ(doc()->panes[0].flashImage, 0);
}

TEST_F(SelectionFlashTest, ClosingTheDocumentMidFlashEndsTheFlash) {
    select(kSelectionFlashStart + 2, kSelectionFlashStart + 5);
    ShowSelection(doc(), false, true);
    ASSERT_TRUE(m_view->isFlashing());
    // The flash must end within half its length rather than run its full time.
    m_document->documentWillClose();
    // The next tick finds the pane gone and ends the flash early.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isFlashing(); }, kFlashDuration / 2));
    EXPECT_TRUE(m_view->flashRect().isEmpty());
}

// A table of two rows of two 100-point cells, then a paragraph, in a plain
// pane view.
class TableFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_table = MakeTableDoc({{QStringLiteral("one"), QStringLiteral("two")},
                                {QStringLiteral("three"), QStringLiteral("four")}});
        ASSERT_TRUE(m_table.doc);
        // Two columns of 100 points each.
        SetTableProps(m_table, [](TableBody& b) {
            b.cols = 2;
            b.widths[0] = b.widths[1] = 100 * 12700;
        });
        KorvelDoc* doc = m_table.doc.get();
        doc->window = &m_view;
        doc->docProps.ignorem = 1;
        ASSERT_TRUE(SetupPane(doc, &m_view, kMainPane, 0));
        m_pane = CurrentPane(doc);
        m_pane->drawable = 1;
        m_pane->topCp = kSelectionFlashStart;
        // CalculateLines fills the pane's line cache, which CacheEntryAt reads later.
        ASSERT_TRUE(CalculateLines(doc, m_pane, nullptr));
    }
    // The shared configuration is reset after each test.
    void TearDown() override { ResetKorvelConfig(); }
    QRectF flashFor(int32_t start, int32_t limit) {
        m_pane->selStart = start;
        m_pane->selLimit = limit;
        return FlashRectForSelection(m_table.doc.get(), m_pane);
    }

    // DrawDragImage of [start, limit) on white.
    QImage dragImage(int32_t start, int32_t limit) {
        m_pane->selStart = start;
        m_pane->selLimit = limit;
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawDragImage(painter, m_table.doc.get(), m_pane);
        return image;
    }
    // The dark pixels inside `area`, or outside it.
    static int ink(const QImage& image, const QRectF& area, bool inside) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (area.contains(x + 0.5, y + 0.5) == inside && qGray(image.pixel(x, y)) < 128)
                    ++count;
        return count;
    }

    TestPaneView m_view{400, 300};
    TableDoc m_table;
    Pane* m_pane = nullptr;
};

// A selection from inside a row into the text after the table has no flash rectangle. One wholly
// after the table does.
TEST_F(TableFlashTest, ASelectionFromARowIntoTheTextAfterDoesNotFlash) {
    const int32_t row0 = m_table.rowStarts[0];
    EXPECT_TRUE(flashFor(row0 + 2, m_table.tableLimit + 2).isEmpty());
    // The text after the table alone flashes as text does.
    EXPECT_FALSE(flashFor(m_table.tableLimit, m_table.tableLimit + 3).isEmpty());
}

TEST_F(TableFlashTest, ASelectionInsideOneCellFlashesRoundThatCellsText) {
    // One cp past the first cell's end is the start of "two" in the second cell.
    const int32_t two = m_table.cellEnds[0][0] + 1;
    const QRectF cell = flashFor(two, two + 3);
    ASSERT_FALSE(cell.isEmpty());
    // The cell's text lies right of the first cell's and on the first row.
    const QRectF row = CacheEntryRect(*CacheEntryAt(m_pane, 0));
    EXPECT_GT(cell.left(), row.left() + 1);
    EXPECT_GE(cell.top(), row.top());
    EXPECT_LE(cell.bottom(), row.bottom());
    // Part of the word is narrower than the word.
    EXPECT_LT(flashFor(two, two + 1).width(), cell.width());
    // A selection over two cells of the row has no rectangle.
    EXPECT_TRUE(flashFor(m_table.rowStarts[0] + 2, two + 2).isEmpty());

    // The picture of the cell's selection is that text alone; the whole row
    // selected draws the other cell's text as well.
    const QImage inCell = dragImage(two, two + 3);
    // The drag image of the cell's selection has ink inside the flash rectangle and none outside
    // it. Selecting the whole row also draws "one" outside it.
    EXPECT_GT(ink(inCell, cell, true), 10);
    EXPECT_EQ(ink(inCell, cell, false), 0);
    const QImage wholeRow = dragImage(m_table.rowStarts[0], m_table.rowStarts[1]);
    EXPECT_GT(ink(wholeRow, cell, false), 10);
}

class CellFlashTest : public TableViewTest {};

// The selection runs from 2 cps into the cell's second line to 3 cps into its third. Its left side
// sits at the third line's start, and its right side is at least as far as the second line's last
// cp but short of the next cell's text.
TEST_F(CellFlashTest, ASelectionOverACellsLinesCoversThemStackedInTheCell) {
    const QList<int32_t> lines = cellLineStarts(0, 0);
    ASSERT_GE(lines.size(), 3);
    const int32_t start = lines[1] + 2;
    const int32_t limit = lines[2] + 3;
    select(start, limit);
    const QRectF rect = FlashRectForSelection(doc(), pane());
    EXPECT_DOUBLE_EQ(rect.top(), caretRect(start).top());
    EXPECT_DOUBLE_EQ(rect.bottom(), caretRect(limit).bottom());
    // The second line's selected part begins at the cell text's left edge;
    // the first line's reaches to the end of its text.
    EXPECT_NEAR(rect.left(), caretRect(lines[2]).x(), 0.01);
    EXPECT_GE(rect.right(), caretRect(lines[2] - 1).right() - 0.01);
    EXPECT_LT(rect.right(), caretRect(cell(0, 1).first).x());
}

} // namespace
