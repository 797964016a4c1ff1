// The text store: UTF-16 units in blocks that never move, indexed by a
// piece table, and the reads over it (a pointer at a cp, copies, a range
// as a string, and the walks over the visible pieces of a range). Every cp
// from a caller is clamped to the text.
#pragma once

#include "EngineTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct KnotRecord;
struct Pane;

// Whether the unit ends a paragraph: a paragraph mark, U+000B or U+000C.
inline bool EndsParagraph(char16_t unit) {
    return unit >= 0x000A && unit <= 0x000C;
}

// The address of the unit at cp (a cp at or past totalLength reads the
// last unit); `pieceEnd` (may be null) gets the cp where its piece ends.
const char16_t* DocumentTextPtr(const KorvelDoc* doc, uint32_t cp, uint32_t* pieceEnd);
// The same, with the cp where the piece starts, for reading backward.
const char16_t* DocumentTextPtrBackward(const KorvelDoc* doc, uint32_t cp, uint32_t* pieceStart);
// Copies up to `count` units from cp (never past limit, nor, with a pane,
// past the paragraph's end) and sets `count` to the number copied.
void FetchText(KorvelDoc* doc, Pane* pane, uint32_t cp, uint32_t limit, char16_t* buffer,
               uint32_t* count);
// The units [start, limit) as a string; empty (not null) for an empty or
// reversed range; nullopt when the buffer cannot be had.
std::optional<QString> RawTextString(KorvelDoc* doc, uint32_t start, uint32_t limit);

// Gets each visible piece with its knot (null for plain text); answers
// false to stop the walk. The forward walk goes on from the piece's limit,
// which the callback may move on to skip text.
using VisibleTextCallback =
    std::function<bool(DocRange& piece, Pane* pane, const KnotRecord* knot)>;
void FetchVisibleText(DocRange range, Pane* pane, const VisibleTextCallback& callback);
void FetchVisibleTextBackward(DocRange range, const VisibleTextCallback& callback);
