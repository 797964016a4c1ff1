// Holding back what a screen reader is told of the keyboard while a window
// rebuilds the part that has it: the old widgets going, Qt moves the
// keyboard through whatever accepts it next (a widget out of sight, a bare
// container) and tells a reader of each step. While a hold lives, and until
// the event loop has run what its time set off, no focus news leaves the
// program; then a reader is told once, of where the keyboard ended.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class MKFocusNewsHold {
public:
    // Once the hold ends, the widget with the keyboard is told.
    MKFocusNewsHold();
    // Once the hold ends, `teller` tells a reader where the keyboard is by
    // `announce`; a teller destroyed by then is not called, and the widget
    // with the keyboard is told instead.
    template <class Teller>
    MKFocusNewsHold(Teller* teller, void (Teller::*announce)())
        : MKFocusNewsHold(static_cast<QObject*>(teller),
                          [teller, announce] { (teller->*announce)(); }) {}
    ~MKFocusNewsHold();
    MKFocusNewsHold(const MKFocusNewsHold&) = delete;
    MKFocusNewsHold& operator=(const MKFocusNewsHold&) = delete;

    // Runs `make` and tells a reader nothing of the keyboard in it, then or
    // after: for widgets made out of sight whose parts claim the keyboard as
    // they are set up.
    static void unheard(const std::function<void()>& make);

private:
    MKFocusNewsHold(QObject* teller, std::function<void()> announce);

    // The end of the hold waits for the event loop, which may come after
    // the teller has gone: the announcement is made only while it lives.
    QPointer<QObject> m_teller;
    std::function<void()> m_announce;
};
