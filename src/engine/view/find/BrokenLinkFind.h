// Finding references whose bookmark is gone: variables that show a
// bookmark's text or page, or link to it, after the bookmark was deleted.
#pragma once

#include "EngineTypes.h"

#include <cstdint>

// Whether the knot entry at `index` is such a reference; `range` gets its
// one cp.
bool IsBrokenLinkKnot(KorvelDoc* doc, uint64_t index, DocRange* range);

// Makes the current search one for broken references and selects the next
// one after the selection (from the text's start when asked), or the one
// before it when not forward; wrapping around when the current search's
// options ask. Beeps and answers false when there is none.
bool FindBrokenLink(KorvelDoc* doc, bool forward, bool fromStart);
