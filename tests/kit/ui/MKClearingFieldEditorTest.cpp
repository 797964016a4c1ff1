/*
 * Builds a window holding one MKClearingFieldEditor and attaches a ClearingController to it
 * through ActionRouter. It then sends keys and compares the commands the controller noted, their
 * senders, the count of an editor action bound to Ctrl+K, and the text left. The controller
 * registers handlers for cancelOperation: and clearField: only when asked to, so one test sees the
 * commands arrive and the other sees the keys do nothing at all. Each window detaches its
 * controller when it is destroyed.
 */
#include "fields/MKClearingFieldEditor.h"

#include "ActionRouter.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The controller of the test window: notes each command with its sender.
class ClearingController : public Responder {
public:
    // With answers false no handler is set, so the window's controller takes neither command.
    explicit ClearingController(bool answers) {
        if (!answers)
            return;
        for (const QString& action : {QStringLiteral("cancelOperation:"),
                                     QStringLiteral("clearField:")})
            setActionHandler(action, [this, action](QObject* sender) {
                commands.append(action);
                senders.append(sender);
            });
    }
    QStringList commands;
    QList<QObject*> senders;
};

// A window holding one clearing field editor, with "draft" typed and the
// caret at its start, and an action of the editor on Ctrl+K.
class ClearingWindow {
public:
    explicit ClearingWindow(bool controllerAnswers) : controller(controllerAnswers) {
        auto* layout = new QVBoxLayout(&window);
        editor = new MKClearingFieldEditor(&window);
        layout->addWidget(editor);
        // Undone in the destructor, whose body runs before the window member is destroyed.
        ActionRouter::setWindowController(&window, &controller);
        shortcutAction = new QAction(QStringLiteral("Mark"), editor);
        shortcutAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_K));
        // A widget shortcut fires only while the editor itself has the keyboard.
        shortcutAction->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(shortcutAction, &QAction::triggered, [this] { ++marked; });
        editor->addAction(shortcutAction);
        editor->setPlainText(QStringLiteral("draft"));
        // Caret at the start: a typed x gives "xdraft", and Delete removes the "d" to leave
        // "raft".
        editor->moveCursor(QTextCursor::Start);
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        editor->setFocus();
    }
    ~ClearingWindow() { ActionRouter::setWindowController(&window, nullptr); }

    QWidget window;
    ClearingController controller;
    MKClearingFieldEditor* editor = nullptr;
    QAction* shortcutAction = nullptr;
    int marked = 0;
};

} // namespace

TEST(ClearingFieldEditor, EscapeAndClearGoToTheWindowsControllerOtherKeysEdit) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList commands;
        int marked;
        QString text;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, {"cancelOperation:"}, 0, "draft"},
        {"keypad Clear", Qt::Key_Clear, Qt::KeypadModifier, {"clearField:"}, 0, "draft"},
        // The editor's action takes its key; the text stays as it was.
        {"a shortcut of the editor", Qt::Key_K, Qt::ControlModifier, {}, 1, "draft"},
        {"a letter", Qt::Key_X, Qt::NoModifier, {}, 0, "xdraft"},
        {"a deletion", Qt::Key_Delete, Qt::NoModifier, {}, 0, "raft"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new window for each case, so the text, the noted commands and the mark count all start
        // afresh.
        ClearingWindow shown(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
        ASSERT_TRUE(shown.editor->hasFocus());
        QTest::keyClick(shown.editor, test.key, test.modifiers);
        EXPECT_EQ(shown.controller.commands, test.commands);
        // Every command noted came from the editor itself, not from the window or the router.
        for (QObject* sender : shown.controller.senders)
            EXPECT_EQ(sender, shown.editor);
        EXPECT_EQ(shown.marked, test.marked);
        EXPECT_EQ(shown.editor->toPlainText(), test.text);
    }
}

TEST(ClearingFieldEditor, WithoutTheCommandEscapeAndClearDoNothing) {
    ClearingWindow shown(false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    QTest::keyClick(shown.editor, Qt::Key_Escape);
    QTest::keyClick(shown.editor, Qt::Key_Clear, Qt::KeypadModifier);
    EXPECT_EQ(shown.editor->toPlainText(), QStringLiteral("draft"));
    // Escape with no handler left the window open.
    EXPECT_TRUE(shown.window.isVisible());
    // A disabled action's shortcut performs nothing.
    shown.shortcutAction->setEnabled(false);
    // The same Ctrl+K that counted one mark in the other test now counts none.
    QTest::keyClick(shown.editor, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(shown.marked, 0);
}
