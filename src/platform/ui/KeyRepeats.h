// Which key presses are the window system repeating a key held down. Qt
// marks a repeat only when its X connection has already read the press that
// follows the repeat's release; on a busy machine the thread reading the
// connection may not have read it yet, and the repeat then comes as a fresh
// press, with a release before it. The X server gives both halves of a
// repeat the same time, which a person's release and next press never share.
#pragma once

class QKeyEvent;

// Starts following the window system's own key events, once for the
// application. Needs a running QGuiApplication.
void FollowKeyRepeats();

// Whether `press` repeats a key held down since an earlier press: as the X
// server made it where the program runs on X11 and the press is one of the
// server's, else as Qt marks it.
bool IsKeyRepeat(const QKeyEvent* press);
