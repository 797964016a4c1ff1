// The current search, one per process: what kind of search is under way,
// the text it looks for, its options, and whether any object counts as a
// hit. Edits of the text keep it honest. Main thread only.
#pragma once

#include "properties/PropertyRecord.h"

#include <QString>

#include <cstdint>

enum FindOption : uint32_t {
    kFindWholeWord = 1,
    kFindIgnoreCase = 2,
    kFindWrapAround = 4,
    // Set by the search itself when it starts at the range's beginning.
    kFindStartOver = 8,
};

// The kinds of search (FindState::findType).
inline constexpr uint32_t kFindNothing = 0;
inline constexpr uint32_t kFindBookmarkReference = 1;
inline constexpr uint32_t kFindBrokenReference = 2;
inline constexpr uint32_t kFindCharProps = 3;
inline constexpr uint32_t kFindCheckbox = 4;
inline constexpr uint32_t kFindLink = 5;
inline constexpr uint32_t kFindDivider = 6;
inline constexpr uint32_t kFindParaProps = 7;
inline constexpr uint32_t kFindPicture = 8;
inline constexpr uint32_t kFindCharStyle = 9;
inline constexpr uint32_t kFindText = 10;

struct FindState {
    uint32_t findType = 0;
    QString findString;       // caret codes already translated; empty for none
    uint32_t findOptions = 0; // FindOption bits
    bool knotIndex = false;   // any picture counts as a hit of type 8
    // The properties searches of kinds 3, 7 and 9 look for.
    PropertyRecord findProps{};
};

FindState& CurrentFindState();
// Searches that name positions by bookmark index cannot survive the loss
// of bookmarks: a search of type 1, or of type 8 limited to some pictures,
// is forgotten, and from then on every picture counts.
void ForgetBookmarkSearches();
// The start-up state, for tests.
void ResetFindState();
