// Keyboard mnemonics: Alt with an underlined letter presses a dialog's
// button. The standard buttons get their letters here, and Alt with a
// letter that no button or menu takes is dropped instead of typed into the
// text field that has the keyboard.
#pragma once

class QDialogButtonBox;

// Titles the standard buttons of `box` (OK, Cancel, Help, Close) with their
// mnemonics.
void GiveStandardMnemonics(QDialogButtonBox* box);

// Starts dropping Alt+letter key presses that reach a text field, once for
// the application. Needs a running QApplication.
void KeepAltLettersOutOfFields();
