// Giving the keyboard to a window of the program, and keeping Qt's idea of
// the active window in step with the window system's. On X11 without a window
// manager Qt's own request carries the time of the last event it saw, and the
// X server ignores a request older than its last change of focus (the one it
// made itself when a dialog went away): the request here carries the
// server's current time, so it is never ignored.
#pragma once

class QWidget;
class QWindow;

// Activates `window` and asks the window system to give it the keyboard.
void GiveKeyboardTo(QWidget* window);

// Qt lets go of a window's activation that reaches it while one of its
// popups is open (a text field's completion list, a menu): the window then
// has the keyboard in the window system's eyes and in QGuiApplication's, but
// QApplication counts no window active, so no widget has the focus for a
// reader, no focus is drawn, no shortcut works, and once the window goes no
// one hands the keyboard on. A screen reader that hears every key first
// brings this about: it delivers a file chooser's Return to the name field
// behind the completion list, the chooser closes while the list is still
// open, and the sheet under it is given the keyboard before the list goes.
// Called once no popup is open, this makes the window that has the keyboard
// the active one, as Qt would have had the popup not been open; otherwise it
// does nothing.
void TakeUpActivationLostToPopup();

// A click on a window that a modal window blocks (a sheet's owner, or any
// other window of the program under an application-modal dialog) gives that
// window the keyboard in the window system's eyes: Qt asks for it on each
// click, and a window manager gives it as well. Qt then drops every key
// meant for the blocked window, so no key reaches either window. Called
// with the window that has just got the keyboard, this hands it on to the
// modal window that blocks it; otherwise it does nothing.
void PassKeyboardToBlockingModal(QWindow* focus);
