#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "Kolor.h"
#include "toolbar/MKToolbarView.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "list/PimBaseContainerView.h"
#include "list/PimBaseEntryView.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "list/PimScroller.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// The started program's window shows the controller's days in its list.
class JournalWindowList : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(start());
        dateEntries().clear();
        for (int32_t year = 2019; year <= 2023; ++year) {
            auto entry = std::make_unique<PimDateEntry>(year * 10000 + 704);
            entry->setValue(QStringLiteral("Fireworks %1").arg(year), kFieldEvents);
            dateEntries().insert(std::move(entry));
        }
        g_viewMode = kViewSameDay;
        g_dayIndex = 20210704;
    }

    static PimScrollView& list() { return *controller().window()->scrollView(); }
    static int32_t dayAtIndexShownFirst() {
        return controller().dayAtIndex(list().position(false));
    }
    static QList<int32_t> shownDays() {
        QList<int32_t> days;
        const PimBaseContainerView* container = list().containerView();
        for (uint64_t position = 0; position < container->entryCount(); ++position)
            days.append(container->dayAtPosition(position));
        return days;
    }
};

TEST_F(JournalWindowList, ListFollowsTheChosenDaysAndTheFilter) {
    controller().selectDays();
    EXPECT_EQ(shownDays(), controller().dayIndexes());
    EXPECT_EQ(shownDays().size(), 5);
    EXPECT_EQ(list().verticalState().maxPosition, 5u);
    const auto* first = static_cast<const PimDayView*>(list().containerView()->entryViewAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->layout().slots[kFieldEvents]);

    // Only the Date row: the Events row goes and the day views shrink.
    const int tall = first->height();
    controller().setFieldMask(1u << kFieldDate);
    controller().resetNewEntryWithDisplay(true);
    EXPECT_FALSE(first->layout().slots[kFieldEvents]);
    EXPECT_LT(first->height(), tall);

    // A search shows its days with the find text marked.
    controller().findQuick(QStringLiteral("fireworks 2020"));
    controller().setFieldMask(0);
    list().layoutEntries(true);
    ASSERT_EQ(shownDays(), QList<int32_t>{20200704});
    EXPECT_EQ(first->layout().slots[kFieldEvents]->highlights.size(), 1);
}

TEST_F(JournalWindowList, TypingASearchKeepsTheSearchField) {
    PimJournalWindow* window = controller().window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With the focus in the list the current day takes it.
    list().setFocus();
    controller().selectDays();
    EXPECT_TRUE(list().isAncestorOf(QApplication::focusWidget()));

    // The test screen is narrow: without labels the toolbar keeps its
    // search field in sight.
    window->toolbar()->setDisplayMode(MKToolbarView::IconOnly);
    ASSERT_TRUE(window->searchField()->isVisible());
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("fireworks 202"));
    QTest::keyClick(window->searchField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->searchField());
    EXPECT_EQ(shownDays(), (QList<int32_t>{20230704, 20220704, 20210704, 20200704}));
}

TEST_F(JournalWindowList, TheMonthViewsTitleAndMarkFollowTheMonthsShownWhateverMovedThem) {
    for (int32_t year = 2019; year <= 2023; ++year) {
        for (int32_t month = 1; month <= 12; ++month)
            dateEntries().insert(std::make_unique<PimDateEntry>(year * 10000 + month * 100 + 4));
    }
    PimPrefController::sharedInstance().setMonthWidth(200);
    PimJournalWindow* window = controller().window();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto& bar = *static_cast<PimScroller*>(list().dateScroller());
    g_dayIndex = 20210715;
    controller().setView(kViewAllMonths);
    ASSERT_GT(list().scrollLimit(false), list().horizontalState().visibleEntries);
    // The list opens on the current day's month, which keeps its day.
    EXPECT_EQ(controller().viewModeString(), QStringLiteral("July 2021"));
    EXPECT_EQ(g_dayIndex, 20210715);
    bar.layoutScroller();
    const QRectF july = bar.currentRect();
    const double month = bar.minorWidth();

    // A wheel event as the list gets it from the month under the pointer.
    const auto wheel = [](QPoint angle) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list(), &event);
    };
    // What moves the months, and the month then shown first.
    const struct {
        const char* what;
        std::function<void()> move;
        const char* title;
        int months; // from July 2021
    } cases[] = {
        {"a mouse's vertical wheel", [&] { wheel(QPoint(0, -120)); }, "August 2021", 1},
        {"the horizontal wheel", [&] { wheel(QPoint(-240, 0)); }, "October 2021", 3},
        {"the right arrow", [] { QTest::keyClick(&list(), Qt::Key_Right); }, "November 2021", 4},
        {"the vertical wheel back", [&] { wheel(QPoint(0, 360)); }, "August 2021", 1},
        {"a click on the scroller",
         [&] {
             const QPointF at = bar.divisions()[1].rect.topLeft() + QPointF(1, 12);
             QTest::mouseClick(&bar, Qt::LeftButton, {}, at.toPoint());
         },
         "January 2020", -18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.move();
        EXPECT_EQ(controller().viewModeString(), QString::fromLatin1(c.title));
        EXPECT_EQ(window->header()->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(dayAtIndexShownFirst(), g_dayIndex);
        bar.layoutScroller();
        EXPECT_EQ(bar.currentRect().x(), july.x() + c.months * month);
    }
}

TEST_F(JournalWindowList, ADayWithoutAnEntryShowsItsPlaceBetweenTheDaysInEveryView) {
    // 3 March 2021 has no entry; 2 and 4 March have, and so have 3 March of
    // 2020 and 2022 and the Wednesdays 24 February and 10 March 2021.
    for (const int32_t day : {20200303, 20210224, 20210302, 20210304, 20210310, 20210704, 20220303})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    PimPrefController::sharedInstance().setSortDescending(true);
    PimJournalWindow* window = controller().window();
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto container = [] {
        return static_cast<const PimDayContainerView*>(list().containerView());
    };
    const auto viewOf = [&](int32_t day) -> QWidget* {
        return container()->dayViewForDayIndex(day);
    };
    const struct {
        int32_t mode;
        const char* title;
        int32_t before; // the shown day above the mark, 0 for none
        int32_t after;  // the shown day below it
    } views[] = {
        {kViewYear, "2021", 20210304, 20210302},
        {kViewMonth, "March 2021", 20210304, 20210302},
        {kViewSameDay, "March 3", 20220303, 20200303},
        {kViewWeekday, "Wednesday", 20210310, 20210224},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.title);
        g_dayIndex = 20210704;
        controller().setView(v.mode);
        // Go to Date shows the day it was given.
        controller().showDay(20210303);
        EXPECT_EQ(g_dayIndex, 20210303);
        EXPECT_EQ(window->header()->text(), QString::fromLatin1(v.title));
        const std::optional<QRectF> mark = container()->missingDayMark();
        ASSERT_TRUE(mark.has_value());
        ASSERT_NE(viewOf(v.before), nullptr);
        ASSERT_NE(viewOf(v.after), nullptr);
        EXPECT_EQ(int(mark->top()), viewOf(v.before)->geometry().bottom() + 1);
        EXPECT_EQ(int(mark->bottom()), viewOf(v.after)->y());
        EXPECT_GE(viewOf(v.before)->y(), 0);
        // The mark is drawn in the colour of the date scroller's mark.
        const QImage drawn = list().containerView()->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(40, int(mark->center().y())),
                  AccentColor(false, MakeKolor(255, 0, 0)).value_or(QColor(Qt::red)));
    }

    // A click on the date scroller's 3 March in Same Day Every Year.
    g_dayIndex = 20210704;
    controller().setView(kViewSameDay);
    auto& bar = *static_cast<PimScroller*>(list().dateScroller());
    bar.layoutScroller();
    QPoint at(int(bar.divisions()[2].rect.x()), 12);
    while (at.x() < bar.width() && bar.dayIndexForPoint(at) != 20210303)
        at.rx() += 1;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(g_dayIndex, 20210303);
    EXPECT_EQ(window->header()->text(), QStringLiteral("March 3"));
    ASSERT_TRUE(container()->missingDayMark().has_value());
    EXPECT_EQ(int(container()->missingDayMark()->top()), viewOf(20220303)->geometry().bottom() + 1);

    // A day that has its entry shows no mark.
    controller().showDay(20210302);
    EXPECT_FALSE(container()->missingDayMark().has_value());
}

} // namespace
