// The decimal digits of stored numbers, dates and versions: only "0" to "9".
// Digits of other scripts (which QChar::isDigit accepts) are not numbers here.
#pragma once

#include <QChar>

inline bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
