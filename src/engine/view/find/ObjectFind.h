// Finding the next object of a document: where objects may be found in the
// current pane, the scans over the knot table, the divider and picture
// finds that run them from the selection over the pane's range, and the
// run of a scan over the whole user text, wrapping around when the current
// search asks.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <functional>
#include <optional>

// Whether an object at cp may be found in the current pane: a notes pane
// finds none inside chapter headings, panes of types 0 and 3 none inside
// notes, every other pane none inside either.
bool MaySearchAtCp(KorvelDoc* doc, uint32_t cp);

// Whether the knot entry at a table index (whose cp is given) is wanted;
// sets `hit` to what a wanted one selects.
using KnotHitTest = std::function<bool(uint64_t index, uint32_t cp, DocRange* hit)>;
// Walks the knot table forward from the first entry at or after `cp` while
// its cp is below `bound`, or backward from the last entry before `cp`
// while its cp is not below `bound` (never at the table's first entry, the
// chapter knot at the head of the text), asking `wanted` about each entry
// where objects may be found. Answers whether one was wanted.
bool ScanKnotTable(KorvelDoc* doc, uint32_t cp, uint32_t bound, bool forward, const bool* cancel,
                   const KnotHitTest& wanted, DocRange* hit);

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

// A scan for objects whose hit may be wider than one cp: from `from` towards
// `bound`, forward or backward; sets `hit` to the first one met.
using ObjectRangeScan = bool (*)(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward,
                                 DocRange* hit, const bool* cancel);
// Runs a scan over the whole user text: from the start over all of it;
// forward from the selection's limit, then from the text's start up to the
// selection's start; backward from the selection's start, then from the
// text's end down to the selection's limit. The second pass runs only when
// the current search wraps around. Answers the hit; selects nothing.
std::optional<DocRange> FindObjectInUserText(KorvelDoc* doc, bool forward, bool fromStart,
                                             const bool* cancel, ObjectRangeScan scan);
