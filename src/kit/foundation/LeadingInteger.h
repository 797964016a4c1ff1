// Reads the integer a text begins with, the way stored numbers in the
// journal's preferences and files are read: leading white space, an optional
// sign, then decimal digits up to the first other character.
#pragma once

#include <QStringView>

#include <cstdint>

// The value of the leading integer; 0 when the text starts with no digits.
// Values beyond the 64-bit range stop at its largest or smallest value.
int64_t LeadingIntegerValue(QStringView text);

// The same value, stopped at the largest or smallest 32-bit value.
int32_t LeadingInt32Value(QStringView text);
