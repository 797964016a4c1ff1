/*
 * Sets up the journal's UI tests: each test gets a temporary home folder, with HOME and
 * XDG_DATA_HOME pointing into it, and the shared modules are reset both before and after the test.
 * start runs the app controller's two launch steps, and restart terminates the app and resets
 * before starting again. AlertAnswerer checks every millisecond for a visible modal alert, records
 * its texts and answers it from a queue of button tags. The other helpers find menu items by
 * router action or by title, and click or type into a day view's fields.
 */
#include "JournalAppFixture.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "Defaults.h"
#include "HelpState.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "alerts/MKAlert.h"
#include "fields/MKCompletionFieldEditor.h"
#include "MKKernel.h"
#include "MKKorvelHelpWC.h"
#include "MKPasswordManager.h"
#include "MKUndoManager.h"
#include "NotificationQueue.h"
#include "PimPrefController.h"
#include "PimFields.h"
#include "SpellChecker.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimPrefWindow.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

AlertAnswerer::AlertAnswerer() {
    m_timer.setInterval(1);
    // The timer runs for the answerer's whole life, so an alert that runs its own modal event loop
    // is still answered from inside that loop.
    connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
    m_timer.start();
}

void AlertAnswerer::answer() {
    auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
    // Nothing happens while answering is disabled, while the active modal widget is not an alert,
    // or before the alert is shown; a later tick tries again.
    if (!enabled || !alert || !alert->isVisible())
        return;
    // The texts are kept before the alert is answered, so a test can check what each alert said
    // after it has closed.
    messages << alert->messageField()->text();
    explanations << alert->infoField()->text();
    if (tickBox && !alert->suppressionButton()->isHidden())
        alert->suppressionButton()->setChecked(true);
    if (pressEscape) {
        // To the widget with the keyboard, which hands it on as it would a key typed.
        QWidget* focused = alert->focusWidget();
        QTest::keyClick(focused ? focused : alert, Qt::Key_Escape);
        return;
    }
    // With the queue empty, every alert gets tag 0. Otherwise the tags are used in order, one per
    // alert: answers {1, 0} give the first alert 1 and the second 0.
    alert->closeAlert(answers.isEmpty() ? 0 : answers.takeFirst());
}

void JournalApp::SetUp() {
    ASSERT_TRUE(m_home.isValid());
    m_homeEnv = std::make_unique<ScopedEnv>("HOME", m_home.path().toUtf8());
    m_dataEnv = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    // Modules are reset only after both variables point into the temporary home.
    resetModules();
    // The tests type dates month first, whatever the machine's locale.
    Defaults::standard().setBool(PrefKey(PimPref::BritishDates), false);
}

void JournalApp::TearDown() {
    resetModules();
    // The environment is restored after the reset, in the reverse order it was set.
    m_dataEnv.reset();
    m_homeEnv.reset();
}

void JournalApp::resetModules() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<MKKorvelHelpWC*>(widget))
            help->close();
    }
    // Deferred deletions, such as those that closed windows may have posted, run here before the
    // help state is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetHelpState();
    ResetAppController();
    ResetPrefWindow();
    ResetPrefController();
    ResetJournalState();
    ResetJournalFileState();
    ResetKernel();
    MKAlert::resetState();
    ResetPasswordManager();
    MKCompletionFieldEditor::resetState();
    SpellChecker::sharedInstance().resetState();
    NotificationQueue::defaultQueue().flush();
    Defaults::resetDomains();
}

bool JournalApp::start() {
    PimAppController& app = PimAppController::sharedInstance();
    app.applicationWillFinishLaunching();
    return app.applicationDidFinishLaunching();
}

bool JournalApp::startWithEmptyJournal() {
    // A window manager started beside the tests may still be coming up on a
    // busy machine when the first window shows.
    if (!start() || !QTest::qWaitForWindowActive(controller().window(), 20000))
        return false;
    // A first start holds today's entry, and clearing the list gives the test an empty journal.
    dateEntries().clear();
    return true;
}

bool JournalApp::restart() {
    // The app's terminate step runs before the reset, while the state it built still exists.
    PimAppController::sharedInstance().applicationWillTerminate();
    resetModules();
    return start();
}

bool JournalApp::startAnswering(QList<int> answers, bool again) {
    // The recorded texts are cleared so they hold only the alerts of this start; again chooses a
    // restart over a first start.
    m_alerts.messages.clear();
    m_alerts.explanations.clear();
    m_alerts.answers = std::move(answers);
    return again ? restart() : start();
}

void JournalApp::addDayAndSave(int32_t day) {
    controller().addEntryForDay(day);
    // Adding the day must mark the journal changed, and saving must clear that mark again.
    ASSERT_TRUE(g_dirty);
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);
}

PimWindowController& JournalApp::controller() {
    return PimAppController::sharedInstance().windowController();
}

PimDayView* JournalApp::dayView(int32_t day) {
    const auto* days =
        qobject_cast<PimDayContainerView*>(controller().window()->scrollView()->containerView());
    return days ? days->dayViewForDayIndex(day) : nullptr;
}

QString JournalApp::undoTitle() {
    QString title;
    // The title comes back through the out parameter, and the call's return value is not used.
    MKUndoManager::sharedInstance().validateState(true, &title);
    return title;
}

QAction* JournalApp::menuItem(const char* action) {
    // Only each top-level menu's own items are searched, not its submenus. The menu that holds the
    // match goes through ActionRouter::validateMenu before the item is returned.
    for (QAction* top : controller().window()->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        for (QAction* item : menu->actions()) {
            if (ActionRouter::actionOf(item) == QLatin1String(action)) {
                ActionRouter::validateMenu(menu);
                return item;
            }
        }
    }
    return nullptr;
}

QMenu* JournalApp::menu(const QString& title) {
    for (QAction* item : controller().window()->menuBar()->actions()) {
        if (item->menu() && item->text().remove(u'&') == title)
            return item->menu();
    }
    return nullptr;
}

QAction* JournalApp::menuItem(const QString& menuTitle, const QString& title) {
    QMenu* top = menu(menuTitle);
    if (!top)
        return nullptr;
    // Searches the named menu and one level of submenus. For an item in a submenu, both the menu
    // and the submenu are validated.
    for (QAction* item : top->actions()) {
        if (plainTitle(item->text()) == title) {
            ActionRouter::validateMenu(top);
            return item;
        }
        if (QMenu* sub = item->menu()) {
            for (QAction* inner : sub->actions()) {
                if (plainTitle(inner->text()) == title) {
                    ActionRouter::validateMenu(top);
                    ActionRouter::validateMenu(sub);
                    return inner;
                }
            }
        }
    }
    return nullptr;
}

QString JournalApp::plainTitle(QString title) {
    // After a removal the index still moves on, so the character after each '&' is kept: "A&&B"
    // becomes "A&B", and "&Save" becomes "Save".
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&')
            title.remove(i, 1);
    }
    return title;
}

MKCompletionFieldEditor* JournalApp::clickField(int32_t day, int field) {
    PimDayView* view = dayView(day);
    // Returns null when no day view shows that day or when its layout has no slot for the field.
    if (!view || !view->layout().slots[size_t(field)])
        return nullptr;
    // The click lands at the centre of the field's slot, and the editor that it opens is returned.
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->layout().slots[size_t(field)]->rect.center().toPoint());
    return view->fieldEditor();
}

void JournalApp::typeCurrentDate(const QString& date) {
    PimDayView* view = controller().currentDayView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->layout().slots[kFieldDate]);
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->layout().slots[kFieldDate]->rect.center().toPoint());
    ASSERT_NE(view->fieldEditor(), nullptr);
    // Return ends the typing. SetUp turned British dates off, so the date is read month first.
    QTest::keyClicks(view->fieldEditor(), date);
    QTest::keyClick(view->fieldEditor(), Qt::Key_Return);
}

QString JournalApp::journalFolder() const {
    // The folder lies under the data folder that SetUp gave as XDG_DATA_HOME.
    return m_home.path() + QStringLiteral("/data/TesslyWren/Duderud.REvudorer");
}

QString JournalApp::journalPath() const {
    return journalFolder() + QStringLiteral("/Duderud.xml");
}
