// The keyboard around a window's menu bar, as the desktop's own applications
// have it: a key meant for the field being edited never runs a command that
// nothing on screen shows.
#pragma once

class QMenuBar;

// Escape out of one of the bar's menus gives the keyboard back to the widget
// that had it before the menu opened, as a click outside the menu does.
// While the bar itself holds the keyboard (Alt pressed and released alone)
// the title that has it shows highlighted, and a typed character that is no
// title's mnemonic gives the keyboard back and goes on to that widget. For
// the menus the bar has when called.
void GiveMenuBarKeysBack(QMenuBar* bar);
