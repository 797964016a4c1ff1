// Finding the next checkbox of a document: checkbox knots, and paragraphs
// that show a checkbox before their text (list entries whose marker is a
// check, other paragraphs whose prefix is a lone checkbox), found over the
// whole user text.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <cstdint>
#include <optional>

// Whether the paragraph holding para->start (of para->doc) shows a
// checkbox; `para` becomes the whole paragraph. `list` and `listBody` keep
// the list the last paragraph looked at lay in (an empty range for none),
// so that a walk through one list fetches it once.
bool ParaHasCheckbox(DocRange* para, DocRange* list, ListBody* listBody);

// Looks for the nearer of a checkbox knot (where objects may be found) and
// a checkbox paragraph: forward from `from` while below `bound`, backward
// from `from` down to `bound`. A knot's hit is its one cp, a paragraph's
// the whole paragraph; `range` gets it. Forward the knot wins a tie with
// the paragraph's start, backward the paragraph does when it starts after
// the knot.
bool FindCheckboxInText(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward,
                        DocRange* range, const bool* cancel);

// The next checkbox after the selection over the whole user text, before
// it when not forward, or the first one; wrapping around when the current
// search's options ask. Answers the hit; selects nothing.
std::optional<DocRange> FindCheckbox(KorvelDoc* doc, bool forward, bool fromStart,
                                     const bool* cancel);
