// Changing a style's definition and carrying the change over the text:
// derived styles follow their base, and every run, paragraph, table and
// list of the style is re-applied keeping its own differences from it.
// Also gives paragraphs a new style and rebases copied records onto the
// destination document's styles.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <cstdint>

struct StyleEntry;

// The record carried from base `from` to base `to`: a copy of `to` with
// the record's own differences from `from` applied; it keeps the record's
// style. False when the difference cannot be made.
bool RebaseRecord(KorvelDoc* doc, const PropertyRecord& record, const PropertyRecord& from,
                  const PropertyRecord& to, PropertyRecord* out);
// Gives style `index` of `kind` the entry `newEntry` and the records `own`
// (and `chr` for paragraph styles), carries the change to the styles based
// on it, then re-applies the style over the whole document. `oldEntry` is
// the definition before the change. Index 0 takes only table and list
// records, which replace the document's Normal table or list record. True
// when nothing changed; false at the first failure, leaving what was done.
bool UpdateStyle(KorvelDoc* doc, uint32_t index, uint32_t kind, const StyleEntry& newEntry,
                 const StyleEntry& oldEntry, const PropertyRecord& own, const PropertyRecord& chr);
// Re-applies style `index` over the whole document, hidden text included:
// every run, paragraph, table or list of the style keeps its differences
// from the old definition (`oldEntry`, or `oldOwnIndex` for the Normal
// table and list records) and takes the current one.
bool RemapStyle(KorvelDoc* doc, uint32_t index, uint32_t kind, const StyleEntry& oldEntry,
                uint32_t oldOwnIndex);
// Re-applies character style `index` (0: the paragraph's own text style)
// to the run `range` whose record is `record`.
bool RemapCharStyle(const DocRange& range, const PropertyRecord& record, uint32_t index,
                    const StyleEntry& oldEntry);
// Re-applies a paragraph's style to the paragraph `range` whose record is
// `record`: its differences from `oldEntry` move onto style `newIndex`
// (kNone: the record's own style's current definition), and its character
// runs are rebased from the old style's text record to the new one's.
bool RemapParaStyle(const DocRange& range, const PropertyRecord& record, uint32_t newIndex,
                    const StyleEntry& oldEntry);
// Gives every paragraph of the range paragraph style `index` (5000 and
// above mean Normal), keeping each paragraph's own differences from its
// previous style, and renumbers the lists there. Stops at the first failure.
bool ApplyParaStyle(const DocRange& range, uint32_t index);
// A record copied from `source` into `destination`, whose style was named
// `sourceStyle` in the source and is already mapped, keeps its own
// differences from its source base and takes the destination's definition.
// An unstyled character run at `sourceCp` is measured against the text
// record of its paragraph's style when that paragraph ends by
// `sourceLimit`, else against Normal's.
bool MakePropsRelative(KorvelDoc* destination, KorvelDoc* source, uint32_t sourceStyle,
                       uint32_t sourceCp, uint32_t sourceLimit, PropertyRecord* record);
