// Ctrl+Backspace and Ctrl+Delete delete a word in a text field, as in any
// text field, and never reach a menu command on the same keys (Delete Entry).
#pragma once

#include <QEvent>
#include <QKeyEvent>

// For a text field's events: true, with the event accepted, when `event` is
// the shortcut override of one of those keys (the keypad's count too), so
// that the field keeps the key.
inline bool TakeWordDeleteKey(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Delete) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    key->accept();
    return true;
}
