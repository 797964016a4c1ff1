// Closing a sheet gives the keyboard back to the journal window, also on an X
// server without a window manager, where nothing else would: the window's
// shortcuts and menus work again at once. These run on a private Xvfb display
// through Qt's xcb platform (the journal_ui_x11 test); elsewhere they are
// skipped.
#include "X11JournalFixture.h"
#include "day/PimImageDialog.h"
#include "print/PimPageSetupDialog.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <functional>

namespace {

using X11Sheets = X11Journal;

TEST_F(X11Sheets, TheJournalWindowTakesTheKeyboardBackAndItsCommandsWork) {
    ASSERT_TRUE(currentDayView());
    const struct {
        const char* name;
        std::function<QDialog*()> open;
        std::function<void(QDialog&)> close;
        const char* enabled; // a command of the window that must work afterwards
    } cases[] = {
        {"page setup, cancelled",
         [] {
             controller().runPageLayout();
             return window()->findChild<PimPageSetupDialog*>();
         },
         [](QDialog& d) { d.reject(); }, "export:"},
        {"page setup, accepted",
         [] {
             controller().runPageLayout();
             return window()->findChild<PimPageSetupDialog*>();
         },
         [](QDialog& d) { d.accept(); }, "printJournal:"},
        {"picture, cancelled", [] { return PimImageDialog::editImage(*currentDayView()); },
         [](QDialog& d) { static_cast<PimImageDialog&>(d).handleCancel(); }, "runPageLayout:"},
        {"picture, accepted", [] { return PimImageDialog::editImage(*currentDayView()); },
         [](QDialog& d) { static_cast<PimImageDialog&>(d).handleOK(); }, "printJournal:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        // The sheet has the keyboard, as when a person opened it: the X
        // server gave it, and Qt has taken the news (a person's key or click
        // comes after it). qWaitForWindowActive alone would not do: a sheet
        // counts as active while its owner has the keyboard.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        const auto dialogWindow = xcb_window_t(dialog->winId());
        ASSERT_TRUE(QTest::qWaitFor([dialogWindow] { return keyboardWindow() == dialogWindow; }));
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        c.close(*dialog);
        const auto journalWindow = xcb_window_t(window()->winId());
        EXPECT_TRUE(QTest::qWaitFor([journalWindow] { return keyboardWindow() == journalWindow; }));
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
        QAction* item = menuItem(c.enabled);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([] { return !window()->findChild<QDialog*>(); }));
    }
}

} // namespace
