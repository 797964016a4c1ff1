/*
 * Skips white space, takes one sign, then reads ASCII digits into a 64-bit value until a
 * non-digit. LeadingInt32Value clamps that value to the 32-bit range.
 */
#include "LeadingInteger.h"

#include "AsciiDigit.h"

#include <algorithm>
#include <limits>

int64_t LeadingIntegerValue(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate as a negative number so that the smallest value fits too.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        const int digit = text[i].unicode() - u'0';
        // True exactly when value * 10 - digit would drop below the minimum; the value then stays
        // at the minimum and the remaining digits are ignored.
        if (value < (lowest + digit) / 10) {
            value = lowest;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The magnitude of the minimum cannot be negated, so a positive reading that reaches it
    // becomes the maximum.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t LeadingInt32Value(QStringView text) {
    return int32_t(std::clamp<int64_t>(LeadingIntegerValue(text),
                                       std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}
