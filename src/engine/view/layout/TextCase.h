// The case a character record asks its text to be shown in.
#pragma once

#include <cstdint>

enum TextCaseKind : uint32_t {
    kCaseAsTyped = 0,
    kCaseUpper = 1,
    kCaseLower = 2,
    kCaseSmallCaps = 3,
    kCaseTitle = 4,
};

// Converts `count` units of `text` in place: white space and punctuation stay
// and count as separators; other units become upper case (upper and small
// capitals), upper after a separator and lower elsewhere (title), or lower
// (any other kind). `afterSeparator` says whether the first unit follows one.
void EnforceCase(char16_t* text, uint32_t count, uint32_t caseKind, bool afterSeparator);
