// Giving the keyboard to a window of the program. On X11 without a window
// manager Qt's own request carries the time of the last event it saw, and the
// X server ignores a request older than its last change of focus (the one it
// made itself when a dialog went away): the request here carries the
// server's current time, so it is never ignored.
#pragma once

class QWidget;

// Activates `window` and asks the window system to give it the keyboard.
void GiveKeyboardTo(QWidget* window);
