/*
 * Sends key presses over its own X connection: the constructor checks for XTEST and copies the
 * server's keyboard mapping once, keycodeOf looks keysyms up in that copy, and every typing method
 * sends FakeInput requests and then waits for a round trip. While m_ready is false, each public
 * call returns false or 0.
 */
#include "XKeyboard.h"

#include "XFakeInput.h"

#include <xcb/xcb.h>

#include <cstdlib>

XKeyboard::XKeyboard() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    if (!HasFakeInput(m_connection))
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    // A min of 8 and a max of 255 give 248 keycodes, which fits the request's byte.
    m_keycodeCount = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, m_minKeycode, uint8_t(m_keycodeCount)),
        nullptr);
    if (!mapping)
        return;
    // m_keysyms points into this reply, so the reply stays owned until the destructor frees it.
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
        // Each key has m_keysymsPerKeycode symbols in a row, the unshifted one first: with 4 per
        // key, key 3's row starts at index 12.
        if (m_keysymsPerKeycode > 0 && m_keysyms[key * m_keysymsPerKeycode] == keysym)
            return uint8_t(m_minKeycode + key);
    }
    // 0 is never a keycode, since the protocol's min_keycode is at least 8.
    return 0;
}

void XKeyboard::fake(uint8_t type, uint8_t keycode) {
    FakeInput(m_connection, type, keycode);
}

bool XKeyboard::tap(uint32_t keysym, std::initializer_list<uint32_t> held) {
    const uint8_t key = m_ready ? keycodeOf(keysym) : 0;
    return key != 0 && tapKey(key, held);
}

bool XKeyboard::tapKey(uint8_t key, std::initializer_list<uint32_t> held) {
    if (!m_ready)
        return false;
    // All modifiers are checked before any is pressed, so a missing one cannot leave the others
    // held down.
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
    // The server has made the keys before this returns.
    WaitForFakeInput(m_connection);
    return true;
}

bool XKeyboard::type(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool capital = u >= u'A' && u <= u'Z';
        // 'G' becomes 0x47 - 0x41 + 0x61 = 0x67, the keysym of 'g'; other characters are used as
        // keysyms unchanged.
        const uint32_t keysym = capital ? uint32_t(u - u'A' + u'a') : uint32_t(u);
        const bool typed = capital ? tap(keysym, {ShiftL}) : tap(keysym);
        // Characters before the failing one stay typed.
        if (!typed)
            return false;
    }
    return true;
}

bool XKeyboard::press(uint32_t keysym) {
    const uint8_t key = m_ready ? keycodeOf(keysym) : 0;
    if (key == 0)
        return false;
    FakeInput(m_connection, XCB_KEY_PRESS, key, 0, 0, 1);
    WaitForFakeInput(m_connection);
    return true;
}

bool XKeyboard::release(uint32_t keysym) {
    const uint8_t key = m_ready ? keycodeOf(keysym) : 0;
    if (key == 0)
        return false;
    fake(XCB_KEY_RELEASE, key);
    WaitForFakeInput(m_connection);
    return true;
}
