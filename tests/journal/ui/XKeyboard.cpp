#include "XKeyboard.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>

namespace {

// The XTEST extension's FakeInput request as the protocol lays it out; the
// library fills in the opcodes and the length.
struct FakeInputRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

xcb_extension_t s_xtest = {"XTEST", 0};
constexpr uint8_t kFakeInputOpcode = 2;

} // namespace

XKeyboard::XKeyboard() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &s_xtest);
    if (!extension || !extension->present)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    m_keycodeCount = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, m_minKeycode, uint8_t(m_keycodeCount)),
        nullptr);
    if (!mapping)
        return;
    m_mapping = mapping;
    m_keysymsPerKeycode = mapping->keysyms_per_keycode;
    m_keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    m_ready = true;
}

XKeyboard::~XKeyboard() {
    std::free(m_mapping);
    if (m_connection)
        xcb_disconnect(m_connection);
}

uint8_t XKeyboard::keycodeOf(uint32_t keysym) const {
    // The key whose unshifted symbol it is; a capital is found as its
    // small letter and typed with Shift.
    for (int key = 0; key < m_keycodeCount; ++key) {
        if (m_keysymsPerKeycode > 0 && m_keysyms[key * m_keysymsPerKeycode] == keysym)
            return uint8_t(m_minKeycode + key);
    }
    return 0;
}

void XKeyboard::fake(uint8_t type, uint8_t keycode) {
    FakeInputRequest request{};
    request.type = type;
    request.detail = keycode;
    request.time = XCB_CURRENT_TIME;
    request.root = XCB_WINDOW_NONE;
    xcb_protocol_request_t protocol{};
    protocol.count = 2;
    protocol.ext = &s_xtest;
    protocol.opcode = kFakeInputOpcode;
    protocol.isvoid = 1;
    iovec parts[4]{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_send_request(m_connection, 0, parts + 2, &protocol);
}

bool XKeyboard::tap(uint32_t keysym, std::initializer_list<uint32_t> held) {
    if (!m_ready)
        return false;
    const uint8_t key = keycodeOf(keysym);
    if (key == 0)
        return false;
    for (const uint32_t modifier : held) {
        if (keycodeOf(modifier) == 0)
            return false;
    }
    for (const uint32_t modifier : held)
        fake(XCB_KEY_PRESS, keycodeOf(modifier));
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        fake(XCB_KEY_RELEASE, keycodeOf(*it));
    // A round trip: the server has made the keys before this returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return true;
}

bool XKeyboard::type(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool capital = u >= u'A' && u <= u'Z';
        const uint32_t keysym = capital ? uint32_t(u - u'A' + u'a') : uint32_t(u);
        const bool typed = capital ? tap(keysym, {ShiftL}) : tap(keysym);
        if (!typed)
            return false;
    }
    return true;
}
