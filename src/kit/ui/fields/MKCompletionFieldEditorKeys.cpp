// The field editor's keys: Return, Tab, Escape and Clear sent to the
// delegate as commands, Home and End over the whole text, a page of lines
// selected with Shift, paging left to the views behind, deleting a word,
// what an input method commits typed as a key is, Shift+F10 opening the
// field's menu, and the focus leaving.
#include "fields/MKCompletionFieldEditor.h"

#include "MKStrings.h"
#include "MKXmlEncoder.h"
#include "alerts/MKPopoverBaseVC.h"
#include "fields/MKFieldEditorText.h"
#include "fields/MKWordDeleteKeys.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

bool MKCompletionFieldEditor::event(QEvent* event) {
    // Deleting a word belongs to the field.
    if (TakeWordDeleteKey(event))
        return true;
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With none of the field's own typing to undo or redo, the keys go
        // to the menu's Undo and Redo.
        if ((key->matches(QKeySequence::Undo) && !canUndoTyping()) ||
            (key->matches(QKeySequence::Redo) && !canRedoTyping())) {
            key->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void MKCompletionFieldEditor::inputMethodEvent(QInputMethodEvent* event) {
    // What an input method commits (a dead key, a composed character) is
    // typed, with completion and the substitutions; the text view keeps
    // the composition still under way.
    const QString commit = event->commitString();
    if (commit.isEmpty() || isReadOnly()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    if (event->replacementLength() > 0) {
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
        const int at = cursor.position() + event->replacementStart();
        cursor.setPosition(at);
        cursor.setPosition(at + event->replacementLength(), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    insertTypedText(commit);
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QTextEdit::inputMethodEvent(&composing);
    event->accept();
}

void MKCompletionFieldEditor::keyPressEvent(QKeyEvent* event) {
    MKPopoverBaseVC::closePopovers();
    if (handleListKey(event))
        return;
    // Only a typed character lets completion run; every other key stops it.
    stopCompletion();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) {
            if (!sendCommand(QStringLiteral("insertLineBreak:"))) {
                QTextCursor cursor = textCursor();
                InsertKeptText(cursor, QStringLiteral("\n"));
                setTextCursor(cursor);
            }
        } else if (!sendCommand(QStringLiteral("insertNewline:"))) {
            endEditing();
        }
        return;
    case Qt::Key_Tab:
        if (!sendCommand(QStringLiteral("insertTab:")))
            endEditing();
        return;
    case Qt::Key_Backtab:
        if (!sendCommand(QStringLiteral("insertBacktab:")))
            endEditing();
        return;
    case Qt::Key_Escape:
        sendCommand(QStringLiteral("cancelOperation:"));
        return;
    case Qt::Key_Clear:
        sendCommand(QStringLiteral("clearField:"));
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        QTextCursor cursor = textCursor();
        cursor.movePosition(event->key() == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End,
                            modifiers & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                          : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (modifiers & Qt::ShiftModifier) {
            selectPage(event->key() == Qt::Key_PageDown);
            return;
        }
        // Paging moves the list of days behind the field.
        event->ignore();
        return;
    case Qt::Key_F10:
        // Shift+F10 opens the field's own menu at the caret, as the Menu
        // key does, rather than the menu of the view behind the field.
        if (modifiers == Qt::ShiftModifier) {
            const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), modifiers);
            QCoreApplication::sendEvent(this, &menu);
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (modifiers == Qt::NoModifier) {
            deleteSmartly(event->key() == Qt::Key_Backspace);
            return;
        }
        if (modifiers == Qt::ControlModifier) {
            deleteWord(event->key() == Qt::Key_Backspace);
            return;
        }
        break;
    default: {
        const QString typed = event->text();
        if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
            break;
        if (startsWithPrintable(typed)) {
            insertTypedText(typed);
            return;
        }
        // A key whose text the journal cannot hold types nothing.
        if (stringWithXmlCharactersOnly(typed).isEmpty())
            return;
        break;
    }
    }
    QTextEdit::keyPressEvent(event);
}

void MKCompletionFieldEditor::deleteWord(bool backward) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.movePosition(backward ? QTextCursor::PreviousWord : QTextCursor::NextWord,
                            QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void MKCompletionFieldEditor::selectPage(bool down) {
    QTextCursor cursor = textCursor();
    const int lines = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
    for (int i = 0; i < lines; ++i) {
        if (!cursor.movePosition(down ? QTextCursor::Down : QTextCursor::Up,
                                 QTextCursor::KeepAnchor)) {
            cursor.movePosition(down ? QTextCursor::End : QTextCursor::Start,
                                QTextCursor::KeepAnchor);
            break;
        }
    }
    setTextCursor(cursor);
}

bool MKCompletionFieldEditor::focusNextPrevChild(bool) {
    // Tab and Backtab are commands of the field, never focus moves.
    return false;
}

void MKCompletionFieldEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu, the completion list or another window taking the keyboard for
    // a while does not end the edit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return;
    if (m_delegate && isVisible())
        endEditing();
}
