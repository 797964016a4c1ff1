/*
 * Drives clicks, shift-clicks, double clicks and drags over the paragraphs that SelectionViewTest
 * opens, with the view given focus after the base SetUp. drag and moveTo turn cps into mouse
 * events through pointAt. The tests read the pane's selection, granularity and scroll position,
 * and the view's focus.
 */
#include "SelectionViewTest.h"

#include <QApplication>

namespace {

class MouseSelectionTest : public SelectionViewTest {
protected:
    void SetUp() override {
        SelectionViewTest::SetUp();
        // Focus is set first so that a test's first click places the caret;
        // TheClickThatFocusesTheViewGivesBackTheSelection checks the click that only brings focus.
        m_view->setFocus();
        QApplication::processEvents();
    }
    void drag(Qt::KeyboardModifiers modifiers, int32_t from, int32_t to) {
        QTest::mousePress(m_view, Qt::LeftButton, modifiers, pointAt(from));
        moveTo(to);
        QTest::mouseRelease(m_view, Qt::LeftButton, modifiers, pointAt(to));
    }
    // Two moves: the first after a click only notes that the mouse moved.
    void moveTo(int32_t cp) {
        // The first move lands one point below the target, so the two moves go to different
        // points.
        QTest::mouseMove(m_view, pointAt(cp) + QPoint(0, 1));
        QTest::mouseMove(m_view, pointAt(cp));
    }
};

TEST_F(MouseSelectionTest, AClickLeavesACaretAndADragSelects) {
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(1) + 3));
    EXPECT_EQ(selection(), std::make_pair(para(1) + 3, para(1) + 3));
    // A plain click leaves selectionType at 0.
    EXPECT_EQ(m_view->selectionType(), 0);
    drag(Qt::NoModifier, para(1) + 2, para(3) + 5);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 2, para(3) + 5));
    // Dragging back above the click turns the selection round the click.
    drag(Qt::NoModifier, para(3) + 5, para(1) + 2);
    // The reversed drag gives the same range, ordered with start before limit.
    EXPECT_EQ(selection(), std::make_pair(para(1) + 2, para(3) + 5));
}

TEST_F(MouseSelectionTest, ShiftClickKeepsTheFarEndOfTheSelection) {
    const struct {
        const char* name;
        int32_t click;
        std::pair<int32_t, int32_t> want;
    } cases[] = {
        {"after the selection", para(4) + 6, {para(2) + 3, para(4) + 6}},
        {"before the selection", para(1) + 1, {para(1) + 1, para(2) + 9}},
    };
    // Each case reselects [para(2) + 3, para(2) + 9). A click after it moves the limit and keeps
    // the start, and a click before it moves the start and keeps the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(para(2) + 3, para(2) + 9);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::ShiftModifier, pointAt(c.click));
        EXPECT_EQ(selection(), c.want);
    }
}

TEST_F(MouseSelectionTest, DraggingFromADoubleClickExtendsByWordsKeepingTheWord) {
    // "Line 02 alpha beta.": the double click on "alpha" takes its space too.
    const int32_t alpha = para(2) + 8;
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(alpha + 2));
    EXPECT_EQ(selection(), std::make_pair(alpha, alpha + 6));
    EXPECT_EQ(pane()->granularity, 5);
    // Dragging left into "Line" of the paragraph above takes whole words.
    moveTo(para(1) + 2);
    EXPECT_EQ(selection(), std::make_pair(para(1), alpha + 6));
    // Back to the right of the word: the word stays, the end takes "beta".
    moveTo(alpha + 8);
    // "beta" spans alpha + 6 to alpha + 10, so the limit becomes para(2) + 18, the end of "beta"
    // just before the period, with no space taken.
    EXPECT_EQ(selection(), std::make_pair(alpha, para(2) + 18));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(alpha + 8));
    EXPECT_EQ(selection(), std::make_pair(alpha, para(2) + 18));
}

TEST_F(MouseSelectionTest, TheClickThatFocusesTheViewGivesBackTheSelection) {
    select(para(2) + 3, para(2) + 9);
    QWidget other(m_window.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(m_view->hasFocus());
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(5) + 4));
    EXPECT_TRUE(m_view->hasFocus());
    EXPECT_EQ(selection(), std::make_pair(para(2) + 3, para(2) + 9));
    // The next click places the caret.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(5) + 4));
    EXPECT_EQ(selection(), std::make_pair(para(5) + 4, para(5) + 4));
}

TEST_F(MouseSelectionTest, ADragBelowTheViewScrollsWhileTheButtonIsHeld) {
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(0) + 2));
    const QPoint below(40, m_view->height() + 20);
    QTest::mouseMove(m_view, below - QPoint(0, 1));
    QTest::mouseMove(m_view, below);
    const int32_t reached = pane()->selLimit;
    // Waiting 400 ms with the button held and the mouse 20 points below the view lets the view
    // scroll and extend the selection without any new mouse event.
    QTest::qWait(400);
    EXPECT_GT(pane()->topCp, int32_t(kMainStart));
    EXPECT_GT(pane()->selLimit, reached);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, below);
}

} // namespace
