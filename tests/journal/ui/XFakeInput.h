// The XTEST extension's FakeInput request: the X server itself makes a key
// press, a button press or a pointer motion, which then reaches whichever
// window the server gives it to, exactly as a person's hand does.
#pragma once

#include <cstdint>

struct xcb_connection_t;

// Whether the server answers on `connection` and has the extension.
bool HasFakeInput(xcb_connection_t* connection);
// Sends one input: `type` an X event type (XCB_KEY_PRESS, XCB_BUTTON_RELEASE,
// XCB_MOTION_NOTIFY...), `detail` the keycode or button; a motion goes to
// (`x`, `y`) on the screen. With a `delay` the server makes it that many
// milliseconds after it reads the request.
void FakeInput(xcb_connection_t* connection, uint8_t type, uint8_t detail, int16_t x = 0,
               int16_t y = 0, uint32_t delay = 0);
// Returns once the server has made every input sent before.
void WaitForFakeInput(xcb_connection_t* connection);
