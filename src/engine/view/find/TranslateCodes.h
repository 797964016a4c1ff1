// The caret codes a user types into a find text ("^p" for a paragraph mark,
// "^t" for a tab, ...), turned into the characters searched for.
#pragma once

#include <QString>

// Replaces each caret code in `text`: "^p", "^t", "^l", "^m", "^n" and "^-"
// by the paragraph mark, tab, line break, U+000B, U+000C and soft hyphen;
// "^^" by one caret. The object codes "^g", "^c", "^d" and "^>" become
// U+0001 to U+0004 when `allowLone` is set and they are the whole text, and
// are removed anywhere else. Codes are lower case only; a text of fewer
// than two units is left alone.
void TranslateCodes(QString* text, bool allowLone);
