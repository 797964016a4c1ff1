/*
 * Tests KVDocument's drawing and wheel-scrolling queries against a pane's line cache. open builds
 * a new document of numbered paragraphs, makes a TestPaneView of the given height its window,
 * replaces the panes with a main pane on that view and marks the pane drawable. draw paints a
 * dirty rectangle into a white scratch image, which lays out and caches the lines it touches. The
 * tests read the cache only after a draw, because cached() and CacheEntryAt see only lines that
 * drawing has laid out.
 */
#include "KVDocument.h"

#include "EngineDocs.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "text/Replace.h"
#include "TestPaneView.h"
#include "scroll/LineCache.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A document of `lines` short paragraphs shown by a recording view.
class DocumentDisplayTest : public ::testing::Test {
protected:
    void open(int lines, double height) {
        m_document = KVDocument::create();
        ASSERT_TRUE(m_document);
        KorvelDoc* doc = m_document->korvelDoc();
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("Line %1\n").arg(i, 2, 10, QChar(u'0'));
        ASSERT_TRUE(ReplaceRangeSimpleWithString({doc, kMainStart, kMainStart}, nullptr, text));
        doc->docProps.ignorem = 1;
        m_view = std::make_unique<TestPaneView>(300, height);
        doc->window = m_view.get();
        // The panes the new document came with are freed first, so the pane found next belongs to
        // this view.
        FreeAllPanes(doc);
        ASSERT_TRUE(SetupPane(doc, m_view.get(), kMainPane, 0));
        m_pane = m_document->paneForView(m_view.get());
        ASSERT_TRUE(m_pane);
        m_pane->drawable = 1;
    }
    void draw(const QRectF& dirty) {
        // The height follows the view's bounds, so after setViewSize the image still covers the
        // whole view.
        QImage image(300, int(m_view->bounds().height()), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_document->drawView(m_view.get(), painter, dirty);
    }
    uint64_t cached() const { return m_pane->lineCache->count(); }

    std::unique_ptr<KVDocument> m_document;
    std::unique_ptr<TestPaneView> m_view;
    Pane* m_pane = nullptr;
};

TEST_F(DocumentDisplayTest, ADirtyRectangleOutsideTheViewDrawsNothing) {
    open(30, 100);
    draw(QRectF(0, 0, 300, 100));
    const uint64_t lines = cached();
    ASSERT_GT(lines, 2u);
    const LineCacheEntry first = *CacheEntryAt(m_pane, 0);
    // Both rectangles lie outside the 300 by 100 view, one below it and one to its left. An
    // unchanged cache count and first-line top show that nothing was laid out again.
    draw(QRectF(0, 500, 300, 50));
    draw(QRectF(-400, 0, 100, 100));
    EXPECT_EQ(cached(), lines);
    EXPECT_EQ(CacheEntryAt(m_pane, 0)->top, first.top);
}

TEST_F(DocumentDisplayTest, DraftHeightCountsOnlyWholeLines) {
    open(30, 100);
    draw(QRectF(0, 0, 300, 100));
    const LineCacheEntry& first = *CacheEntryAt(m_pane, 0);
    const double lineHeight = first.height;
    ASSERT_GT(lineHeight, 5);
    // draftHeight is expected to be the cp span of the first `lines` cached lines. Only lines that
    // fit whole are counted, except that a view shorter than one line still counts one.
    const struct {
        double viewHeight;
        uint32_t lines;
    } cases[] = {
        {lineHeight * 1.5, 1}, // the second line is cut off
        {lineHeight * 0.5, 1}, // one line counts even cut off
        {lineHeight * 3.5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewHeight);
        m_view->setViewSize(300, c.viewHeight);
        // The display is trashed so the cache is rebuilt for the new view size before draftHeight
        // is read.
        m_document->trashDisplay(m_view.get());
        draw(m_view->bounds());
        EXPECT_EQ(
            m_document->draftHeight(m_view.get()),
            uint32_t(m_pane->lineCache->cpAtIndex(c.lines) - m_pane->lineCache->cpAtIndex(0)));
    }
}

TEST_F(DocumentDisplayTest, WheelDeltasBecomeOneToFortyLines) {
    open(10, 400);
    draw(m_view->bounds());
    // A zero delta still moves one line.
    EXPECT_EQ(m_document->lineCountForDelta(0, m_view.get()), 1);
    // Toward the end the cached lines run out: ten paragraphs and the
    // story's last, empty one.
    ASSERT_EQ(cached(), 11u);
    // A large negative delta scrolls toward the end, and with ten paragraphs it is capped at the
    // 11 cached lines.
    EXPECT_EQ(m_document->lineCountForDelta(-1000, m_view.get()), 11);
    const double lineHeight = CacheEntryAt(m_pane, 0)->height;
    // A fractional count is rounded up: 2.5 line heights gives 3 lines.
    EXPECT_EQ(m_document->lineCountForDelta(-2.5 * lineHeight, m_view.get()), 3);
    // At the top there is nothing above.
    EXPECT_EQ(m_document->lineCountForDelta(1000, m_view.get()), 1);

    open(100, 400);
    draw(m_view->bounds());
    // With a hundred paragraphs the downward cap is again the number of cached lines.
    EXPECT_EQ(m_document->lineCountForDelta(-100000, m_view.get()), int64_t(cached()));
    // Sixty paragraphs of eight characters put the top well past the story's start, so there are
    // lines above to scroll back into.
    m_document->scrollDraft(m_view.get(), 60 * 8, kScrollToCp, true);
    draw(m_view->bounds());
    ASSERT_GT(m_pane->topCp, int32_t(kMainStart));
    const double height = CacheEntryAt(m_pane, 0)->height;
    EXPECT_EQ(m_document->lineCountForDelta(2.5 * height, m_view.get()), 3);
    // Upward movement is capped at 40 lines, however large the delta.
    EXPECT_EQ(m_document->lineCountForDelta(100000, m_view.get()), 40);
}

TEST_F(DocumentDisplayTest, AWheelStepMovesByTheLineAboveOrTheTopLine) {
    open(100, 400);
    draw(m_view->bounds());
    const double height = CacheEntryAt(m_pane, 0)->height;
    ASSERT_GT(height, 5);
    // At the top there is no line above to move by.
    EXPECT_EQ(m_document->lineStepHeight(m_view.get(), true), 0);
    // Downward, the step is the top line's height.
    EXPECT_EQ(m_document->lineStepHeight(m_view.get(), false), height);
    m_document->scrollDraft(m_view.get(), 60 * 8, kScrollToCp, true);
    draw(m_view->bounds());
    ASSERT_GT(m_pane->topCp, int32_t(kMainStart));
    // Once scrolled down, the upward step is the height of the line above the top, which equals
    // the top line's height here.
    EXPECT_EQ(m_document->lineStepHeight(m_view.get(), true), height);
    EXPECT_EQ(m_document->lineStepHeight(m_view.get(), false), height);
}

} // namespace
