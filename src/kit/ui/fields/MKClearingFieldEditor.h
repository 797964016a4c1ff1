// A plain field editor for windows whose controller clears or cancels what
// is being typed: Escape makes the window's controller perform
// "cancelOperation:", the keypad Clear key "clearField:", each with the
// editor as sender (nothing happens when the controller has no such
// command). A key that is the shortcut of one of the editor's own actions
// performs that action; every other key edits as in any text field.
#pragma once

#include <QTextEdit>

class QKeyEvent;

class MKClearingFieldEditor : public QTextEdit {
public:
    explicit MKClearingFieldEditor(QWidget* parent = nullptr);

    // Performs the enabled action of the editor whose shortcut `event` is;
    // false when none is.
    bool performKeyEquivalent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's controller performs `action` with the editor as sender,
    // when it has that command.
    void tellController(const QString& action);
};
