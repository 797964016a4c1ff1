// Keys typed on a real X server (through its XTEST extension) reach what a
// person means them for, with or without a window manager: a submenu
// opened by keys offers the commands the pointer's would.
// These run on a private Xvfb display through Qt's xcb platform (the
// journal_ui_x11 and journal_ui_wm tests); elsewhere they are skipped.
#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimViewModes.h"
#include "X11JournalFixture.h"
#include "XKeyboard.h"
#include "XPointer.h"
#include "alerts/MKAlert.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr uint32_t kUp = 0xff52;
constexpr uint32_t kDown = 0xff54;

class X11KeysReach : public X11Journal {
protected:
    void SetUp() override {
        X11Journal::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_keys.isReady()) << "the X server has no XTEST extension";
    }

    // The X server's keyboard goes to `x` and stays there a while: a window
    // manager that moves it on its own has done so by then, as it has
    // before a person's next key.
    static bool keyboardSettlesOn(xcb_window_t x) {
        QElapsedTimer total;
        total.start();
        QElapsedTimer steady;
        steady.start();
        while (total.elapsed() < 5000) {
            if (keyboardWindow() != x)
                steady.restart();
            else if (steady.elapsed() >= 300)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Entries for `days`, then the journal showing `current` as Same Day
    // Every Year does, with the keyboard on it.
    static void showDays(const QList<int32_t>& days, int32_t current) {
        for (const int32_t day : days) {
            if (!dateEntries().findDay(day))
                dateEntries().insert(std::make_unique<PimDateEntry>(day));
        }
        controller().showDay(current);
        ASSERT_EQ(g_dayIndex, current);
        ASSERT_NE(currentDayView(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QWidget* focus = QApplication::focusWidget();
            return focus && (focus == currentDayView() || currentDayView()->isAncestorOf(focus));
        }));
    }

    // The day the keyboard is on in the journal window: the framed day of
    // a month column, or the day whose view (or field) has it; 0 when none.
    static int32_t dayWithKeyboard() {
        for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (const auto* column = qobject_cast<const PimMonthView*>(w))
                return column->focusedDay();
            if (const auto* day = dynamic_cast<const PimDayView*>(w))
                return day->dayIndex();
        }
        return 0;
    }

    XKeyboard m_keys;
    XPointer m_pointer;
};

// Alt and the menu's letter open it, Down reaches the submenu, Right or
// Return opens that: each item is enabled as when the pointer opens the
// same submenu.
TEST_F(X11KeysReach, ASubmenuOpenedByKeysEnablesItsItemsAsThePointerDoes) {
    showDays({g_dayIndex}, g_dayIndex);
    const struct {
        const char* menu;
        uint32_t letter;
        const char* submenu;
        uint32_t opens;
        QStringList items;
    } cases[] = {
        {"Edit",
         'e',
         "Spelling",
         XKeyboard::Right,
         {"Show Spelling and Grammar", "Check Document Now", "Check Spelling While Typing"}},
        {"Entry",
         'n',
         "Add Relative Entry",
         XKeyboard::Return,
         {"Tomorrow", "Today", "Yesterday", "Two Days Ago"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.submenu);
        QMenu* top = menu(QString::fromLatin1(c.menu));
        ASSERT_NE(top, nullptr);
        QMenu* sub = nullptr;
        for (QAction* item : top->actions()) {
            if (item->menu() && plainTitle(item->text()) == QLatin1String(c.submenu))
                sub = item->menu();
        }
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(m_keys.tap(c.letter, {XKeyboard::AltL}));
        ASSERT_TRUE(QTest::qWaitFor([top] { return top->isVisible(); }));
        for (qsizetype step = 0;
             step < top->actions().size() && top->activeAction() != sub->menuAction(); ++step) {
            const QAction* before = top->activeAction();
            ASSERT_TRUE(m_keys.tap(kDown));
            ASSERT_TRUE(QTest::qWaitFor([top, before] { return top->activeAction() != before; }));
        }
        ASSERT_EQ(top->activeAction(), sub->menuAction());
        ASSERT_TRUE(m_keys.tap(c.opens));
        ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
        for (const QAction* item : sub->actions()) {
            if (item->isSeparator())
                continue;
            EXPECT_TRUE(c.items.contains(plainTitle(item->text()))) << item->text().toStdString();
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
        ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
        top->close();
        ASSERT_TRUE(QTest::qWaitFor([top, sub] { return !top->isVisible() && !sub->isVisible(); }));
    }
}

} // namespace
