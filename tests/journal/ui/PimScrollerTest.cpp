/*
 * Tests the date scroller bar over the journal list by laying a 1000-point PimScrollView out for a
 * view mode and current day. Each test then reads the bar's divisions, their labels, counts and
 * rectangles, or sends the bar synthetic mouse events and checks g_dayIndex, the list's horizontal
 * position or the calls recorded on the fixture's m_source. Each test adds its entries first and
 * then calls show, which sets the global mode and day before laying out the list and then the bar.
 * A test that changes the mode afterwards must lay the bar out again itself.
 */
#include "list/PimScroller.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalListFixture.h"
#include "JournalState.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "list/PimScrollView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A list 1000 points wide, so the divisions share 900 points; the small
// system font is DejaVu Sans.
class DateScroller : public JournalList {
protected:
    // The label font is pinned so that the widths measured in NarrowYearsShortenOrDropTheirLabels
    // agree with what the bar draws; m_source becomes the view's window controller, which the
    // title-click tests read back through gotoDayCalls.
    void SetUp() override {
        JournalList::SetUp();
        g_smallSystemFont = FontWithPointSize(QStringLiteral("DejaVu Sans"), 11);
        m_view.setWindowController(&m_source);
        m_view.resize(1000, 300);
    }

    // The static_cast assumes the view's date scroller is a PimScroller.
    PimScroller& scroller() const { return *static_cast<PimScroller*>(m_view.dateScroller()); }
    // Lays the list out for the mode and current day and the bar with it.
    void show(int32_t mode, int32_t day) {
        g_viewMode = mode;
        g_dayIndex = day;
        m_view.layoutScrollView();
        scroller().layoutScroller();
    }
    QList<uint64_t> counts() const {
        QList<uint64_t> result;
        for (const PimScroller::Division& division : scroller().divisions())
            result.append(division.count);
        return result;
    }
    QStringList labels() const {
        QStringList result;
        for (const PimScroller::Division& division : scroller().divisions())
            result.append(division.label);
        return result;
    }
    // Events land at y 12, the middle of the 24-point bar. Presses and releases report the left
    // button as the one that changed, moves report none; buttons is the held state afterwards, so
    // a move with the default is a drag and a release passes NoButton.
    void mouse(QEvent::Type type, double x, Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPointF point(x, 12);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, scroller().mapToGlobal(point), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&scroller(), &event);
    }
    // A press and a release at the same x make one click.
    void click(double x) {
        mouse(QEvent::MouseButtonPress, x);
        mouse(QEvent::MouseButtonRelease, x, Qt::NoButton);
    }

    PimScrollView m_view;
};

TEST_F(DateScroller, MonthModeMakesYearDivisionsOfTheirMonths) {
    addEntry(20190315);
    addEntry(20200101);
    addEntry(20210210);
    show(kViewMonth, 20200615);
    const PimScroller& bar = scroller();
    // Entries from March 2019 to February 2021 give 10 + 12 + 2 = 24 months in three years.
    EXPECT_EQ(counts(), (QList<uint64_t>{10, 12, 2}));
    EXPECT_EQ(labels(), (QStringList{"2019", "2020", "2021"}));
    // 900 points over 24 months: 37 a month; the divisions end at the right edge.
    EXPECT_EQ(bar.minorWidth(), 37);
    ASSERT_EQ(bar.divisions().size(), 3);
    // The first year is 10 months of 37, which is 370 points. The title area takes what is left,
    // 1000 − 24 × 37 = 112, so the first division starts at 112 and the second at 482.
    EXPECT_EQ(bar.divisions()[0].rect, QRectF(112, 0, 370, 24));
    EXPECT_EQ(bar.divisions()[2].rect.right(), 1000);
    EXPECT_EQ(bar.indicatorRect(), QRectF(0, 0, 112, 24));
    // June of the middle year, one month wide, moved left and down a point.
    EXPECT_EQ(bar.currentRect(), QRectF(482 + 5 * 37 - 1, 1, 38, 23));
}

TEST_F(DateScroller, ClicksInTheFirstYearPickItsMonthsFromTheFirstEntry) {
    addEntry(20190315);
    addEntry(20210210);
    show(kViewMonth, 20200615);
    const double first = scroller().divisions()[0].rect.x();
    const double month = scroller().minorWidth();
    // Each click lands just inside a month and picks that month's first day. The first year's
    // months count from March, its first entry's month, and the bar's last point falls in February
    // 2021, the last month.
    const struct {
        double x;
        int32_t day;
    } cases[] = {{first + 1, 20190301},
                 {first + 2 * month + 1, 20190501},
                 {scroller().divisions()[1].rect.x() + 1, 20200101},
                 {999, 20210201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        click(c.x);
        EXPECT_EQ(g_dayIndex, c.day);
    }
}

TEST_F(DateScroller, NarrowYearsShortenOrDropTheirLabels) {
    const QFontMetricsF metrics(g_smallSystemFont);
    const double shortened = metrics.horizontalAdvance(QStringLiteral("'19"));
    // Years share 900 points; a label is drawn only when it is narrower
    // than its division less 3.
    const struct {
        int years;
        QString label;
    } cases[] = {{2, "2019"}, {40, "'19"}, {100, "'19"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.years);
        // Entries are cleared for each case, so a case holds only its first and last year, such as
        // 20190101 and 20580101 for 40 years.
        dateEntries().clear();
        addEntry(20190101);
        addEntry((2019 + c.years - 1) * 10000 + 101);
        // A current day outside the journal leaves the divisions unmarked.
        show(kViewYear, 18000101);
        ASSERT_EQ(scroller().divisions().size(), c.years);
        const PimScroller::Division& first = scroller().divisions()[0];
        EXPECT_EQ(first.label, c.label);
        // Division widths are floored: 450 for 2 years, 22 for 40 and 9 for 100.
        EXPECT_EQ(first.rect.width(), std::floor(900.0 / c.years));
        const QImage image = scroller().grab().toImage();
        bool drawn = false;
        // Dark pixels (grey below 128) inside the division, less a margin of 1 to 2 points, count
        // as a drawn label.
        const QRect label = first.rect.toRect().adjusted(1, 2, -2, -2);
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x)
                drawn |= qGray(image.pixel(x, y)) < 128;
        }
        EXPECT_EQ(drawn, metrics.horizontalAdvance(c.label) < first.rect.width() - 3);
    }
    // "'19" fits the 40-year divisions (22 − 3 = 19) but not the 100-year ones (9 − 3 = 6), so the
    // last case checks a label that is chosen but not drawn.
    EXPECT_LT(shortened, std::floor(900.0 / 40) - 3);
    EXPECT_GT(shortened, std::floor(900.0 / 100) - 3);
}

TEST_F(DateScroller, SameDateMarksOneDayAndFebruaryHasTwentyNinePlaces) {
    addEntry(20230301);
    show(kViewSameDay, 20230310);
    const PimScroller& bar = scroller();
    // One division per month gives 366 places in all, and 900 / 366 floors to 2 points a place.
    ASSERT_EQ(bar.divisions().size(), 12);
    EXPECT_EQ(bar.divisions()[1].count, 29u);
    EXPECT_EQ(bar.divisions()[1].label, "Feb");
    EXPECT_EQ(bar.minorWidth(), 2);
    const QRectF march = bar.divisions()[2].rect;
    // 10 March is March's tenth place, at an offset of 9 × 2; the mark is one place wide plus a
    // point.
    EXPECT_EQ(bar.currentRect(), QRectF(march.x() + 9 * 2 - 1, 1, 3, 23));
    // The last place of February: 28 February in a common year, 29 in a leap one.
    const QPointF last(bar.divisions()[1].rect.right() - 1, 5);
    // The year of the place comes from the current day, not from the entries.
    EXPECT_EQ(bar.dayIndexForPoint(last), 20230228);
    g_dayIndex = 20240310;
    EXPECT_EQ(bar.dayIndexForPoint(last), 20240229);
    g_dayIndex = 20230310;
    click(last.x());
    EXPECT_EQ(g_dayIndex, 20230228);
}

TEST_F(DateScroller, MonthViewsMarkTheShownColumnsAndScrollToTheMonth) {
    PimPrefController::sharedInstance().setMonthWidth(320);
    for (int32_t month = 0; month < 24; ++month) {
        // Months count from March 2019: month 0 is 20190301, month 10 is 20200101 and month 23 is
        // 20210201. This is the same 24-month span as the first test, so months are again 37
        // points and the title area is 112; m_source lists the same days.
        const int32_t day = (2019 + (month + 2) / 12) * 10000 + ((month + 2) % 12 + 1) * 100 + 1;
        addEntry(day);
        m_source.days.append(day);
    }
    m_source.months = true;
    show(kViewAllMonths, 20190301);
    PimScroller& bar = scroller();
    const uint64_t columns = m_view.horizontalState().visibleEntries;
    ASSERT_GE(columns, 2u);
    // The knob covers the share of the 24 columns that are in sight.
    EXPECT_DOUBLE_EQ(bar.knobProportion(), double(columns) / 24);
    // The mark is as wide as the months in sight.
    EXPECT_EQ(bar.currentRect(), QRectF(111, 1, double(columns) * 37 + 1, 23));
    // A click in 2020's division goes to January 2020, which is column 10, after the ten months
    // March to December 2019.
    click(bar.divisions()[1].rect.x() + 1);
    EXPECT_EQ(m_view.horizontalState().currentPosition, 10u);

    g_viewMode = kViewMonthEveryYear;
    g_dayIndex = 20200715;
    bar.layoutScroller();
    ASSERT_EQ(bar.divisions().size(), 3);
    // In this mode the divisions are years, and a click picks the current day's month, July, in
    // the clicked year.
    EXPECT_EQ(bar.dayIndexForPoint(bar.divisions()[2].rect.center()), 20210701);
}

TEST_F(DateScroller, MonthsWithoutEntriesHaveNoColumnToScrollTo) {
    PimPrefController::sharedInstance().setMonthWidth(200);
    m_source.days = {20190301, 20190601};
    for (int32_t month = 1; month <= 12; ++month)
        m_source.days.append(20200001 + month * 100);
    for (const int32_t day : m_source.days)
        addEntry(day);
    m_source.months = true;
    show(kViewAllMonths, 20190301);
    // January 2020 is the third column; May 2019 has none, so June's follows.
    const struct {
        double x;
        uint64_t column;
    } cases[] = {{scroller().divisions()[1].rect.x() + 1, 2},
                 {scroller().divisions()[0].rect.x() + 2 * scroller().minorWidth() + 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        click(c.x);
        EXPECT_EQ(m_view.horizontalState().currentPosition, c.column);
    }
}

TEST_F(DateScroller, WeekdayModeShowsTheSevenDays) {
    show(kViewWeekday, 20240313); // a Wednesday
    EXPECT_EQ(labels(), (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                     "Friday", "Saturday"}));
    const QRectF wednesday = scroller().divisions()[3].rect;
    // 900 / 7 floors to 128.
    EXPECT_EQ(wednesday.width(), 128);
    EXPECT_EQ(scroller().currentRect(), wednesday.adjusted(-1, 1, 0, 0));
    // The divisions run from Sunday to Saturday of the current day's week, 10 to 16 March 2024.
    EXPECT_EQ(scroller().dayIndexForPoint(scroller().divisions()[6].rect.center()), 20240316);
    EXPECT_EQ(scroller().dayIndexForPoint(scroller().divisions()[0].rect.center()), 20240310);
}

TEST_F(DateScroller, DraggingBeyondEitherEndPicksTheEndDivisions) {
    for (int32_t year = 2000; year <= 2009; ++year)
        addEntry(year * 10000 + 601);
    // Ten years share 900 points at 90 each, so the title area is 100 points and x 20 lies inside
    // it.
    show(kViewYear, 20050101);
    const double middle = scroller().divisions()[5].rect.center().x();
    mouse(QEvent::MouseButtonPress, middle);
    EXPECT_EQ(g_dayIndex, 20050101);
    // During a drag, a point left of the divisions picks the first year, and a point past the
    // right edge picks the last.
    mouse(QEvent::MouseMove, 20);
    EXPECT_EQ(g_dayIndex, 20000101);
    mouse(QEvent::MouseMove, 1400);
    EXPECT_EQ(g_dayIndex, 20090101);
    mouse(QEvent::MouseButtonRelease, 1400, Qt::NoButton);
    // After the release, a move without a button leaves the day alone.
    mouse(QEvent::MouseMove, middle, Qt::NoButton);
    EXPECT_EQ(g_dayIndex, 20090101);
}

TEST_F(DateScroller, WithoutEntriesTheTitleAreaIsAHundredPointsAndClicksDoNothing) {
    show(kViewYear, 20240101);
    EXPECT_TRUE(scroller().divisions().isEmpty());
    EXPECT_EQ(scroller().indicatorRect(), QRectF(0, 0, 100, 24));
    EXPECT_TRUE(scroller().currentRect().isEmpty());
    click(50);
    EXPECT_EQ(m_source.gotoDayCalls, 0);
}

TEST_F(DateScroller, AClickOnTheTitleAsksForADay) {
    addEntry(20240101);
    show(kViewSameDay, 20240101);
    const int32_t before = g_dayIndex;
    click(50);
    EXPECT_EQ(m_source.gotoDayCalls, 1);
    EXPECT_EQ(g_dayIndex, before);
}

TEST_F(DateScroller, DrawsTheTitleGradientAndTheMark) {
    addEntry(20240101);
    m_source.title = QString();
    const struct {
        bool dark;
        int top;
        int bottom;
    } cases[] = {{false, 161, 237}, {true, 32, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dark);
        g_darkMode = c.dark;
        show(kViewWeekday, 20240313);
        const QImage image = scroller().grab().toImage();
        // The gradient runs from the top grey to the bottom grey.
        for (int y : {2, 12, 22})
            EXPECT_NEAR(qGray(image.pixel(50, y)), c.top + (c.bottom - c.top) * (y + 0.5) / 24, 3)
                << y;
        // The accent for red, or plain red where AccentColor gives none.
        const QColor accent = AccentColor(false, MakeKolor(255, 0, 0)).value_or(QColor(Qt::red));
        const QPoint mark = scroller().currentRect().toRect().center() + QPoint(0, 6);
        EXPECT_EQ(image.pixelColor(mark).rgb(), accent.rgb());
        // The line at the title area's right edge, in grey 192 or 128.
        const int edge = int(scroller().indicatorRect().right()) - 1;
        EXPECT_EQ(qGray(image.pixel(edge, 12)), c.dark ? 128 : 192);
    }
}

} // namespace
