// Operations on ranges built on the replacement core: applying a property
// record, splitting runs at a range's edges, widening a range to words,
// paragraphs, a story, a table or a list, and copying a range into a new
// document.
#pragma once

#include "EngineTypes.h"
#include "document/KorvelDoc.h"
#include "properties/PropertyRecord.h"

#include <cstdint>

// The font value of a character record that keeps each run's own font.
inline constexpr uint16_t kKeepRunFont = 0xFFFE;

enum ExpandMode : uint32_t {
    kExpandToWords = 0,
    kExpandToParagraphs = 1,
    kExpandToStory = 2,
    kExpandToTable = 4,
    kExpandToList = 5,
};

// Applies a character or paragraph record over the range's visible text
// (paragraph records over whole paragraphs); other groups answer false.
bool ApplyPropsToRange(const DocRange& range, const PropertyRecord& record);
// Makes runs start at the range's start and limit (paragraph or character
// runs); the start's run gets `index` (kNone keeps the record it had).
// `limitIndex` (may be null) gets the index of the run starting at the
// limit. The index of the run starting at the start; kNone on failure.
uint32_t SplitRuns(const DocRange& range, DocRange* out, bool paragraphs, uint32_t* limitIndex,
                   uint32_t index);
// Widens the range by the mode; other modes leave it as it is.
void ExpandDocRange(DocRange* range, uint32_t mode);
// A new document of `kind` whose main text is a copy of the range.
KorvelDocPtr NewDocWithRangeCopy(const DocRange& range, int32_t kind);
