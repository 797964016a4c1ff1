// The keyboard is never lost: keys typed on a real X server (through its
// XTEST extension) stay inside the Customize Toolbar panel while it shows,
// closing the help window, the about box, the Fonts panel or the update
// and news checks gives the journal window the keyboard back, and Ctrl+Q
// quits from every window (Customize Toolbar too), with or without a window
// manager; in the about box one Tab reaches each link and Return follows
// the link that has the keyboard, the first one as soon as the box opens.
// Cancel at the quit question leaves the keyboard in Customize Toolbar where
// it was.
#include "AccessibleEvents.h"
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "Defaults.h"
#include "HelpState.h"
#include "JournalState.h"
#include "MKAboutController.h"
#include "MKKorvelHelpWC.h"
#include "NotificationCenter.h"
#include "OpenedLinks.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "X11JournalFixture.h"
#include "XKeyboard.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

// Steps run in turn from the event loop, each once its condition holds, so
// that they go on inside the loop of a window that runs modally. Windows
// still open after 20 seconds are closed, so that a failing test ends.
class Steps : public QObject {
public:
    struct Step {
        std::function<bool()> when;
        std::function<void()> then;
    };

    explicit Steps(QList<Step> steps) : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(20);
        m_elapsed.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    void tick() {
        if (!m_steps.isEmpty() && m_steps.front().when()) {
            const Step step = m_steps.takeFirst();
            step.then();
        }
        if (m_elapsed.elapsed() < 20000)
            return;
        m_steps.clear();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
};

class X11Keyboard : public X11JournalKeys {
protected:


    // The window other than the journal window that has the keyboard, as
    // the X server and Qt see it; null while there is none.
    static QWidget* otherWindowWithKeyboard() {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == window() || !active->windowHandle())
            return nullptr;
        return keyboardWindow() == xcb_window_t(active->winId()) ? active : nullptr;
    }

    // The journal window has the keyboard, and a key typed reaches it:
    // F10 opens the menu bar.
    void expectJournalWindowTakesKeys() {
        EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(window()->winId())));
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
        ASSERT_TRUE(m_keys.tap(XKeyboard::F10));
        QMenu* file = menu(QStringLiteral("File"));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
        file->close();
    }

    static MKToolbarEditView* panel() {
        return controller().window()->toolbar()->customizingView();
    }

    // Where the keyboard is in the panel: "palette", "default set",
    // "pop-up", "Done", or "outside".
    static QString panelStop() {
        MKToolbarEditView* shown = panel();
        const QWidget* focus = QApplication::focusWidget();
        if (!shown || !focus)
            return QStringLiteral("outside");
        if (focus == shown)
            return shown->focusedPart() == MKToolbarEditView::DefaultSet
                       ? QStringLiteral("default set")
                       : QStringLiteral("palette");
        if (focus == shown->modePopup())
            return QStringLiteral("pop-up");
        if (focus == shown->doneButton())
            return QStringLiteral("Done");
        return QStringLiteral("outside");
    }

};

TEST_F(X11Keyboard, TabStaysInsideCustomizeToolbarAndEscapeEndsIt) {
    // View › Customize Toolbar… from the keyboard, as a person opens it.
    ASSERT_TRUE(m_keys.tap('v', {XKeyboard::AltL}));
    QMenu* view = menu(QStringLiteral("View"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    QAction* customize = menuItem("customizeToolbar:");
    ASSERT_NE(customize, nullptr);
    view->setActiveAction(customize);
    ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    ASSERT_TRUE(QTest::qWaitFor([] { return panel() != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([] { return panelStop() == QLatin1String("palette"); }));

    const struct {
        bool back;
        const char* reaches;
    } presses[] = {
        {false, "default set"}, {false, "pop-up"}, {false, "Done"},        {false, "palette"},
        {false, "default set"}, {true, "palette"}, {true, "Done"},         {true, "pop-up"},
        {true, "default set"},  {true, "palette"}, {false, "default set"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.reaches);
        ASSERT_TRUE(press.back ? m_keys.tap(XKeyboard::Tab, {XKeyboard::ShiftL})
                               : m_keys.tap(XKeyboard::Tab));
        EXPECT_TRUE(QTest::qWaitFor([&press] { return panelStop() == press.reaches; }))
            << "the keyboard is " << panelStop().toStdString();
    }

    // Typed from each stop, nothing reaches a day hidden behind the panel.
    for (int stop = 0; stop < 4; ++stop) {
        ASSERT_TRUE(m_keys.type(QStringLiteral("SHEETLEAK")));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
    }
    ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
    ASSERT_TRUE(QTest::qWaitFor([] { return panelStop() == QLatin1String("pop-up"); }));
    // Every open edit stored, as a save stores it.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNormalizeNotification));
    for (const auto& entry : dateEntries()) {
        for (int field = 0; field < kJournalFieldCount; ++field)
            EXPECT_FALSE(entry->fieldValue(field).value_or(QString()).contains("SHEETLEAK"))
                << "field " << field;
    }

    // Escape ends customizing from the pop-up, and the window's commands work.
    ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
    EXPECT_TRUE(QTest::qWaitFor([] { return panel() == nullptr; }));
    QAction* print = menuItem("printJournal:");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());
}

// Ctrl+Q reaches Quit while Customize Toolbar shows, as from every window:
// with unsaved changes it asks first, and Cancel leaves the panel as it was.
TEST_F(X11Keyboard, CtrlQQuitsFromCustomizeToolbar) {
    const auto journal = xcb_window_t(window()->winId());
    ASSERT_TRUE(keyboardSettlesOn(journal));
    controller().window()->toolbar()->customizeToolbar();
    ASSERT_TRUE(QTest::qWaitFor([] { return panelStop() == QLatin1String("palette"); }));
    for (const char* stop : {"palette", "default set", "pop-up", "Done"}) {
        SCOPED_TRACE(stop);
        ASSERT_TRUE(QTest::qWaitFor([stop] { return panelStop() == QLatin1String(stop); }));
        g_dirty = true;
        m_alerts.messages.clear();
        m_alerts.answers = {1};
        ASSERT_TRUE(m_keys.tap('q', {XKeyboard::ControlL}));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_alerts.messages.isEmpty(); }))
            << "Ctrl+Q did not reach Quit";
        EXPECT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
        // The question is answered the moment it shows, before the X server
        // or a window manager may have given it the keyboard, which then
        // comes back in their own time: Qt may count the panel focused all
        // along. The next key waits until the keyboard is back for good.
        ASSERT_TRUE(keyboardSettlesOn(journal));
        ASSERT_TRUE(QTest::qWaitFor([stop] { return panelStop() == QLatin1String(stop); }))
            << "the keyboard is " << panelStop().toStdString();
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
    }
    g_dirty = false;
    ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
    EXPECT_TRUE(QTest::qWaitFor([] { return panel() == nullptr; }));
}

// Escape (Cancel) at the quit question asked over Customize Toolbar gives
// the keyboard back to the stop of the panel that had it, and a reader hears
// of nothing outside the panel (not of the day under it), the last news
// being that stop.
TEST_F(X11Keyboard, CancelAtTheQuitQuestionLeavesTheKeyboardWhereItWasInCustomizeToolbar) {
    const auto journal = xcb_window_t(window()->winId());
    ASSERT_TRUE(keyboardSettlesOn(journal));
    controller().window()->toolbar()->customizeToolbar();
    ASSERT_TRUE(QTest::qWaitFor([] { return panelStop() == QLatin1String("palette"); }));
    // The question is answered by the keys.
    m_alerts.enabled = false;
    const struct {
        const char* stop;
        const char* told;
    } stops[] = {
        {"default set", "Default set"},
        {"pop-up", "Show"},
        {"Done", "Done"},
        {"palette", "Toolbar items"},
    };
    for (const auto& at : stops) {
        SCOPED_TRACE(at.stop);
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
        ASSERT_TRUE(QTest::qWaitFor([&at] { return panelStop() == QLatin1String(at.stop); }));
        g_dirty = true;
        // The question runs a loop of its own: Escape is pressed from it
        // once the question has the keyboard, and a reader listens from then.
        std::optional<AccessibleEvents> events;
        Steps answer({{[] { return otherWindowWithKeyboard() != nullptr; },
                       [this, &events] {
                           events.emplace();
                           EXPECT_TRUE(m_keys.tap(XKeyboard::Escape));
                       }}});
        ASSERT_TRUE(m_keys.tap('q', {XKeyboard::ControlL}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.done(); }, 20000));
        ASSERT_TRUE(events.has_value()) << "the question never had the keyboard";
        EXPECT_TRUE(keyboardSettlesOn(journal));
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
        EXPECT_TRUE(QTest::qWaitFor([&at] { return panelStop() == QLatin1String(at.stop); }))
            << "the keyboard is " << panelStop().toStdString();
        // The reader hears of the stop once the program has handled the
        // keyboard's return.
        QList<AccessibleEvents::Event> told;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            told = events->ofType(QAccessible::Focus);
            return !told.isEmpty() && told.back().name == QLatin1String(at.told);
        }));
        MKToolbarEditView* shown = panel();
        ASSERT_NE(shown, nullptr);
        // The panel itself may be told before its part, as when it takes
        // the keyboard; nothing else but the stop. (What was told about
        // may be gone: only its name is read.)
        const QAccessibleInterface* panelItself = QAccessible::queryAccessibleInterface(shown);
        for (const AccessibleEvents::Event& news : told) {
            EXPECT_TRUE(news.about == panelItself || news.name == QLatin1String(at.told))
                << "a reader was told of " << news.name.toStdString();
        }
        if (!told.isEmpty()) {
            EXPECT_EQ(told.back().name.toStdString(), at.told);
        }
    }
    g_dirty = false;
    ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
    EXPECT_TRUE(QTest::qWaitFor([] { return panel() == nullptr; }));
}

// The about box opens with the keyboard on its first link, marked: Return
// follows it at once. Tab and Shift+Tab reach each link with one press.
TEST_F(X11Keyboard, ReturnFollowsTheAboutBoxsLinkThatHasTheKeyboard) {
    OpenedLinks opened;
    ASSERT_TRUE(keyboardSettlesOn(xcb_window_t(window()->winId())));
    ActionRouter::sendAction(QStringLiteral("showAbout:"));
    const QPointer<MKAboutController> about = MKAboutController::aboutWindow();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(keyboardSettlesOn(xcb_window_t(about->winId())));
    const auto onLink = [&about](QLabel* link) {
        return QTest::qWaitFor([&about, link] {
            return about && QApplication::activeWindow() == about &&
                   QApplication::focusWidget() == link && link->hasSelectedText();
        });
    };
    const struct {
        uint32_t key;
        bool back;
        QLabel* reaches;
        QString address;
    } presses[] = {
        {0, false, about->linkView(), MKAboutController::webSiteAddress()},
        {XKeyboard::Tab, false, about->licenseLinkView(), MKAboutController::licenseAddress()},
        {XKeyboard::Tab, true, about->linkView(), MKAboutController::webSiteAddress()},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.address.toStdString());
        if (press.key) {
            ASSERT_TRUE(press.back ? m_keys.tap(press.key, {XKeyboard::ShiftL})
                                   : m_keys.tap(press.key));
        }
        EXPECT_TRUE(onLink(press.reaches)) << "one press does not reach the link";
        opened.urls.clear();
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        EXPECT_TRUE(QTest::qWaitFor([&opened] { return !opened.urls.isEmpty(); }))
            << "Return followed no link";
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(press.address)});
    }
    about->close();
    EXPECT_TRUE(QTest::qWaitFor([&about] { return !about || !about->isVisible(); }));
}

TEST_F(X11Keyboard, ClosingTheHelpWindowWithCtrlWGivesTheJournalWindowTheKeyboard) {
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    QAction* help = menuItem("showHelp:");
    ASSERT_NE(help, nullptr);
    help->trigger();
    const QPointer<MKKorvelHelpWC> helpWindow = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(helpWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(helpWindow));
    const auto helpX = xcb_window_t(helpWindow->winId());
    ASSERT_TRUE(QTest::qWaitFor([helpX] { return keyboardWindow() == helpX; }));
    ASSERT_TRUE(
        QTest::qWaitFor([helpWindow] { return QApplication::activeWindow() == helpWindow; }));

    ASSERT_TRUE(m_keys.tap('w', {XKeyboard::ControlL}));
    ASSERT_TRUE(QTest::qWaitFor([helpWindow] { return !helpWindow || !helpWindow->isVisible(); }));
    const auto journalX = xcb_window_t(window()->winId());
    EXPECT_TRUE(keyboardSettlesOn(journalX));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));

    // A key typed now reaches the program: F10 opens the menu bar.
    ASSERT_TRUE(m_keys.tap(XKeyboard::F10));
    QMenu* file = menu(QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    file->close();
}

// Typing into a field of a journal with no other change, then saving before
// the field is left: Save is there while the field holds the typing, from
// the key, the File menu and the toolbar, and the journal file on disk holds
// what was typed, whatever ends the program next.
TEST_F(X11Keyboard, SavingWhileAFieldHoldsTypingWritesItToTheFile) {
    enum class Way { Key, Menu, Toolbar };
    const struct {
        Way way;
        int32_t day;
        const char* typed;
    } ways[] = {
        {Way::Key, 20230704, "Soup"},
        {Way::Menu, 20230705, "Salad"},
        {Way::Toolbar, 20230706, "Stew"},
    };
    PimPrefController& settings = PimPrefController::sharedInstance();
    settings.setAutoSpellingCorrections(false);
    settings.setCheckSpelling(false);
    for (const auto& way : ways)
        controller().addEntryForDay(way.day);
    controller().saveDocument();
    controller().setFieldMask(0);
    g_dayIndex = ways[0].day;
    controller().setView(kViewYear);
    MKToolbarView* toolbar = controller().window()->toolbar();
    const auto saveTool = [toolbar]() -> const ToolbarTool* {
        for (const ToolbarTool& tool : toolbar->tools()) {
            if (tool.action == QLatin1String("saveDocument:"))
                return &tool;
        }
        return nullptr;
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.typed);
        ASSERT_FALSE(g_dirty);
        PimDayView* view = dayView(way.day);
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->layout().slots[size_t(kFieldLunch)]->rect.center().toPoint());
        ASSERT_TRUE(QTest::qWaitFor([view] {
            return view->editingField() == kFieldLunch && view->fieldEditor()->hasFocus();
        }));
        ASSERT_TRUE(m_keys.type(QString::fromLatin1(way.typed)));
        ASSERT_TRUE(QTest::qWaitFor(
            [view, &way] { return view->fieldEditor()->text() == QLatin1String(way.typed); }));
        EXPECT_FALSE(g_dirty) << "the typing is not stored yet";
        QAction* save = menuItem("saveDocument:");
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isEnabled());
        ASSERT_NE(saveTool(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&saveTool] { return saveTool()->isEnabled; }));

        switch (way.way) {
        case Way::Key:
            ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
            break;
        case Way::Menu: {
            ASSERT_TRUE(m_keys.tap('f', {XKeyboard::AltL}));
            QMenu* file = menu(QStringLiteral("File"));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
            file->setActiveAction(save);
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
            break;
        }
        case Way::Toolbar:
            QTest::mouseClick(toolbar, Qt::LeftButton, {}, saveTool()->rect.center().toPoint());
            break;
        }
        const QByteArray stored = "<lunch>" + QByteArray(way.typed) + "</lunch>";
        EXPECT_TRUE(QTest::qWaitFor([this, &stored] {
            return ReadFileBytes(journalPath()).contains(stored);
        })) << ReadFileBytes(journalPath()).toStdString();
        EXPECT_FALSE(g_dirty);
        EXPECT_EQ(dateEntries().findDay(way.day)->fieldValue(kFieldLunch),
                  QString::fromLatin1(way.typed));
    }
}

// Only what a person chooses is stored: typing a word in a field, Return,
// Ctrl+S and Ctrl+Q leave the settings file without the field editor's
// switches, which the person never turned.
TEST_F(X11Keyboard, EndingAFieldEditStoresNoSettingNobodyChose) {
    const int32_t day = 20230704;
    controller().addEntryForDay(day);
    controller().saveDocument();
    g_dayIndex = day;
    controller().setView(kViewYear);
    PimDayView* view = dayView(day);
    ASSERT_NE(view, nullptr);
    view->setFocus(Qt::OtherFocusReason);
    view->editField(kFieldLunch);
    ASSERT_TRUE(QTest::qWaitFor([view] {
        return view->editingField() == kFieldLunch && view->fieldEditor()->hasFocus();
    }));
    ASSERT_TRUE(m_keys.type(QStringLiteral("Soup")));
    ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    ASSERT_TRUE(QTest::qWaitFor([day] {
        return dateEntries().findDay(day)->fieldValue(kFieldLunch) == QLatin1String("Soup");
    }));
    ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_dirty; }));

    // Ctrl+Q ends the running program; the watchdog ends it with 1 when
    // nothing quits.
    QTimer::singleShot(0, qApp, [this] { m_keys.tap('q', {XKeyboard::ControlL}); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(20000);
    ASSERT_EQ(QApplication::exec(), 0);
    const QSettings file(Defaults::standard().filePath(), QSettings::IniFormat);
    ASSERT_FALSE(file.allKeys().isEmpty()) << "the quit wrote no settings";
    for (const PimPref pref :
         {PimPref::CheckSpelling, PimPref::SmartEdit, PimPref::AutoSpellingCorrections,
          PimPref::SubstituteDashes, PimPref::SubstituteQuotes, PimPref::AutoTextReplacement}) {
        EXPECT_FALSE(file.contains(PrefKey(pref))) << PrefKey(pref).toStdString();
    }
}

// Windows of their own, without an owner, give the journal window the
// keyboard when they close, whatever runs them: the about box (closed with
// Ctrl+W, as every window, or Escape), the Fonts panel and the dialogs of
// the update and news checks, which run modally.
TEST_F(X11Keyboard, ClosingAWindowWithoutAnOwnerGivesTheJournalWindowTheKeyboard) {
    const struct {
        const char* action;
        uint32_t key;
        bool withControl;
    } cases[] = {
        {"showAbout:", 'w', true},
        {"showAbout:", XKeyboard::Escape, false},
        {"orderFrontFontPanel:", XKeyboard::Escape, false},
        {"checkUpdates:", XKeyboard::Escape, false},
        {"checkNewsUpdates:", XKeyboard::Escape, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.action);
        QPointer<QWidget> opened;
        Steps steps({{[&opened] { return (opened = otherWindowWithKeyboard()) != nullptr; },
                      [this, &test] {
                          if (test.withControl)
                              m_keys.tap(test.key, {XKeyboard::ControlL});
                          else
                              m_keys.tap(test.key);
                      }}});
        QTimer::singleShot(0, qApp,
                           [&test] { ActionRouter::sendAction(QString::fromLatin1(test.action)); });
        ASSERT_TRUE(QTest::qWaitFor([&steps] { return steps.done(); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return !opened || !opened->isVisible(); }));
        expectJournalWindowTakesKeys();
        if (HasFatalFailure())
            return;
    }
}

// Ctrl+Q is the program's, not the journal window's: it quits from the help
// window, the find dialogs, the Fonts panel and Page Setup, as from the
// journal window. With unsaved changes, Quit asks first; Cancel keeps on.
TEST_F(X11Keyboard, CtrlQQuitsFromEveryWindow) {
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    for (const char* action :
         {"showHelp:", "find:", "findInEntry:", "orderFrontFontPanel:", "runPageLayout:"}) {
        SCOPED_TRACE(action);
        g_dirty = true;
        m_alerts.messages.clear();
        m_alerts.answers = {1};
        QPointer<QWidget> opened;
        Steps steps({{[&opened] { return (opened = otherWindowWithKeyboard()) != nullptr; },
                      [this] { m_keys.tap('q', {XKeyboard::ControlL}); }},
                     {[this] { return !m_alerts.messages.isEmpty(); },
                      [&opened] {
                          if (auto* dialog = qobject_cast<QDialog*>(opened.data()))
                              dialog->reject();
                          else if (opened)
                              opened->close();
                      }}});
        QTimer::singleShot(0, qApp,
                           [action] { ActionRouter::sendAction(QString::fromLatin1(action)); });
        ASSERT_TRUE(QTest::qWaitFor([&steps] { return steps.done(); }, 30000));
        EXPECT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return !opened || !opened->isVisible(); }));
        g_dirty = false;
        expectJournalWindowTakesKeys();
        if (HasFatalFailure())
            return;
    }
}

} // namespace
