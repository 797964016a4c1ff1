/*
 * Turns the caret codes in a find text into the characters they stand for, in one pass from left
 * to right that edits the text in place. characterOf maps the codes for characters and objectOf
 * maps the object codes. TranslateCodes tries characterOf first, then objectOf, and leaves any
 * other caret pair as typed.
 */
#include "find/TranslateCodes.h"

#include <optional>

namespace {

std::optional<char16_t> characterOf(char16_t code) {
    switch (code) {
    case u'p':
        return 0x000A;
    case u't':
        return 0x0009;
    case u'l':
        return 0x2028;
    case u'm':
        return 0x000B;
    case u'n':
        return 0x000C;
    case u'-':
        return 0x00AD;
    case u'^':
        return u'^';
    default:
        return std::nullopt;
    }
}

std::optional<char16_t> objectOf(char16_t code) {
    switch (code) {
    case u'g':
        return 0x0001;
    case u'c':
        return 0x0002;
    case u'd':
        return 0x0003;
    case u'>':
        return 0x0004;
    default:
        return std::nullopt;
    }
}

} // namespace

void TranslateCodes(QString* text, bool allowLone) {
    if (text->size() < 2) {
        return;
    }
    // An object code is kept only when the whole text is one two-unit code; in a longer text it is
    // dropped.
    const bool lone = allowLone && text->size() == 2;
    qsizetype i = 0;
    while (i + 1 < text->size()) {
        if (text->at(i) != u'^') {
            ++i;
            continue;
        }
        const char16_t code = text->at(i + 1).unicode();
        if (const std::optional<char16_t> character = characterOf(code)) {
            // Stepping past the one unit just written keeps it from being read as a new caret. So
            // "^^p" becomes the two units "^p", not a paragraph mark.
            text->replace(i, 2, QChar(*character));
            ++i;
        } else if (const std::optional<char16_t> object = objectOf(code)) {
            if (lone) {
                text->replace(i, 2, QChar(*object));
                ++i;
            } else {
                // Nothing is stepped over after a removal, so the unit that moved into place i is
                // examined next. "^g^t" therefore ends as a single tab.
                text->remove(i, 2);
            }
        } else {
            // Only the caret is stepped over, so "^x" is left as typed.
            ++i;
        }
    }
}
