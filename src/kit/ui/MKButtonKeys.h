// The keys of buttons, one rule in every window, the Linux desktop's:
// Return and Space press the button that has the keyboard, and Return in a
// text field presses the window's default button. Dialogs follow it by
// themselves as long as no push button is made to pass Return on (every
// button of a dialog is an auto-default one); windows that are not dialogs
// get the first half here.
#pragma once

// Starts pressing the push or tool button that has the keyboard when Return or
// Enter reaches it, in every window, once for the application. Needs a
// running QApplication.
void PressFocusedButtonsWithReturn();
