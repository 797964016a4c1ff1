#include "XWindowManager.h"

#include "XAtom.h"

#include <QElapsedTimer>
#include <QList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// How soon a request the window manager may have passed over is made again.
constexpr qint64 kAskAgainMs = 100;

// A connection to the server of the tests' own, opened once: its events
// wait for the tests alone, never in Qt's queue.
class XServer {
public:
    static XServer& shared() {
        static XServer server;
        return server;
    }

    bool isReady() const { return m_ready; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name) const { return InternAtom(m_connection, name); }

    // Reads the server's events until `seen` answers true for one (true),
    // or until `limitMs` have passed (false).
    bool waitFor(const std::function<bool(const xcb_generic_event_t*)>& seen, int limitMs) const {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool found = seen(event);
                std::free(event);
                if (found)
                    return true;
            }
            if (xcb_connection_has_error(m_connection))
                return false;
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0)
                return false;
            pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            (void)poll(&readable, 1, int(left));
        }
    }

private:
    XServer() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_ready = true;
    }
    ~XServer() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    bool m_ready = false;
};

bool PropertyNotifies(const xcb_generic_event_t* event, xcb_window_t window, xcb_atom_t atom) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return change->window == window && change->atom == atom;
}

} // namespace

bool WindowManagerRuns() {
    const XServer& server = XServer::shared();
    if (!server.isReady())
        return false;
    xcb_connection_t* c = server.connection();
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, server.root(), server.atom("_NET_SUPPORTING_WM_CHECK"),
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = property && xcb_get_property_value_length(property) > 0;
    std::free(property);
    return runs;
}

bool WindowManagerExpected() {
    return !qEnvironmentVariableIsEmpty("DUDERUD_WINDOW_MANAGER");
}

bool WaitForWindowManager(int limitMs) {
    if (!WindowManagerExpected())
        return true;
    const XServer& server = XServer::shared();
    if (!server.isReady())
        return false;
    QElapsedTimer clock;
    clock.start();
    xcb_connection_t* c = server.connection();
    // The announcement is a property of the root window: its change is
    // watched for before the property is read, so that none is missed.
    const uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, server.root(), XCB_CW_EVENT_MASK, &watched);
    const xcb_atom_t check = server.atom("_NET_SUPPORTING_WM_CHECK");
    bool announced = WindowManagerRuns();
    while (!announced && server.waitFor(
                             [&server, check](const xcb_generic_event_t* event) {
                                 return PropertyNotifies(event, server.root(), check);
                             },
                             int(limitMs - clock.elapsed())))
        announced = WindowManagerRuns();
    const uint32_t none = 0;
    xcb_change_window_attributes(c, server.root(), XCB_CW_EVENT_MASK, &none);
    return announced && WindowManagerCaughtUp(int(limitMs - clock.elapsed()));
}

bool WindowManagerCaughtUp(int limitMs) {
    if (!WindowManagerRuns())
        return true;
    const XServer& server = XServer::shared();
    xcb_connection_t* c = server.connection();
    const xcb_atom_t extents = server.atom("_NET_FRAME_EXTENTS");
    const xcb_atom_t request = server.atom("_NET_REQUEST_FRAME_EXTENTS");
    // A window never shown asks for the frame it would get; the window
    // manager answers with a property on it once it has read what came
    // before the request. One that has only just announced itself passes
    // over requests that come while it sets itself up: a request not
    // answered soon is made again, from a window of its own, and the first
    // answer counts.
    QList<xcb_window_t> probes;
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (!answered && !clock.hasExpired(limitMs)) {
        const xcb_window_t probe = xcb_generate_id(c);
        const uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, server.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &watched);
        probes << probe;
        xcb_client_message_event_t asked{};
        asked.response_type = XCB_CLIENT_MESSAGE;
        asked.format = 32;
        asked.window = probe;
        asked.type = request;
        xcb_send_event(c, 0, server.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&asked));
        xcb_flush(c);
        answered = server.waitFor(
            [&probes, extents](const xcb_generic_event_t* event) {
                for (const xcb_window_t probe : probes) {
                    if (PropertyNotifies(event, probe, extents))
                        return true;
                }
                return false;
            },
            int(std::min<qint64>(kAskAgainMs, std::max<qint64>(0, limitMs - clock.elapsed()))));
    }
    for (const xcb_window_t probe : probes)
        xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}
