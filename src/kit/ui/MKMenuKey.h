// The Menu key's menu opening in the order of the keys typed, where a screen
// reader's bridge hands each key on only once the reader has heard it.
#pragma once

// In every window, once for the application: the menu the Menu key asks for
// opens when the key's own press is delivered, after the keys typed before
// it, so that those keys reach the field and not the menu (where a letter
// would choose an item) and the Escapes pressed to close it find it open.
// Needs a running QApplication.
void OpenMenuKeyMenusInKeyOrder();
