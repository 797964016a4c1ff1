/*
 * Tests that the notifying scroll view posts a notification when a person clicks or drags in a
 * scroll bar, and only then. The fixture gives a small view a large document, so both bars can
 * move, and it records each post along with the bar values at the moment it arrives. Those values
 * show that the view has already scrolled when the notification goes out. Wheel, keyboard and
 * program scrolling must post nothing. A bar set in later must be hooked again by
 * takeOverScrollers, and hooking it twice must not double the posts.
 */
#include "views/MKNotifyingScrollView.h"
#include "NotificationCenter.h"
#include "ScrollBarParts.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// One received notification; the two values are read in the observer, not afterwards, so they show
// the state the observer saw.
struct Post {
    QString name;
    const void* object;
    int vertical; // the scroll bar values when it arrived
    int horizontal;
};

class NotifyingScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 120 by 120 view over a 600 by 600 document leaves room to scroll both ways.
        m_view.resize(120, 120);
        auto* document = new QWidget;
        document->resize(600, 600);
        m_view.setWidget(document);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        // Both directions feed the same list, so a test can check which one was posted and in what
        // order.
        for (const char* name : {kVerticalScrollNotification, kHorizontalScrollNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                &m_observer, QString::fromLatin1(name), [this](const Notification& n) {
                    m_posts.append({n.name, n.object, m_view.verticalScrollBar()->value(),
                                    m_view.horizontalScrollBar()->value()});
                });
        }
    }

    MKNotifyingScrollView m_view;
    QObject m_observer;
    QList<Post> m_posts;
};

TEST_F(NotifyingScrollViewTest, ClickInAScrollBarScrollsThenPosts) {
    QScrollBar* vertical = m_view.verticalScrollBar();
    // A click in the add-page area below the knob is a user scroll, which should move the view by
    // a page.
    QTest::mouseClick(vertical, Qt::LeftButton, {},
                      ScrollBarPart(*vertical, QStyle::SC_ScrollBarAddPage).center());
    ASSERT_EQ(m_posts.size(), 1);
    EXPECT_EQ(m_posts[0].name, QString::fromLatin1(kVerticalScrollNotification));
    // The post names the document widget as its object, not the view.
    EXPECT_EQ(m_posts[0].object, m_view.widget());
    EXPECT_GT(m_posts[0].vertical, 0);
    EXPECT_EQ(m_posts[0].vertical, vertical->value());
    // The document has moved up by exactly the bar value, so the scroll happened before the post.
    EXPECT_EQ(m_view.widget()->y(), -vertical->value());

    QScrollBar* horizontal = m_view.horizontalScrollBar();
    QTest::mouseClick(horizontal, Qt::LeftButton, {},
                      ScrollBarPart(*horizontal, QStyle::SC_ScrollBarAddPage).center());
    ASSERT_EQ(m_posts.size(), 2);
    EXPECT_EQ(m_posts[1].name, QString::fromLatin1(kHorizontalScrollNotification));
    EXPECT_GT(m_posts[1].horizontal, 0);
    EXPECT_EQ(m_view.widget()->x(), -horizontal->value());
}

TEST_F(NotifyingScrollViewTest, DraggingTheKnobPostsAsItMoves) {
    QScrollBar* vertical = m_view.verticalScrollBar();
    const QPoint start = ScrollBarPart(*vertical, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(vertical, Qt::LeftButton, {}, start);
    // Moving the pressed knob 20 pixels down drags it; posts may come during the drag, so only the
    // last is checked.
    QTest::mouseMove(vertical, start + QPoint(0, 20));
    QTest::mouseRelease(vertical, Qt::LeftButton, {}, start + QPoint(0, 20));
    ASSERT_FALSE(m_posts.isEmpty());
    EXPECT_GT(m_posts.last().vertical, 0);
    EXPECT_EQ(m_view.widget()->y(), -vertical->value());
}

TEST_F(NotifyingScrollViewTest, WheelKeyboardAndProgramScrollingPostNothing) {
    const QPointF at(40, 40);
    // A wheel event with an angle delta of -120 is one notch downward, sent straight to the
    // viewport.
    QWheelEvent wheel(at, m_view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.viewport(), &wheel);
    EXPECT_GT(m_view.verticalScrollBar()->value(), 0);

    const int beforeKey = m_view.verticalScrollBar()->value();
    QTest::keyClick(&m_view, Qt::Key_PageDown);
    EXPECT_GT(m_view.verticalScrollBar()->value(), beforeKey);

    m_view.horizontalScrollBar()->setValue(50);
    // The wheel, the key and setValue each scrolled, but none of them posted.
    EXPECT_TRUE(m_posts.isEmpty());
}

TEST_F(NotifyingScrollViewTest, ReplacedScrollBarIsTakenOverAgain) {
    // The new bar is not hooked until takeOverScrollers runs.
    m_view.setVerticalScrollBar(new QScrollBar(Qt::Vertical));
    m_view.takeOverScrollers();
    m_view.takeOverScrollers(); // twice: still one post a click
    QTest::qWait(0);
    QScrollBar* vertical = m_view.verticalScrollBar();
    QTest::mouseClick(vertical, Qt::LeftButton, {},
                      ScrollBarPart(*vertical, QStyle::SC_ScrollBarAddPage).center());
    ASSERT_EQ(m_posts.size(), 1);
    EXPECT_EQ(m_posts[0].name, QString::fromLatin1(kVerticalScrollNotification));
}

} // namespace
