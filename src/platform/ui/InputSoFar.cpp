/*
 * Runs a callback only after all window-system input made so far. On X11 each request changes a
 * property on a hidden window of the program's own, and the server reports that change only after
 * every event it made earlier. Marks builds one InputMarks lazily from Qt's X11 connection, and
 * requests wait in a first-in, first-out queue that each property notification pops from the
 * front. Without an X11 connection, or when the atom could not be interned, AfterInputSoFar calls
 * back at once.
 */
#include "InputSoFar.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <utility>

namespace {

// A window of the program's own that nobody sees, whose property the
// program changes: the X server sends the change back after every event it
// made before it, keys and clicks among them, in the same stream.
class InputMarks : public QObject, public QAbstractNativeEventFilter {
public:
    explicit InputMarks(xcb_connection_t* connection) : QObject(qGuiApp), m_connection(connection) {
        const char name[] = "_DUDERUD_INPUT_MARK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        // A failed intern leaves the mark at none, and isReady then makes Marks return null, so
        // callers fall back to calling at once.
        m_mark = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        m_window = xcb_generate_id(connection);
        const uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The window is input-only at −1,−1 and no map request is sent for it here; its event mask
        // asks only for property changes.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window,
                          xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, -1, -1, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &watched);
        qGuiApp->installNativeEventFilter(this);
    }

    bool isReady() const { return m_mark != XCB_ATOM_NONE; }

    void mark(QObject* context, std::function<void()> then) {
        m_waiting.push_back({context, std::move(then)});
        // The value written is the queue's length, but only the change itself matters:
        // notifications are matched to requests by their order, not by this value.
        const uint32_t count = uint32_t(m_waiting.size());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_mark,
                            XCB_ATOM_CARDINAL, 32, 1, &count);
        // The request is flushed at once so that it follows only the input made so far, rather
        // than waiting in the buffer behind later events.
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != m_window || change->atom != m_mark || m_waiting.empty())
            return false;
        // Each change comes back once, in the order asked. The keys before
        // it are read now and delivered next; `then` comes after them.
        Waiting first = std::move(m_waiting.front());
        m_waiting.pop_front();
        QMetaObject::invokeMethod(
            this,
            [first = std::move(first)] {
                // The context is checked when the queued call runs, not when the notification
                // arrives, so a context destroyed in between drops its callback.
                if (first.context)
                    first.then();
            },
            Qt::QueuedConnection);
        // Returning true keeps Qt from processing the mark's change itself.
        return true;
    }

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> then;
    };

    xcb_connection_t* m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_mark = XCB_ATOM_NONE;
    std::deque<Waiting> m_waiting;
};

InputMarks* Marks() {
    static QPointer<InputMarks> marks;
    if (!marks && qGuiApp) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 && x11->connection())
            marks = new InputMarks(x11->connection());
    }
    return marks && marks->isReady() ? marks.data() : nullptr;
}

} // namespace

void AfterInputSoFar(QObject* context, std::function<void()> then) {
    if (InputMarks* marks = Marks()) {
        marks->mark(context, std::move(then));
        return;
    }
    // With no marks there is nothing to wait for: the call comes at once, and it is skipped only
    // when the context is null.
    if (context)
        then();
}
