/*
 * Tests a view that stacks levels supplied by a delegate, each under a 20-point header row, and
 * opens or shuts them with an animation. Delegate serves Controllers whose views are plain widgets
 * of a set height, and it records each open or close as a signed level number. The fixture places
 * the view in a shown scroll area, wakes it and waits out its delayed reload, so that levels load
 * once, when the test shows the view. The tests cover the empty message, the layout arithmetic, a
 * level kept open, mouse tracking on headers, animation length, and layout outside a scroll area
 * and in stretch mode.
 */
#include "fields/MKPropertyView.h"
#include "Kolor.h"
#include "fields/MKDisclosureAnimation.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Controller : public MKPropertyLevelController {
public:
    // A 50-wide plain widget whose height is the level's open height; the width is replaced by the
    // property view's layout.
    explicit Controller(int height) : m_view(new QWidget) { m_view->resize(50, height); }
    // The view belongs to the property view once shown there.
    ~Controller() override {
        // Once the property view has reparented the widget, Qt deletes it with its parent, and the
        // QPointer is null by the time this runs.
        if (m_view && !m_view->parent())
            delete m_view.data();
    }
    QWidget* view() override { return m_view; }
    QPointer<QWidget> m_view;
};

class Delegate : public MKPropertyViewDelegate {
public:
    int64_t numberOfLevelsInPropertyView(MKPropertyView*) override {
        return int64_t(levels.size());
    }
    MKPropertyLevelController* controllerForLevel(MKPropertyView*, int64_t level) override {
        return levels[size_t(level)].get();
    }
    std::optional<QString> nameForLevel(MKPropertyView*, int64_t level) override {
        return QStringLiteral("Level %1").arg(level);
    }
    std::optional<bool> shouldOpenLevel(MKPropertyView*, int64_t level) override {
        // The level numbered `shut` starts closed; -1 lets every level open.
        return level != shut;
    }
    std::optional<bool> mayCloseLevel(MKPropertyView*, int64_t level) override {
        // The level numbered `kept` refuses to close; -1 lets every level close.
        return level != kept;
    }
    void didOpenLevel(MKPropertyView*, int64_t level) override { events.push_back(level + 1); }
    void didCloseLevel(MKPropertyView*, int64_t level) override { events.push_back(-level - 1); }
    std::optional<QString> emptyMessage() override { return empty; }

    std::vector<std::unique_ptr<Controller>> levels;
    int64_t shut = -1;
    int64_t kept = -1;
    std::vector<int64_t> events; // level + 1 opened, -(level + 1) closed
    std::optional<QString> empty;
};

// A property view in scroll mode inside a shown scroll area.
class PropertyViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes sure the shared kernel exists before any view is built.
        MKKernel::sharedInstance();
        m_area.resize(300, 400);
        m_view = new MKPropertyView;
        // The scroll area takes ownership of the view, so m_view is never deleted here.
        m_area.setWidget(m_view);
        m_view->awakeFromNib();
        m_view->setDelegate(&m_delegate);
        // The view reloads itself shortly after it wakes; let that pass, so
        // that each test loads its levels once, when it shows the view.
        QTest::qWait(30);
    }
    void addLevels(std::initializer_list<int> heights) {
        for (const int height : heights)
            m_delegate.levels.push_back(std::make_unique<Controller>(height));
    }
    // Entering the shown window loads the levels.
    void showView() {
        // Showing an already shown area loads nothing, so later calls reload explicitly.
        if (m_area.isVisible())
            m_view->reloadProperties();
        else
            m_area.show();
    }
    QWidget* subview(int level) const { return m_delegate.levels[size_t(level)]->m_view; }
    void sendMouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // Sends the local point and its global position with the given buttons held;
        // QApplication::sendEvent delivers it at once, without the event loop.
        QMouseEvent event(type, at, m_view->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_view, &event);
    }
    // Runs the toggle and reads the duration of the animation it starts.
    double toggleDuration(int64_t level) {
        // Stays -1 if no animation is found when the timer fires.
        double seconds = -1;
        // The zero timer can only fire while toggleLevelOpen is still running, which relies on the
        // toggle turning the event loop during its animation; stopping the animation ends that
        // wait early.
        QTimer::singleShot(0, m_view, [&] {
            if (auto* animation = m_view->findChild<MKDisclosureAnimation*>()) {
                seconds = animation->duration();
                animation->stopAnimation();
            }
        });
        m_view->toggleLevelOpen(level);
        return seconds;
    }

    // Declared before m_area, so it is destroyed after it: the view and the subviews it owns go
    // first, while the delegate they may call is still alive.
    Delegate m_delegate;
    QScrollArea m_area;
    MKPropertyView* m_view = nullptr;
};

TEST_F(PropertyViewTest, WithoutLevelsShowsTheEmptyMessageOverTheWholeArea) {
    for (const std::optional<QString>& message :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Pick a day"))}) {
        // Run once with no message, where the view draws its default "No Selection", and once with
        // a message of its own.
        m_delegate.empty = message;
        showView();
        const QSize size = m_view->size();
        // With no levels, the view is as high as the viewport, so the message is centred on the
        // whole visible area.
        EXPECT_EQ(size.height(), m_area.viewport()->height());
        EXPECT_GT(size.width(), 0);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), g_formatPanelBackground);
            DrawEmptySelectionString(painter, message.value_or(QStringLiteral("No Selection")),
                                     GrayColor(g_darkMode ? 5 : 1), QRectF(expected.rect()));
        }
        // The grab must match, pixel for pixel, a panel background with the message drawn over it.
        EXPECT_EQ(m_view->grab().toImage().convertToFormat(expected.format()), expected);
    }
}

TEST_F(PropertyViewTest, LevelsStackUnderTheirHeadersAndToggleOpenAndShut) {
    addLevels({60, 30, 50});
    m_delegate.shut = 1;
    showView();
    ASSERT_EQ(m_view->levelCount(), 3);
    // Level 0's view sits under its 20-point header and keeps its 60-point height.
    EXPECT_EQ(subview(0)->geometry(), QRect(0, 20, m_view->width(), 60));
    // Level 1 starts shut because the delegate refuses to open it: its header stays, but its view
    // has height 0.
    EXPECT_EQ(subview(1)->height(), 0);
    // 20 + 60 (level 0), 20 + 0 (shut level 1), 20 for level 2's header: y = 120.
    EXPECT_EQ(subview(2)->geometry().y(), 20 + 60 + 20 + 20);
    // 120 + 50 for level 2's view + a 4-point bottom margin = 174.
    EXPECT_EQ(m_view->height(), 20 + 60 + 20 + 20 + 50 + 4);

    toggleDuration(1);
    EXPECT_TRUE(m_view->isLevelOpen(1));
    // Opened, level 1 lies at 20 + 60 + 20 = 100, and level 2's view moves to 100 + 30 + 20 = 150.
    EXPECT_EQ(subview(1)->geometry(), QRect(0, 100, m_view->width(), 30));
    EXPECT_EQ(subview(2)->y(), 150);
    toggleDuration(0);
    EXPECT_FALSE(m_view->isLevelOpen(0));
    EXPECT_EQ(subview(0)->height(), 0);
    // With level 0 shut, level 1's view is at 20 + 0 + 20 = 40.
    EXPECT_EQ(subview(1)->y(), 40);
    // A shut level opens to the height it had.
    toggleDuration(0);
    EXPECT_EQ(subview(0)->height(), 60);
    // Level 1 opened (+2), level 0 closed (-1) and level 0 opened again (+1).
    EXPECT_EQ(m_delegate.events, (std::vector<int64_t>{2, -1, 1}));
    m_view->toggleLevelOpen(3); // beyond the last level
    // A level past the last is ignored and reports nothing.
    EXPECT_EQ(m_delegate.events.size(), 3u);
}

TEST_F(PropertyViewTest, ALevelKeptOpenHasNoTriangleAndCannotBeClosedOrHighlighted) {
    addLevels({40, 40});
    m_delegate.kept = 0;
    showView();
    QRectF header;
    // Level 0's header, at y 0 to 20, is not a hit because that level may not close; level 1's
    // header spans y 60 to 80, after 20 + 40.
    EXPECT_EQ(m_view->levelForPoint(QPointF(100, 10), &header), -1);
    EXPECT_EQ(m_view->levelForPoint(QPointF(100, 70), &header), 1);
    EXPECT_EQ(header, QRectF(0, 60, m_view->width(), 20));

    sendMouse(QEvent::MouseButtonPress, QPointF(100, 10), Qt::LeftButton);
    // A press on the kept level's header neither highlights it nor toggles it on release.
    EXPECT_FALSE(m_view->isPressed());
    sendMouse(QEvent::MouseButtonRelease, QPointF(100, 10), Qt::NoButton);
    EXPECT_TRUE(m_view->isLevelOpen(0));
    EXPECT_TRUE(m_delegate.events.empty());

    // The triangle's box differs from its header row only where a triangle is.
    const QImage image = m_view->grab().toImage();
    // Counts the pixels in a 10 × 10 box at x 4 to 13, starting 5 below a header's top, that
    // differ from the same row at x = 200; zero means no triangle is drawn.
    const auto triangleInk = [&](int top) {
        int ink = 0;
        for (int y = top + 5; y < top + 15; ++y)
            for (int x = 4; x < 14; ++x)
                ink += image.pixel(x, y) != image.pixel(200, y);
        return ink;
    };
    EXPECT_EQ(triangleInk(0), 0);
    EXPECT_GT(triangleInk(60), 0);
}

TEST_F(PropertyViewTest, DraggingOutOfAPressedHeaderUnhighlightsItAndTogglesNothing) {
    addLevels({40, 40});
    showView();
    // y = 70 lies in level 1's header, 60 to 80.
    sendMouse(QEvent::MouseButtonPress, QPointF(100, 70), Qt::LeftButton);
    EXPECT_TRUE(m_view->isPressed());
    EXPECT_EQ(m_view->pressedLevel(), 1);
    sendMouse(QEvent::MouseMove, QPointF(100, 120), Qt::LeftButton);
    // At y = 120 the pointer is outside the pressed header, which loses its highlight.
    EXPECT_FALSE(m_view->isPressed());
    sendMouse(QEvent::MouseMove, QPointF(100, 65), Qt::LeftButton);
    // Coming back inside the same header lights it again.
    EXPECT_TRUE(m_view->isPressed());
    sendMouse(QEvent::MouseMove, QPointF(100, 5), Qt::LeftButton);
    // Another header does not light: only the one first pressed can.
    EXPECT_FALSE(m_view->isPressed());
    sendMouse(QEvent::MouseButtonRelease, QPointF(100, 5), Qt::NoButton);
    // A release outside the pressed header ends the press without toggling.
    EXPECT_EQ(m_view->pressedLevel(), -1);
    EXPECT_TRUE(m_view->isLevelOpen(0));
    EXPECT_TRUE(m_view->isLevelOpen(1));
    EXPECT_TRUE(m_delegate.events.empty());

    // Released inside, the header toggles its level.
    sendMouse(QEvent::MouseButtonPress, QPointF(100, 70), Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, QPointF(100, 70), Qt::NoButton);
    EXPECT_FALSE(m_view->isLevelOpen(1));
    // Level 1 closed (-2).
    EXPECT_EQ(m_delegate.events, std::vector<int64_t>{-2});
}

TEST_F(PropertyViewTest, AnimationLastsInProportionToTheLevelsHeightUpTo400Points) {
    addLevels({240, 600, 400, 120});
    showView();
    const struct {
        int64_t level;
        double seconds;
    } cases[] = {{0, 0.2}, {1, 400 * 0.2 / 240}, {2, 400 * 0.2 / 240}, {3, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // The first toggle closes the level and the second reopens it, so both directions are
        // checked against the same length.
        EXPECT_NEAR(toggleDuration(c.level), c.seconds, 1e-9);
        QTest::keyPress(m_view, Qt::Key_Shift, Qt::ShiftModifier);
        // Holding Shift makes the animation ten times slower.
        EXPECT_NEAR(toggleDuration(c.level), c.seconds * 10, 1e-9);
        QTest::keyRelease(m_view, Qt::Key_Shift, Qt::NoModifier);
    }
}

TEST(PropertyViewOutsideAScrollArea, LaysOutWithAWorkingWidthOfZero) {
    Delegate delegate;
    delegate.levels.push_back(std::make_unique<Controller>(30));
    delegate.levels.push_back(std::make_unique<Controller>(20));
    QWidget window;
    window.resize(200, 200);
    // Never woken and not inside a scroll area, the view lays out with no working width; the
    // window deletes it.
    auto* view = new MKPropertyView(&window);
    view->setDelegate(&delegate);
    window.show();
    view->reloadProperties();
    EXPECT_FALSE(view->isStretchMode());
    EXPECT_EQ(view->workingSize(), QSizeF(0, 0));
    EXPECT_EQ(view->levelCount(), 2);
    EXPECT_EQ(view->width(), 0);
    // 20 + 30 + 20 + 20 + 4 = 94.
    EXPECT_EQ(view->height(), 20 + 30 + 20 + 20 + 4);
    // Level 1's view starts at 20 + 30 + 20 = 70, is 0 wide, and keeps its 20-point height.
    EXPECT_EQ(delegate.levels[1]->m_view->geometry(), QRect(0, 70, 0, 20));
}

TEST(PropertyViewStretchMode, TheLastOpenLevelFillsTheView) {
    Delegate delegate;
    delegate.levels.push_back(std::make_unique<Controller>(30));
    delegate.levels.push_back(std::make_unique<Controller>(20));
    QWidget window;
    window.resize(200, 300);
    auto* view = new MKPropertyView(&window);
    view->setGeometry(0, 0, 200, 300);
    // Woken with a set geometry and a parent that is not a scroll area, the view takes stretch
    // mode.
    view->awakeFromNib();
    view->setDelegate(&delegate);
    window.show();
    view->reloadProperties();
    EXPECT_TRUE(view->isStretchMode());
    // The last open level runs from y = 70 to 4 above the bottom, giving a height of 300 − 70 − 4
    // = 226.
    EXPECT_EQ(delegate.levels[1]->m_view->geometry(), QRect(0, 70, 200, 300 - 70 - 4));
    view->resize(200, 400);
    // A resize lays the levels out again, so the last level follows the new height.
    EXPECT_EQ(delegate.levels[1]->m_view->height(), 400 - 70 - 4);
}

} // namespace
