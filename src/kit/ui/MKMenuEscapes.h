// Escape pressed to leave a menu as people press it: twice to be sure, or
// held until the keyboard repeats it. Qt closes the menu on the first press
// and hands the others to the widget with the keyboard, where a field being
// edited would drop its edit.
#pragma once

// In every window, once for the application: the Escape that closes a menu
// (any menu: a menu bar's, a field's own, a button's) or leaves a menu bar
// holding the keyboard, and one more Escape pressed after it, go no further,
// whether pressed or held; any other key, or a click, ends this, and the
// Escape after that acts as usual. Needs a running QApplication.
void KeepEditsThroughMenuEscapes();
