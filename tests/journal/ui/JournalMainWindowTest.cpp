#include "JournalMainWindow.h"

#include "ActionRouter.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

TEST(JournalMainWindow, TitledAndCtrlQQuits) {
    JournalApplicationDelegate delegate;
    ActionRouter::setApplicationDelegate(&delegate);
    JournalMainWindow window;
    EXPECT_EQ(window.windowTitle(), "Tessly Duderud");
    ASSERT_FALSE(window.menuBar()->actions().isEmpty());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Ctrl+Q inside a running event loop must end it with exit code 0;
    // the watchdog ends it with 1 when nothing quits.
    QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    ActionRouter::setApplicationDelegate(nullptr);
}
