#include "KeyRepeats.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>

namespace {

// Reads the server's key events as they come off the connection, before Qt
// makes key events of them, so the order of each release and the press
// after it is the server's. The last presses are kept for Qt's events made
// of them, which follow soon after.
class XKeyRepeats : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        Key& last = m_keys[key->detail];
        if (kind == XCB_KEY_RELEASE) {
            last = {true, key->time};
            return false;
        }
        m_presses[m_next] = {key->detail, key->time, last.released && last.time == key->time};
        m_next = (m_next + 1) % m_presses.size();
        last = {false, key->time};
        return false;
    }

    // Whether the server's press of `keycode` at `time` repeated the key;
    // none when that press is not among the last ones.
    std::optional<bool> repeated(uint32_t keycode, uint32_t time) const {
        for (const Press& press : m_presses) {
            if (press.time == time && press.keycode == keycode && time != 0)
                return press.repeat;
        }
        return std::nullopt;
    }

private:
    // A key's last event: released or pressed, and when.
    struct Key {
        bool released = false;
        xcb_timestamp_t time = 0;
    };
    struct Press {
        uint32_t keycode = 0;
        xcb_timestamp_t time = 0;
        bool repeat = false;
    };

    std::array<Key, 256> m_keys{};
    std::array<Press, 32> m_presses{};
    size_t m_next = 0;
};

QPointer<XKeyRepeats>& Follower() {
    static QPointer<XKeyRepeats> follower;
    return follower;
}

} // namespace

void FollowKeyRepeats() {
    if (Follower() || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    Follower() = new XKeyRepeats(qGuiApp);
    qGuiApp->installNativeEventFilter(Follower());
}

bool IsKeyRepeat(const QKeyEvent* press) {
    if (press->isAutoRepeat())
        return true;
    if (!Follower())
        return false;
    return Follower()
        ->repeated(press->nativeScanCode(), uint32_t(press->timestamp()))
        .value_or(false);
}
