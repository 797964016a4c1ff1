// Finding the next link of a document: link knots, and variables that
// refer to a bookmark, found over the whole user text; and finding the
// references to the document's first bookmark.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <optional>

// Whether the knot entry at `index` (at `cp`) starts a link: a link knot's
// first marker, whose hit is the whole knot, or a variable referring to a
// bookmark, whose hit is its one cp. `range` gets the hit.
bool IsLinkKnot(KorvelDoc* doc, uint64_t index, uint32_t cp, DocRange* range);

// Scans the knot table for a link where objects may be found: forward from
// `from` (from the document's first visible cp at the earliest) while the
// knot lies below `bound`, backward from the last knot before `from` while
// it is not below `bound`. `range` gets the hit.
bool FindLinkInText(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward, DocRange* range,
                    const bool* cancel);

// The next link after the selection over the whole user text, before it
// when not forward, or the first one; wrapping around when the current
// search's options ask. Answers the hit; selects nothing.
std::optional<DocRange> FindLink(KorvelDoc* doc, bool forward, bool fromStart, const bool* cancel);

// The next variable (other than a picture number) referring to the first
// bookmark, where objects may be found, from the first knot at or after the
// scan range's start, wrapping to the text's start when the options ask.
// Finds nothing while the current search takes any object. Selects nothing.
std::optional<DocRange> FindBookmarkReference(KorvelDoc* doc, bool fromStart, const bool* cancel);
