// Finding the next divider or picture of a document: where objects may be
// found in the current pane, the scans over the knot table, and the finds
// that run them from the selection, wrapping around when the current
// search asks.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <optional>

// Whether an object at cp may be found in the current pane: a notes pane
// finds none inside chapter headings, panes of types 0 and 3 none inside
// notes, every other pane none inside either.
bool MaySearchAtCp(KorvelDoc* doc, uint32_t cp);

// Scans the knot table for a divider (or a picture) where objects may be
// found: forward from the first knot at or after `cp` while its cp is below
// `bound`, backward from the last knot before `cp` while its cp is not
// below `bound`. Answers whether one was found and sets `cp` to it. A
// picture counts only when the current search takes any object or the
// knot's first value is 0.
bool FindDividerInText(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward,
                       const bool* cancel);
bool FindPictureInText(KorvelDoc* doc, uint32_t* cp, uint32_t bound, bool forward,
                       const bool* cancel);

// The next divider (or picture) of the current pane's range after the
// selection, before it when not forward, or the first from the range's start;
// wrapping around when the current search's options ask. Answers the hit's
// one cp; selects nothing. A picture find that does not take any object
// finds nothing while an object is selected, unless starting over.
std::optional<DocRange> FindDivider(KorvelDoc* doc, bool forward, bool fromStart,
                                    const bool* cancel);
std::optional<DocRange> FindPicture(KorvelDoc* doc, bool forward, bool fromStart,
                                    const bool* cancel);
