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
#include "XKeyboard.h"
#include "XLayout.h"
#include "alerts/MKAlert.h"
#include "alerts/MKAside.h"
#include "dialogs/PimHelp.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <vector>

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

    // The built-in help window, showing its first topic.
    static QWidget* helpWindow() {
        SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
        showHelpTopic(HelpTopic::Welcome);
        return MKKorvelHelpWC::builtInHelpWindow();
    }

    // The help window, and `other` shown as a third window, so that the
    // cycle's direction shows.
    static QWidget* helpWindowBeside(QMainWindow& other) {
        QWidget* help = helpWindow();
        other.resize(200, 100);
        other.show();
        return help;
    }

    // The windows' order from the back to the front, the way the keys go
    // and the window that comes: Ctrl brings the back-most forward, Ctrl and
    // Shift the one just behind the front one.
    struct Cycle {
        const char* from;
        std::vector<QWidget*> order;
        bool backwards;
        QWidget* comes;
    };

    // Keeps the layout the display has in `m_original`, then sets US
    // English, where the key above Tab and the first letter key of the
    // bottom row are found by what they type, in the X server's map.
    void findKeysInUsEnglish() {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            << "setxkbmap sets the layouts (scripts/install-deps.sh installs it)";
        m_original = CurrentKeyboardLayout();
        ASSERT_FALSE(m_original.isEmpty());
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        const XKeyboard keyboard;
        ASSERT_TRUE(keyboard.isReady());
        m_aboveTab = keyboard.keycodeOf('`');
        m_letter = keyboard.keycodeOf('z');
        ASSERT_NE(m_aboveTab, 0);
        ASSERT_NE(m_letter, 0);
    }

    // Ctrl with the key above Tab, and Shift when `backwards`.
    void pressAboveTab(bool backwards) const {
        press(QStringLiteral("ctrl+%1%2")
                  .arg(QLatin1String(backwards ? "shift+" : ""))
                  .arg(m_aboveTab)
                  .toLatin1()
                  .constData());
    }

    QString m_original;
    uint8_t m_aboveTab = 0;
    uint8_t m_letter = 0;
};

// Three windows, so that the direction shows: Ctrl+Shift+` brings the
// window just behind the front one forward, Ctrl+` the back-most.
TEST_F(X11WindowCycle, EachKeyCyclesOnceFromTheJournalAndFromTheHelpWindow) {
    QMainWindow other;
    QWidget* help = helpWindowBeside(other);
    ASSERT_NE(help, nullptr);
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

// The window cycle's keys are the key above Tab with Ctrl, or with Ctrl and
// Shift, whatever the keyboard's layout types with it, as on the desktops:
// ` in US English, a dead ^ in German (whose composing takes Ctrl+^ in), ;
// in Hebrew, which has no `, and ² in French; from the program's windows and
// from a window shown aside alike, where the layout makes it no shortcut the
// window lists.
TEST_F(X11WindowCycle, TheKeyAboveTabCyclesWhateverTheLayout) {
    QMainWindow other;
    QWidget* help = helpWindowBeside(other);
    ASSERT_NE(help, nullptr);
    const struct {
        const char* layout;
        // What the first letter key of the bottom row types.
        const char* letter;
        // The layout makes Ctrl with the key a shortcut of the journal
        // window's, which runs instead: Ctrl+; (Check Document Now) in
        // Hebrew.
        bool journalShortcut;
    } layouts[] = {
        {"us", "z", false},
        {"de", "y", false},
        {"il", "\u05d6", true},
        {"fr", "w", false},
    };
    ASSERT_NO_FATAL_FAILURE(findKeysInUsEnglish());
    // A window shown aside, which has the keys of its own while it waits.
    MKAlert::sharedInstance().showAlertAside(QStringLiteral("Visit Website failed."), QString());
    QWidget* aside = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && IsShownAside(window))
            aside = window;
    }
    ASSERT_NE(aside, nullptr);
    QWidget* const journalWindow = journal();
    const Cycle cycles[] = {
        {"the journal window", {aside, &other, help, journalWindow}, true, help},
        {"the journal window", {help, aside, &other, journalWindow}, false, help},
        {"the help window", {&other, aside, journalWindow, help}, true, journalWindow},
        {"the help window", {aside, &other, journalWindow, help}, false, aside},
        {"the window aside", {&other, journalWindow, help, aside}, true, help},
        {"the window aside", {&other, help, journalWindow, aside}, false, &other},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        ASSERT_TRUE(activate(journalWindow));
        ASSERT_TRUE(UseKeyboardLayout(QStringLiteral("-layout %1").arg(QLatin1String(l.layout)),
                                      m_letter, QString::fromUtf8(l.letter)));
        for (const Cycle& c : cycles) {
            SCOPED_TRACE(std::string(c.backwards ? "Ctrl+Shift" : "Ctrl") + " with the key from " +
                         c.from);
            for (QWidget* window : c.order)
                ASSERT_TRUE(activate(window));
            pressAboveTab(c.backwards);
            QWidget* const comes =
                l.journalShortcut && !c.backwards && c.order.back() == journalWindow ? journalWindow
                                                                                     : c.comes;
            EXPECT_TRUE(QTest::qWaitFor([comes] { return QApplication::activeWindow() == comes; }));
        }
    }
    aside->close();
    // The layout the display had again, for the tests after.
    ASSERT_TRUE(activate(journalWindow));
    const auto had = std::find_if(std::begin(layouts), std::end(layouts), [this](const auto& l) {
        return m_original == QStringLiteral("-layout %1").arg(QLatin1String(l.layout));
    });
    ASSERT_NE(had, std::end(layouts))
        << "the display had another layout: " << m_original.toStdString();
    EXPECT_TRUE(UseKeyboardLayout(m_original, m_letter, QString::fromUtf8(had->letter)));
}

// A shortcut the program lists works under every layout: where the layout
// makes the key above Tab the key of one (it types 0 in Hungarian, whose
// digit row has no other 0, and Ctrl+0 is Fields > All Fields), that
// shortcut runs and the window stays in front; with the keys it makes no
// shortcut's, the window cycle comes.
TEST_F(X11WindowCycle, TheKeyAboveTabRunsTheShortcutTheLayoutMakesItInstead) {
    QMainWindow other;
    QWidget* help = helpWindowBeside(other);
    ASSERT_NE(help, nullptr);
    ASSERT_NO_FATAL_FAILURE(findKeysInUsEnglish());
    ASSERT_EQ(m_original, QStringLiteral("-layout us"));
    QWidget* const journalWindow = journal();
    const struct {
        const char* layout;
        // What the first letter key of the bottom row types.
        const char* letter;
        bool shift;
        // The window that comes forward; the journal window when the
        // shortcut runs instead.
        QWidget* comes;
    } cases[] = {
        {"hu", "y", false, journalWindow},
        {"hu", "y", true, help},
        {"us", "z", false, &other},
        {"us", "z", true, help},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shift ? "Ctrl+Shift" : "Ctrl") + " with the key under " +
                     c.layout);
        ASSERT_TRUE(activate(journalWindow));
        ASSERT_TRUE(UseKeyboardLayout(QStringLiteral("-layout %1").arg(QLatin1String(c.layout)),
                                      m_letter, QString::fromUtf8(c.letter)));
        for (QWidget* window : {static_cast<QWidget*>(&other), help, journalWindow})
            ASSERT_TRUE(activate(window));
        menuItem("showFirstLine:")->trigger();
        const uint32_t firstLine = controller().fieldMask();
        ASSERT_NE(firstLine, 0U);
        pressAboveTab(c.shift);
        if (c.comes == journalWindow) {
            EXPECT_TRUE(QTest::qWaitFor([] { return controller().fieldMask() == 0; }))
                << "Fields > All Fields did not run";
            EXPECT_EQ(QApplication::activeWindow(), journalWindow);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&c] { return QApplication::activeWindow() == c.comes; }));
            EXPECT_EQ(controller().fieldMask(), firstLine);
        }
    }
    // The layout the display had again, for the tests after.
    ASSERT_TRUE(activate(journalWindow));
    EXPECT_TRUE(UseKeyboardLayout(m_original, m_letter, QStringLiteral("z")));
}

} // namespace
