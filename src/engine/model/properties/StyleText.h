// Styles meeting text: mapping the styles of copied records from one
// document into another, importing a document's styles wholesale, and
// forcing a range to a built-in style.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <cstdint>

class MKArray;

// The style a record of a styled group names (its first field), and
// setting it.
uint32_t RecordStyle(const PropertyRecord& record);
void SetRecordStyle(PropertyRecord* record, uint32_t style);
// A copy of the stored record at `index`; an empty record of group 255
// when there is none.
PropertyRecord RecordOrEmpty(const KorvelDoc* doc, uint32_t index);

// Maps the record's style from an index of `source` to one of
// `destination`, creating the style there when it is missing (and, for a
// paragraph style, the styles that follow it); `added` is set when a style
// was made. Nothing to do when either document takes no style copies or
// the record names Normal. False when a style cannot be mapped.
bool CopyStyle(KorvelDoc* destination, KorvelDoc* source, PropertyRecord* record, bool* added);
bool CopyStyleCore(KorvelDoc* destination, KorvelDoc* source, PropertyRecord* record, bool* added);
// Brings style `sourceIndex` of `source` (with its base and next styles)
// into `destination`; `map` holds one u32 per source style, kNone until
// that style is brought over. A clashing name of another kind is renamed
// ("Body" → "Body1" → "Body2"; "Body9" → "Body91"). A destination style
// of the same name and kind, or with the same built-in id, takes the
// source's definition, and the text of that style follows it. The
// destination index or kNone.
uint32_t ImportStyle(KorvelDoc* destination, KorvelDoc* source, uint32_t sourceIndex, MKArray* map);
// Applies built-in style `id` (made when missing) to the range: its own
// record, and for paragraph styles its character record too. The link
// style keeps each run's font. kNone when the style cannot be made, else
// whether the application succeeded.
uint32_t ForceRangeToStyleId(const DocRange& range, uint32_t id);
