// Finding text in a document: the working record of one text search, its
// set-up from a find text and options, the match over a range of visible
// text forward or backward, the current search's text find over the
// current pane's range, and the document's list of find results.
#pragma once

#include "EngineTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct Pane;

// The pattern's room; a find text is cut to one unit less.
inline constexpr uint32_t kMaxPatternUnits = 256;
inline constexpr uint32_t kMaxFindTextUnits = kMaxPatternUnits - 1;

// The working record of one text search.
struct TextScan {
    KorvelDoc* doc = nullptr;
    // The hit; equal while nothing is found.
    uint32_t foundStart = 0;
    uint32_t foundLimit = 0;
    uint32_t options = 0; // FindOption bits
    uint32_t patternLength = 0;
    // Case folded when ignoring case.
    std::array<char16_t, kMaxPatternUnits> pattern{};
    const bool* cancelFlag = nullptr;
    // The document text being read: its address at pieceStart, valid up to
    // pieceLimit; null when not set.
    const char16_t* textPtr = nullptr;
    uint32_t pieceStart = 0;
    uint32_t pieceLimit = 0;
    char16_t cachedUnit = 0;
    uint32_t cachedCp = kNone;
};

// Prepares `scan` to find `text` in `doc` with `options`: the pattern is
// the text, case folded when ignoring case, cut to kMaxFindTextUnits units
// (never between the two units of a pair); the hit is cleared.
void SetupTextScan(KorvelDoc* doc, const QString& text, uint32_t options, TextScan* scan);

// Whether a text unit matches a pattern unit under `options`.
bool AreCharactersEqual(char16_t patternUnit, char16_t textUnit, uint32_t options);

// Looks for the scan's pattern in the visible text of `range` as `pane`
// shows it, from its start forward or from its end backward. A hit inside
// a variable's shown text is the whole variable; a link is searched in its
// shown text only, other knots not at all. Answers the hit (also left in
// the scan), or nothing.
std::optional<DocRange> FindTextInRange(TextScan* scan, DocRange range, Pane* pane, bool forward);

// Runs the current search's text find (type 10) over the current pane of
// `doc`: forward from the selection's limit (or from the pane range's start
// when starting over) to the range's last cp, backward from the selection's
// start, wrapping around when the options ask. A help document is searched
// whole, not only its shown topic. Answers the hit; selects nothing.
std::optional<DocRange> FindText(KorvelDoc* doc, bool fromStart, bool forward);

// Redisplays every range of the document's find results (the bands drawn
// behind found text) and empties the list.
void InvalidateFindResults(KorvelDoc* doc);
