/*
 * Clicks through its own X connection: a click moves the pointer, presses and releases the button,
 * then waits for a round trip. The widget overload first waits for the window manager and lets Qt
 * process pending events, so mapToGlobal gives the current place.
 */
#include "XPointer.h"

#include "XFakeInput.h"
#include "XWindowManager.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

XPointer::XPointer() {
    m_connection = xcb_connect(nullptr, nullptr);
    // HasFakeInput is false for a null or failed connection.
    m_ready = HasFakeInput(m_connection);
}

XPointer::~XPointer() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XPointer::click(const QWidget* widget, QPoint local, Button button) {
    constexpr int kWindowManagerLimitMs = 20000;
    if (!widget || !WindowManagerCaughtUp(kWindowManagerLimitMs))
        return false;
    QCoreApplication::processEvents();
    return click(widget->mapToGlobal(local), button);
}

bool XPointer::click(QPoint global, Button button) {
    if (!m_ready)
        return false;
    FakeInput(m_connection, XCB_MOTION_NOTIFY, 0, int16_t(global.x()), int16_t(global.y()));
    FakeInput(m_connection, XCB_BUTTON_PRESS, button);
    FakeInput(m_connection, XCB_BUTTON_RELEASE, button);
    // The server has made the click before this returns.
    WaitForFakeInput(m_connection);
    return true;
}
