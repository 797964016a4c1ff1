// The journal window's controls agree with what it shows: the View segments
// with the view mode, the tools with their commands, the date scroller with
// the current day, and the list with a day gone to that has no entry.
#include "window/PimWindowController.h"

#include "Responder.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "EncipheredJournal.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimGotoDialog.h"
#include "list/PimBaseContainerView.h"
#include "list/PimMonthContainerView.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "list/PimScroller.h"
#include "window/PimJournalWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// A started program with entries in a few months of 2023: 10, 14 and 20
// March, 2 and 28 November, 5 December.
class WindowControls : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {20230310, 20230314, 20230320, 20231102, 20231128, 20231205})
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
        g_dayIndex = 20230314;
        controller().setView(kViewSameDay);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    static PimJournalWindow& window() { return *controller().window(); }
    static MKToolbarView& toolbar() { return *window().toolbar(); }
    static MKToolbarSegments* segments() {
        for (const ToolbarTool& tool : toolbar().tools()) {
            if (auto* found = qobject_cast<MKToolbarSegments*>(tool.view.data()))
                return found;
        }
        return nullptr;
    }
    // Clicks a tab of the View segments: 0 Weekday, 1 Day, 2 Month, 3 Year.
    static void clickSegment(int tab) {
        MKToolbarSegments* view = segments();
        ASSERT_NE(view, nullptr);
        double x = 0;
        for (int k = 0; k < tab; ++k)
            x += view->tabWidths()[k];
        QTest::mouseClick(view, Qt::LeftButton, {},
                          QPoint(int(x + view->tabWidths()[tab] / 2), view->height() / 2));
    }
    static bool toolEnabled(const char* action) {
        const ToolbarTool* tool = toolbar().toolForAction(QString::fromLatin1(action));
        EXPECT_NE(tool, nullptr) << action;
        return tool && tool->isEnabled;
    }
    static void clickTool(const char* action) {
        const ToolbarTool* tool = toolbar().toolForAction(QString::fromLatin1(action));
        ASSERT_NE(tool, nullptr) << action;
        QTest::mouseClick(&toolbar(), Qt::LeftButton, {}, tool->rect.center().toPoint());
    }
    // The day views a person sees in the list.
    static QList<PimDayView*> visibleDays() {
        QList<PimDayView*> shown;
        const QRect list = window().scrollView()->contentRect().toRect();
        for (PimDayView* view : window().scrollView()->findChildren<PimDayView*>()) {
            if (view->isVisible() && list.intersects(view->geometry()))
                shown << view;
        }
        return shown;
    }
    // What the screen shows of `widget`, and what it would draw now.
    static QImage onScreen(QWidget& widget) {
        QCoreApplication::processEvents();
        const QPoint at = widget.mapTo(&window(), QPoint(0, 0));
        return window()
            .screen()
            ->grabWindow(window().winId(), at.x(), at.y(), widget.width(), widget.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    static QImage drawn(QWidget& widget) {
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(WindowControls, TheViewSegmentsShowTheViewModeWhateverChangedIt) {
    MKToolbarSegments* view = segments();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedTabIndex(), 1);

    // Year, then Entry > Add Relative Entry > Two Days Ago: the same-date view.
    clickSegment(3);
    EXPECT_EQ(g_viewMode, kViewYear);
    EXPECT_EQ(view->selectedTabIndex(), 3);
    QAction* twoDaysAgo = menuItem(QStringLiteral("Entry"), QStringLiteral("Two Days Ago"));
    ASSERT_NE(twoDaysAgo, nullptr);
    twoDaysAgo->trigger();
    EXPECT_EQ(g_viewMode, kViewSameDay);
    EXPECT_EQ(g_dayIndex, AddToDayIndex(TodayDayIndex(), 0, 0, -2));
    EXPECT_EQ(view->selectedTabIndex(), 1);

    // All Months, then a click on a day of a month.
    clickSegment(2);
    EXPECT_EQ(g_viewMode, kViewAllMonths);
    EXPECT_EQ(view->selectedTabIndex(), 2);
    auto* months = qobject_cast<PimMonthContainerView*>(window().scrollView()->containerView());
    ASSERT_NE(months, nullptr);
    PimMonthView* month = nullptr;
    for (PimMonthView* column : months->findChildren<PimMonthView*>()) {
        if (column->isVisible() && column->dayIndex() != 0)
            month = column;
    }
    ASSERT_NE(month, nullptr);
    const int32_t fifth = month->dayIndex() / 100 * 100 + 5;
    const QPoint day5 = PimMonthView::metrics().rowRect(5, month->width()).center().toPoint();
    ASSERT_EQ(month->dayForPoint(day5), fifth);
    QTest::mouseClick(month, Qt::LeftButton, {}, day5);
    EXPECT_EQ(g_viewMode, kViewSameDay);
    EXPECT_EQ(g_dayIndex, fifth);
    EXPECT_EQ(view->selectedTabIndex(), 1);

    // Modes without a tab of their own light none.
    controller().setView(kViewMonth);
    EXPECT_EQ(view->selectedTabIndex(), -1);
    controller().setView(kViewWeekday);
    EXPECT_EQ(view->selectedTabIndex(), 0);
}

TEST_F(WindowControls, PrintAndSaveToolsFollowTheirCommands) {
    QAction* print = menuItem(QStringLiteral("File"), QStringLiteral("Print…"));
    QAction* save = menuItem(QStringLiteral("File"), QStringLiteral("Save"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(save, nullptr);
    const auto agree = [&](bool printing, bool saving) {
        EXPECT_EQ(menuItem(QStringLiteral("File"), QStringLiteral("Print…"))->isEnabled(),
                  printing);
        EXPECT_EQ(toolEnabled("printJournal:"), printing);
        EXPECT_EQ(menuItem(QStringLiteral("File"), QStringLiteral("Save"))->isEnabled(), saving);
        EXPECT_EQ(toolEnabled("saveDocument:"), saving);
    };
    // How the Print tool looks.
    const auto printTool = [] {
        const ToolbarTool* tool = toolbar().toolForAction(QStringLiteral("printJournal:"));
        return tool ? toolbar().grab(tool->rect.toAlignedRect()).toImage() : QImage();
    };
    {
        SCOPED_TRACE("same-date view, nothing changed");
        agree(true, false);
    }
    const QImage enabledLook = printTool();
    clickSegment(2);
    {
        SCOPED_TRACE("month view");
        agree(false, false);
    }
    // A disabled tool is drawn faded.
    const QImage disabledLook = printTool();
    ASSERT_EQ(enabledLook.size(), disabledLook.size());
    int darker = 0;
    for (int y = 0; y < enabledLook.height(); ++y) {
        for (int x = 0; x < enabledLook.width(); ++x)
            darker += enabledLook.pixelColor(x, y).lightness() + 20 <
                              disabledLook.pixelColor(x, y).lightness()
                          ? 1
                          : 0;
    }
    EXPECT_GT(darker, 20);
    // A click on the disabled tool prints nothing.
    bool dialogOpened = false;
    QTimer::singleShot(50, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogOpened = true;
            modal->close();
        }
    });
    clickTool("printJournal:");
    QTest::qWait(80);
    EXPECT_FALSE(dialogOpened);

    clickSegment(1);
    controller().addEntryForDay(20230315);
    {
        SCOPED_TRACE("same-date view, changed");
        agree(true, true);
    }
    clickTool("saveDocument:");
    EXPECT_FALSE(g_dirty);
    {
        SCOPED_TRACE("saved");
        agree(true, false);
    }
    // While the password of the journal is awaited nothing may save or print.
    g_dirty = true;
    g_passwordPending = true;
    controller().updateViewTool();
    {
        SCOPED_TRACE("password awaited");
        agree(false, false);
    }
    g_passwordPending = false;
    g_dirty = false;
}

TEST_F(WindowControls, TheDateScrollerWorksAndLooksEnabledInTheMonthViews) {
    PimScrollView& list = *window().scrollView();
    auto* scroller = qobject_cast<PimScroller*>(list.dateScroller());
    ASSERT_NE(scroller, nullptr);
    for (const int32_t mode : {kViewAllMonths, kViewMonthEveryYear, kViewSameDay, kViewYear}) {
        SCOPED_TRACE(mode);
        controller().setView(mode);
        // Every month of the journal fits: nothing to scroll, but the title
        // still asks for a day and the divisions still go to theirs.
        EXPECT_TRUE(scroller->isEnabled());
        const QImage image = drawn(*scroller);
        // The title's darkest ink is nearer the active text colour than the
        // disabled one; a font's smoothing may leave no pixel at the colour
        // itself.
        const QColor text = scroller->palette().color(QPalette::Active, QPalette::Text);
        const QColor disabled = scroller->palette().color(QPalette::Disabled, QPalette::Text);
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        int nearest = distance(text, disabled);
        for (int x = 0; x < int(scroller->indicatorRect().width()); ++x) {
            for (int y = 0; y < image.height(); ++y)
                nearest = std::min(nearest, distance(image.pixelColor(x, y), text));
        }
        EXPECT_LT(nearest, distance(text, disabled) / 2);
    }
    controller().setView(kViewAllMonths);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PimGotoDialog*>(QApplication::activeModalWidget());
        asked = dialog != nullptr;
        if (dialog)
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(
                                  QDialogButtonBox::Cancel),
                              Qt::LeftButton);
    });
    QTest::mouseClick(scroller, Qt::LeftButton, {},
                      scroller->indicatorRect().center().toPoint());
    EXPECT_TRUE(asked);
}

TEST_F(WindowControls, TheDateScrollerTitleFollowsATypedDate) {
    controller().showDay(20230314);
    QScrollBar& scroller = *window().scrollView()->dateScroller();
    QTest::qWait(20);
    EXPECT_EQ(onScreen(scroller), drawn(scroller));
    ASSERT_NO_FATAL_FAILURE(typeCurrentDate(QStringLiteral("7/4/2023")));
    ASSERT_EQ(g_dayIndex, 20230704);
    EXPECT_EQ(controller().viewModeString(), QStringLiteral("July 4"));
    // What the screen shows is the scroller as it draws itself now: the new
    // title and the new day's mark.
    EXPECT_EQ(onScreen(scroller), drawn(scroller));
}

TEST_F(WindowControls, GoToADayWhoseGroupHasNoEntryShowsOnlyItsMark) {
    PimPrefController::sharedInstance().setSortDescending(true);
    controller().showDay(20231128);
    ASSERT_NE(controller().currentDayView(), nullptr);
    controller().currentDayView()->setFocus();

    QDate started;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PimGotoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        started = dialog->date();
        dialog->setDate(QDate(2023, 12, 1));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QAction* item = menuItem(QStringLiteral("View"), QStringLiteral("Go to Date…"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(started, QDate(2023, 11, 28));

    // No 1 December in any year: no day of another date under its title,
    // the mark of the missing day alone.
    EXPECT_EQ(g_viewMode, kViewSameDay);
    EXPECT_TRUE(controller().dayIndexes().isEmpty());
    EXPECT_EQ(controller().placeOfMissingDay(), std::optional<uint64_t>(0));
    // The day gone to stays current: the header names it and the date
    // scroller marks it.
    EXPECT_EQ(g_dayIndex, 20231201);
    EXPECT_EQ(window().header()->text(), QStringLiteral("December 1"));
    auto* scroller = qobject_cast<PimScroller*>(window().scrollView()->dateScroller());
    ASSERT_NE(scroller, nullptr);
    scroller->layoutScroller();
    const PimScroller::Division& december = scroller->divisions().back();
    EXPECT_NEAR(scroller->currentRect().x(), december.rect.x() - 1, 0.5);
    // No day is drawn: no empty day, no stray arrow.
    EXPECT_TRUE(visibleDays().isEmpty());

    // Before the first entry too; a day with an entry is shown as ever.
    controller().showDay(20200101);
    EXPECT_TRUE(controller().dayIndexes().isEmpty());
    controller().showDay(20231102);
    EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{20231102});
    EXPECT_EQ(g_dayIndex, 20231102);
}

} // namespace
