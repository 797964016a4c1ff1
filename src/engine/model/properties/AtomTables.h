// The engine's property vocabulary: for every property group a table of
// atom descriptors that ties an atom id (the row) to a field of the
// group's record body, with the words the native format and the RTF
// writer use for it.
#pragma once

#include "properties/PropertyRecord.h"

#include <cstdint>

// How an atom's value is read and written.
enum AtomValueKind : uint32_t {
    kAtomNoValue = 0,
    kAtomCharAtomWord = 1, // a character atom id named by its first-line word
    kAtomFlag = 2,
    kAtomBookmark = 4,
    kAtomColor = 9,
    kAtomEnum = 10,
    kAtomFontIndex = 11,
    kAtomLineHeight = 12,
    kAtomListMarker = 13,
    kAtomMeasure = 14,
    kAtomBorderWidth = 15,
    kAtomInteger = 16,
    kAtomPage = 18,
    kAtomFontSize = 19,
    kAtomRelSize = 20,
    kAtomMultiple = 21,
    kAtomAffixText = 23,
    kAtomTabWord = 24,
    kAtomBlock = 25,
};

struct AtomDescriptor {
    uint8_t code;            // the atom id, equal to the row
    uint8_t length;          // value bytes: 0, 1, 2, 4, 10, 12 or 80; 0 for no value
    uint32_t valueKind;      // AtomValueKind; kAtomNoValue for rows without a field
    int32_t offset;          // of the field in the group's body; -1 none
    const char* displayText; // character rows: the first-line format word
    const char* rtfWord;     // the RTF control word, or null
    uint32_t rtfCode;        // how the RTF writer emits the value
    const char* xmlWord;     // the native format's property name, or null
    uint32_t subIndex;       // position within a family of like fields
};

// Character atoms with a role beyond copying a field.
enum CharAtom : uint8_t {
    kCharStyleAtom = 1,
    kCharResetAtom = 2,
    kCharBoldAtom = 3,
    kCharItalicAtom = 4,
    kCharRelSizeAtom = 10,
    kCharSizeStepAtom = 19,
};
// Paragraph atoms with a role beyond copying a field.
enum ParaAtom : uint8_t {
    kParaStyleAtom = 1,
    kParaResetAtom = 2,
    kRemoveTabAtom = 23,
    kSetTabAtom = 24,
    kInsertTabAtom = 32,
    kClearTabsAtom = 33,
};
// Atom 1 of the groups with styles names the style.
inline constexpr uint8_t kStyleAtom = 1;

// Bits 0-24 of a tab word are the stop's position.
inline constexpr uint32_t kTabPositionMask = 0x01FFFFFF;

// The rows of each group (groups 0-8), and their counts.
extern const AtomDescriptor* const atomTablePointers[kGroupCount];
extern const uint32_t atomCounts[kGroupCount];
