/*
 * Checks that ActionRouter sends a named action along a chain: the focused widget if it is a
 * Responder, then the window's controller, then the application delegate, with the first one that
 * has a handler running it. Menu items made by addMenuAction are enabled and retitled by
 * validateMenu, which asks the answering responder's validateAction. A triggered item is validated
 * again before it runs. Fixture installs a global delegate and clears it again when destroyed.
 */
#include "ActionRouter.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each handler appends "name:action" to one shared log, so the log shows which responder answered
// and in what order.
class RecordingResponder : public Responder {
public:
    RecordingResponder(QString name, QStringList actions, QStringList* log) : m_name(std::move(name)) {
        for (const QString& a : actions)
            setActionHandler(a, [this, a, log](QObject*) { *log << m_name + ":" + a; });
    }
    // For undo: the item is retitled before the answer is returned, so the title changes even
    // while the item stays disabled. Any other action is always allowed.
    bool validateAction(const QString& action, QAction* item) override {
        if (action == "undo:") {
            item->setText("Undo Typing");
            return undoable;
        }
        return true;
    }
    bool undoable = false;

private:
    QString m_name;
};

// A widget that answers one action itself, ahead of its window's controller.
class ResponderEdit : public QLineEdit, public Responder {
public:
    // This widget answers only selectAll:, so every other action passes it by.
    explicit ResponderEdit(QStringList* log) {
        setActionHandler("selectAll:", [log](QObject*) { *log << "edit:selectAll:"; });
    }
};

struct Fixture {
    // log is declared before app and controller because both hold its address from construction.
    QStringList log;
    RecordingResponder app{"app", {"terminate:", "newWindow:"}, &log};
    RecordingResponder controller{"controller", {"addEntry:", "newWindow:", "undo:"}, &log};
    QMainWindow window;
    ResponderEdit* edit = nullptr;

    Fixture() {
        ActionRouter::setApplicationDelegate(&app);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        edit = new ResponderEdit(&log);
        layout->addWidget(edit);
        window.setCentralWidget(central);
        ActionRouter::setWindowController(&window, &controller);
        // The window is shown and activated and the edit is focused, with pending events
        // processed, so that focusWidget is the edit when the actions are sent.
        window.show();
        window.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
    }
    // The delegate dies with the fixture, so the global pointer is cleared.
    ~Fixture() { ActionRouter::setApplicationDelegate(nullptr); }
};

} // namespace

TEST(ActionRouter, ActionReachesFirstResponderThatAnswersIt) {
    Fixture f;
    ASSERT_EQ(QApplication::focusWidget(), f.edit);
    EXPECT_TRUE(ActionRouter::sendAction("selectAll:"));
    EXPECT_TRUE(ActionRouter::sendAction("addEntry:"));
    // Both controller and delegate answer newWindow:, and the log shows the controller's entry.
    EXPECT_TRUE(ActionRouter::sendAction("newWindow:")); // controller before the delegate
    EXPECT_TRUE(ActionRouter::sendAction("terminate:"));
    // Nobody answers print:, so it returns false and adds nothing to the log.
    EXPECT_FALSE(ActionRouter::sendAction("print:"));
    EXPECT_EQ(f.log, (QStringList{"edit:selectAll:", "controller:addEntry:", "controller:newWindow:",
                                  "app:terminate:"}));
}

TEST(ActionRouter, MenuValidationEnablesAndRetitlesItems) {
    Fixture f;
    QMenu menu;
    QAction* add = ActionRouter::addMenuAction(&menu, "Add Entry", "addEntry:");
    QAction* print = ActionRouter::addMenuAction(&menu, "Print…", "print:");
    QAction* undo = ActionRouter::addMenuAction(&menu, "Undo", "undo:");
    ActionRouter::validateMenu(&menu);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(print->isEnabled()) << "nobody answers print:";
    EXPECT_FALSE(undo->isEnabled()) << "the controller refuses undo: for now";
    EXPECT_EQ(undo->text(), "Undo Typing");

    // Only the flag changes, and the next validation enables the item.
    f.controller.undoable = true;
    ActionRouter::validateMenu(&menu);
    EXPECT_TRUE(undo->isEnabled());

    add->trigger();
    EXPECT_EQ(f.log, QStringList{"controller:addEntry:"});
}

TEST(ActionRouter, TriggeredItemIsValidatedAgainBeforeItRuns) {
    Fixture f;
    QMenu menu;
    QAction* undo = ActionRouter::addMenuAction(&menu, "Undo", "undo:");
    // The item is validated while undo is allowed, then refused before it is triggered. trigger
    // asks again, so nothing runs.
    f.controller.undoable = true;
    ActionRouter::validateMenu(&menu);
    f.controller.undoable = false; // state changed after the menu was last shown
    undo->trigger();
    EXPECT_TRUE(f.log.isEmpty());
}

// No Fixture is used here. Once the controller leaves scope the router answers nullptr for its
// window instead of a dead responder.
TEST(ActionRouter, DestroyedControllerLeavesTheChain) {
    QStringList log;
    QMainWindow window;
    {
        RecordingResponder controller{"controller", {"addEntry:"}, &log};
        ActionRouter::setWindowController(&window, &controller);
        EXPECT_EQ(ActionRouter::windowController(&window), &controller);
    }
    EXPECT_EQ(ActionRouter::windowController(&window), nullptr);
}
