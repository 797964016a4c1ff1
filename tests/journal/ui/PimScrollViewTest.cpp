#include "list/PimScrollView.h"

#include "DateEntryList.h"
#include "JournalListFixture.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "NotificationCenter.h"
#include "PimDateEntry.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "list/PimBaseEntryView.h"
#include "list/PimDayContainerView.h"

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 700;

// Twenty days in January 2024, each shown as its Date row alone, so every
// day view has the same height.
class ScrollList : public JournalList {
protected:
    void SetUp() override {
        JournalList::SetUp();
        for (int32_t day = 20240101; day <= 20240120; ++day) {
            addEntry(day);
            m_source.days.append(day);
        }
        g_viewMode = kViewYear;
        g_dayIndex = 20240101;
        m_source.filter = [](int field, const PimDateEntry&) { return field == kFieldDate; };
        m_view.setWindowController(&m_source);
        m_view.resize(kWidth, 400);
        m_view.layoutScrollView();
        m_dayHeight = entry(0)->height();
        ASSERT_GT(m_dayHeight, 20);
    }

    // Makes the list as tall as `days` day views plus half of one.
    void showDays(double days) {
        m_view.resize(kWidth, 24 + int(days * m_dayHeight));
        m_view.layoutScrollView();
    }
    // The day view at a display position; the list has views only for the
    // days in and next to the visible area.
    PimBaseEntryView* entry(uint64_t index) const {
        PimBaseEntryView* view = m_view.containerView()->entryViewAt(index);
        EXPECT_NE(view, nullptr) << index;
        return view;
    }
    uint64_t position() const { return m_view.verticalState().currentPosition; }
    // A wheel event turning `delta` eighths of a degree, or moving `pixels`
    // as a touchpad does.
    void wheel(int delta, QWidget* over = nullptr, int pixels = 0) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(0, pixels), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over ? over : &m_view, &event);
    }

    PimScrollView m_view;
    int m_dayHeight = 0;
};

TEST_F(ScrollList, AllDaysFittingDisableTheScroller) {
    m_source.days.resize(3);
    showDays(5.5);
    const QScrollBar* scroller = m_view.verticalScroller();
    EXPECT_EQ(m_view.verticalState().maxPosition, 3u);
    EXPECT_EQ(m_view.verticalState().visibleEntries, 3u);
    EXPECT_FALSE(scroller->isEnabled());
    EXPECT_EQ(scroller->pageStep(), 0);
    m_view.moveDown();
    QTest::keyClick(&m_view, Qt::Key_PageDown);
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(entry(0)->y(), 0);
}

TEST_F(ScrollList, PositionsCountWholeDays) {
    showDays(5.5);
    const PimScrollState& state = m_view.verticalState();
    EXPECT_EQ(state.maxPosition, 20u);
    EXPECT_EQ(state.visibleEntries, 5u);
    const QScrollBar* scroller = m_view.verticalScroller();
    EXPECT_TRUE(scroller->isEnabled());
    EXPECT_EQ(scroller->maximum(), 15);
    EXPECT_EQ(scroller->pageStep(), 5);

    m_view.moveDown();
    EXPECT_EQ(position(), 1u);
    EXPECT_EQ(scroller->value(), 1);
    // The day before the position sits just above the top.
    EXPECT_EQ(entry(1)->y(), 0);
    EXPECT_EQ(entry(0)->y(), -m_dayHeight);
    EXPECT_EQ(entry(2)->y(), m_dayHeight);
    EXPECT_EQ(m_view.lastVisible(true), 5);
}

TEST_F(ScrollList, NewWidthLaysTheDaysOutAgain) {
    m_view.show();
    m_view.resize(500, 300);
    const int width = 500 - int(PimScrollView::scrollerWidth());
    EXPECT_EQ(m_view.containerView()->width(), width);
    EXPECT_EQ(entry(0)->width(), width);
    const auto* day = static_cast<const PimDayView*>(entry(0));
    EXPECT_EQ(day->layout().slots[kFieldWeather]->rect.right(), width - 1);
}

TEST_F(ScrollList, KeysMoveByDaysAndPages) {
    showDays(5.5);
    const struct {
        Qt::Key key;
        uint64_t expected;
    } steps[] = {{Qt::Key_Up, 0},       {Qt::Key_Down, 1},      {Qt::Key_Down, 2},
                 {Qt::Key_PageDown, 6}, {Qt::Key_PageDown, 10}, {Qt::Key_PageUp, 6},
                 {Qt::Key_End, 15},     {Qt::Key_PageDown, 15}, {Qt::Key_Down, 15},
                 {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(&m_view, step.key);
        EXPECT_EQ(position(), step.expected) << step.key;
    }
}

TEST_F(ScrollList, TheWheelMovesWholeDaysAsFarAsItTurned) {
    showDays(5.5);
    // A notch is one day; smaller turns add up to one, and a turn the other
    // way starts again.
    const struct {
        int delta;
        uint64_t expected;
    } turns[] = {{120, 0}, {-120, 1}, {-40, 1}, {-40, 1}, {-40, 2},    {-360, 5}, {240, 3},
                 {-60, 3}, {60, 3},   {60, 2},  {0, 2},   {-2400, 15}, {2400, 0}};
    for (const auto& turn : turns) {
        wheel(turn.delta);
        EXPECT_EQ(position(), turn.expected) << turn.delta;
    }
    // A touchpad's pixels: a day for as many as a notch scrolls lines of text.
    const double notchPixels = QApplication::wheelScrollLines() * g_lineHeight;
    const int quarter = int(std::ceil(notchPixels / 4));
    ASSERT_GT(quarter, 2);
    for (int i = 0; i < 3; ++i) {
        wheel(-quarter, nullptr, -quarter);
        EXPECT_EQ(position(), 0u) << i;
    }
    wheel(-quarter, nullptr, -quarter);
    EXPECT_EQ(position(), 1u);
    wheel(0, nullptr, -int(std::ceil(3 * notchPixels)));
    EXPECT_EQ(position(), 4u);
    // Over the scroller too.
    wheel(-120, m_view.verticalScroller());
    EXPECT_EQ(position(), 5u);
    EXPECT_EQ(m_view.verticalScroller()->value(), 5);
}

TEST_F(ScrollList, ScrollerActionsMoveByDaysAndTheKnobToItsDay) {
    showDays(5.5);
    QScrollBar* scroller = m_view.verticalScroller();
    scroller->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(position(), 4u);
    scroller->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(position(), 5u);
    scroller->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(position(), 1u);
    scroller->setSliderPosition(12);
    EXPECT_EQ(position(), 12u);
    EXPECT_EQ(scroller->value(), 12);
    EXPECT_EQ(entry(12)->y(), 0);
}

TEST_F(ScrollList, ADayTallerThanTheListStillScrollsDayByDay) {
    showDays(0.5);
    const PimScrollState& state = m_view.verticalState();
    EXPECT_EQ(state.visibleEntries, 0u);
    EXPECT_TRUE(m_view.verticalScroller()->isEnabled());
    EXPECT_EQ(m_view.verticalScroller()->pageStep(), 1);
    m_view.scrollPageDown();
    EXPECT_EQ(position(), 1u);
    m_view.scrollPageUp();
    EXPECT_EQ(position(), 0u);
    m_view.scrollToEndOfDocument();
    EXPECT_EQ(position(), 19u);
}

TEST_F(ScrollList, ReturnAddsYesterdayAndAltReturnToday) {
    QTest::keyClick(&m_view, Qt::Key_Return);
    QTest::keyClick(&m_view, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(m_source.addedOffsets, (QList<int64_t>{-1, 0}));
}

TEST_F(ScrollList, DateScrollerPicksTheDayOfItsPosition) {
    const struct {
        int32_t mode;
        int64_t position;
        int32_t day;
    } cases[] = {
        // A date of the current day's year; a weekday of its week.
        {kViewSameDay, 59, 20240229},
        {kViewSameDay, 365, 20241231},
        {kViewSameDay, 0, 20240101},
        {kViewWeekday, 0, 20240310},
        {kViewWeekday, 6, 20240316},
        // A month or a year opens at its first shown day: the stand-in shows
        // January 2024 whatever is picked.
        {kViewMonth, 0, 20240101},
        {kViewYear, 1, 20240101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        g_viewMode = c.mode;
        g_dayIndex = 20240315;
        addEntry(20240315);
        addEntry(20250601);
        m_source.selectDaysCalls = 0;
        m_view.layoutEntries(false);
        m_view.scrollTo(c.position, false);
        EXPECT_EQ(g_dayIndex, c.day);
        EXPECT_EQ(m_source.selectDaysCalls, 1);
    }
    // Back onto the current day's own position: the day stays, the list is rebuilt.
    g_viewMode = kViewSameDay;
    g_dayIndex = 20240105;
    m_source.selectDaysCalls = 0;
    m_view.moveDown();
    m_view.scrollTo(4, false);
    EXPECT_EQ(g_dayIndex, 20240105);
    EXPECT_EQ(m_source.selectDaysCalls, 0);
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(m_view.horizontalState().maxPosition, 366u);
}

TEST_F(ScrollList, EnsureDayVisibleScrollsOnlyForHiddenDays) {
    showDays(5.5);
    auto* container = static_cast<PimDayContainerView*>(m_view.containerView());
    m_view.ensureDayVisible(container->dayViewForDayIndex(20240103));
    m_view.ensureDayIndexVisible(20240103);
    EXPECT_EQ(position(), 0u);
    m_view.ensureDayIndexVisible(20240113);
    EXPECT_EQ(position(), 12u);
    m_view.ensureDayIndexVisible(20240115);
    EXPECT_EQ(position(), 12u);
    PimDayView stranger;
    m_view.ensureDayVisible(&stranger);
    m_view.ensureDayVisible(nullptr);
    m_view.ensureDayIndexVisible(20230101);
    EXPECT_EQ(position(), 12u);

    // A day view that holds the keyboard keeps its day while it is scrolled
    // out of sight, and brings its day back.
    PimDayView* held = container->dayViewForDayIndex(20240115);
    ASSERT_NE(held, nullptr);
    held->setFocus();
    m_view.scrollToBeginningOfDocument();
    ASSERT_EQ(position(), 0u);
    EXPECT_EQ(container->dayViewForDayIndex(20240115), held);
    EXPECT_FALSE(held->geometry().intersects(container->rect()));
    m_view.ensureDayVisible(held);
    EXPECT_EQ(position(), 14u);
    EXPECT_EQ(held->y(), 0);
}

TEST_F(ScrollList, LayoutNotificationWithResetReturnsToTheCurrentDay) {
    showDays(5.5);
    m_view.moveDown();
    g_viewMode = kViewSameDay;
    g_dayIndex = 20240301;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification));
    EXPECT_EQ(position(), 1u);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification),
                                             nullptr,
                                             {{QString::fromLatin1(kLayoutResetKey), true}});
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(m_view.horizontalState().currentPosition, 60u);

    m_source.months = true;
    m_view.moveDown();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification),
                                             nullptr,
                                             {{QString::fromLatin1(kLayoutResetKey), true}});
    EXPECT_EQ(position(), 1u);
}

// Forty years of days of varied heights, each showing its Date and Events.
class LongList : public JournalList {
protected:
    void SetUp() override {
        JournalList::SetUp();
        GenerateJournal(40, 17);
        for (const auto& entry : dateEntries())
            m_source.days.append(entry->dayIndex());
        g_viewMode = kViewYear;
        g_dayIndex = m_source.days.front();
        m_source.filter = [](int field, const PimDateEntry&) {
            return field == kFieldDate || field == kFieldEvents;
        };
        m_view.setWindowController(&m_source);
        m_view.resize(900, 676);
        m_view.layoutScrollView();
    }

    PimScrollView m_view;
};

TEST_F(LongList, PageDownShowsEveryDayOnceInOrderWithAScreenfulOfViews) {
    ASSERT_EQ(m_source.days.size(), 14610);
    const PimBaseContainerView* container = m_view.containerView();
    const int listHeight = container->height();
    QList<int32_t> shown;
    size_t screens = 0;
    for (;;) {
        const PimScrollState& state = m_view.verticalState();
        ASSERT_GT(state.visibleEntries, 0u);
        // The whole days in sight, read from the day views themselves.
        int y = 0;
        for (uint64_t position = state.currentPosition;
             position < state.currentPosition + state.visibleEntries; ++position) {
            const PimBaseEntryView* view = container->entryViewAt(position);
            ASSERT_NE(view, nullptr) << position;
            ASSERT_EQ(view->y(), y) << position;
            ASSERT_FALSE(view->isHidden());
            y += view->height();
            ASSERT_LE(y, listHeight);
            // Days shown by the page before (its last one, or more at the
            // end of the list) show again; every other day comes next.
            if (qsizetype(position) < shown.size())
                continue;
            ASSERT_EQ(qsizetype(position), shown.size()) << "a day was skipped";
            shown.append(view->dayIndex());
        }
        // A screenful: the days in sight, the one cut at the bottom and the
        // one just above, with a few spares for the next page.
        const qsizetype views = container->findChildren<PimDayView*>().size();
        ASSERT_LE(views, qsizetype(state.visibleEntries) + 2 + 4) << state.currentPosition;
        ++screens;
        if (m_view.lastVisible(true) + 1 >= int64_t(state.maxPosition))
            break;
        const uint64_t before = state.currentPosition;
        QTest::keyClick(&m_view, Qt::Key_PageDown);
        ASSERT_GT(m_view.verticalState().currentPosition, before);
    }
    EXPECT_GT(screens, 1000u);
    EXPECT_EQ(shown, m_source.days);
}

// Days of different heights laid out for paper.
class PrintPages : public JournalList {
protected:
    void SetUp() override {
        JournalList::SetUp();
        for (int32_t day = 20240101; day <= 20240131; ++day) {
            PimDateEntry& e = addEntry(day);
            if (day % 3 == 0)
                e.setValue(QStringLiteral("One\nTwo\nThree\nFour\nFive"), kFieldEvents);
            m_source.days.append(day);
        }
        m_container.setPrinting(true);
        m_container.setWindowController(&m_source);
    }

    static QPageLayout a4() {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    }
    // Checks that the pages tile the container, none taller than a page, as
    // a word processor fills them: a page ends after a day only when the
    // next day's first row does not fit below it; a page that ends inside a
    // day ends at the last of the day's rows or lines that fits (a full page
    // when none fits), and a day starts there only when its first row fits.
    void expectPagesTile(const PimPageRange& range) const {
        const QList<PimPrintedDay>& days = m_container.printedDays();
        const double pageHeight = m_container.pageSize().height();
        const auto firstRow = [](const PimPrintedDay& day) {
            return day.breaks.isEmpty() ? day.height : day.breaks.first();
        };
        // Where a page may end inside a day: its rows, and its lines but
        // those of a first row that fits a page.
        const auto breaksOf = [&](const PimPrintedDay& day) {
            QList<int> breaks = day.breaks;
            for (const int at : day.lineBreaks) {
                if (at > firstRow(day) || firstRow(day) > pageHeight)
                    breaks.append(at);
            }
            return breaks;
        };
        double y = 0;
        for (int page = 1; page <= range.count; ++page) {
            SCOPED_TRACE(page);
            const QRectF r = m_container.rectForPage(page);
            EXPECT_EQ(r.y(), y);
            EXPECT_EQ(r.width(), m_container.pageSize().width());
            EXPECT_GT(r.height(), 0);
            EXPECT_LE(r.height(), int(pageHeight));
            const auto next = std::find_if(days.cbegin(), days.cend(), [&](const PimPrintedDay& day) {
                return day.y + day.height > r.bottom();
            });
            if (next == days.cend()) {
                y = r.bottom();
                continue;
            }
            if (next->y == int(r.bottom())) {
                // The page ends after a day: the next one's first row does not fit.
                EXPECT_GT(next->y + firstRow(*next) - y, pageHeight);
            } else {
                const PimPrintedDay& inside = *next;
                if (inside.y > y) {
                    EXPECT_LE(inside.y + firstRow(inside) - y, pageHeight);
                }
                std::optional<int> last;
                for (const int b : breaksOf(inside)) {
                    if (inside.y + b > y && inside.y + b <= y + pageHeight)
                        last = std::max(last.value_or(b), b);
                }
                EXPECT_EQ(int(r.bottom()) - inside.y,
                          last.value_or(int(y + pageHeight) - inside.y));
            }
            y = r.bottom();
        }
        EXPECT_EQ(y, days.last().y + days.last().height);
        EXPECT_EQ(m_container.height(), days.last().y + days.last().height);
        EXPECT_EQ(m_container.rectForPage(range.count + 1).height(), 0);
    }

    PimDayContainerView m_container;
};

TEST_F(PrintPages, PagesTakeWholeDays) {
    const PimPageRange range = m_container.knowsPageRange(a4(), 1);
    EXPECT_EQ(range.first, 1);
    EXPECT_GT(range.count, 1);
    ASSERT_EQ(m_container.printedDays().size(), 31);
    EXPECT_EQ(m_container.pageSize(), a4().paintRect(QPageLayout::Point).size());
    // Every day is laid out at the page width, stacked from the top.
    EXPECT_EQ(m_container.printedDays().first().y, 0);
    EXPECT_EQ(m_container.printedDays().last().day, 20240131);
    EXPECT_EQ(m_container.printedDayView(30)->width(), int(m_container.pageSize().width()));
    EXPECT_EQ(m_container.printedDayView(30)->height(), m_container.printedDays().last().height);
    // From data: one day view draws every day.
    EXPECT_LE(m_container.findChildren<PimDayView*>().size(), 1);
    expectPagesTile(range);
}

TEST_F(PrintPages, ScaleDividesThePage) {
    const int plain = m_container.knowsPageRange(a4(), 1).count;
    EXPECT_EQ(m_container.knowsPageRange(a4(), 0).count, plain);
    const PimPageRange halved = m_container.knowsPageRange(a4(), 2);
    EXPECT_EQ(m_container.pageSize(), a4().paintRect(QPageLayout::Point).size() / 2);
    EXPECT_GT(halved.count, plain);
    expectPagesTile(halved);
}

// A day taller than a page goes on over the next pages, the pages ending
// between its rows or between the lines of a row.
TEST_F(PrintPages, ADayTallerThanAPageGoesOnOverTheNextPages) {
    const auto lines = [](int count) {
        QStringList text;
        for (int i = 0; i < count; ++i)
            text << QStringLiteral("Line %1").arg(i);
        return text.join(u'\n');
    };
    struct Case {
        const char* name;
        QList<std::pair<int, int>> values; // field, lines
    };
    const Case cases[] = {
        {"rows that fit a page", {{kFieldEvents, 35}, {kFieldBooks, 35}, {kFieldGifts, 35}}},
        {"a row taller than a page", {{kFieldEvents, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PimDateEntry& entry = *dateEntries().findDay(20240110);
        for (const auto& [field, count] : c.values)
            entry.setValue(lines(count), field);
        const PimPageRange range = m_container.knowsPageRange(a4(), 1);
        const PimPrintedDay tall = m_container.printedDays()[9];
        ASSERT_GT(tall.height, m_container.pageSize().height());
        int pages = 0;
        for (int page = 1; page <= range.count; ++page) {
            const QRectF r = m_container.rectForPage(page);
            if (r.bottom() > tall.y && r.y() < tall.y + tall.height)
                ++pages;
        }
        EXPECT_GE(pages, 2);
        expectPagesTile(range);
        for (const auto& [field, count] : c.values)
            entry.setValue(QString(), field);
    }
}

TEST_F(PrintPages, DaysDrawForPaper) {
    dateEntries().findDay(20240101)->setValue(QStringLiteral("Toast"), kFieldBreakfast);
    m_source.filter = [](int field, const PimDateEntry&) { return field == kFieldDate; };
    m_container.knowsPageRange(a4(), 1);
    const PimDayView* day = m_container.printedDayView(0);
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->printing());
    EXPECT_EQ(day->dateCell().dateText(), QStringLiteral("2024 Jan 1  Mon"));
    // No triangle on paper, though a hidden row holds a value.
    EXPECT_FALSE(day->layout().slots[kSlotDisclosure]);

    // Every day on the entry background, also the current one.
    g_dayIndex = 20240101;
    const QRectF page = m_container.rectForPage(1);
    QImage image(page.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    m_container.render(&image, QPoint(), QRegion(page.toRect()));
    EXPECT_EQ(image.pixelColor(0, 2), QColor(224, 224, 224));
    EXPECT_EQ(image.pixelColor(0, m_container.printedDays()[1].y + 2), QColor(224, 224, 224));
}

TEST_F(PrintPages, NoDaysNoPages) {
    m_source.days.clear();
    EXPECT_EQ(m_container.knowsPageRange(a4(), 1).count, 0);
}

} // namespace
