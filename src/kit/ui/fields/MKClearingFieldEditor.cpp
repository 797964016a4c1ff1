/*
 * Routes keys in a plain-text editor: first the editor's own action shortcuts, then Escape and
 * Clear as commands for the window's controller, and last ordinary editing.
 */
#include "fields/MKClearingFieldEditor.h"

#include "ActionRouter.h"

#include <QAction>
#include <QKeyEvent>

MKClearingFieldEditor::MKClearingFieldEditor(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // Tab moves the focus on instead of typing a tab character.
    setTabChangesFocus(true);
}

bool MKClearingFieldEditor::performKeyEquivalent(QKeyEvent* event) {
    const QKeySequence pressed(event->keyCombination());
    // Actions are tried in the order they were added; disabled ones are passed over, and the first
    // enabled one with the shortcut wins.
    for (QAction* action : actions()) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            // Only an exact match fires: a two-chord shortcut that starts with this key is a
            // partial match and is skipped.
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                action->trigger();
                return true;
            }
        }
    }
    return false;
}

void MKClearingFieldEditor::tellController(const QString& action) {
    Responder* controller = ActionRouter::windowController(window());
    if (controller && controller->respondsToAction(action))
        controller->performAction(action, this);
}

void MKClearingFieldEditor::keyPressEvent(QKeyEvent* event) {
    // A key that reaches the editor without it holding the keyboard belongs
    // to the widgets behind it.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // Shortcuts are tried before the switch, so an action bound to Escape or Clear takes that key
    // over.
    if (performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        tellController(QStringLiteral("cancelOperation:"));
        event->accept();
        return;
    case Qt::Key_Clear:
        tellController(QStringLiteral("clearField:"));
        event->accept();
        return;
    default:
        QTextEdit::keyPressEvent(event);
    }
}
