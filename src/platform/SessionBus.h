// The D-Bus session bus as the program sees it: whether the session has one,
// and keeping the D-Bus libraries from starting a bus of their own when it
// has none (a bus started that way outlives the program).
#pragma once

#include <QString>

namespace SessionBus {

// The value DBUS_SESSION_BUS_ADDRESS gets when the session has no bus.
inline constexpr const char* kDisabledAddress = "disabled:";

// Whether a session bus is announced: by DBUS_SESSION_BUS_ADDRESS (other
// than the disabled address), or by the socket "bus" in XDG_RUNTIME_DIR.
bool available();

// When no session bus is announced, sets DBUS_SESSION_BUS_ADDRESS to the
// disabled address, so that neither Qt's D-Bus library nor GLib autolaunches
// one; services that need the bus then fail at once. Call it before anything
// reaches D-Bus, that is before the application object is made.
void preventAutolaunch();

} // namespace SessionBus
