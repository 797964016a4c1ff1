// The journal window and its dialogs open inside the screen's available area
// with the frame a window manager adds. These run on a private Xvfb display
// with openbox (the journal_ui_wm test); elsewhere they are skipped.
#include "JournalAppFixture.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Whether a window manager has announced itself on the display.
bool windowManagerRuns() {
    xcb_connection_t* connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = property && xcb_get_property_value_length(property) > 0;
    std::free(property);
    std::free(atom);
    return runs;
}

class WindowFit : public JournalApp {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        if (!QTest::qWaitFor(windowManagerRuns))
            GTEST_SKIP() << "no window manager runs on the display";
        JournalApp::SetUp();
    }
};

TEST_F(WindowFit, TheFirstWindowAndItsFrameLieInsideTheAvailableArea) {
    ASSERT_TRUE(start());
    QWidget* window = controller().window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect visible = window->screen()->availableGeometry();
    // The window manager frames the window, then the frame is fitted in.
    EXPECT_TRUE(
        QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visible.contains(window->frameGeometry()); }))
        << "frame " << window->frameGeometry().y() << " + " << window->frameGeometry().height()
        << " on " << visible.height();
    // Most of the screen's height is used, as the first size means it to.
    EXPECT_GT(window->frameGeometry().height(), visible.height() * 9 / 10);
}

} // namespace
