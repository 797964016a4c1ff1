// A person's keyboard on the X server the tests run on: key presses and
// releases made by the server itself through its XTEST extension, so they
// reach whichever window the server gives the keyboard to, exactly as typed
// keys do. The requests go over a connection of its own, not Qt's.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

struct xcb_connection_t;

class XKeyboard {
public:
    // Keysyms of the keys the tests press.
    enum : uint32_t {
        Backspace = 0xff08,
        Tab = 0xff09,
        Return = 0xff0d,
        Escape = 0xff1b,
        Home = 0xff50,
        Left = 0xff51,
        Right = 0xff53,
        Down = 0xff54,
        PageUp = 0xff55,
        PageDown = 0xff56,
        End = 0xff57,
        Menu = 0xff67,
        F10 = 0xffc7,
        ShiftL = 0xffe1,
        ControlL = 0xffe3,
        CapsLock = 0xffe5,
        AltL = 0xffe9,
        DeadAcute = 0xfe51,
        DeadCircumflex = 0xfe52,
        Delete = 0xffff,
    };

    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // Whether the server answers and has the extension.
    bool isReady() const { return m_ready; }
    // Whether a key of the keyboard types `keysym` unshifted (a dead key
    // only some layouts have, say).
    bool hasKey(uint32_t keysym) const { return m_ready && keycodeOf(keysym) != 0; }
    // Presses `keysym` with the modifier keys held (pressed first, released
    // last); false when the keyboard has no key for one of them.
    bool tap(uint32_t keysym, std::initializer_list<uint32_t> held = {});
    // The same with the key `keycode`, whatever the layout makes it type.
    bool tapKey(uint8_t keycode, std::initializer_list<uint32_t> held = {});
    // Types ASCII letters, digits and spaces, capitals with Shift.
    bool type(const QString& text);
    // Presses `keysym` and keeps it down until release(): the server repeats
    // a key held long enough, as it does a person's. The press comes a
    // millisecond after the keys before it, so that it never shares the time
    // of the key's last release, as only a repeat's press does.
    bool press(uint32_t keysym);
    bool release(uint32_t keysym);
    // The key that types `keysym` unshifted in the layout the server had
    // when this was made; 0 when none does.
    uint8_t keycodeOf(uint32_t keysym) const;

private:
    void fake(uint8_t type, uint8_t keycode);

    xcb_connection_t* m_connection = nullptr;
    bool m_ready = false;
    uint8_t m_minKeycode = 0;
    uint8_t m_keysymsPerKeycode = 0;
    int m_keycodeCount = 0;
    uint32_t* m_keysyms = nullptr;
    void* m_mapping = nullptr;
};
