// Where words and sentences begin and end, for word and sentence
// selection, word moves, widening a range to whole words and the
// whole-word test of find; and the step that moves the free end of a
// selection being dragged while its anchor unit stays selected. The word
// functions read any text through a unit fetcher.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <functional>

struct Pane;

// Answers the unit at `position`; sets `stop` where a word may not pass.
using UnitFetcher = char16_t (*)(int32_t position, void* context, bool* stop);

// Reads document text (the context is the KorvelDoc); a knot marker stops
// and reads as "a".
char16_t FetchWordChar(int32_t position, void* context, bool* stop);
// Reads unit `position` of a char16_t buffer (the context); never stops.
char16_t StringFetcher(int32_t position, void* context, bool* stop);

// The position where the word holding `position` begins.
int32_t StartOfWord(int32_t position, int32_t low, int32_t high, UnitFetcher fetch, void* context);
// The position after the word that begins at `position`; with
// `withTrailingSpace` the spaces after it (not tabs or line breaks) too.
int32_t EndOfWord(int32_t position, int32_t low, int32_t high, UnitFetcher fetch,
                  bool withTrailingSpace, void* context);
// EndOfWord in document text over the pane's range (null: the current pane).
uint32_t WordLimit(KorvelDoc* doc, Pane* pane, uint32_t cp, bool withTrailingSpace);

// The start of the sentence holding `position` within [low, high) of the text.
int32_t StartOfSentence(int32_t position, int32_t low, int32_t high, KorvelDoc* doc);
// StartOfSentence over the paragraph holding cp.
uint32_t SentenceStart(KorvelDoc* doc, uint32_t cp);
// The position after the sentence holding cp, the white space after it included.
uint32_t SentenceLimit(KorvelDoc* doc, uint32_t cp);

// Flips the highlight of [from, to).
using SelectionMarker = std::function<void(int32_t from, int32_t to, KorvelDoc* doc)>;
// Moves the free end of a dragged selection to cp, keeping the anchor unit
// [anchorStart, anchorLimit) selected; answers whether the selection is
// not empty.
bool ChangeLinearSelection(int32_t cp, int32_t* anchor, int32_t* start, int32_t* limit,
                           int32_t anchorStart, int32_t anchorLimit, const SelectionMarker& mark,
                           KorvelDoc* doc);
