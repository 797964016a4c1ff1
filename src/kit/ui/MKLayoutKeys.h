// What a key of the X server's keyboard is to the shortcuts under the
// keyboard's layout, told from the X server's own key press before Qt makes
// a key event of it: the keys Qt's shortcut matching then tries.
#pragma once

#include <QKeySequence>
#include <QList>

#include <cstdint>

struct xcb_connection_t;

// The shortcut keys a press of `keycode` with the modifiers of `state` (an
// X server key event's, Shift, Ctrl, Alt and the logo key counting) is under
// the layout the X server's keyboard has now, of the first two a keyboard
// switches between: those modifiers with the character the key types
// without them, and with Shift held, the other modifiers with the one it
// types with Shift (Ctrl+Shift with the key above Tab is Ctrl+Shift+` and
// Ctrl+~ in US English, Ctrl+Shift+0 and Ctrl+§ in Hungarian). A letter
// counts as its capital, a digit of any script as that digit. Empty where
// the key types no character.
QList<QKeySequence> LayoutKeysOfPress(xcb_connection_t* connection, uint8_t keycode,
                                      uint16_t state);
