/*
 * Tests KVDraftScrollView against a document that only records what it is asked, so each check
 * looks at the scroll view's own arithmetic: knob sizes, disabling, wheel accumulation, scroller
 * parts, horizontal page steps, layout, closing and keyboard moves. The fixture wires the pieces
 * in order: the recorder goes in as document, then the view is set, then the scrollers are built,
 * then the widget is sized and shown. It also counts the scroll-done notifications posted for the
 * view. With setup(false) only a vertical scroller exists, so the layout test finds no corner.
 */
#include "KVDraftScrollView.h"
#include "KVScrollTarget.h"
#include "MKKernel.h"
#include "views/MKNotifyingScrollView.h"
#include "views/MKScroller.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"

#include "../../kit/ui/ScrollBarParts.h"

#include <QApplication>
#include <QImage>
#include <QObject>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One scrollDraft call as the document received it; the defaulted == lets whole vectors of calls
// be compared at once.
struct ScrollCall {
    QWidget* view;
    int32_t position;
    int unit;
    bool vertical;
    bool operator==(const ScrollCall&) const = default;
};

// The document's side of scrolling, recorded: the scroll view's own arithmetic
// is what these tests look at.
class RecordingDocument : public KVScrollTarget {
public:
    // Only records; it never calls back into the scroll view, so the scroll view's state stays
    // where it put it.
    void scrollDraft(QWidget* view, int32_t position, int unit, bool vertical) override {
        calls.push_back({view, position, unit, vertical});
    }
    // Every delta is kept, and the answer is linesPerDelta whatever the delta was.
    int64_t lineCountForDelta(double delta, QWidget*) override {
        deltas.push_back(delta);
        return linesPerDelta;
    }
    // Moving toward the start asks for the height of the line above, otherwise for the top line's
    // height; the wheel tests treat 10 as the pixels needed to move one line.
    double lineStepHeight(QWidget*, bool towardStart) override {
        return towardStart ? heightAbove : heightOfTop;
    }
    std::vector<ScrollCall> calls;
    std::vector<double> deltas;
    // Lines answered for any wheel delta.
    int64_t linesPerDelta = 1;
    // Setting this to 0 stands for "no line above to move to".
    double heightAbove = 10;
    double heightOfTop = 10;
};

// Each test starts with a vertical-only scroll view of 300 by 200 showing m_view, fed by
// m_document.
class DraftScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops anything a previous test left queued so that it cannot reach this test's observer.
        NotificationQueue::defaultQueue().flush();
        // The recorder fills both roles the scroll view asks for.
        m_scroll.setDocument(&m_document, &m_document);
        m_scroll.setDocumentView(m_view);
        m_scroll.setup(false);
        m_scroll.resize(300, 200);
        m_scroll.show();
        // Counts scroll-done notes and checks each one names the document view.
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, QString::fromLatin1(kScrollDoneNotification),
            [this](const Notification& note) {
                ++m_scrollDone;
                EXPECT_EQ(note.object, m_view);
            });
    }
    void TearDown() override {
        // Empties the queue while the observer is still there, so no note outlives the test.
        NotificationQueue::defaultQueue().flush();
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
    }
    MKScroller* vertical() const { return m_scroll.state(true).scroller; }

    RecordingDocument m_document;
    KVDraftScrollView m_scroll;
    QWidget* m_view = new QWidget;
    QObject m_observer;
    int m_scrollDone = 0;
};

// The range starts at 1000 with 100 visible, a knob of 0.1. Growing the range to 1080 or 1100 (at
// most a tenth more) keeps the knob at 0.1. Growing it to 1200 recomputes the knob as 100/1200.
// Any shrink also recomputes, so 920 gives 100/920 and 800 gives 0.125.
TEST_F(DraftScrollViewTest, KnobKeepsItsSizeWhileTheRangeGrowsByLittle) {
    const struct {
        double newMax;
        double knob;
    } cases[] = {{1080, 0.1}, {1100, 0.1}, {1200, 100.0 / 1200}, {920, 100.0 / 920}, {800, 0.125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newMax);
        // Without this, a knob kept by the previous case would carry into the next one.
        m_scroll.resetKnobs();
        m_scroll.setScrollPosition(10, 1000, 100, true);
        ASSERT_DOUBLE_EQ(m_scroll.state(true).knobFraction, 0.1);
        m_scroll.setScrollPosition(10, c.newMax, 100, true);
        EXPECT_DOUBLE_EQ(m_scroll.state(true).knobFraction, c.knob);
        EXPECT_NEAR(vertical()->knobProportion(), c.knob, 1e-6);
        EXPECT_TRUE(vertical()->isEnabled());
    }
}

TEST_F(DraftScrollViewTest, AFullyVisiblePaneDisablesTheScrollerWithItsKnobZeroed) {
    m_scroll.setScrollPosition(40, 1000, 100, true);
    ASSERT_TRUE(vertical()->isEnabled());
    // 600 visible of a range of 500 shows everything, so nothing is left to scroll.
    m_scroll.setScrollPosition(40, 500, 600, true);
    const ScrollerState& state = m_scroll.state(true);
    EXPECT_FALSE(vertical()->isEnabled());
    EXPECT_EQ(state.currentPosition, 0);
    EXPECT_EQ(state.knobFraction, 0);
    EXPECT_EQ(state.maxForKnob, 0);
    EXPECT_EQ(vertical()->knobProportion(), 0);
    // The position went back to the start, so the document was asked to follow.
    ASSERT_FALSE(m_document.calls.empty());
    EXPECT_EQ(m_document.calls.back(), (ScrollCall{m_view, 0, kScrollToCp, true}));
    // A disabled scroller ignores what is done to it.
    m_document.calls.clear();
    // With nothing to scroll, this page step must reach no document.
    vertical()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(m_document.calls.empty());
}

// A wheel event at (50, 50) in the widget, with no buttons, no modifiers, no phase and deltas not
// inverted; 120 of angle is one notch.
QWheelEvent wheelEvent(QWidget& widget, QPoint pixels, QPoint angle) {
    const QPointF at(50, 50);
    return QWheelEvent(at, widget.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

// Ten notches up from position 500 of 1000, all sent before the event loop runs.
TEST_F(DraftScrollViewTest, TenWheelNotchesInOneLoopTurnPostOneScrollDone) {
    m_scroll.setScrollPosition(500, 1000, 100, true);
    m_document.calls.clear();
    m_scroll.show();
    const int lines = QApplication::wheelScrollLines();
    ASSERT_GT(lines, 0);
    for (int i = 0; i < 10; ++i) {
        QWheelEvent wheel = wheelEvent(m_scroll, QPoint(), QPoint(0, 120));
        QApplication::sendEvent(&m_scroll, &wheel);
    }
    // Each notch scrolls the desktop's number of lines up.
    ASSERT_EQ(m_document.calls.size(), size_t(10 * lines));
    for (const ScrollCall& call : m_document.calls)
        EXPECT_EQ(call, (ScrollCall{m_view, -1, kScrollByLine, true}));
    // Nothing is delivered while the notches arrive.
    EXPECT_EQ(m_scrollDone, 0);
    // Two turns of the loop let the queued note arrive, and the ten notches produce exactly one
    // note.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_scrollDone, 1);

    // A notch toward the end steps down as many lines.
    m_document.calls.clear();
    QWheelEvent down = wheelEvent(m_scroll, QPoint(), QPoint(0, -120));
    QApplication::sendEvent(&m_scroll, &down);
    ASSERT_EQ(m_document.calls.size(), size_t(lines));
    EXPECT_EQ(m_document.calls[0].position, 1);
}

// Each case starts fresh and counts line calls by their sign: negative is up, positive is down.
TEST_F(DraftScrollViewTest, WheelScrollsTheDesktopsLinesAndFollowsPixelDeltas) {
    m_scroll.setScrollPosition(500, 1000, 100, true);
    m_scroll.show();
    const int lines = QApplication::wheelScrollLines();
    const struct {
        const char* name;
        std::vector<std::pair<QPoint, QPoint>> events; // pixels, angle
        // Line calls expected toward the start.
        int up;
        // Line calls expected toward the end.
        int down;
    } cases[] = {
        {"a notch", {{QPoint(), QPoint(0, 120)}}, lines, 0},
        {"a notch down", {{QPoint(), QPoint(0, -120)}}, 0, lines},
        // A fine wheel's eighths of a notch add up to whole lines.
        {"eight eighths", std::vector<std::pair<QPoint, QPoint>>(8, {QPoint(), QPoint(0, 15)}),
         lines, 0},
        // Touchpad pixels move a line once they pass its height (10).
        {"pixels of four lines",
         {{QPoint(0, 25), QPoint(0, 5)}, {QPoint(0, 17), QPoint(0, 3)}},
         4,
         0},
        {"pixels short of a line", {{QPoint(0, -9), QPoint(0, -2)}}, 0, 0},
        {"pixels down", {{QPoint(0, -9), QPoint(0, -2)}, {QPoint(0, -12), QPoint(0, -2)}}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A turn the other way first forgets what was left over.
        QWheelEvent reset = wheelEvent(m_scroll, QPoint(0, 1), QPoint(0, 1));
        QApplication::sendEvent(&m_scroll, &reset);
        QWheelEvent resetDown = wheelEvent(m_scroll, QPoint(0, -1), QPoint(0, -1));
        QApplication::sendEvent(&m_scroll, &resetDown);
        QWheelEvent resetNotch = wheelEvent(m_scroll, QPoint(), QPoint(0, 120));
        QApplication::sendEvent(&m_scroll, &resetNotch);
        m_document.calls.clear();
        // Pixels, when given, count instead of the angle: 25 + 17 = 42 pixels up over lines of 10
        // is 4 lines, with 2 pixels left over. Downward, -9 alone is short of a line, while -9 and
        // -12 make -21, which is 2 lines.
        for (const auto& [pixels, angle] : c.events) {
            QWheelEvent wheel = wheelEvent(m_scroll, pixels, angle);
            QApplication::sendEvent(&m_scroll, &wheel);
        }
        int up = 0, down = 0;
        for (const ScrollCall& call : m_document.calls) {
            EXPECT_EQ(call.unit, kScrollByLine);
            (call.position < 0 ? up : down)++;
        }
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
    }
    // Where there is no line to move by, pixels move nothing and are not kept.
    m_document.heightAbove = 0;
    m_document.calls.clear();
    QWheelEvent atTop = wheelEvent(m_scroll, QPoint(0, 300), QPoint(0, 60));
    QApplication::sendEvent(&m_scroll, &atTop);
    EXPECT_TRUE(m_document.calls.empty());
}

// Groove clicks and arrow steps go to the document as relative page or line moves. Dragging to the
// end goes as an absolute cp.
TEST_F(DraftScrollViewTest, ScrollerPartsAskTheDocumentToScroll) {
    m_scroll.show();
    m_scroll.setScrollPosition(250, 1000, 100, true);
    m_document.calls.clear();
    // The rect of that part of the scroller's style; it must be non-empty for the click to land on
    // it.
    const QRect pageDown = ScrollBarPart(*vertical(), QStyle::SC_ScrollBarAddPage);
    ASSERT_FALSE(pageDown.isEmpty());
    QTest::mouseClick(vertical(), Qt::LeftButton, Qt::NoModifier, pageDown.center());
    const QRect pageUp = ScrollBarPart(*vertical(), QStyle::SC_ScrollBarSubPage);
    QTest::mouseClick(vertical(), Qt::LeftButton, Qt::NoModifier, pageUp.center());
    vertical()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The knob dragged to the end makes the cp maxPosition from the pane's start the top.
    vertical()->triggerAction(QAbstractSlider::SliderToMaximum);
    const std::vector<ScrollCall> expected = {{m_view, 1, kScrollByPage, true},
                                              {m_view, -1, kScrollByPage, true},
                                              {m_view, 1, kScrollByLine, true},
                                              {m_view, 1000, kScrollToCp, true}};
    EXPECT_EQ(m_document.calls, expected);
    // The knob stays where the document last put it until the document answers.
    EXPECT_DOUBLE_EQ(vertical()->doubleValue(), 0.25);
}

// Horizontally, the scroll view moves its own position and tells the document where it now is, as
// a kScrollToCp with that position.
TEST_F(DraftScrollViewTest, HorizontalPageInAHundredPointViewMovesNinetySix) {
    KVDraftScrollView scroll;
    QWidget* view = new QWidget;
    RecordingDocument document;
    scroll.setDocument(&document, &document);
    scroll.setDocumentView(view);
    scroll.setup(true);
    // Adds the scroller's width so the document view is left exactly 100 wide.
    scroll.resize(100 + int(KVDraftScrollView::scrollerWidth()), 200);
    scroll.show();
    ASSERT_EQ(view->width(), 100);
    scroll.setScrollPosition(0, 1000, 100, false);
    MKScroller* horizontal = scroll.state(false).scroller;
    ASSERT_TRUE(horizontal->isEnabled());
    document.calls.clear();
    scroll.show();

    // The steps from 0: a page adds 96 (to 96, then 192), and a line subtracts 32 (to 160). A page
    // back gives 64. The end is 900, which is 1000 minus the 100 visible. A line past the end
    // stays at 900.
    const struct {
        QAbstractSlider::SliderAction action;
        double position;
    } steps[] = {
        {QAbstractSlider::SliderPageStepAdd, 96},    {QAbstractSlider::SliderPageStepAdd, 192},
        {QAbstractSlider::SliderSingleStepSub, 160}, {QAbstractSlider::SliderPageStepSub, 64},
        {QAbstractSlider::SliderToMaximum, 900},     {QAbstractSlider::SliderSingleStepAdd, 900}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        horizontal->triggerAction(step.action);
        EXPECT_EQ(scroll.currentPosition(false), step.position);
    }
    // The last step was clamped and changed nothing, so the document heard five.
    ASSERT_EQ(document.calls.size(), 5u);
    EXPECT_EQ(document.calls[0], (ScrollCall{view, 96, kScrollToCp, false}));
    EXPECT_EQ(document.calls[4], (ScrollCall{view, 900, kScrollToCp, false}));
    // At the end of the range the knob sits at 1.0.
    EXPECT_NEAR(horizontal->doubleValue(), 1.0, 1e-9);

    // A page by mouse in the groove.
    scroll.setScrollPosition(0, 1000, 100, false);
    const QRect pageRight = ScrollBarPart(*horizontal, QStyle::SC_ScrollBarAddPage);
    QTest::mouseClick(horizontal, Qt::LeftButton, Qt::NoModifier, pageRight.center());
    EXPECT_EQ(scroll.currentPosition(false), 96);
}

// The vertical scroller takes a strip of w on the right, and the view gets the rest.
TEST_F(DraftScrollViewTest, LayoutLeavesRoomForTheScrollersAndTheLineAbove) {
    const int w = int(KVDraftScrollView::scrollerWidth());
    EXPECT_EQ(m_view->geometry(), QRect(0, 0, 300 - w, 200));
    EXPECT_EQ(vertical()->geometry(), QRect(300 - w, 0, w, 200));
    m_scroll.setDrawLineAbove(true);
    // The line above takes the top row, pushing the view down by one.
    EXPECT_EQ(m_view->geometry(), QRect(0, 1, 300 - w, 199));
    EXPECT_TRUE(m_scroll.cornerRect().isEmpty());

    ResetKernel();
    const QImage image = m_scroll.grab().toImage();
    // The freed top row is drawn in grey 192.
    EXPECT_EQ(image.pixelColor(100, 0), QColor(192, 192, 192));

    KVDraftScrollView both;
    // With both scrollers, each stops short of the w by w corner square at the bottom right.
    both.setup(true);
    both.resize(200, 100);
    both.show();
    EXPECT_EQ(both.cornerRect(), QRectF(200 - w, 100 - w, w, w));
    EXPECT_EQ(both.state(false).scroller->geometry(), QRect(0, 100 - w, 200 - w, w));
    EXPECT_EQ(both.state(true).scroller->geometry(), QRect(200 - w, 0, w, 100 - w));
    const QImage corner = both.grab().toImage();
    // White inside, grey 224 along its inner edges.
    EXPECT_EQ(corner.pixelColor(200 - w / 2, 100 - w / 2), QColor(Qt::white));
    EXPECT_EQ(corner.pixelColor(200 - w, 100 - w / 2), QColor(224, 224, 224));
    EXPECT_EQ(corner.pixelColor(200 - w / 2, 100 - w), QColor(224, 224, 224));
}

// A closing note from any other object is ignored.
TEST_F(DraftScrollViewTest, AClosingDocumentEndsTheScrollViewsWork) {
    QObject other;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDocClosingNotification), &other);
    EXPECT_EQ(m_scroll.document(), &m_document);

    // The scroll view's own document closing detaches both the document and its view, so the later
    // page step reaches nothing.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDocClosingNotification),
                                             &m_document);
    EXPECT_EQ(m_scroll.document(), nullptr);
    EXPECT_EQ(m_scroll.documentView(), nullptr);
    m_scroll.setScrollPosition(10, 1000, 100, true);
    vertical()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(m_document.calls.empty());
}

// Keyboard scrolls change only the scroller state and post a vertical-scroll note for each real
// change; the document hears nothing.
TEST_F(DraftScrollViewTest, KeyboardScrollsMoveOnlyTheScrollerState) {
    int redisplays = 0;
    QObject listener;
    NotificationCenter::defaultCenter().addObserver(
        &listener, QString::fromLatin1(kVerticalScrollNotification),
        [&](const Notification&) { ++redisplays; });
    // A range of 1000 with 100 visible. A line is 1 and a page is 99, so 1 goes to 100 and 99 goes
    // back to 0. The end is 900.
    m_scroll.setScrollPosition(0, 1000, 100, true);
    m_document.calls.clear();
    redisplays = 0;
    const struct {
        void (KVDraftScrollView::*move)();
        double position;
    } moves[] = {{&KVDraftScrollView::scrollLineDown, 1},
                 {&KVDraftScrollView::scrollPageDown, 100},
                 {&KVDraftScrollView::scrollLineUp, 99},
                 {&KVDraftScrollView::scrollPageUp, 0},
                 {&KVDraftScrollView::scrollLineUp, 0},
                 {&KVDraftScrollView::scrollToEndOfDocument, 900},
                 {&KVDraftScrollView::scrollToBeginningOfDocument, 0}};
    for (const auto& m : moves) {
        (m_scroll.*m.move)();
        EXPECT_EQ(m_scroll.currentPosition(true), m.position);
    }
    EXPECT_TRUE(m_document.calls.empty());
    EXPECT_EQ(redisplays, 6); // the line up at 0 changed nothing
}

} // namespace
