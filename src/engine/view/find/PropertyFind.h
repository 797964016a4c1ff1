// Finding text with remembered properties: runs whose character properties
// (or only their character style) or whose paragraph properties equal
// those of the current search, forward from the selection.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <optional>

// Whether the character run (or, for a search of paragraph properties, the
// paragraph) at cp has the current search's properties; `next` gets the
// run's limit.
bool PropertiesMatch(KorvelDoc* doc, uint32_t cp, uint32_t* next);

// The next stretch with the current search's properties after the
// selection (from the pane range's start when asked), wrapping around to
// the pane range's start when the options ask: the first matching run
// joined with the matching runs that follow it, widened to whole
// paragraphs for paragraph properties. Selects nothing.
std::optional<DocRange> NextPropertiesHit(KorvelDoc* doc, bool fromStart, const bool* cancel);

// Runs NextPropertiesHit and takes its hit: with `recordOnly` only the
// current pane's selection is set (in a document with a window); otherwise
// it is selected and scrolled into view. Answers whether one was found.
bool FindProperties(KorvelDoc* doc, bool fromStart, const bool* cancel, bool recordOnly);
