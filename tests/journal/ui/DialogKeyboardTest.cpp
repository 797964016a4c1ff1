// Closing a sheet gives the keyboard back to the journal window, also on an X
// server without a window manager, where nothing else would: the window's
// shortcuts and menus work again at once. These run on a private Xvfb display
// through Qt's xcb platform (the journal_ui_x11 test); elsewhere they are
// skipped.
#include "DayIndex.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "print/PimPageSetupDialog.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

class X11Sheets : public JournalApp {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server without a window manager";
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        movePointerOverWindow();
    }

    static xcb_connection_t* connection() {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    // The pointer moves over the journal window, as a person's hand does
    // before opening a sheet: the X server's own events then tell Qt the
    // time, without which the server would ignore its keyboard requests.
    static void movePointerOverWindow() {
        struct Moves : QObject {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* event) override {
                seen = seen || event->type() == QEvent::MouseMove;
                return false;
            }
        } moves;
        window()->windowHandle()->installEventFilter(&moves);
        for (const QPoint at : {QPoint(40, 40), QPoint(60, 60)})
            xcb_warp_pointer(connection(), XCB_WINDOW_NONE, xcb_window_t(window()->winId()), 0, 0,
                             0, 0, int16_t(at.x()), int16_t(at.y()));
        xcb_flush(connection());
        ASSERT_TRUE(QTest::qWaitFor([&moves] { return moves.seen; }));
        window()->windowHandle()->removeEventFilter(&moves);
    }

    static QWidget* window() { return controller().window(); }

    // The window the X server sends key presses to, whatever Qt believes.
    static xcb_window_t keyboardWindow() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return focus;
    }

    static PimDayView* currentDayView() {
        const auto* days = qobject_cast<PimDayContainerView*>(
            controller().window()->scrollView()->containerView());
        return days ? days->dayViewForDayIndex(g_dayIndex) : nullptr;
    }
};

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
