// Putting knots into the text and taking them out: markers inserted one by
// one with their knot-table entries, and removed keeping the knot's content.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <cstdint>

struct KnotRecord;

// The per-type values of one marker's entry.
struct KnotValues {
    int32_t a = 0;
    int32_t b = 0;
    int16_t c = 0;
    int16_t d = 0;
};

enum KnotPlacement : uint32_t {
    kInsertAtPoint = 0, // the range is replaced by nothing and the knot put at its start, outside
                        // links and the like
    kWrapRange = 1,     // the markers go around the range's text
};

// Inserts a knot of `type` with `markers` markers (0: the type's default).
// Marker i takes property record i (interned; none past `propCount` or for
// a record of group 255) and value set i (zeros past `valueCount`). A
// knot's first marker also enters its type's start table. On a failure
// after the first marker, what was inserted is removed. `inserted` (may be
// null) gets the knot's range.
bool InsertKnotCore(const DocRange& range, uint32_t type, uint32_t markers, uint32_t propCount,
                    const PropertyRecord* props, uint32_t valueCount, const KnotValues* values,
                    uint32_t placement, DocRange* inserted = nullptr);
// Removes the knot's markers, last first, keeping the text between them.
// An unregistered record's limit drops by the markers removed.
void DeleteKnot(KnotRecord* record);
