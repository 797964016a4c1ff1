// The style table's entries, the built-in style definitions, the Normal
// style's indexes and the sorted style list that presents the styles.
#pragma once

#include "EngineTypes.h"
#include "PropertyRecord.h"

#include <QString>

#include <cstdint>

struct StyleEntry {
    uint32_t id;        // built-in id 0-34, or kUserStyleId
    uint32_t kind;      // property group of its records; kDeletedStyle for a deleted entry
    uint32_t basedOn;   // style index; kNoStyle none
    uint32_t next;      // paragraph styles: the style that follows; kNoStyle none
    uint32_t copyState; // scratch of style copying; kNoStyle idle
    uint32_t ownProps;  // property index of its own record
    uint32_t charProps; // paragraph styles: property index of its text's character record
};
static_assert(sizeof(StyleEntry) == 28);

inline constexpr uint32_t kUserStyleId = 254;
inline constexpr uint32_t kDeletedStyle = 255;
inline constexpr uint32_t kNoStyle = 32767;
inline constexpr uint32_t kBuiltinStyleBase = 4000; // 4000 + id names a built-in style
inline constexpr uint32_t kStyleHeaderBase = 5000;  // 5000 + group names a list header
inline constexpr uint32_t kBuiltinStyleCount = 35;
inline constexpr uint32_t kLinkStyleId = 6;

extern const char16_t* const kBuiltinStyleNames[kBuiltinStyleCount];

// The definition of a built-in style: its entry, its own record and (for
// paragraph styles) its character record; records of other kinds get an
// empty character record of group 255.
void GetBuiltinStyleDef(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                        PropertyRecord* own, PropertyRecord* chr);
// Puts the group headers into an empty style list.
bool SetNormalStyleIndexes(KorvelDoc* doc);
// Rebuilds the style list: headers and every live style but Normal, sorted.
bool RebuildStyleList(KorvelDoc* doc);
// Whether style-list value a sorts after b.
bool CompareStyles(uint32_t a, uint32_t b, const KorvelDoc* doc);

// The entry of a style index, copied out; zeros past the table.
StyleEntry StyleEntryAt(const KorvelDoc* doc, uint32_t index);
