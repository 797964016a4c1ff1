/*
 * Decides from the environment alone whether a session bus is announced, without ever connecting
 * to it.
 */
#include "SessionBus.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace SessionBus {

bool available() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address != kDisabledAddress;
    // Where the libraries look when the variable is unset (a per-user bus).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative runtime path is refused.
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return false;
    struct stat status {};
    const QByteArray socket = QFile::encodeName(runtime + QStringLiteral("/bus"));
    return ::stat(socket.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

void preventAutolaunch() {
    if (!available())
        qputenv("DBUS_SESSION_BUS_ADDRESS", kDisabledAddress);
}

} // namespace SessionBus
