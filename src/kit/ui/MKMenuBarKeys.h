// The keyboard around a window's menu bar, as the desktop's own applications
// have it: a key meant for the field being edited never runs a command that
// nothing on screen shows, and never undoes what was typed there.
#pragma once

class QMenuBar;

// Escape out of one of the bar's menus gives the keyboard back to the widget
// that had it before the menu opened, as a click outside the menu does.
// While the bar itself holds the keyboard (Alt pressed and released alone)
// the title that has it shows highlighted; a key that types, edits or moves
// in text (a character, a capital typed with Shift too, a space, Backspace,
// Delete, a dead key and what it composes, Tab, Shift+Tab, Home, End, Page
// Up and Page Down) gives the keyboard back and acts in that widget, while a
// title's mnemonic typed without Shift, the arrows, Return and Escape work
// the bar (the Escapes pressed to leave it keep the field's edit:
// MKEscapes). For the menus the bar has when called.
void GiveMenuBarKeysBack(QMenuBar* bar);
