/*
 * Drives a segmented toolbar control through its delegate and synthetic mouse events, then checks
 * its layout, hit testing, selection styles, press tracking and drawing. SegmentsDelegate supplies
 * the tab labels and logs each selection the control reports. The fixture's make reconfigures the
 * one control the fixture owns with a tab count, size, selection style and end-cap shape. The
 * mouse helpers deliver events straight to the widget, so each press, move or release is handled
 * before the helper returns and the assertions after it see the result. The shared kernel is
 * created before each test and reset after it, and the drawing test also rebuilds it midway to
 * pick up a new palette.
 */
#include "toolbar/MKToolbarSegments.h"
#include "MKKernel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <numeric>

namespace {

// Hands the control whatever tabs holds and logs each reported index in call order, so a test can
// compare the whole history rather than only the last call.
class SegmentsDelegate : public MKToolbarSegmentsDelegate {
public:
    QVariantList tabs;
    // When false, sameTabWasSelected declines without logging, and the single-selection test shows
    // the control then reports nothing at all for the repeated click.
    bool answersSame = true;
    // Indices passed to tabWasSelected, in order.
    QList<int64_t> selected;
    // Indices of repeated clicks on the already selected tab that the delegate accepted.
    QList<int64_t> same;

    QVariantList tabsForSegments(MKToolbarSegments*) override { return tabs; }
    void tabWasSelected(int64_t tab, MKToolbarSegments*) override { selected.append(tab); }
    bool sameTabWasSelected(int64_t tab, MKToolbarSegments*) override {
        if (!answersSame)
            return false;
        same.append(tab);
        return true;
    }
};

// Only the count matters: textTabs(3) gives T0, T1, T2, and an n of 0 gives an empty list.
QVariantList textTabs(int n) {
    QVariantList tabs;
    for (int k = 0; k < n; ++k)
        tabs.append(QStringLiteral("T%1").arg(k));
    return tabs;
}

// The button that changes is always the left one, and buttons is the state after the event, which
// is why release passes NoButton. sendEvent delivers synchronously without going through the event
// queue.
void send(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget* w, QPoint p) {
    send(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
}
void drag(QWidget* w, QPoint p) {
    send(w, QEvent::MouseMove, p, Qt::LeftButton);
}
void release(QWidget* w, QPoint p) {
    send(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}
// No move is sent between the press and the release, so the point must already lie inside the
// intended tab.
void click(QWidget* w, QPoint p) {
    press(w, p);
    release(w, p);
}

class SegmentsTest : public ::testing::Test {
protected:
    // Creates the shared kernel before any control is built, and TearDown resets it so one test's
    // kernel state does not carry into the next.
    void SetUp() override { MKKernel::sharedInstance(); }
    void TearDown() override { ResetKernel(); }

    // Reconfigures the fixture's single control, so one test may call it several times. The tabs
    // are stored before the delegate is attached, and the size is set before awakeFromNib and
    // layoutTabs, so the layout sees the final tab count and width. round defaults to false, so
    // end caps are rounded only when asked.
    void make(int n, int width, int height, uint64_t style, bool round = false) {
        delegate.tabs = textTabs(n);
        segments.setDelegate(&delegate);
        segments.setSelectStyle(style);
        segments.setRoundEndcaps(round);
        segments.resize(width, height);
        segments.awakeFromNib();
        segments.layoutTabs();
    }
    // The middle of tab k.
    QPoint centreOf(int k) const {
        const auto& widths = segments.tabWidths();
        // Sums the widths of the tabs before k and adds half of tab k, truncating to whole pixels.
        // With widths 70, 72, 71, 68 and k = 2 that is 142 + 35.5, giving x 177 at y 12 for a
        // 24-high control.
        const double start = std::accumulate(widths.begin(), widths.begin() + k, 0.0);
        return QPoint(int(start + widths[k] / 2), segments.height() / 2);
    }

    SegmentsDelegate delegate;
    MKToolbarSegments segments;
};

TEST_F(SegmentsTest, FourTabsShareTheWidthAndTheEndsFollowTheHeight) {
    make(4, 281, 24, MKToolbarSegments::Single);
    EXPECT_EQ(segments.endcapWidth(), 6);
    // 70 + 72 + 71 + 68 = 281, the full width, and the two outer tabs differ both from the middle
    // ones and from each other.
    EXPECT_EQ(segments.tabWidths(), (QList<double>{70, 72, 71, 68}));

    // The same control is rebuilt at other heights, and with rounding, to show the end-cap width
    // follows both, down to 2 at a height of 5.
    make(3, 200, 19, MKToolbarSegments::Momentary, true);
    EXPECT_EQ(segments.endcapWidth(), 9);
    make(2, 200, 12, MKToolbarSegments::Momentary);
    EXPECT_EQ(segments.endcapWidth(), 3);
    make(2, 200, 5, MKToolbarSegments::Momentary);
    EXPECT_EQ(segments.endcapWidth(), 2);
}

TEST_F(SegmentsTest, TheWidthsAlwaysAddUpToTheControlsWidth) {
    for (int n = 1; n <= 7; ++n) {
        // Each count from 1 to 7 tabs is tried against 52 widths, 60 to 417 in steps of 7.
        for (int width = 60; width <= 420; width += 7) {
            SCOPED_TRACE(testing::Message() << n << " tabs, " << width << " wide");
            make(n, width, 24, MKToolbarSegments::Momentary);
            const auto& widths = segments.tabWidths();
            // The first and last tabs are left out of the middle-tab comparison below because they
            // may differ more, as 70 and 68 do in the first test. For three tabs or fewer that
            // loop has nothing to compare.
            ASSERT_EQ(widths.size(), n);
            // The sum is compared exactly as a double, so any rounding loss when the width is
            // split among the tabs would fail here.
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0.0), width);
            // The middle tabs differ by the one point of the rest at most.
            for (int k = 2; k + 1 < n; ++k)
                EXPECT_LE(std::abs(widths[k] - widths[1]), 1);
        }
    }
}

TEST_F(SegmentsTest, TabsUnderPointsAndOutsideTheControl) {
    make(4, 281, 24, MKToolbarSegments::Single);
    // Tab 0 covers x from 0 up to but not including 70, tab 1 up to 142 and tab 2 up to 213, the
    // running sums of the widths. Points left or right of the control both land on the last tab. A
    // y above 0 or beyond 24 gives -1, while a y equal to the height of 24 still counts as inside.
    const struct {
        QPointF point;
        int64_t tab;
    } cases[] = {{{0, 5}, 0},    {{69.9, 5}, 0}, {{70, 5}, 1},  {{141, 5}, 1},
                 {{142, 5}, 2},  {{213, 5}, 3},  {{400, 5}, 3}, {{-20, 5}, 3},
                 {{10, -1}, -1}, {{10, 25}, -1}, {{10, 24}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(segments.tabFromPoint(c.point), c.tab);
    }
}

TEST_F(SegmentsTest, SingleSelectionKeepsOneTabAndReportsTheSameTabApart) {
    make(4, 281, 24, MKToolbarSegments::Single);
    click(&segments, centreOf(2));
    EXPECT_EQ(delegate.selected, (QList<int64_t>{2}));
    EXPECT_EQ(segments.selectedTabIndex(), 2);
    // A second click on the selected tab goes to sameTabWasSelected instead of tabWasSelected, and
    // the tab stays selected.
    click(&segments, centreOf(2));
    EXPECT_EQ(delegate.selected, (QList<int64_t>{2}));
    EXPECT_EQ(delegate.same, (QList<int64_t>{2}));
    EXPECT_TRUE(segments.isTabSelected(2));

    // With the delegate declining, the repeated click is neither logged as a selection nor changes
    // which tab is selected.
    delegate.answersSame = false;
    click(&segments, centreOf(2));
    EXPECT_EQ(delegate.selected.size(), 1);
    EXPECT_EQ(segments.selectedTabIndex(), 2);

    // Choosing another tab reports it and clears the old one, so only one tab is ever selected in
    // this style.
    click(&segments, centreOf(0));
    EXPECT_EQ(delegate.selected, (QList<int64_t>{2, 0}));
    EXPECT_TRUE(segments.isTabSelected(0));
    EXPECT_FALSE(segments.isTabSelected(2));
}

TEST_F(SegmentsTest, MomentaryAndMultipleSelection) {
    make(3, 200, 24, MKToolbarSegments::Momentary);
    click(&segments, centreOf(1));
    // In the momentary style the click is reported, but no tab remains selected afterwards.
    EXPECT_EQ(delegate.selected, (QList<int64_t>{1}));
    EXPECT_EQ(segments.selectedTabIndex(), -1);
    EXPECT_FALSE(segments.isTabSelected(1));

    delegate.selected.clear();
    // A second control is built by hand because make only configures the fixture's own. It reuses
    // the delegate's three tabs from above, so at 200 wide x 10 lands in tab 0 and x 190 in tab 2.
    MKToolbarSegments multiple;
    multiple.setDelegate(&delegate);
    multiple.setSelectStyle(MKToolbarSegments::Multiple);
    multiple.resize(200, 24);
    multiple.awakeFromNib();
    multiple.layoutTabs();
    click(&multiple, QPoint(10, 10));
    click(&multiple, QPoint(190, 10));
    EXPECT_TRUE(multiple.isTabSelected(0));
    EXPECT_TRUE(multiple.isTabSelected(2));
    // Clicking a selected tab again in this style deselects it and still reports it through
    // tabWasSelected, hence the repeated 0 in the log.
    click(&multiple, QPoint(10, 10));
    EXPECT_FALSE(multiple.isTabSelected(0));
    EXPECT_EQ(delegate.selected, (QList<int64_t>{0, 2, 0}));
}

TEST_F(SegmentsTest, PressesThatLeaveOrMeetADisabledTab) {
    make(4, 281, 24, MKToolbarSegments::Momentary);
    // Leaving the tab and coming back before the release still reports it.
    press(&segments, centreOf(1));
    // The tab counts as pressed only while the pointer is over it.
    EXPECT_TRUE(segments.isPressed());
    drag(&segments, centreOf(3));
    EXPECT_FALSE(segments.isPressed());
    drag(&segments, centreOf(1));
    EXPECT_TRUE(segments.isPressed());
    // While it is pressed, the momentary tab shows as selected; the release is what reports it.
    EXPECT_EQ(segments.selectedTabIndex(), 1);
    release(&segments, centreOf(1));
    EXPECT_EQ(delegate.selected, (QList<int64_t>{1}));

    // A release away from the pressed tab reports nothing.
    press(&segments, centreOf(1));
    // A y of 40 is below the 24-high control, so the pointer leaves every tab.
    drag(&segments, QPoint(10, 40));
    release(&segments, QPoint(10, 40));
    EXPECT_EQ(delegate.selected.size(), 1);

    // A tab whose enable bit is clear cannot be pressed.
    segments.setEnabledForTab(false, 2);
    press(&segments, centreOf(2));
    EXPECT_FALSE(segments.isPressed());
    EXPECT_EQ(segments.pressedTab(), -1);
    release(&segments, centreOf(2));
    EXPECT_EQ(delegate.selected.size(), 1);

    // A disabled control ignores presses.
    segments.setControlEnabled(false);
    click(&segments, centreOf(0));
    EXPECT_EQ(delegate.selected.size(), 1);
}

// Palette colours for one appearance. The highlight is the same in both, so only window, button
// and text vary.
struct Appearance {
    const char* name;
    QColor window;
    QColor button;
    QColor text;
    QColor highlight;
};

TEST_F(SegmentsTest, DrawsTheSelectionAndTheDisabledStateInBothAppearances) {
    const Appearance appearances[] = {
        {"light", QColor(239, 239, 239), QColor(250, 250, 250), Qt::black, QColor(0, 90, 200)},
        {"dark", QColor(40, 40, 40), QColor(60, 60, 60), Qt::white, QColor(0, 90, 200)},
    };
    // The application palette is saved here and restored at the end so later tests draw with the
    // usual colours.
    const QPalette original = QApplication::palette();
    for (const Appearance& a : appearances) {
        SCOPED_TRACE(a.name);
        QPalette palette = original;
        palette.setColor(QPalette::Window, a.window);
        palette.setColor(QPalette::Button, a.button);
        palette.setColor(QPalette::ButtonText, a.text);
        palette.setColor(QPalette::Highlight, a.highlight);
        QApplication::setPalette(palette);
        // The kernel is recreated after the palette change, and the assertion checks that
        // g_darkMode then follows the new palette: dark only for the dark entry.
        ResetKernel();
        MKKernel::sharedInstance();
        ASSERT_EQ(g_darkMode, std::string(a.name) == "dark");

        MKToolbarSegments control;
        control.setPalette(palette);
        control.setDelegate(&delegate);
        delegate.tabs = textTabs(4);
        control.setSelectStyle(MKToolbarSegments::Single);
        control.resize(281, 24);
        control.awakeFromNib();
        // In this layout tab 1 spans x 70 to 142 and tab 2 spans 142 to 213, so the pixels read
        // below fall inside tab 1, inside tab 2 and on the border between them.
        control.selectTab(1);

        // Paints through paintInto into an offscreen image of the control's size, so no window
        // needs showing, and any pixel the control leaves untouched stays transparent.
        const auto render = [&control] {
            QImage image(control.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            control.paintInto(painter);
            return image;
        };
        const QImage enabled = render();
        // Inside tab 1 away from its text: the selection; tab 2: the control colour.
        const QColor selected = enabled.pixelColor(75, 4);
        const QColor plain = enabled.pixelColor(145, 4);
        EXPECT_EQ(plain, a.button);
        EXPECT_NE(selected, a.button);
        // Dividers between the tabs and an outline around them.
        EXPECT_NE(enabled.pixelColor(141, 12), plain);

        control.setControlEnabled(false);
        const QImage disabled = render();
        // When the control is disabled, the selected tab is drawn in the plain button colour, so
        // the selection is no longer visible.
        EXPECT_EQ(disabled.pixelColor(75, 4), a.button);
        // Text of the disabled control is drawn in the disabled text colour only.
        const QColor disabledText = palette.color(QPalette::Disabled, QPalette::ButtonText);
        // Scans x 150 to 199 over the full height, all inside tab 2. A pixel in the enabled text
        // colour counts only when that colour differs from the disabled one; otherwise the check
        // would prove nothing.
        bool sawStrongText = false;
        for (int y = 0; y < 24; ++y)
            for (int x = 150; x < 200; ++x)
                sawStrongText |= disabled.pixelColor(x, y) == a.text && a.text != disabledText;
        EXPECT_FALSE(sawStrongText);
    }
    QApplication::setPalette(original);
}

} // namespace
