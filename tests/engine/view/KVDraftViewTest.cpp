#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVDraftView.h"
#include "ShownDocument.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "MKArrayCP.h"
#include "views/MKScroller.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "document/Pane.h"
#include "text/Replace.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A document view that keeps its scroll view's range current, as the help
// view does: positions are cps from the pane's start.
class RangedDraftView : public KVDraftView {
public:
    void setScrollLimits() override {
        ++limitCalls;
        KVDraftScrollView* scroll = scrollView();
        Pane* pane = document() ? document()->paneForView(this) : nullptr;
        if (!scroll || !pane)
            return;
        const KVDocument::PaneSpan span = document()->paneRange(this);
        scroll->setScrollPosition(pane->topCp - int32_t(span.location), span.length - 1,
                                  document()->draftHeight(this), true);
    }
    int limitCalls = 0;
};

// A document shown by a ranged view inside a scroll view in a window.
class RangedViewTest : public ShownDocumentTest {
protected:
    void show(std::unique_ptr<KVDocument> document) {
        m_ranged = new RangedDraftView;
        ShownDocumentTest::show(std::move(document), m_ranged, 300, 200);
    }
    QImage shown() const { return m_view->grab().toImage(); }

    RangedDraftView* m_ranged = nullptr;
};

class DraftViewTest : public RangedViewTest {
protected:
    void SetUp() override { show(DocumentWithText(NumberedLines(60))); }
};

TEST_F(DraftViewTest, ShowsTheTopLinesAndKeepsTheScrollerInStep) {
    const QImage image = shown();
    EXPECT_GT(inkedRows(image), 40);
    // The lines shown fill the view; the scroller covers the rest.
    const MKArrayCP& cache = *pane()->lineCache;
    ASSERT_GT(cache.count(), 5u);
    const LineCacheEntry& last = *CacheEntryAt(pane(), cache.count() - 1);
    EXPECT_GE(last.top + last.height, m_view->bounds().height());
    EXPECT_LT(last.top, m_view->bounds().height());
    EXPECT_GT(m_ranged->limitCalls, 0);
    const ScrollerState& state = m_scroll->state(true);
    EXPECT_EQ(state.currentPosition, 0);
    EXPECT_EQ(state.maxPosition, m_document->paneRange(m_view).length - 1);
    EXPECT_EQ(state.visiblePortion, m_document->draftHeight(m_view));
    EXPECT_TRUE(state.scroller->isEnabled());
    // Nothing is drawn into the side margin.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_GE(qGray(image.pixel(x, y)), 128) << x << "," << y;
}

TEST_F(DraftViewTest, TheWheelAndTheScrollerMoveTheTopLine) {
    const QImage before = shown();
    const int lines = QApplication::wheelScrollLines();
    ASSERT_GT(int(pane()->lineCache->count()), lines);
    const int32_t target = pane()->lineCache->cpAtIndex(uint64_t(lines));
    const QPointF at(50, 50);
    QWheelEvent down(at, m_scroll->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_scroll, &down);
    // A notch toward the end is worth the desktop's lines.
    EXPECT_EQ(pane()->topCp, target);
    EXPECT_EQ(pane()->topCp, int32_t(kMainStart) + 8 * lines);
    const QImage after = shown();
    // Drawing notes the new top for the scroller.
    EXPECT_EQ(m_scroll->currentPosition(true), 14 + 8 * lines);
    EXPECT_NE(before, after);
    // The same lines, that many lines higher.
    const double lineHeight = CacheEntryAt(pane(), 0)->height;
    const int shift = int(std::lround(lines * lineHeight));
    EXPECT_EQ(before.copy(0, shift + 6, 300, 30), after.copy(0, 6, 300, 30));

    // The knob dragged to the end shows the last line at the bottom.
    m_scroll->state(true).scroller->triggerAction(QAbstractSlider::SliderToMaximum);
    shown();
    const KVDocument::PaneSpan span = m_document->paneRange(m_view);
    const MKArrayCP& cache = *pane()->lineCache;
    EXPECT_EQ(cache.cpAtIndex(cache.count()), int32_t(span.location + span.length));
    const LineCacheEntry& last = *CacheEntryAt(pane(), cache.count() - 1);
    EXPECT_GE(last.top + last.height, m_view->bounds().height() - lineHeight);
    const int32_t end = pane()->topCp;
    EXPECT_GT(end, int32_t(kMainStart));
    // And one notch back up steps back.
    QWheelEvent up(at, m_scroll->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_scroll, &up);
    shown();
    EXPECT_LT(pane()->topCp, end);
}

TEST_F(DraftViewTest, ResizingLaysTheLinesOutAnew) {
    shown();
    const int32_t wide = m_document->draftWidth(m_view);
    EXPECT_EQ(wide, int32_t((m_view->bounds().width() - 16) * 12700));
    ASSERT_GT(pane()->lineCache->count(), 0u);
    m_scroll->resize(200, 100);
    // Trashed at once: nothing cached until the next drawing.
    EXPECT_EQ(pane()->lineCache->count(), 0u);
    EXPECT_LT(m_document->draftWidth(m_view), wide);
    shown();
    const LineCacheEntry& last = *CacheEntryAt(pane(), pane()->lineCache->count() - 1);
    EXPECT_LT(last.top, 100);
    EXPECT_GE(last.top + last.height, 100);
}

TEST_F(DraftViewTest, ZoomDrawsInViewUnits) {
    const int unzoomed = inkedRows(shown());
    m_view->setZoomValue(2.0);
    pane()->scale = 2.0f;
    m_document->trashDisplay(m_view);
    EXPECT_EQ(m_view->bounds(), QRectF(0, 0, m_view->width() / 2.0, 100));
    EXPECT_EQ(m_view->widgetRectFromView(QRectF(10, 10, 5.5, 5)), QRect(20, 20, 11, 10));
    EXPECT_EQ(m_view->viewPointFromWidget(QPointF(30, 9)), QPointF(15, 4.5));
    const QImage zoomed = shown();
    // Half as many lines, each twice as tall: about the same rows inked.
    EXPECT_NEAR(inkedRows(zoomed), unzoomed, unzoomed / 4);
    EXPECT_LT(pane()->lineCache->count() * 2, 30u);
}

TEST_F(DraftViewTest, AClosingDocumentLeavesTheViewsEmpty) {
    shown();
    m_document.reset();
    EXPECT_EQ(m_view->document(), nullptr);
    EXPECT_EQ(m_view->korvelDoc(), nullptr);
    EXPECT_EQ(m_scroll->document(), nullptr);
    const QImage image = shown();
    EXPECT_EQ(inkedRows(image), 0);
    // Scrolling afterwards reaches no document.
    m_scroll->state(true).scroller->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

// A line of text with a link showing "Shown", then a second line.
class DraftViewCursorTest : public RangedViewTest {
protected:
    static constexpr uint32_t kLinkStart = kMainStart + 5;
    void SetUp() override {
        QString text = QStringLiteral("Read #tgt#Shown# box\nMore text");
        text.replace(QLatin1Char('#'), QChar(0));
        show(KVDocument::create(MakeDocument(text,
                                             {{kLinkStart, kLinkKnot, kFirstKink},
                                              {kLinkStart + 4, kLinkKnot, kMiddleKink},
                                              {kLinkStart + 10, kLinkKnot, kLastKink}},
                                             kViewDoc)));
    }
    // The first point of the first line (view units) where the character
    // under the mouse is the one at cp.
    QPoint pointOver(uint32_t cp) {
        for (int x = 0; x < m_view->width(); ++x) {
            Locator locator;
            locator.doc = m_document->korvelDoc();
            locator.pane = pane();
            locator.characterHit = 1;
            if (LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, x, kLineMiddle) &&
                locator.cp == int32_t(cp))
                return QPoint(x, kLineMiddle);
        }
        ADD_FAILURE() << "no point over cp " << cp;
        return {};
    }
    static constexpr int kLineMiddle = 8;
};

TEST_F(DraftViewCursorTest, TheCursorFollowsWhatLiesUnderTheMouse) {
    m_view->update();
    ASSERT_FALSE(shown().isNull());
    struct Case {
        const char* name;
        QPoint point;
        Qt::CursorShape shape;
    };
    const std::vector<Case> cases = {
        {"text", pointOver(kMainStart + 1), Qt::IBeamCursor},
        {"a link", pointOver(kLinkStart), Qt::PointingHandCursor},
        {"a link's far end", pointOver(kLinkStart) + QPoint(30, 0), Qt::PointingHandCursor},
        {"text after the link", pointOver(kLinkStart + 12), Qt::IBeamCursor},
        {"below the text", QPoint(50, 180), Qt::IBeamCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setCursor(Qt::WaitCursor);
        QTest::mouseMove(m_view, c.point);
        EXPECT_EQ(m_view->cursor().shape(), c.shape);
    }
}

} // namespace
