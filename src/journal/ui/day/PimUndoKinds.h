// The kinds of the journal's undo records (the undo manager's action codes)
// and their descriptors. The day views and dialogs open records of these
// kinds; the window controller, the manager's delegate, fills and plays them.
#pragma once

#include <cstdint>

enum PimUndoKind : int32_t {
    kUndoAcronyms = 0,
    kUndoAddEntry = 1,
    kUndoConfigurations = 2,
    kUndoDeleteEntry = 3,
    kUndoChangeEntry = 4,
    kUndoFieldNames = 5,
};
enum PimUndoDescriptor : int32_t {
    kUndoTyping = 0,     // "Typing in %1"
    kUndoCopy = 1,       // "Copy in %1"
    kUndoReplace = 2,    // "Replace in %1"
    kUndoPicture = 3,    // "Change Picture"
    kUndoWeather = 4,    // "Change Weather"
    kUndoAddName = 5,    // "Add Entry"
    kUndoDeleteName = 6, // "Delete Entry"
    kUndoFieldNamesName = 7,
    kUndoAcronymsName = 8,
    kUndoConfigurationsName = 9,
};

// Data bytes of one undo record.
inline constexpr uint32_t kUndoDataSize = 72;
