/*
 * Tests a scroll bar that draws its own groove and knob from shared colours in dark mode, and
 * draws as a plain QScrollBar in light mode. Dark mode follows the palette's window colour. The
 * fixture saves the palette, resets the kernel, and sets a dark palette before creating the
 * kernel. Tests grab the widget and read grey levels at chosen pixels to check the groove's edges
 * and fill, the inset and lit knob, and a groove drawn without a knob. They also check appearance
 * switches, how the fraction and knob proportion place the knob, and how slider actions map to
 * scroller parts.
 */
#include "views/MKScroller.h"
#include "MKKernel.h"
#include "ScrollBarParts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

QPalette paletteWithWindow(const QColor& window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

// Checks that the pixel is a neutral grey without stopping the test, and returns its single level.
int grey(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y;
    return c.red();
}

class ScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_original = QApplication::palette();
        // Resets the kernel so that it is made again, below, under the dark palette.
        ResetKernel();
        setDark(true);
        MKKernel::sharedInstance();
    }
    void TearDown() override {
        QApplication::setPalette(m_original);
        ResetKernel();
    }
    static void setDark(bool dark) {
        QApplication::setPalette(
            paletteWithWindow(dark ? QColor(40, 40, 40) : QColor(239, 239, 239)));
    }
    // A scroller of `thickness` by 200 showing the top half of its content.
    static void configure(QScrollBar& bar, int thickness) {
        // Fixed size, so the thickness set here is the one painted.
        if (bar.orientation() == Qt::Vertical)
            bar.setFixedSize(thickness, 200);
        else
            bar.setFixedSize(200, thickness);
        // A range of 100 and a page of 100 make the knob half the groove long, at the start.
        bar.setRange(0, 100);
        bar.setPageStep(100);
        bar.setValue(0);
    }
    static QRect knobRect(const QScrollBar& bar) {
        return ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    }

    QPalette m_original;
};

TEST_F(ScrollerTest, DarkVerticalScrollerDrawsGrooveEdgesAndInsetKnob) {
    MKScroller scroller(Qt::Vertical);
    configure(scroller, 15);
    const QRect knob = knobRect(scroller);
    ASSERT_GT(knob.height(), 20);
    const QImage image = scroller.grab().toImage();
    // The knob fills the top half, so 10 below it lies in bare groove.
    const int below = knob.bottom() + 10;
    const int middle = knob.center().y();

    // Edge columns at x = 0 and 14 use the edge colour, 56; the groove between them uses the fill
    // colour, 31, and the knob 70.
    EXPECT_EQ(grey(image, 0, below), 56);
    EXPECT_EQ(grey(image, 14, below), 56);
    EXPECT_EQ(grey(image, 7, below), 31);
    EXPECT_EQ(grey(image, 7, middle), 70);
    // A knob 15 wide is drawn 9 wide: the groove shows 3 points each side.
    EXPECT_EQ(grey(image, 1, middle), 31);
    EXPECT_EQ(grey(image, 13, middle), 31);
    EXPECT_EQ(grey(image, 4, middle), 70);
    EXPECT_EQ(grey(image, 10, middle), 70);
    EXPECT_LT(grey(image, 3, middle), 70); // the dark outline
}

TEST_F(ScrollerTest, GrooveColoursAreMadeOnceAndDrawTheGroove) {
    MKScroller::setupDarkGroove();
    // Edge, fill and knobless fill colours as set up for dark mode.
    EXPECT_EQ(g_grooveEdgeColor, QColor(56, 56, 56));
    EXPECT_EQ(g_grooveFillColor, QColor(31, 31, 31));
    EXPECT_EQ(g_noKnobFillColor, QColor(47, 47, 47));

    // Made once: a second call keeps what is there, and the scroller paints
    // with whatever the shared colours hold.
    const QColor fill = g_grooveFillColor;
    // The overwritten fill must survive the second setup call, and the scroller must paint with
    // it, showing 90 in the groove.
    g_grooveFillColor = QColor(90, 90, 90);
    MKScroller::setupDarkGroove();
    MKScroller scroller(Qt::Vertical);
    configure(scroller, 15);
    const int below = knobRect(scroller).bottom() + 10;
    EXPECT_EQ(grey(scroller.grab().toImage(), 7, below), 90);
    // Restores the made colour so that later tests see it.
    g_grooveFillColor = fill;
}

TEST_F(ScrollerTest, DarkSmallScrollerInsetsItsKnobByTwo) {
    MKScroller scroller(Qt::Vertical);
    // At 11 thick, the knob is 2 + 7 + 2 wide, inset by 2 instead of 3.
    configure(scroller, 11);
    const int middle = knobRect(scroller).center().y();
    const QImage image = scroller.grab().toImage();
    // 7 wide from x = 2: the outline half covers the pixels at 1 and 9.
    EXPECT_LT(grey(image, 1, middle), 31);
    EXPECT_EQ(grey(image, 3, middle), 70);
    EXPECT_EQ(grey(image, 7, middle), 70);
    EXPECT_LT(grey(image, 9, middle), 31);
}

TEST_F(ScrollerTest, DarkHorizontalScrollerHasItsEdgesTopAndBottom) {
    MKScroller scroller(Qt::Horizontal);
    EXPECT_TRUE(scroller.horizontal());
    configure(scroller, 15);
    const QRect knob = knobRect(scroller);
    const QImage image = scroller.grab().toImage();
    const int beyond = knob.right() + 10;
    // Turned horizontal, the edges are the top and bottom rows and the groove fill is between
    // them.
    EXPECT_EQ(grey(image, beyond, 0), 56);
    EXPECT_EQ(grey(image, beyond, 14), 56);
    EXPECT_EQ(grey(image, beyond, 7), 31);
    EXPECT_EQ(grey(image, knob.center().x(), 7), 70);
    EXPECT_EQ(grey(image, knob.center().x(), 1), 31);
}

TEST_F(ScrollerTest, DarkGrooveWithoutKnobIsLighter) {
    const struct {
        const char* what;
        bool enabled;
        int pageStep;
    } cases[] = {{"disabled", false, 100}, {"no page", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MKScroller scroller(Qt::Vertical);
        configure(scroller, 15);
        scroller.setEnabled(c.enabled);
        scroller.setPageStep(c.pageStep);
        const QImage image = scroller.grab().toImage();
        for (const int y : {10, 100, 190})
            EXPECT_EQ(grey(image, 7, y), 47);
        EXPECT_EQ(grey(image, 0, 100), 56);
    }
}

TEST_F(ScrollerTest, KnobLightsWhileTheMouseIsInsideTheActiveWindow) {
    MKScroller scroller(Qt::Vertical);
    configure(scroller, 15);
    scroller.show();
    scroller.activateWindow();
    // The highlight needs an active window, so the test waits until the window manager reports it
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroller));
    const QPoint centre = knobRect(scroller).center();
    const QPointF at(centre);

    QEnterEvent enter(at, at, at);
    QApplication::sendEvent(&scroller, &enter);
    EXPECT_TRUE(scroller.highlighted());
    // While lit, the knob's grey rises from 70 to 140.
    EXPECT_EQ(grey(scroller.grab().toImage(), 7, centre.y()), 140);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&scroller, &leave);
    EXPECT_FALSE(scroller.highlighted());
    EXPECT_EQ(grey(scroller.grab().toImage(), 7, centre.y()), 70);
}

TEST_F(ScrollerTest, MouseOverAnInactiveWindowLightsNothing) {
    MKScroller scroller(Qt::Vertical);
    configure(scroller, 15);
    // The scroller is never shown, so its window is not active and entering lights nothing.
    QEnterEvent enter(QPointF(7, 50), QPointF(7, 50), QPointF(7, 50));
    QApplication::sendEvent(&scroller, &enter);
    EXPECT_FALSE(scroller.highlighted());
}

TEST_F(ScrollerTest, LightScrollerDrawsAsTheDesktopScrollBar) {
    setDark(false);
    ASSERT_FALSE(g_darkMode);
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        MKScroller scroller(orientation);
        QScrollBar plain(orientation);
        configure(scroller, 15);
        configure(plain, 15);
        const QImage ours = scroller.grab().toImage();
        // In light mode, each orientation must be identical to a plain QScrollBar set up the same
        // way.
        EXPECT_EQ(ours, plain.grab().toImage());
        // And not in the dark colours.
        EXPECT_NE(grey(ours, 7, knobRect(scroller).center().y()), 70);
    }
}

TEST_F(ScrollerTest, AppearanceChangeSwitchesTheDrawing) {
    MKScroller scroller(Qt::Vertical);
    configure(scroller, 15);
    const int y = knobRect(scroller).bottom() + 10;
    EXPECT_EQ(grey(scroller.grab().toImage(), 7, y), 31);
    setDark(false);
    // Changing only the palette switches the same widget to light drawing, and switching back
    // restores the dark groove.
    EXPECT_NE(scroller.grab().toImage().pixelColor(7, y), QColor(31, 31, 31));
    setDark(true);
    EXPECT_EQ(grey(scroller.grab().toImage(), 7, y), 31);
}

TEST_F(ScrollerTest, FractionsPlaceAndSizeTheKnob) {
    const struct {
        double proportion, fraction;
    } cases[] = {{0.1, 0.0}, {0.1, 1.0}, {0.25, 0.5}, {0.0833, 0.37}, {1.0, 0.0}, {0.0, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proportion << " at " << c.fraction);
        MKScroller scroller(Qt::Vertical);
        scroller.setFixedSize(15, 400);
        // Either order of setting gives the same knob.
        scroller.setDoubleValue(c.fraction);
        scroller.setKnobProportion(c.proportion);
        // The proportion comes back within 1e-6, while the fraction comes back exactly.
        EXPECT_NEAR(scroller.knobProportion(), c.proportion, 1e-6);
        EXPECT_DOUBLE_EQ(scroller.doubleValue(), c.fraction);
        if (c.proportion > 0 && c.proportion < 1) {
            // The knob is drawn where the fraction says, within a pixel.
            const QRect knob = knobRect(scroller);
            const QRect groove = ScrollBarPart(scroller, QStyle::SC_ScrollBarGroove);
            const double travel = groove.height() - knob.height();
            // For 0.25 at 0.5, the knob's top sits half of the groove's spare travel, groove minus
            // knob, below the groove's top.
            EXPECT_NEAR(knob.top() - groove.top(), c.fraction * travel, 1.0);
        }
    }
}

TEST_F(ScrollerTest, ActionsAnswerTheirPartAndAMovedKnobItsNewFraction) {
    MKScroller scroller(Qt::Vertical);
    scroller.setFixedSize(15, 400);
    scroller.setKnobProportion(0.2);
    scroller.setDoubleValue(0.25);
    std::vector<std::pair<int, double>> seen;
    // Notes the part for each action together with the fraction the scroller reports while the
    // signal is handled.
    QObject::connect(&scroller, &QAbstractSlider::actionTriggered, [&](int action) {
        seen.emplace_back(MKScroller::partForAction(action), scroller.doubleValue());
    });
    scroller.triggerAction(QAbstractSlider::SliderToMaximum);
    scroller.triggerAction(QAbstractSlider::SliderToMinimum);
    scroller.triggerAction(QAbstractSlider::SliderPageStepAdd);
    scroller.triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(seen.size(), 4u);
    // Jumps to either end are reported as the knob slot, with the fraction already at 1 and then
    // 0.
    EXPECT_EQ(seen[0], std::make_pair(int(kScrollerKnobSlot), 1.0));
    EXPECT_EQ(seen[1], std::make_pair(int(kScrollerKnobSlot), 0.0));
    EXPECT_EQ(seen[2].first, kScrollerIncrementPage);
    EXPECT_EQ(seen[3].first, kScrollerDecrementLine);

    const struct {
        QAbstractSlider::SliderAction action;
        ScrollerPart part;
    } parts[] = {{QAbstractSlider::SliderNoAction, kScrollerNoPart},
                 {QAbstractSlider::SliderPageStepSub, kScrollerDecrementPage},
                 {QAbstractSlider::SliderMove, kScrollerKnob},
                 {QAbstractSlider::SliderPageStepAdd, kScrollerIncrementPage},
                 {QAbstractSlider::SliderSingleStepSub, kScrollerDecrementLine},
                 {QAbstractSlider::SliderSingleStepAdd, kScrollerIncrementLine}};
    // SliderNoAction maps to no part; SliderMove maps to the knob itself, not the knob slot.
    for (const auto& c : parts)
        EXPECT_EQ(MKScroller::partForAction(c.action), c.part) << c.action;
}

} // namespace
