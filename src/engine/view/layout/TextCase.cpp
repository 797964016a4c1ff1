// Case conversion of a run's text, one UTF-16 unit at a time.
#include "layout/TextCase.h"

#include "MKCharacters.h"

// Spaces and punctuation stay unchanged and mark the next letter as a word start. Small caps
// upper-case like upper; title case upper-cases word starts and lowercases the rest; any other
// kind lowercases. afterSeparator makes the first letter a word start.
void EnforceCase(char16_t* text, uint32_t count, uint32_t caseKind, bool afterSeparator) {
    bool separatorBefore = afterSeparator;
    for (uint32_t i = 0; i < count; ++i) {
        const int type = TypeOfChar(text[i]);
        if (type == kCharSpace || type == kCharPunctuation) {
            separatorBefore = true;
            continue;
        }
        switch (caseKind) {
        case kCaseUpper:
        case kCaseSmallCaps:
            text[i] = UpperCaseChar(text[i]);
            break;
        case kCaseTitle:
            text[i] = separatorBefore ? UpperCaseChar(text[i]) : LowerCaseChar(text[i]);
            break;
        default:
            text[i] = LowerCaseChar(text[i]);
            break;
        }
        separatorBefore = false;
    }
}
