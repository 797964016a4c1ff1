// The journal window on a real X server, with or without a window manager
// (the journal_ui_x11 and journal_ui_wm tests run these on a private Xvfb
// display through Qt's xcb platform; elsewhere they are skipped): the
// window has the keyboard, and the test can ask the X server which window
// key presses go to.
#pragma once

#include "JournalAppFixture.h"
#include "XKeyboard.h"

#include <QString>

#include <cstdint>

#include <xcb/xcb.h>

class PimDayView;
class QWidget;

class X11Journal : public JournalApp {
protected:
    void SetUp() override;

    static xcb_connection_t* connection();
    // The pointer moves over the journal window, as a person's hand does
    // before opening a sheet: the X server's own events then tell Qt the
    // time, without which the server would ignore its keyboard requests.
    static void movePointerOverWindow();
    static QWidget* window();
    // The window the X server sends key presses to, whatever Qt believes.
    static xcb_window_t keyboardWindow();
    static PimDayView* currentDayView();
};

// The same with a person's keyboard on that server.
class X11JournalKeys : public X11Journal {
protected:
    void SetUp() override;

    // The X server's keyboard goes to `x` and stays there once the window
    // manager has handled all that came before: one that moves it on its own
    // has done so by then, as it has before a person's next key.
    static bool keyboardSettlesOn(xcb_window_t x);
    // A click on the Appointments field of `day`, shown in the list: true
    // once the field is being edited.
    bool editAppointments(int32_t day);
    // The same, then `text` typed into it: true once the field shows it.
    bool typeIntoAppointments(int32_t day, const QString& text);

    XKeyboard m_keys;
};
