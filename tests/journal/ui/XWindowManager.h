// The window manager of the X server the tests run on, asked over a
// connection of the tests' own: whether one runs, and waits that end as soon
// as it has done what a test waits for, by its own answers rather than by a
// time in which it is thought to have done it. On a busy machine a window
// manager may take seconds for what it does in a millisecond on a quiet one.
#pragma once

// Whether a window manager has announced itself on the display.
bool WindowManagerRuns();

// Whether the tests run beside a window manager, started with them (the
// journal_ui_wm entry names it in DUDERUD_WINDOW_MANAGER): one that may
// still be starting when the first window shows, and would then miss it.
bool WindowManagerExpected();

// Returns once the expected window manager manages windows: it has
// announced itself and answered a request. True at once without one;
// false when it has not come within `limitMs`.
bool WaitForWindowManager(int limitMs);

// Returns once the window manager has handled every request and event that
// reached it before this call: it answers a request of the tests' own after
// them. A window manager that moves the keyboard on its own in answer to
// them has moved it by then. True at once without a window manager; false
// when it has not answered within `limitMs`.
bool WindowManagerCaughtUp(int limitMs);
