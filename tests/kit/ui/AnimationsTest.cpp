/*
 * Tests the kit's animations by their end states: a disclosure animation feeding positions to its
 * delegate, a split view whose divider slides a pane shut or open, a side panel taken out of or
 * brought in beside a donor widget, and a window resize. Each test reads results as soon as
 * startAnimation or animateSegment returns, so it expects those calls to finish the animation
 * first. The split-view fixture lays out two equal panes, and the Shift helper presses and
 * releases that key around one test.
 */
#include "views/MKAnimatingSplitView.h"
#include "fields/MKDisclosureAnimation.h"
#include "views/MKSidePanelAnimation.h"
#include "views/MKWindowResizeAnimation.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class RecordingTriangle : public MKDisclosureAnimationDelegate {
public:
    std::vector<float> positions;
    void setDisclosurePosition(float position) override { positions.push_back(position); }
};

// Holds Shift down for the application until it goes out of scope.
class ShiftHeld {
public:
    explicit ShiftHeld(QWidget* widget) : m_widget(widget) {
        QTest::keyPress(m_widget, Qt::Key_Shift, Qt::ShiftModifier);
    }
    // Releasing in the destructor keeps Shift from staying down for the tests that follow.
    ~ShiftHeld() { QTest::keyRelease(m_widget, Qt::Key_Shift, Qt::NoModifier); }

private:
    QWidget* m_widget;
};

TEST(Animations, TheDisclosureAnimationHandsEachStepToItsDelegate) {
    RecordingTriangle triangle;
    MKDisclosureAnimation animation(0.1, Animation::Curve::Linear);
    animation.setDelegate(&triangle);
    EXPECT_EQ(animation.animationBlockingMode(), Animation::BlockingMode::Blocking);
    animation.startAnimation();
    // A step before halfway, a last step of exactly 1 and rising order show the run was reported
    // step by step to its end.
    ASSERT_GE(triangle.positions.size(), 2u);
    EXPECT_LT(triangle.positions.front(), 0.5f);
    EXPECT_EQ(triangle.positions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(triangle.positions.begin(), triangle.positions.end()));
}

class SplitView : public ::testing::Test {
protected:
    void SetUp() override {
        m_split.addWidget(new QWidget);
        m_split.addWidget(new QWidget);
        m_split.resize(400, 100);
        // The second pane is smaller by the handle's width, so the divider sits at 200 as asserted
        // below.
        m_split.setSizes({200, 200 - m_split.handleWidth()});
        m_split.show();
        QApplication::processEvents();
    }
    double divider() const { return m_split.positionOfDivider(0); }

    MKAnimatingSplitView m_split;
};

TEST_F(SplitView, ADividerShutsItsPaneQuicklyAndOpensAShutOneSlowly) {
    const double max = m_split.maxPossiblePositionOfDivider(0);
    const double min = m_split.minPossiblePositionOfDivider(0);
    ASSERT_EQ(min, 0);
    ASSERT_EQ(max, 400 - m_split.handleWidth());
    ASSERT_EQ(divider(), 200);

    // true shuts the pane right of divider 0, sending the divider from 200 to max with a
    // lastDuration of 0.1125.
    m_split.animateSegment(0, true);
    EXPECT_FALSE(m_split.isAnimating());
    EXPECT_EQ(m_split.startingPosition(), 200);
    EXPECT_EQ(m_split.endingPosition(), max);
    EXPECT_DOUBLE_EQ(m_split.lastDuration(), 0.1125);
    EXPECT_EQ(divider(), max);

    // The right pane is shut: the same call opens it all the way.
    m_split.animateSegment(0, true);
    EXPECT_EQ(m_split.endingPosition(), min);
    // Opening takes four times as long as the shut did: 0.45 against 0.1125.
    EXPECT_DOUBLE_EQ(m_split.lastDuration(), 0.45);
    EXPECT_EQ(divider(), min);

    // Shutting the left pane, which is shut now, opens it again.
    m_split.animateSegment(0, false);
    EXPECT_EQ(m_split.endingPosition(), max);
    EXPECT_DOUBLE_EQ(m_split.lastDuration(), 0.45);
}

TEST_F(SplitView, ShiftSlowsTheSlideTenTimes) {
    const ShiftHeld shift(&m_split);
    m_split.animateSegment(0, false);
    // 1.125 is ten times the 0.1125 expected above for a shut without Shift.
    EXPECT_DOUBLE_EQ(m_split.lastDuration(), 1.125);
    EXPECT_EQ(divider(), 0);
}

TEST_F(SplitView, TheDelegateLimitsBothEndsAndTheStepsAreWholePoints) {
    class Limits : public MKSplitViewDelegate {
    public:
        std::vector<uint64_t> minIndexes, maxIndexes;
        std::optional<double> constrainMinCoordinate(MKAnimatingSplitView&, double,
                                                     uint64_t index) override {
            minIndexes.push_back(index);
            return 50;
        }
        std::optional<double> constrainMaxCoordinate(MKAnimatingSplitView&, double,
                                                     uint64_t index) override {
            maxIndexes.push_back(index);
            return 300;
        }
    } limits;
    m_split.setDelegate(&limits);
    m_split.animateSegment(0, true);
    // Moving toward the maximum, the delegate is asked once for the upper limit with index 0 and
    // once for the lower with index 1. Its 300 caps the divider.
    EXPECT_EQ(limits.minIndexes, std::vector<uint64_t>{1});
    EXPECT_EQ(limits.maxIndexes, std::vector<uint64_t>{0});
    EXPECT_EQ(divider(), 300);

    // A step lands on the nearest whole point.
    m_split.animateSplitToPosition(0.506);
    EXPECT_EQ(divider(), 251);
}

TEST(Animations, ASidePanelTakenOutSlidesRightAndLeavesOnlyWhenReleased) {
    QWidget superview;
    superview.resize(500, 200);
    auto* donor = new QWidget(&superview);
    donor->setGeometry(0, 0, 300, 200);
    auto* panel = new QWidget(&superview);
    panel->setGeometry(300, 0, 100, 200);
    superview.show();

    // The panel starts as a child of superview, so it is taken out. setRight(true) slides it right
    // by its width, from 300 to 400, while the donor widens from 300 to 400.
    auto animation = std::make_unique<MKSidePanelAnimation>(0.05);
    EXPECT_EQ(animation->animationCurve(), Animation::Curve::EaseInOut);
    animation->setPanel(panel);
    animation->setDonor(donor);
    animation->setRight(true);
    animation->startAnimation();
    EXPECT_FALSE(animation->attaching());
    EXPECT_EQ(panel->x(), 400);
    EXPECT_EQ(donor->width(), 400);
    EXPECT_EQ(panel->parentWidget(), &superview);

    // The panel keeps its parent until the animation is destroyed and is only unparented then, so
    // the test deletes it itself.
    animation.reset();
    EXPECT_EQ(panel->parentWidget(), nullptr);
    delete panel;
}

TEST(Animations, ASidePanelBroughtInOnTheLeftPushesTheDonorsLeftEdge) {
    QWidget superview;
    superview.resize(500, 200);
    auto* donor = new QWidget(&superview);
    donor->setGeometry(100, 10, 300, 150);
    auto* cover = new QWidget(&superview);
    cover->setGeometry(0, 0, 10, 10);
    superview.show();
    QWidget panel;
    panel.resize(80, 40);

    MKSidePanelAnimation animation(0.05);
    animation.setPanel(&panel);
    animation.setDonor(donor);
    // The panel has no parent, so it is brought in, and with no setRight it enters on the donor's
    // left.
    animation.startAnimation();
    EXPECT_TRUE(animation.attaching());
    // It starts at the donor's left edge minus its width, 100 − 80 = 20, and ends at 100, taking
    // the donor's top and height. The donor gives up 80 on its left: 300 wide from x 100 becomes
    // 220 wide from x 180.
    EXPECT_EQ(animation.startPosition(), 20);
    EXPECT_EQ(animation.endPosition(), 100);
    EXPECT_EQ(panel.parentWidget(), &superview);
    EXPECT_EQ(panel.geometry(), QRect(100, 10, 80, 150));
    EXPECT_EQ(donor->geometry(), QRect(180, 10, 220, 150));
    // Stacked just above the donor, under what lay above it.
    const QObjectList& order = superview.children();
    EXPECT_EQ(order.indexOf(&panel), order.indexOf(donor) + 1);
    EXPECT_LT(order.indexOf(&panel), order.indexOf(cover));
    panel.setParent(nullptr);
}

TEST(Animations, AWindowResizeKeepsFractionsHalfway) {
    MKWindowResizeAnimation animation(0.05, Animation::Curve::Linear);
    animation.setStartFrame(QRectF(10, 20, 301, 200));
    animation.setEndFrame(QRectF(11, 25, 400, 251));
    // Edges are interpolated without rounding: x 10→11 gives 10.5, y 20→25 gives 22.5, width
    // 301→400 gives 350.5 and height 200→251 gives 225.5.
    EXPECT_EQ(animation.frameAtProgress(0.5f), QRectF(10.5, 22.5, 350.5, 225.5));

    QWidget window;
    window.setGeometry(10, 20, 301, 200);
    animation.setWindow(&window);
    animation.startAnimation();
    EXPECT_EQ(window.size(), QSize(400, 251));
}

} // namespace
