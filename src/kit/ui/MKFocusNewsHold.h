// Holding back what a screen reader is told of the keyboard while a window
// rebuilds the part that has it: the old widgets going, Qt moves the
// keyboard through whatever accepts it next (a widget out of sight, a bare
// container) and tells a reader of each step. While a hold lives, and until
// the event loop has run what its time set off, no focus news leaves the
// program; then a reader is told once, of where the keyboard ended.
#pragma once

#include <functional>

class MKFocusNewsHold {
public:
    // `announce` tells a reader where the keyboard is once the hold ends;
    // without one, the widget with the keyboard is told.
    explicit MKFocusNewsHold(std::function<void()> announce = {});
    ~MKFocusNewsHold();
    MKFocusNewsHold(const MKFocusNewsHold&) = delete;
    MKFocusNewsHold& operator=(const MKFocusNewsHold&) = delete;

    // Runs `make` and tells a reader nothing of the keyboard in it, then or
    // after: for widgets made out of sight whose parts claim the keyboard as
    // they are set up.
    static void unheard(const std::function<void()>& make);

private:
    std::function<void()> m_announce;
};
