// The list of days as a person changes it: a day moved to another date, a
// day added while another year is shown, a group of days without an entry,
// and the day that has the keyboard: the list shows its days in order, the
// day it names among them, and the marked field is where typing goes.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimBaseContainerView.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

class DayListOrder : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        PimPrefController::sharedInstance().setSortDescending(true);
        controller().setFieldMask(0);
        controller().window()->resize(1000, 800);
    }

    static void useJournal(std::initializer_list<int32_t> days) {
        dateEntries().clear();
        for (const int32_t day : days)
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
    }
    static PimScrollView& list() { return *controller().window()->scrollView(); }
    static const PimDayContainerView* container() {
        return qobject_cast<const PimDayContainerView*>(list().containerView());
    }
    // The days the list's views stand for, from the top.
    static QList<int32_t> shownDays() {
        QList<int32_t> days;
        const PimBaseContainerView* views = list().containerView();
        for (uint64_t position = 0; position < views->entryCount(); ++position)
            days.append(views->dayAtPosition(position));
        return days;
    }
    static QList<int32_t> daysOfMode(int32_t mode, int32_t day) {
        return SelectDaysForMode(dateEntries(), mode, day, true);
    }
    // Whether the day's view is in sight in the list.
    static bool inSight(int32_t day) {
        const qsizetype index = controller().dayIndexes().indexOf(day);
        return index >= 0 && int64_t(list().position(true)) <= index &&
               list().lastVisible(true) >= index && dayView(day) != nullptr;
    }
    // Types in one day's Events, clicks another day's name of Gifts (with
    // another window active meanwhile when `fromAnotherWindow`) and types.
    static void clickAnotherDaysFieldName(bool fromAnotherWindow);
    static bool holdsKeyboard(const QWidget* view) {
        const QWidget* focused = QApplication::focusWidget();
        return view && focused && (focused == view || view->isAncestorOf(focused));
    }
};

TEST_F(DayListOrder, ADayMovedToAnotherDateStandsInItsNewPlaceInEveryView) {
    const struct {
        const char* what;
        int32_t mode;
        std::initializer_list<int32_t> journal;
        int32_t from;
        const char* typed;
        int32_t to;
    } cases[] = {
        {"Year, earlier in the year", kViewYear,
         {20190301, 20190305, 20190309, 20190310, 20190320}, 20190310, "3/3/2019", 20190303},
        {"Year, into another year", kViewYear,
         {20190301, 20190310, 20200101, 20200601}, 20190310, "3/3/2020", 20200303},
        {"Same Day Every Year", kViewSameDay,
         {20160303, 20170303, 20180303, 20190303, 20200303}, 20190303, "3/3/2027", 20270303},
        {"Month", kViewMonth, {20210302, 20210310, 20210320}, 20210320, "3/1/2021", 20210301},
        {"Same Weekday", kViewWeekday,
         {20210303, 20210310, 20210317, 20210324}, 20210303, "3/31/2021", 20210331},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useJournal(c.journal);
        g_dayIndex = c.from;
        controller().setView(c.mode);
        ASSERT_NO_FATAL_FAILURE(typeCurrentDate(QString::fromLatin1(c.typed)));
        ASSERT_NE(dateEntries().findDay(c.to), nullptr);
        EXPECT_EQ(g_dayIndex, c.to);
        // The days of the moved day's group, in order, and the list shows
        // them as they are.
        EXPECT_EQ(controller().dayIndexes(), daysOfMode(c.mode, c.to));
        EXPECT_EQ(shownDays(), controller().dayIndexes());
        EXPECT_EQ(controller().window()->header()->text(), ViewModeString(c.mode, c.to, false));
        EXPECT_TRUE(inSight(c.to));
        // The keyboard is with the moved day, which the list marks.
        EXPECT_TRUE(holdsKeyboard(dayView(c.to)));
    }
}

TEST_F(DayListOrder, AddEntryShowsTheNewDayAmongTheDaysOfItsYear) {
    useJournal({20250501, 20250601, 20250702, 20260110, 20260120});
    PimAppController::sharedInstance().setLastEntryDay(20260120);
    g_dayIndex = 20250601;
    controller().setView(kViewYear);
    ASSERT_EQ(controller().window()->header()->text(), QStringLiteral("2025"));
    QAction* add = menuItem("addEntry:");
    ASSERT_NE(add, nullptr);
    add->trigger();
    ASSERT_NE(dateEntries().findDay(20260121), nullptr);
    EXPECT_EQ(g_dayIndex, 20260121);
    EXPECT_EQ(controller().window()->header()->text(), QStringLiteral("2026"));
    EXPECT_EQ(controller().dayIndexes(), (QList<int32_t>{20260121, 20260120, 20260110}));
    EXPECT_EQ(shownDays(), controller().dayIndexes());
    EXPECT_TRUE(inSight(20260121));
    EXPECT_TRUE(holdsKeyboard(dayView(20260121)));
}

TEST_F(DayListOrder, AGroupWithoutAnEntryShowsItsMarkAloneUnderItsTitle) {
    // A young journal: two days in December 2026, a Sunday and a Monday.
    useJournal({20261213, 20261214});
    controller().window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller().window()));
    const struct {
        int32_t mode;
        int32_t day;
        const char* title;
    } cases[] = {
        {kViewSameDay, 20260630, "June 30"},
        {kViewWeekday, 20261215, "Tuesday"},
        {kViewMonth, 20260615, "June 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        g_dayIndex = 20261213;
        controller().setView(c.mode);
        // Go to Date, and the date scroller, name the day (the month
        // scroller starts at the journal's first month).
        for (const bool scroller : {false, true}) {
            if (scroller && c.mode == kViewMonth)
                continue;
            SCOPED_TRACE(scroller ? "the date scroller" : "Go to Date");
            if (scroller) {
                controller().showDay(20261213);
                list().scrollTo(int64_t(PositionForDay(c.mode, c.day)), false);
            } else {
                controller().showDay(c.day);
            }
            EXPECT_EQ(controller().window()->header()->text(), QString::fromLatin1(c.title));
            EXPECT_TRUE(controller().dayIndexes().isEmpty());
            EXPECT_TRUE(shownDays().isEmpty());
            EXPECT_EQ(dayView(20261213), nullptr);
            EXPECT_EQ(controller().placeOfMissingDay(), std::optional<uint64_t>(0));
            ASSERT_TRUE(container()->missingDayMark().has_value());
            EXPECT_EQ(int(container()->missingDayMark()->top()), 0);
        }
    }
    // A group with its day shows it, without the mark.
    controller().setView(kViewSameDay);
    controller().showDay(20261213);
    EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{20261213});
    EXPECT_FALSE(container()->missingDayMark().has_value());
}

// The current day (which the list marks) and the day view with the keyboard
// (where typing goes) are the same after a click on another day's field name,
// also when the click is what brings the window back: X delivers that click
// before the window has the keyboard again, and the first day's edit, ended
// then, made its day current and took the keyboard back.
void DayListOrder::clickAnotherDaysFieldName(bool fromAnotherWindow) {
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    useJournal({20210301, 20210305});
    g_dayIndex = 20210305;
    controller().setView(kViewYear);
    controller().window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    PimDayView* first = dayView(20210305);
    PimDayView* second = dayView(20210301);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->layout().slots[kFieldEvents]);
    ASSERT_TRUE(second->layout().slots[kFieldGifts]);

    // Typing in the first day's Events, then a click on the other day's
    // name of Gifts, above its cell.
    QTest::mouseClick(first, Qt::LeftButton, {},
                      first->layout().slots[kFieldEvents]->rect.center().toPoint());
    ASSERT_NE(first->fieldEditor(), nullptr);
    QTest::keyClicks(first->fieldEditor(), QStringLiteral("Parade"));
    if (fromAnotherWindow) {
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    }
    const QRectF name =
        LabelRectForField(second->layout().slots[kFieldGifts]->rect, g_smallLineHeight);
    QTest::mouseClick(second, Qt::LeftButton, {}, name.center().toPoint());
    if (fromAnotherWindow) {
        elsewhere.hide();
        controller().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    }
    EXPECT_EQ(dateEntries().findDay(20210305)->fieldValue(kFieldEvents), QStringLiteral("Parade"));

    // The mark and the keyboard are on the same day and field.
    EXPECT_EQ(g_dayIndex, 20210301);
    EXPECT_EQ(second->focusField(), int32_t(kFieldGifts));
    ASSERT_TRUE(holdsKeyboard(second));
    // The first key goes where the keyboard is and opens the marked field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("F"));
    ASSERT_NE(second->fieldEditor(), nullptr);
    QTest::keyClicks(second->fieldEditor(), QStringLiteral("air"));
    QTest::keyClick(second->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(dateEntries().findDay(20210301)->fieldValue(kFieldGifts), QStringLiteral("Fair"));
    EXPECT_EQ(dateEntries().findDay(20210305)->fieldValue(kFieldEvents), QStringLiteral("Parade"));
}

TEST_F(DayListOrder, AClickOnAnotherDaysFieldNameMarksItThereAndTypingGoesThere) {
    clickAnotherDaysFieldName(false);
}

TEST_F(DayListOrder, AClickThatBringsTheWindowBackPutsTheMarkAndTheKeyboardOnOneDay) {
    clickAnotherDaysFieldName(true);
}

} // namespace
