/*
 * Decides, before Qt starts, whether a display can be reached. It takes the chosen platform from
 * the command line or QT_QPA_PLATFORM. It skips the check for platforms that need no display, or
 * when WAYLAND_DISPLAY is set. Otherwise it tries an X connection to the chosen display.
 */
#include "DisplayCheck.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

namespace DisplayCheck {

namespace {

// The value of Qt's option `name` ("-platform xcb", "-platform=xcb"), if given.
std::optional<QByteArray> qtOption(int argc, char* argv[], const char* name) {
    const QByteArray single = QByteArray("-") + name;
    const QByteArray doubled = QByteArray("--") + name;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // An option given last, with no argument after it, is not taken as one and falls through
        // to the next argument.
        if ((argument == single || argument == doubled) && i + 1 < argc)
            return QByteArray(argv[i + 1]);
        for (const QByteArray& prefix : {single + '=', doubled + '='})
            if (argument.startsWith(prefix))
                return argument.mid(prefix.size());
    }
    return std::nullopt;
}

// A platform list ("wayland;xcb") made only of plug-ins that open a window
// on a display server; any other (offscreen, minimal, vnc, eglfs) needs none.
bool needsDisplayServer(const QByteArray& platforms) {
    for (const QByteArray& platform : platforms.split(';')) {
        // Only the name before any ':' counts, and empty entries are ignored. So an unset platform
        // (empty) counts as needing a display.
        const QByteArray name = platform.split(':').first().trimmed();
        if (!name.isEmpty() && name != "xcb" && !name.startsWith("wayland"))
            return false;
    }
    return true;
}

// The open connection to `display`; null when it does not answer.
std::shared_ptr<void> openDisplay(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    // The deleter runs even when the connection failed, so a connection in error is still
    // disconnected once `held` is dropped on return.
    std::shared_ptr<void> held(connection, [](void* c) {
        xcb_disconnect(static_cast<xcb_connection_t*>(c));
    });
    if (xcb_connection_has_error(connection) != 0)
        return nullptr;
    return held;
}

} // namespace

std::optional<QString> complaint(int argc, char* argv[], std::shared_ptr<void>* keepOpen) {
    const std::optional<QByteArray> platform = qtOption(argc, argv, "platform");
    // The command line overrides the environment.
    const QByteArray chosen = platform ? *platform : qgetenv("QT_QPA_PLATFORM");
    if (!needsDisplayServer(chosen))
        return std::nullopt;
    // Wayland is not probed; the code only checks that its variable is set.
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> option = qtOption(argc, argv, "display");
    const QByteArray display = option ? *option : qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("Duderud needs a display: set DISPLAY or WAYLAND_DISPLAY, "
                              "or start it from a desktop session (over ssh, with ssh -X).\n");
    std::shared_ptr<void> connection = openDisplay(display);
    if (!connection)
        return QStringLiteral("Duderud needs a display: the display \"%1\" does not answer; "
                              "set DISPLAY or WAYLAND_DISPLAY to a running one.\n")
            .arg(QString::fromLocal8Bit(display));
    // Without `keepOpen`, the probe connection closes when this returns.
    if (keepOpen)
        *keepOpen = std::move(connection);
    return std::nullopt;
}

} // namespace DisplayCheck
