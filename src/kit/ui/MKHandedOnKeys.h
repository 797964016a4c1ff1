// Keys a screen reader's bridge hands on. With a screen reader listening,
// Qt's accessibility bridge takes each key the window system makes, asks the
// reader about it, and once the reader has answered delivers a copy to the
// window the key was typed in, in the order the keys were typed: a copy the
// program made, with the key's code and modifiers but no time of the window
// system's.
#pragma once

class QEvent;
class QObject;

// Whether `event`, sent to `receiver`, is a key the bridge handed on: its
// press or release as the copy reaches the window, or the question whether a
// shortcut takes that press, asked there as the window system's own press is
// asked.
bool IsHandedOnKey(const QObject* receiver, const QEvent* event);

// Once for the application: a press the bridge hands on is asked about once,
// as the window system's own press is, with the key's code under the
// keyboard's layout, and goes no further when a shortcut takes it. Qt would
// ask by the key and its modifiers alone, which misses the shortcut a layout
// makes of a key typed with Shift (under the French layout, Ctrl+Shift with
// the key that types 0 is Ctrl+0). Needs a running QGuiApplication.
void AskAboutHandedOnKeysAsTyped();
