// The journal window and its dialogs open inside the screen's available area
// with the frame a window manager adds. These run on a private Xvfb display
// with openbox (the journal_ui_wm test); elsewhere they are skipped.
#include "JournalAppFixture.h"
#include "XWindowManager.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

class WindowFit : public JournalApp {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        ASSERT_TRUE(WaitForWindowManager(20000)) << "the window manager did not come";
        if (!WindowManagerRuns())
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
