// The X server's keyboard layout, set as a person sets it with setxkbmap,
// for the tests of keys typed under one: each waits until Qt reads keys by
// the new layout, which it learns a while after the server changes it.
#pragma once

#include <QString>

#include <cstdint>

// Sets `layout` (setxkbmap's arguments, "-layout fr") and waits until Qt
// reads keys by it: the key `probe` then types `typed`. The probe's presses
// go no further than this.
bool UseKeyboardLayout(const QString& layout, uint8_t probe, const QString& typed);

// The layout the X server's keyboard has, as setxkbmap takes it ("-layout
// us"); empty when it cannot be told.
QString CurrentKeyboardLayout();
