// Escape pressed to be rid of something, as people press it: twice to be
// sure, or held until the keyboard repeats it. The first press closes or
// cancels that thing (a menu, an alert, a question, a window shown aside, an
// accent or a compose sequence begun); the others would reach the field
// being edited once it has the keyboard again, and drop its edit.
#pragma once

#include <cstdint>

// In every window, once for the application: an Escape that closes or
// cancels something else (any menu, a menu bar holding the keyboard, a
// dialog, an alert or a question, a window shown aside, a dead key's accent
// or a compose sequence not yet composed) and one more Escape pressed after
// it go no further than that thing, whether pressed or held, where a field
// that edits text has the keyboard; any other key, a letter an input method
// composed, or a click, ends this, and the Escape after that acts as usual.
// Each key counts once, as the person pressed it, also when a screen
// reader's bridge hands it on later (and while it does, a key's shortcut
// runs when the key is handed on, after the keys typed before it). Needs a
// running QApplication.
void KeepEditsThroughEscapes();

// A key press of the X server's (`keycode`, `time`) that the program took as
// a command before Qt read it (the window cycle's key above Tab): a key like
// any other, not the start of a letter an input method composes.
void CountKeyTakenBeforeQt(uint32_t keycode, uint32_t time);
