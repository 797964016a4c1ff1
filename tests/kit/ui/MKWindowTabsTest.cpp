/*
 * Checks a tab bar widget against a test delegate that supplies the tabs and logs what the bar
 * reports back as strings such as "select t1". Each test builds the bar in a fixed order: add tabs
 * to the delegate, size the bar, give it the delegate, then reload. It does this through make or
 * with the same steps written out. Geometry tests then read positions and rects. Pointer tests
 * drive presses and moves through QTest and hover, then compare dragState, currentTab and the
 * delegate's log. Drawing tests grab the widget and read single pixels.
 */
#include "tabs/MKWindowTabs.h"
#include "CollectionTabsTestWindow.h"
#include "MKKernel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowTabsTest : public ::testing::Test {
protected:
    // The kernel gives the bar its title font.
    WindowTabsTest() { MKKernel::sharedInstance(); }
    // Pairs with the sharedInstance call in the constructor.
    ~WindowTabsTest() override { ResetKernel(); }
    // The width defaults to 600 at the standard height. At that width each tab is 200 wide, so two
    // tabs fit from x 10 and a third overflows.
    void make(int count, int width = 600) {
        delegate.addTabs(count);
        bar.resize(width, int(MKWindowTabs::kStandardHeight));
        bar.setDelegate(&delegate);
        // Reloading comes after setDelegate because the bar reads its tabs from the delegate.
        bar.reloadTabs();
    }
    QPoint middleOf(int64_t tab) const { return bar.rectForTab(tab).center().toPoint(); }
    QPoint closeOf(int64_t tab) const { return bar.closeButtonRect(tab).center().toPoint(); }
    // A move with no button held, as mouse tracking reports it.
    void hover(const QPoint& point) {
        QMouseEvent move(QEvent::MouseMove, point, bar.mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the move at once, so hoverTab can be read on the very next line.
        QApplication::sendEvent(&bar, &move);
    }

    // Declared before bar, so it is destroyed after the bar, which keeps a pointer to it.
    TabsTestDelegate delegate;
    MKWindowTabs bar;
};

// At 600 each tab is 200 wide from x 10, so tab 1 ends at 410. Tab 2 would end at 610, past the
// overflow button at x 568 (600 minus its width of 32), so it gets position -1 and a null rect.
TEST_F(WindowTabsTest, TwoTabsFitSixHundredPointsAndTheThirdOverflows) {
    make(3);
    EXPECT_EQ(bar.tabWidth(), 200);
    EXPECT_EQ(bar.positionForTab(0), 10);
    EXPECT_EQ(bar.positionForTab(1), 210);
    EXPECT_EQ(bar.positionForTab(2), -1);
    EXPECT_TRUE(bar.rectForTab(2).isNull());
    EXPECT_EQ(bar.rectForTab(1), QRectF(210, 0, 200, 23));
    EXPECT_EQ(bar.firstOverflowTab(), 2);
    EXPECT_FALSE(bar.overflowButton()->isHidden());
    EXPECT_EQ(bar.overflowButton()->geometry(), QRect(568, 2, 32, 19));
    // The menu holds a leading entry followed by one entry per overflowed tab, here only Tab 2.
    const QList<QAction*> items = bar.overflowMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("\u273D"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Tab 2"));
    EXPECT_FALSE(items[1]->isChecked());

    // The check mark follows selections made through selectTab.
    bar.selectTab(QStringLiteral("t2"));
    EXPECT_TRUE(items[1]->isChecked());
    bar.selectTab(QStringLiteral("t0"));
    EXPECT_FALSE(items[1]->isChecked());
    // A layout overflowing at the same tab leaves the menu as it was.
    bar.layoutTabs();
    EXPECT_EQ(bar.overflowMenu()->actions(), items);

    // At 800, tab 2 ends at 610, short of the button at 768, so nothing overflows and the button
    // is hidden.
    bar.resize(800, 23);
    bar.layoutTabs();
    EXPECT_EQ(bar.positionForTab(2), 410);
    EXPECT_EQ(bar.firstOverflowTab(), -1);
    EXPECT_TRUE(bar.overflowButton()->isHidden());
}

// With four tabs at 600, tabs 2 and 3 overflow. The menu then holds the leading entry, Tab 2 and
// Tab 3, so index 2 is tab 3.
TEST_F(WindowTabsTest, ChoosingFromTheOverflowMenuSelectsAndTells) {
    make(4);
    bar.overflowMenu()->actions()[2]->trigger();
    EXPECT_EQ(bar.currentTab(), 3);
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("select t3")});
    // The leading entry is not a tab: triggering it leaves tab 3 current.
    bar.overflowMenu()->actions()[0]->trigger();
    EXPECT_EQ(bar.currentTab(), 3);
}

// Three of the four tabs are flagged right, but only tabs 2 and 3 form the trailing run.
TEST_F(WindowTabsTest, FlushRightTabsStandAgainstTheOverflowButton) {
    delegate.addTabs(4);
    delegate.tabs[0].right = true;
    delegate.tabs[2].right = true;
    delegate.tabs[3].right = true;
    delegate.width = 100;
    bar.resize(700, 23);
    bar.setDelegate(&delegate);
    bar.reloadTabs();
    // Each tab is 100 wide here and the run ends 42 short of the 700 edge, so tab 3 starts at 558
    // and tab 2 at 458.
    EXPECT_EQ(bar.positionForTab(3), 700 - 42 - 100);
    EXPECT_EQ(bar.positionForTab(2), 700 - 42 - 200);
    EXPECT_EQ(bar.firstRightTab(), 2);
    // Only the run at the end counts: the first tab is laid out from the left.
    EXPECT_EQ(bar.positionForTab(0), 10);
    EXPECT_EQ(bar.positionForTab(1), 110);
}

// Tab 1 is hidden, so the bar holds only t0 and t2, at indexes 0 and 1.
TEST_F(WindowTabsTest, HiddenTabsAreLeftOutAndUnknownIdentifiersChangeNothing) {
    delegate.addTabs(3);
    delegate.tabs[1].visible = false;
    bar.resize(800, 23);
    bar.setDelegate(&delegate);
    bar.reloadTabs();
    ASSERT_EQ(bar.tabs().size(), 2u);
    EXPECT_EQ(bar.tabs()[1].guid, QStringLiteral("t2"));
    bar.selectTab(QStringLiteral("t2"));
    // t1 is not among the bar's tabs, so this call leaves t2 selected.
    bar.selectTab(QStringLiteral("t1"));
    EXPECT_EQ(bar.selectedTab(), QStringLiteral("t2"));
    // reloadTabsWithoutSwitching keeps t2, while the plain reload that follows goes back to index
    // 0.
    bar.reloadTabsWithoutSwitching();
    EXPECT_EQ(bar.selectedTab(), QStringLiteral("t2"));
    bar.reloadTabs();
    EXPECT_EQ(bar.currentTab(), 0);
    // Neither selectTab nor the reloads tell the delegate anything.
    EXPECT_TRUE(delegate.log.isEmpty());
}

TEST_F(WindowTabsTest, NoTabIsFoundAtOrLeftOfPositionZero) {
    make(2);
    EXPECT_EQ(bar.tabForPoint({9, 5}), -1);
    EXPECT_EQ(bar.tabForPoint({10, 5}), 0);
    EXPECT_EQ(bar.tabForPoint({209.5, 5}), 0);
    EXPECT_EQ(bar.tabForPoint({210, 5}), 1);
    EXPECT_EQ(bar.tabForPoint({410, 5}), -1);
    // Both tabs are flushed right with width 300 on a 600 bar. That puts tab 1 at 600 - 42 - 300 =
    // 258 and tab 0 at -42, so x 5 lies inside tab 0's span yet still finds no tab.
    delegate.tabs[0].right = true;
    delegate.tabs[1].right = true;
    delegate.width = 300;
    bar.resize(600, 23);
    bar.setDelegate(&delegate);
    bar.reloadTabs();
    // The first flush-right tab would start left of the bar.
    EXPECT_LT(bar.positionForTab(0), 0);
    EXPECT_EQ(bar.tabForPoint({5, 5}), -1);
}

// Cuts a 13 by 13 square from a grab, with its left edge 18 points inside the tab's right edge and
// its top at y 5. For tab 1 at width 600 (210 to 410) the square spans x 392 to 404 and y 5 to 17.
QImage lockArea(MKWindowTabs& bar, int64_t tab) {
    const QRectF rect = bar.rectForTab(tab);
    return bar.grab().toImage().copy(QRect(int(rect.right()) - 19 + 1, 5, 13, 13));
}

// Checks that values 1 and 2 give different images and that 7 gives the same image as 2.
TEST_F(WindowTabsTest, ALockAnswerOfTwoShowsTheOpenPadlock) {
    EXPECT_FALSE(MKWindowTabs::padlockImage(1).isNull());
    EXPECT_EQ(MKWindowTabs::padlockImage(2), QImage(QStringLiteral(":/kit/padlock-open.png")));
    EXPECT_EQ(MKWindowTabs::padlockImage(7), MKWindowTabs::padlockImage(2));
    EXPECT_NE(MKWindowTabs::padlockImage(1), MKWindowTabs::padlockImage(2));
    make(2);
    // The lock values change on the delegate without a reload, so each grab shows what the bar
    // reads while it paints.
    const QImage none = lockArea(bar, 1);
    delegate.tabs[1].lock = 1;
    const QImage closed = lockArea(bar, 1);
    delegate.tabs[1].lock = 2;
    const QImage open = lockArea(bar, 1);
    EXPECT_NE(none, closed);
    EXPECT_NE(none, open);
    EXPECT_NE(closed, open);
}

// The pixel at (2, 11) lies left of the first tab at x 10, so it shows the bar's own face.
TEST_F(WindowTabsTest, SwitchingBetweenLightAndDarkRemakesTheColours) {
    const QPalette original = QApplication::palette();
    make(1);
    const auto faceAt = [&] { return bar.grab().toImage().pixelColor(2, 11); };
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QApplication::setPalette(light);
    // Waits until the palette change has reached g_darkMode before grabbing.
    ProcessEventsUntil([] { return !g_darkMode; });
    EXPECT_EQ(faceAt(), QColor(164, 164, 164));
    EXPECT_FALSE(MKWindowTabs::colors().darkMode);
    QApplication::setPalette(dark);
    ProcessEventsUntil([] { return g_darkMode; });
    EXPECT_EQ(faceAt(), QColor(60, 60, 60));
    EXPECT_TRUE(MKWindowTabs::colors().darkMode);
    EXPECT_EQ(MKWindowTabs::colors().lightBand, QColor(97, 96, 97));
    // EXPECT failures do not end the test, so the palette is still restored after a failed check.
    QApplication::setPalette(original);
}

// The hover comes first, so tab 1 is already the hover tab when its close rect is pressed.
TEST_F(WindowTabsTest, ACloseButtonClosesOnlyWhenReleasedInside) {
    make(2);
    hover(middleOf(1));
    EXPECT_EQ(bar.hoverTab(), 1);
    QTest::mousePress(&bar, Qt::LeftButton, {}, closeOf(1));
    EXPECT_EQ(bar.dragState(), MKWindowTabs::ClosePressed);
    // Moving off the close button and releasing on the tab cancels the close: nothing is logged
    // and the state returns to Idle.
    QTest::mouseMove(&bar, middleOf(1));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, middleOf(1));
    EXPECT_TRUE(delegate.log.isEmpty());
    EXPECT_EQ(bar.dragState(), MKWindowTabs::Idle);

    // Moving away and coming back before the release still closes the tab, and the current tab
    // stays 0.
    QTest::mousePress(&bar, Qt::LeftButton, {}, closeOf(1));
    QTest::mouseMove(&bar, middleOf(1));
    QTest::mouseMove(&bar, closeOf(1));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, closeOf(1));
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("close t1")});
    EXPECT_EQ(bar.currentTab(), 0);
}

TEST_F(WindowTabsTest, TheCloseButtonOfATabThatCannotCloseIsAClickOnTheTab) {
    delegate.draggable = false;
    make(2);
    // Set after the reload; the bar still treats tab 1 as unclosable, so the flag is read without
    // reloading.
    delegate.tabs[1].closable = false;
    hover(middleOf(1));
    // A tab that cannot close does not become the hover tab.
    EXPECT_EQ(bar.hoverTab(), -1);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, closeOf(1));
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("select t1")});
    EXPECT_EQ(bar.currentTab(), 1);
}

// Distances 3 and 4 both log only the select. A move of 4 enters TabDragging but leaves t0 in slot
// 0. A move of 250 carries its centre from 110 to 360, inside slot 1 (210 to 410).
TEST_F(WindowTabsTest, ADragOverThreePointsMovesTheTabAndThreeOrLessIsAClick) {
    struct Case {
        int distance;
        QStringList log;
    };
    const Case cases[] = {
        {3, {QStringLiteral("select t0")}},
        {4, {QStringLiteral("select t0")}},
        {250, {QStringLiteral("select t0"), QStringLiteral("drag t0 to 1")}},
    };
    for (const Case& test : cases) {
        // Cleared first because make appends tabs to the delegate.
        delegate.tabs.clear();
        delegate.log.clear();
        make(3, 800);
        // t1 is current before the press, so the later select of t0 shows up in the log.
        bar.selectTab(QStringLiteral("t1"));
        const QPoint start = middleOf(0);
        QTest::mousePress(&bar, Qt::LeftButton, {}, start);
        EXPECT_EQ(bar.dragState(), MKWindowTabs::TabPressed);
        EXPECT_EQ(bar.currentTab(), 1) << "the selection waits for the release";
        QTest::mouseMove(&bar, start + QPoint(test.distance, 0));
        EXPECT_EQ(bar.dragState(),
                  test.distance > 3 ? MKWindowTabs::TabDragging : MKWindowTabs::TabPressed);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, start + QPoint(test.distance, 0));
        EXPECT_EQ(delegate.log, test.log) << test.distance;
        EXPECT_EQ(bar.currentTab(), 0);
        EXPECT_EQ(bar.dragState(), MKWindowTabs::Idle);
    }
}

// At 800 wide, moving tab 0's centre from 110 to 510 lands it in slot 2 (410 to 610).
TEST_F(WindowTabsTest, ADraggedTabOpensAGapAtItsSlot) {
    make(3, 800);
    QTest::mousePress(&bar, Qt::LeftButton, {}, middleOf(0));
    QTest::mouseMove(&bar, middleOf(0) + QPoint(400, 0));
    EXPECT_EQ(bar.dragToTab(), 2u);
    // With tab 0 lifted out, tabs 1 and 2 close up to x 10 and 210, leaving the gap at slot 2.
    bar.layoutTabs();
    EXPECT_EQ(bar.positionForTab(1), 10);
    EXPECT_EQ(bar.positionForTab(2), 210);
    EXPECT_EQ(bar.lastLeftTab(), 2);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, middleOf(0) + QPoint(400, 0));
    EXPECT_EQ(delegate.log.last(), QStringLiteral("drag t0 to 2"));
}

// Only tab 0 lies on the left, with tab 1 flush right. A press on tab 1 selects it at once and
// never enters TabPressed.
TEST_F(WindowTabsTest, WithOneLeftTabPressingSelectsAtOnce) {
    delegate.addTabs(2);
    delegate.tabs[1].right = true;
    bar.resize(800, 23);
    bar.setDelegate(&delegate);
    bar.reloadTabs();
    QTest::mousePress(&bar, Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(bar.dragState(), MKWindowTabs::Idle);
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("select t1")});
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, middleOf(1));
}

TEST_F(WindowTabsTest, ADoubleClickOnAnotherTabSelectsItThenReportsTheDoubleClick) {
    make(3, 800);
    // As a window delivers it: a click, then a press that is also a double click.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, middleOf(2));
    QTest::mousePress(&bar, Qt::LeftButton, {}, middleOf(2));
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, middleOf(2));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, middleOf(2));
    EXPECT_EQ(delegate.log,
              (QStringList{QStringLiteral("select t2"), QStringLiteral("double t2")}));
}

// menuForPoint first selects and logs the tab under the point, then asks the delegate for its
// menu.
TEST_F(WindowTabsTest, ARightClickOnAnotherTabSelectsItBeforeTheMenuIsAsked) {
    make(3, 800);
    EXPECT_EQ(bar.menuForPoint(middleOf(1)), &delegate.menu);
    EXPECT_EQ(delegate.log, (QStringList{QStringLiteral("select t1"), QStringLiteral("menu t1")}));
    // Over no tab, the delegate is asked with an empty guid and the selection stays on tab 1.
    EXPECT_EQ(bar.menuForPoint(QPointF(700, 5)), &delegate.menu);
    EXPECT_EQ(delegate.log.last(), QStringLiteral("menu "));
    EXPECT_EQ(bar.currentTab(), 1);
}

// Tab 0's short title gets no tip; tab 1's long one does.
TEST_F(WindowTabsTest, OnlyTitlesTooWideForTheirTabGetToolTips) {
    delegate.addTabs(2);
    delegate.tabs[1].name = QStringLiteral("A title far too long to fit inside one tab of the bar");
    bar.resize(800, 23);
    bar.setDelegate(&delegate);
    bar.reloadTabs();
    EXPECT_TRUE(bar.toolTipAt(middleOf(0)).isEmpty());
    EXPECT_EQ(bar.toolTipAt(middleOf(1)), delegate.tabs[1].name);
    const QRectF tab = bar.rectForTab(1);
    // The title begins between 26 and 28 points into the tab; points left of that give no tip.
    EXPECT_TRUE(bar.toolTipAt({tab.x() + 26, 10}).isEmpty());
    EXPECT_EQ(bar.toolTipAt({tab.x() + 28, 10}), delegate.tabs[1].name);
}

TEST_F(WindowTabsTest, DropsGoToATabTheDelegateAccepts) {
    delegate.dropTypes = {QStringLiteral("text/plain")};
    make(2, 800);
    // Tab 0 is made unclosable after the reload, and a drag over it is then refused with no target
    // set.
    delegate.tabs[0].closable = false;
    EXPECT_TRUE(bar.acceptDrops());
    QMimeData data;
    data.setText(QStringLiteral("note"));
    EXPECT_EQ(bar.draggingUpdated(data, middleOf(0)), Qt::IgnoreAction);
    EXPECT_EQ(bar.externalDragTab(), -1);
    EXPECT_EQ(bar.draggingUpdated(data, middleOf(1)), Qt::CopyAction);
    EXPECT_EQ(bar.externalDragTab(), 1);
    const QImage shot = bar.grab().toImage();
    // The accepting tab is drawn with this colour, sampled 22 points into tab 1 at y 12.
    EXPECT_EQ(shot.pixelColor(int(bar.rectForTab(1).x()) + 22, 12), QColor(255, 196, 30));
    EXPECT_TRUE(bar.performDragOperation(data, middleOf(1)));
    // Concluding the drag clears the drop target.
    bar.concludeDragOperation();
    EXPECT_EQ(bar.externalDragTab(), -1);
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("drop note on t1")});
    // There is no tab at x 700, so the drop fails.
    EXPECT_FALSE(bar.performDragOperation(data, QPointF(700, 5)));
}

// Reloading the tabs in the middle of an interaction ends it: nothing the
// pointer does afterwards refers to the old tabs, and drawing still works.
TEST_F(WindowTabsTest, ReloadingTheTabsEndsWhatThePointerWasDoing) {
    struct Case {
        const char* what;
        // Starts the interaction on a bar of three tabs 800 wide.
        std::function<void()> start;
        // How many tabs the reload leaves.
        int remaining;
        // Goes on with the pointer after the reload.
        std::function<void()> finish;
    };
    // 400 points carries tab 0's centre from 110 to 510, over slot 2.
    const QPoint far = QPoint(400, 0);
    const Case cases[] = {
        {"a tab being dragged, then moved",
         [&] {
             QTest::mousePress(&bar, Qt::LeftButton, {}, middleOf(0));
             QTest::mouseMove(&bar, middleOf(0) + far);
             ASSERT_EQ(bar.dragState(), MKWindowTabs::TabDragging);
         },
         3,
         [&] {
             QTest::mouseMove(&bar, middleOf(0) + QPoint(200, 0));
             bar.grab();
             QTest::mouseRelease(&bar, Qt::LeftButton, {}, middleOf(0) + QPoint(200, 0));
         }},
        {"an outside drag over a later tab, then drawn",
         [&] {
             QMimeData data;
             data.setText(QStringLiteral("note"));
             ASSERT_EQ(bar.draggingUpdated(data, middleOf(2)), Qt::CopyAction);
             ASSERT_EQ(bar.externalDragTab(), 2);
         },
         1, [&] { bar.grab(); }},
        {"a close button held, then released",
         [&] {
             QTest::mousePress(&bar, Qt::LeftButton, {}, closeOf(1));
             ASSERT_EQ(bar.dragState(), MKWindowTabs::ClosePressed);
         },
         2,
         [&] {
             bar.grab();
             QTest::mouseMove(&bar, closeOf(1) + QPoint(1, 0));
             QTest::mouseRelease(&bar, Qt::LeftButton, {}, closeOf(1));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        delegate.tabs.clear();
        delegate.log.clear();
        delegate.dropTypes = {QStringLiteral("text/plain")};
        make(3, 800);
        test.start();
        // An ASSERT inside a start lambda only leaves the lambda, so the loop checks for it here
        // and stops.
        if (HasFatalFailure())
            return;
        // Shrinking the delegate's tabs makes the reload drop the tabs the interaction was on.
        delegate.tabs.resize(size_t(test.remaining));
        bar.reloadTabs();
        EXPECT_EQ(bar.dragState(), MKWindowTabs::Idle);
        EXPECT_EQ(bar.externalDragTab(), -1);
        EXPECT_EQ(bar.hoverTab(), -1);
        test.finish();
        // No select, drag, drop or close begun before the reload may reach the delegate.
        EXPECT_TRUE(delegate.log.isEmpty()) << delegate.log.join(", ").toStdString();
        EXPECT_EQ(bar.dragState(), MKWindowTabs::Idle);
        EXPECT_EQ(bar.currentTab(), 0);
        EXPECT_EQ(bar.tabs().size(), size_t(test.remaining));
        // The remaining tabs sit at 10 + 200 * index, so no drag gap survives the reload.
        for (int64_t tab = 0; tab < test.remaining; ++tab)
            EXPECT_EQ(bar.positionForTab(tab), 10 + 200 * tab);
    }
}

// Without drop types set on the delegate, acceptDrops is off.
TEST_F(WindowTabsTest, WithoutDropTypesTheBarTakesNoDrops) {
    make(2);
    EXPECT_FALSE(bar.acceptDrops());
}

} // namespace
