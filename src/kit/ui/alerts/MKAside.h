// How a window comes that the person did not ask for at that moment (the
// alert of a command that failed later, the answer of an automatic news or
// update check): shown without taking the keyboard, beside what has it, and
// waiting until the person goes to it, with a click or by cycling through
// the windows. A screen reader hears it come.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

// Shows `window` aside. It should have no parent window, so that it closes
// with no other (a box or a question it came over may close first). It
// covers no other window waiting aside, nor any part of the window that has
// the keyboard, a question or a box, as far as the screen has room beside
// them; over a window as large as the screen, it covers no part of the
// control that has the keyboard. The window cycle's keys go on from it to
// the program's other windows. A reader is told `told` (a sentence) and the
// ways to reach it. When the person has answered it, the window that had the
// keyboard as it came has it again, and the control that had it there.
void ShowAside(QDialog* window, const QString& told);

// Whether `window` is shown aside and not yet answered.
bool IsShownAside(const QWidget* window);

// Where a window's frame `frame`, placed as wished, goes on `screen` so that
// it covers nothing of `kept`: moved into the screen, and past the edges of
// what it covers there, the least way that the screen has room for. Empty
// when the screen has no room for it beside them.
std::optional<QRect> AsideFrame(const QRect& frame, const QList<QRect>& kept, const QRect& screen);
