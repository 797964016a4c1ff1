/*
 * Tests for the month columns of the all-months view mode. The fixture puts one column per month
 * start day into a scroll view. Each test adds entries or sets preferences, then calls show, which
 * sets the day list, resizes the view and lays it out. It then either grabs a column's rendering
 * and samples pixel colours at row centres, or sends synthetic mouse events and checks highlight,
 * resize and opened-day state. All rectangles are computed from the metrics copy taken in SetUp.
 */
#include "list/PimMonthView.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalListFixture.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "list/PimMonthContainerView.h"
#include "list/PimScrollView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Month columns of the given months in mode 5, in a list tall enough for
// 31 rows and some banner colour below them; system fonts are DejaVu Sans.
class MonthList : public JournalList {
protected:
    // The font and view mode are set before the metrics are read. Every row and column rectangle
    // the tests compute comes from this one copy.
    void SetUp() override {
        JournalList::SetUp();
        g_systemFont = FontWithPointSize(QStringLiteral("DejaVu Sans"), 13);
        g_viewMode = kViewAllMonths;
        m_source.months = true;
        m_view.setWindowController(&m_source);
        m_metrics = PimMonthView::metrics();
        // Room for 33 row pitches plus 24 pixels leaves space below row 31 for the banner colour.
        // For example, a banner of 20 and a pitch of 18 give 20 + 594 + 24 = 638 pixels.
        m_height = int(m_metrics.bannerHeight + 33 * m_metrics.rowPitch) + 24;
    }

    // With 320-pixel columns and 3-pixel gutters, the default 1100-pixel width holds three whole
    // columns (3 × 323 = 969) and part of a fourth.
    void show(const QList<int32_t>& months, int width = 1100) {
        m_source.days = months;
        m_view.resize(width, m_height);
        m_view.layoutScrollView();
    }
    PimMonthContainerView& container() const {
        return *qobject_cast<PimMonthContainerView*>(m_view.containerView());
    }
    // The index is the month's position in the whole day list, not among the views that exist. A
    // column scrolled out of sight has no view, and the expectation reports which index was
    // missing.
    PimMonthView& column(uint64_t index) const {
        auto* view = qobject_cast<PimMonthView*>(container().entryViewAt(index));
        EXPECT_NE(view, nullptr) << index;
        return *view;
    }
    static void setFlags(int32_t day, const QString& flags) {
        addEntry(day).setValue(flags, kFieldFlags);
    }
    // Only the row's vertical centre comes from the metrics; the width passed to rowRect does not
    // affect the point. The default x of 2 falls inside the day-number area at the row's left
    // edge.
    QPoint rowPoint(int day, double x = 2) const {
        const QRectF row = m_metrics.rowRect(day, 300);
        return QPoint(int(x), int(row.center().y()));
    }
    // Press and release report the left button as the cause, while a move reports none. The
    // held-buttons set lets a move be a drag (left held) or a hover (NoButton), and release calls
    // pass NoButton.
    static void mouse(QWidget& widget, QEvent::Type type, QPointF point,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, widget.mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }

    PimScrollView m_view;
    PimMonthView::Metrics m_metrics;
    int m_height = 0;
};

// Each appearance needs a fresh layout, because the banner colour depends on the dark-mode flag
// read when painting.
TEST_F(MonthList, BannerAndRowsFollowTheMonthInBothAppearances) {
    const struct {
        bool dark;
        QColor banner;
    } cases[] = {{false, QColor(208, 208, 255)}, {true, QColor(10, 10, 102)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dark);
        g_darkMode = c.dark;
        show({20230201, 20230301});
        const QImage february = column(0).grab().toImage();
        const QImage march = column(1).grab().toImage();
        // Pixel (3, 2) lies inside the banner at the top of the column.
        EXPECT_EQ(february.pixelColor(3, 2), c.banner);
        // 28 rows, then the banner colour down to the bottom.
        const QRectF row28 = m_metrics.rowRect(28, 300);
        // The row itself is painted differently from the banner, but 3 pixels below February's
        // last row the banner colour resumes and runs to the bottom.
        EXPECT_NE(february.pixelColor(rowPoint(28, 250)), c.banner);
        EXPECT_EQ(february.pixelColor(250, int(row28.bottom()) + 3), c.banner);
        EXPECT_EQ(february.pixelColor(250, february.height() - 2), c.banner);
        EXPECT_NE(march.pixelColor(rowPoint(31, 250)), c.banner);
        EXPECT_EQ(march.pixelColor(250, int(m_metrics.rowRect(31, 300).bottom()) + 3), c.banner);
        EXPECT_EQ(column(0).dayForPoint(rowPoint(28)), 20230228);
        // February has no row 29, so a point there maps to day 0.
        EXPECT_EQ(column(0).dayForPoint(rowPoint(29)), 0);
        EXPECT_EQ(column(1).dayForPoint(rowPoint(31)), 20230331);
    }
}

// Day 9 starts the event, and the ditto mark on days 10 and 11 carries its shade forward. Day 12
// has an entry but no mark, so the band stops at 11.
TEST_F(MonthList, DittoDaysAreShadedWithTheDayTheEventBegan) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.setMultiDayColor(QColor(0, 0, 128));
    addEntry(20230309).setValue(QStringLiteral("Trip"), kFieldSpecialEvents);
    setFlags(20230310, QStringLiteral("\""));
    setFlags(20230311, QStringLiteral("\""));
    addEntry(20230312);
    show({20230301});
    const QImage image = column(0).grab().toImage();
    const QColor shade(0, 0, 128);
    for (int day : {9, 10, 11})
        EXPECT_EQ(image.pixelColor(rowPoint(day)), shade) << day;
    for (int day : {8, 12})
        EXPECT_NE(image.pixelColor(rowPoint(day)), shade) << day;
    // The band is one piece: the lines between its rows are covered too.
    EXPECT_EQ(image.pixelColor(2, int(m_metrics.rowRect(10, 300).top()) - 1), shade);
    // Day numbers in the band are white on the dark shade; day 12's is not.
    const auto brightestInNumber = [&](int day) {
        // This scans the inside of the row, excluding its top and bottom lines, across two digits
        // plus 8 pixels. A grey level above 200 means near-white digits.
        const QRectF row = m_metrics.rowRect(day, 300);
        int brightest = 0;
        for (int y = int(row.top()) + 1; y < int(row.bottom()); ++y) {
            for (int x = 1; x < int(2 * m_metrics.digitWidth + 8); ++x)
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
        }
        return brightest;
    };
    for (int day : {9, 10, 11})
        EXPECT_GT(brightestInNumber(day), 200) << day;
}

TEST_F(MonthList, BandsStopAtTheBannerAndALoneLastDayIsShaded) {
    // This uses the default multi-day colour, since no colour is set here.
    const QColor shade = PimPrefController::sharedInstance().multiDayColor();
    // January: day 31 has no mark, 1 February has one. February: days 1-2
    // carry it, and days 27-28 too, up to the day before them.
    addEntry(20230131);
    setFlags(20230201, QStringLiteral("\""));
    setFlags(20230202, QStringLiteral("\""));
    setFlags(20230227, QStringLiteral("\""));
    setFlags(20230228, QStringLiteral("\""));
    show({20230101, 20230201});
    const QImage january = column(0).grab().toImage();
    // The ditto on 1 February reaches back across the month boundary and shades 31 January in the
    // other column, but not 30 January.
    EXPECT_EQ(january.pixelColor(rowPoint(31)), shade);
    EXPECT_NE(january.pixelColor(rowPoint(30)), shade);
    const QImage february = column(1).grab().toImage();
    EXPECT_NE(february.pixelColor(2, int(m_metrics.bannerHeight) - 2), shade);
    // Day 26 is shaded as the day before the ditto on day 27. Days 1 and 2 continue the band begun
    // on 31 January.
    for (int day : {1, 2, 26, 27, 28})
        EXPECT_EQ(february.pixelColor(rowPoint(day)), shade) << day;
    for (int day : {3, 25})
        EXPECT_NE(february.pixelColor(rowPoint(day)), shade) << day;
}

TEST_F(MonthList, AStarInFlagsGivesTheDateBackgroundAndIsNotShown) {
    const QColor back = PimPrefController::sharedInstance().dateBackColor();
    setFlags(20230305, QStringLiteral("*x"));
    setFlags(20230306, QStringLiteral("x"));
    show({20230301});
    const QImage image = column(0).grab().toImage();
    // x = 250 is well right of the flags text, so it samples the row background alone.
    EXPECT_EQ(image.pixelColor(rowPoint(5, 250)), back);
    EXPECT_NE(image.pixelColor(rowPoint(6, 250)), back);
    // The marks of day 5 look exactly like the "x" of day 6.
    const int left = int(4 * m_metrics.digitWidth + 8 + m_metrics.weekdayWidth);
    const int right = int(8 * m_metrics.digitWidth + 8 + m_metrics.weekdayWidth);
    const auto marks = [&](int day) {
        const QRectF row = m_metrics.rowRect(day, 300);
        QList<bool> ink;
        for (int y = int(row.top()); y < int(row.bottom()); ++y) {
            for (int x = left; x < right; ++x)
                ink.append(qGray(image.pixel(x, y)) < 120);
        }
        return ink;
    };
    EXPECT_EQ(marks(5), marks(6));
    // This makes sure the comparison above is not of two empty columns.
    EXPECT_TRUE(marks(6).contains(true));
}

// A Flags text longer than its column is cut short before the event's
// column, whatever the font: no ink of it lands where the events are drawn.
TEST_F(MonthList, ALongFlagsTextStaysInItsColumn) {
    setFlags(20230305, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    show({20230301});
    const QImage image = column(0).grab().toImage();
    const int flagsLeft = int(4 * m_metrics.digitWidth + 8 + m_metrics.weekdayWidth);
    const int eventsLeft = int(8 * m_metrics.digitWidth + 8 + m_metrics.weekdayWidth);
    // The row is taken at the image's full width so the events-side scan reaches the column's
    // right edge.
    const QRectF row = m_metrics.rowRect(5, image.width());
    const auto inked = [&](int from, int to) {
        for (int y = int(row.top()); y < int(row.bottom()); ++y) {
            for (int x = from; x < to; ++x) {
                if (qGray(image.pixel(x, y)) < 120)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(flagsLeft, eventsLeft));
    EXPECT_FALSE(inked(eventsLeft, image.width()));
}

TEST_F(MonthList, DraggingAGutterSetsEveryColumnsWidthWithinItsLimits) {
    PimPrefController::sharedInstance().setMonthWidth(320);
    show({20230101, 20230201, 20230301});
    PimMonthContainerView& list = container();
    // A press just past the gutter's last point starts nothing.
    mouse(list, QEvent::MouseButtonPress, QPointF(323, 50));
    EXPECT_EQ(list.resizingEntry(), -1);
    mouse(list, QEvent::MouseButtonRelease, QPointF(323, 50), Qt::NoButton);
    const struct {
        double to;
        double width;
    } cases[] = {{400, 400}, {100, 200}, {2000, 500}, {280, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const double gutter = PimPrefController::sharedInstance().monthWidth();
        // The press one pixel into the gutter and the move to c.to + 1 keep the same offset, so
        // the new width equals c.to before clamping.
        mouse(list, QEvent::MouseButtonPress, QPointF(gutter + 1, 50));
        EXPECT_EQ(list.resizingEntry(), 0);
        mouse(list, QEvent::MouseMove, QPointF(c.to + 1, 50));
        mouse(list, QEvent::MouseButtonRelease, QPointF(c.to + 1, 50), Qt::NoButton);
        EXPECT_EQ(list.resizingEntry(), -1);
        EXPECT_EQ(PimPrefController::sharedInstance().monthWidth(), c.width);
        EXPECT_EQ(column(0).width(), int(c.width));
        // Every column takes the new width, and column 1 starts one width plus the 3-pixel gutter
        // to the right.
        EXPECT_EQ(column(1).geometry(), QRect(int(c.width) + 3, 0, int(c.width), list.height()));
        // Over a gutter the cursor shows which ways the width can still go.
        mouse(list, QEvent::MouseMove, QPointF(c.width + 1, 50), Qt::NoButton);
        EXPECT_EQ(list.cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(list.cursor().pixmap().toImage(),
                  PimMonthContainerView::gutterCursor(c.width).pixmap().toImage());
    }
    // The cursor images differ at the lower limit, at the upper limit and between them.
    const QImage right = PimMonthContainerView::gutterCursor(200).pixmap().toImage();
    const QImage left = PimMonthContainerView::gutterCursor(500).pixmap().toImage();
    const QImage both = PimMonthContainerView::gutterCursor(300).pixmap().toImage();
    EXPECT_NE(right, left);
    EXPECT_NE(right, both);
    EXPECT_NE(left, both);
}

TEST_F(MonthList, AClickOpensTheDayItWasReleasedOn) {
    show({20230301});
    PimMonthView& march = column(0);
    const QPointF day5 = rowPoint(5, 100);
    // A press on a row highlights the column, and dragging out of it removes the highlight.
    mouse(march, QEvent::MouseButtonPress, day5);
    EXPECT_TRUE(march.highlighted());
    mouse(march, QEvent::MouseMove, QPointF(march.width() + 40, day5.y()));
    EXPECT_FALSE(march.highlighted());
    mouse(march, QEvent::MouseButtonRelease, QPointF(march.width() + 40, day5.y()), Qt::NoButton);
    // A release outside the column opens no day.
    EXPECT_TRUE(m_source.addedDays.isEmpty());

    mouse(march, QEvent::MouseButtonPress, day5);
    mouse(march, QEvent::MouseMove, QPointF(march.width() + 40, day5.y()));
    // Coming back onto day 5's row before releasing restores the highlight, and the release then
    // opens that day.
    mouse(march, QEvent::MouseMove, day5 + QPointF(30, 0));
    EXPECT_TRUE(march.highlighted());
    mouse(march, QEvent::MouseButtonRelease, day5 + QPointF(30, 0), Qt::NoButton);
    EXPECT_EQ(m_source.addedDays, QList<int32_t>{20230305});

    // The banner and the space below the last row are no days.
    for (const QPointF point : {QPointF(100, 3), QPointF(100, march.height() - 3)}) {
        mouse(march, QEvent::MouseButtonPress, point);
        mouse(march, QEvent::MouseButtonRelease, point, Qt::NoButton);
    }
    EXPECT_EQ(m_source.addedDays.size(), 1);
}

TEST_F(MonthList, OnlyTheColumnsInSightHaveViews) {
    QList<int32_t> months;
    // 40 years of 12 months give 480 columns, each day encoded as year × 10000 + month × 100 + 1,
    // for example 19850101.
    for (int32_t year = 1985; year < 2025; ++year) {
        for (int32_t month = 1; month <= 12; ++month)
            months.append(year * 10000 + month * 100 + 1);
    }
    PimPrefController::sharedInstance().setMonthWidth(320);
    show(months);
    EXPECT_EQ(m_view.horizontalState().maxPosition, 480u);
    EXPECT_EQ(m_view.horizontalState().visibleEntries, 3u);
    // Three whole columns plus one partial one is at most four views at 1100 pixels.
    EXPECT_LE(container().entryViews().size(), 4u);
    m_view.scrollTo(200, false);
    EXPECT_EQ(container().entryViews().begin()->first, 200u);
    // Index 200 is 16 years and 8 months past January 1985, so its day is 20010901. After the
    // scroll it sits at x = 0.
    EXPECT_EQ(column(200).dayIndex(), months[200]);
    EXPECT_EQ(column(200).x(), 0);
    EXPECT_LE(container().entryViews().size(), 4u);
}

} // namespace
