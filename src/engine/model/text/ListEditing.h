// Making the selection a list and taking a list away: the list knot put
// around whole paragraphs (or a new empty list paragraph at a caret), the
// "list 1" style given to paragraphs without a list level, and the refusals
// where a list cannot go.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

struct KorvelDoc;
struct Pane;

// Makes the current pane's selection a list with `record` (null: the
// document's normal list record), or, inside a list, gives that list the
// record. With `applyStyle`, paragraphs without a list level become "list 1";
// with `alerts`, a refusal is shown. The result is selected.
void InsertList(KorvelDoc* doc, const PropertyRecord* record, bool applyStyle, bool alerts);
// Removes the innermost list at the selection start and makes its paragraphs
// Normal; false when the start is in no list or the restyling failed.
bool DeleteList(KorvelDoc* doc);
// Whether any paragraph of the range has a list level style.
bool AnyListLevel(KorvelDoc* doc, Pane* pane, const DocRange& range);
