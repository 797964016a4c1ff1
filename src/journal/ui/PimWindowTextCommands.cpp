// The Edit menu's Cut, Copy and Select All, and Paste outside the days: they
// work on the text that has the keyboard, as in every program. A day being
// edited answers Paste itself (it takes pictures too); its field editor is
// the text edit these commands reach.
#include "PimWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>

namespace {

const QString kCut = QStringLiteral("cut:");
const QString kCopy = QStringLiteral("copy:");
const QString kPaste = QStringLiteral("paste:");
const QString kSelectAll = QStringLiteral("selectAll:");

// The text widget with the keyboard, when one has it.
QLineEdit* focusedLine() {
    return qobject_cast<QLineEdit*>(ActionRouter::keyboardWidget());
}

QTextEdit* focusedText() {
    return qobject_cast<QTextEdit*>(ActionRouter::keyboardWidget());
}

bool clipboardHasText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

void PimWindowController::installTextCommands() {
    setActionHandler(kCut, [](QObject*) {
        if (QLineEdit* line = focusedLine())
            line->cut();
        else if (QTextEdit* text = focusedText())
            text->cut();
    });
    setActionHandler(kCopy, [](QObject*) {
        if (QLineEdit* line = focusedLine())
            line->copy();
        else if (QTextEdit* text = focusedText())
            text->copy();
    });
    setActionHandler(kPaste, [](QObject*) {
        if (QLineEdit* line = focusedLine())
            line->paste();
        else if (QTextEdit* text = focusedText())
            text->paste();
    });
    setActionHandler(kSelectAll, [](QObject*) {
        if (QLineEdit* line = focusedLine())
            line->selectAll();
        else if (QTextEdit* text = focusedText())
            text->selectAll();
    });
}

bool PimWindowController::validateTextCommand(const QString& action, bool* handled) const {
    *handled = action == kCut || action == kCopy || action == kPaste || action == kSelectAll;
    if (!*handled)
        return false;
    if (const QLineEdit* line = focusedLine()) {
        // A password's characters never leave its field.
        const bool hidden = line->echoMode() != QLineEdit::Normal;
        if (action == kCut)
            return !hidden && !line->isReadOnly() && line->hasSelectedText();
        if (action == kCopy)
            return !hidden && line->hasSelectedText();
        if (action == kPaste)
            return !line->isReadOnly() && clipboardHasText();
        return !line->text().isEmpty();
    }
    if (const QTextEdit* text = focusedText()) {
        const bool selection = text->textCursor().hasSelection();
        if (action == kCut)
            return !text->isReadOnly() && selection;
        if (action == kCopy)
            return selection;
        if (action == kPaste)
            return !text->isReadOnly() && clipboardHasText();
        return !text->document()->isEmpty();
    }
    return false;
}
