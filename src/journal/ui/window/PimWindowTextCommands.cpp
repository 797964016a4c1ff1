// The Edit menu's Cut, Copy and Select All, and Paste outside the days: they
// work on the text that has the keyboard, as in every program. A day being
// edited answers Paste itself (it takes pictures too); its field editor is
// the text edit these commands reach.
#include "window/PimWindowController.h"
#include "ActionRouter.h"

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

// Runs `command` on the text that has the keyboard: a line or a text edit.
template <typename Command> void onFocusedText(Command command) {
    if (QLineEdit* line = focusedLine())
        command(*line);
    else if (QTextEdit* text = focusedText())
        command(*text);
}

} // namespace

void PimWindowController::installTextCommands() {
    setActionHandler(kCut, [](QObject*) { onFocusedText([](auto& text) { text.cut(); }); });
    setActionHandler(kCopy, [](QObject*) { onFocusedText([](auto& text) { text.copy(); }); });
    setActionHandler(kPaste, [](QObject*) { onFocusedText([](auto& text) { text.paste(); }); });
    setActionHandler(kSelectAll,
                     [](QObject*) { onFocusedText([](auto& text) { text.selectAll(); }); });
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
