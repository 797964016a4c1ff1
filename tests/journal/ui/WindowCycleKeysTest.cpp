// Cycling through the windows from a real keyboard: the keys come from the
// X server's test extension (xdotool) as a person's key presses do, so they
// go through Qt's keyboard map and its shortcut matching, which a key event
// made inside the program would skip. These run on a private Xvfb display
// through Qt's xcb platform (the journal_ui_x11 test); elsewhere they are
// skipped.
#include "HelpState.h"
#include "HelpTopics.h"
#include "JournalAppFixture.h"
#include "MKKorvelHelpWC.h"
#include "dialogs/PimHelp.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

class X11WindowCycle : public JournalApp {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        JournalApp::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool sends the key presses (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(startWithEmptyJournal());
    }

    // Presses `keys` (xdotool's names, "ctrl+shift+grave") on the X server's
    // keyboard, into whichever window has it.
    static void press(const char* keys) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("key"), QString::fromLatin1(keys)}),
                  0);
    }

    static bool activate(QWidget* window) {
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) &&
               QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    static QWidget* journal() { return controller().window(); }
};

// Three windows, so that the direction shows: Ctrl+Shift+` brings the
// window just behind the front one forward, Ctrl+` the back-most.
TEST_F(X11WindowCycle, EachKeyCyclesOnceFromTheJournalAndFromTheHelpWindow) {
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    showHelpTopic(HelpTopic::Welcome);
    QWidget* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    QMainWindow other;
    other.resize(200, 100);
    other.show();
    QWidget* const journalWindow = journal();
    const struct {
        QWidget* front;
        QWidget* second;
        QWidget* back;
        const char* keys;
        QWidget* comes;
    } cases[] = {
        {journalWindow, help, &other, "ctrl+shift+grave", help},
        {journalWindow, &other, help, "ctrl+grave", help},
        {help, journalWindow, &other, "ctrl+shift+grave", journalWindow},
        {help, &other, journalWindow, "ctrl+grave", journalWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.front == help ? " from the help window" : ""));
        for (QWidget* window : {c.back, c.second, c.front})
            ASSERT_TRUE(activate(window));
        press(c.keys);
        EXPECT_TRUE(QTest::qWaitFor([&c] { return QApplication::activeWindow() == c.comes; }));
    }
}

} // namespace
