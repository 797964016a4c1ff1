// Moving the caret and extending the selection of a document's current pane
// from the keyboard: by character, word, sentence, line, paragraph, page
// and to the document's ends. The moved end is brought into view.
#pragma once

#include <cstdint>

struct KorvelDoc;
struct Pane;

enum SelectionKey : int32_t {
    kSelectDown = 0,
    kSelectLeft = 1,
    kSelectRight = 2,
    kSelectUp = 3,
    kSelectPageDown = 4,
    kSelectPageUp = 5,
    kSelectEnd = 6,
    kSelectHome = 7,
};

// Engine modifier bits.
enum KeyModifier : uint32_t {
    kModCapsLock = 1,
    kModCommand = 2,
    kModControl = 4,
    kModNumericPad = 8,
    kModFunction = 16,
    kModOption = 32,
    kModShift = 64,
};

// Flags of SafeMoveCp.
inline constexpr uint32_t kSafeBackward = 1;
inline constexpr uint32_t kSafeKeepParagraphMarks = 2;
inline constexpr uint32_t kSafeSelectionLimit = 4;

// Runs selection key `key` with modifier bits on the current pane. Up and
// Down inside a table move between cell lines; `inTable` is set when the
// table code hands such a move back, to be made as in ordinary text.
void SelectKeyDraft(KorvelDoc* doc, int32_t key, uint32_t modifiers, bool inTable = false);
// A position where a caret or selection edge may stand, at or near cp
// (bound -1: none).
// The start of the word at cp, within the pane's text.
int32_t WordStartInPane(KorvelDoc* doc, Pane* pane, int32_t cp);
int32_t SafeMoveCp(KorvelDoc* doc, int32_t cp, int32_t bound, uint32_t flags);
// The start of the real word (letters, digits or an object) at or before
// cp, never below floor.
int32_t StartOfRealText(KorvelDoc* doc, int32_t cp, int32_t floor);
// The end of the next real word after cp, never above ceiling.
int32_t EndOfRealText(KorvelDoc* doc, int32_t cp, int32_t ceiling);
