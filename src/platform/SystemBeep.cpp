#include "SystemBeep.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {
uint64_t s_beeps = 0;
}

void SystemBeep() {
    ++s_beeps;
    // The X server's bell, as Qt's own beep rings it; other window systems
    // have no bell for a program to ring.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_bell(x11->connection(), 0);
    xcb_flush(x11->connection());
}

uint64_t SystemBeepCount() {
    return s_beeps;
}
