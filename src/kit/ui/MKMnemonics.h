// Underlined letters for menus whose items are made at run time (spelling
// guesses, items added to a standard menu): every item of a menu, and of
// each of its submenus, gets a letter of its own within that menu.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// The letter after a single "&" of `text`; null when there is none.
QChar MnemonicOf(const QString& text);
// `text` as it shows: without its "&", each "&&" a single "&".
QString TextWithoutMnemonic(const QString& text);

// Gives each item of `menu` that has no underlined letter, or one an
// earlier item already has, the first free letter of its text (the first
// letters of its words before the others); items that already have a free
// letter keep it. The items in `last` (words the program did not choose,
// as spelling guesses) are served after all the others, and one whose
// letters are all taken is led by a free digit ("&1 teh"). The same for
// every submenu.
void GiveMnemonics(QMenu* menu, const QList<QAction*>& last = {});

// The same for the buttons and check boxes inside `window` that are not
// hidden, push buttons first, each kind in the order made: one that already
// has a free letter keeps it, the others get the first free letter of their
// titles.
void GiveButtonMnemonics(QWidget* window);
