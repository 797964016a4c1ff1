#include "dialogs/PimGotoDialog.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "ScopedLog.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the Go to dialog once it is up and waiting.
void whenDialogShows(std::function<void(PimGotoDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<PimGotoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void click(PimGotoDialog& dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

TEST(PimGotoDialog, ShowsTheDayItStartsFromAndCancelGivesNoDay) {
    const ScopedSettingsFolder settings;
    const ScopedLog log;
    PimPrefController::sharedInstance().setDidShowHelp(false);
    QDate shown;
    bool calendar = false;
    QDate first, last;
    bool openAfterHelp = false;
    whenDialogShows([&](PimGotoDialog& dialog) {
        shown = dialog.dateEdit()->date();
        calendar = dialog.dateEdit()->calendarPopup();
        first = dialog.dateEdit()->minimumDate();
        last = dialog.dateEdit()->maximumDate();
        QTest::mouseClick(dialog.helpButton(), Qt::LeftButton);
        openAfterHelp = dialog.isVisible();
        click(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(PimGotoDialog::getGotoDay(20240229), 0);
    EXPECT_EQ(shown, QDate(2024, 2, 29));
    EXPECT_TRUE(calendar);
    EXPECT_EQ(first, QDate(1900, 1, 1));
    EXPECT_EQ(last, QDate(2100, 12, 31));
    // The help button leaves the dialog up and, with no guide to show, logs.
    EXPECT_TRUE(openAfterHelp);
    EXPECT_TRUE(log.text().contains("Can't load help file")) << log.text().toStdString();
    EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
}

TEST(PimGotoDialog, OKGivesTheChosenDayAndTheRangeHoldsTypedDates) {
    const struct {
        QDate typed;
        int32_t day;
    } cases[] = {
        {QDate(2025, 12, 31), 20251231},
        {QDate(1900, 1, 1), 19000101},
        {QDate(1850, 6, 1), 19000101}, // before the range: its first day
        {QDate(2200, 1, 1), 21001231}, // after it: its last day
    };
    for (const auto& c : cases) {
        whenDialogShows([&](PimGotoDialog& dialog) {
            dialog.setDate(c.typed);
            click(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(PimGotoDialog::getGotoDay(20240229), c.day) << c.typed.toString().toStdString();
    }
}

class GotoCommand : public JournalApp {};

TEST_F(GotoCommand, TheMenuItemShowsTheChosenDay) {
    ASSERT_TRUE(startWithEmptyJournal());
    for (const int32_t day : {20210301, 20210305})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    g_dayIndex = 20210301;
    controller().setView(kViewYear);

    QAction* item = nullptr;
    for (QAction* top : controller().window()->menuBar()->actions()) {
        for (QAction* a : top->menu() ? top->menu()->actions() : QList<QAction*>()) {
            if (ActionRouter::actionOf(a) == QLatin1String("gotoDay:")) {
                ActionRouter::validateMenu(top->menu());
                item = a;
            }
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Go to Date…"));
    ASSERT_TRUE(item->isEnabled());

    // Cancel moves nothing.
    whenDialogShows([](PimGotoDialog& dialog) { click(dialog, QDialogButtonBox::Cancel); });
    item->trigger();
    EXPECT_EQ(g_dayIndex, 20210301);
    // The offscreen platform does not hand activation back when a dialog closes.
    controller().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));

    QDate shown;
    whenDialogShows([&](PimGotoDialog& dialog) {
        shown = dialog.date();
        dialog.setDate(QDate(2021, 3, 5));
        click(dialog, QDialogButtonBox::Ok);
    });
    item->trigger();
    EXPECT_EQ(shown, QDate(2021, 3, 1));
    EXPECT_EQ(g_dayIndex, 20210305);
    EXPECT_TRUE(controller().dayIndexes().contains(20210305));
}

} // namespace
