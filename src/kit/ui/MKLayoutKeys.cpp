#include "MKLayoutKeys.h"

#include <QChar>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>

namespace {

// The key Qt names after the character `keysym` types; 0 when it types none.
int QtKeyOf(xcb_keysym_t keysym) {
    const char32_t typed = xkb_keysym_to_utf32(keysym);
    if (typed == 0 || !QChar::isPrint(typed))
        return 0;
    if (QChar::isDigit(typed))
        return Qt::Key_0 + QChar::digitValue(typed);
    return int(QChar::toUpper(typed));
}

Qt::KeyboardModifiers ModifiersOf(uint16_t state) {
    Qt::KeyboardModifiers held;
    if (state & XCB_MOD_MASK_SHIFT)
        held |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        held |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        held |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        held |= Qt::MetaModifier;
    return held;
}

} // namespace

QList<QKeySequence> LayoutKeysOfPress(xcb_connection_t* connection, uint8_t keycode,
                                      uint16_t state) {
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1),
                                       nullptr),
        &std::free);
    if (!mapping)
        return {};
    // The keyboard extension's core map holds the first layout's first two
    // levels, then the second layout's; an event's state tells the layout in
    // bits 13 and 14 to a connection using the extension, as Qt's does.
    const unsigned layout = (state >> 13) & 3;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    if (layout > 1 || count < int(layout * 2 + 2))
        return {};
    const Qt::KeyboardModifiers held = ModifiersOf(state);
    QList<QKeySequence> keys;
    const int plain = QtKeyOf(keysyms[layout * 2]);
    if (plain != 0)
        keys << QKeySequence(QKeyCombination(held, Qt::Key(plain)));
    const int shifted = QtKeyOf(keysyms[layout * 2 + 1]);
    if (held.testFlag(Qt::ShiftModifier) && shifted != 0 && shifted != plain)
        keys << QKeySequence(QKeyCombination(held & ~Qt::ShiftModifier, Qt::Key(shifted)));
    return keys;
}
