// The style table's entries, the built-in style definitions, the Normal
// style's indexes and the sorted style list that presents the styles.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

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
// The style table never grows past this many entries (deleted ones count).
inline constexpr uint32_t kMaxStyles = 4000;

// What SetParaStyle answers.
enum ParaStyleResult : int {
    kParaStyleFailed = 0,
    kParaStyleChanged = 1,
    kParaStyleUnchanged = 23,
};

extern const char16_t* const kBuiltinStyleNames[kBuiltinStyleCount];

// The definition of a built-in style: its entry, its own record and (for
// paragraph styles) its character record; records of other kinds get an
// empty character record of group 255.
void GetBuiltinStyleDef(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                        PropertyRecord* own, PropertyRecord* chr);
// A style's basedOn or next value, checked before it indexes the table:
// kNoStyle or an index below the style count comes back as it is; anything
// else (a value a file or an old table may hold) is nullopt.
std::optional<uint32_t> CheckedStyleLink(const KorvelDoc* doc, uint32_t value);
// The live style with built-in id `id` (0 gives Normal, index 0). When there
// is none and `create` is set, the built-in style is made. kNone when it is
// missing or cannot be made, and for every id that names no built-in style.
uint32_t StyleIndexForStyleId(KorvelDoc* doc, uint32_t id, bool create);
namespace detail {
// The same, where a full table is only logged unless `alerts` is set.
uint32_t StyleIndexForStyleId(KorvelDoc* doc, uint32_t id, bool create, bool alerts);
} // namespace detail

// Appends a style named `name` with built-in id `id` (or kUserStyleId) whose
// kind is the group of `own` (0, 1, 2, 4 or 5). `basedOn` is an index of the
// table, 4000 + a built-in id (made when missing), or 5000 and above for
// Normal. `next` (paragraph styles) below 5000 is stored as given, kNoStyle
// makes the style follow itself, other values give Normal. `chr` is the
// character record of a paragraph style's text. With the table full the
// style is refused: `alerts` shows the alert, otherwise (the help window's
// paths) it is only logged; a built-in base made on the way does the same.
// Answers the new index or kNone.
uint32_t CreateStyle(KorvelDoc* doc, const QString& name, uint32_t id, uint32_t basedOn,
                     uint32_t next, const PropertyRecord& own, const PropertyRecord& chr,
                     bool alerts);
// Interns a paragraph style's two records into the entry's ownProps and
// charProps, the character record with style 0 and neither nolink nor
// marked, the paragraph record without check.
ParaStyleResult SetParaStyle(KorvelDoc* doc, StyleEntry* entry, const PropertyRecord& para,
                             const PropertyRecord& chr);
// Puts the group headers into an empty style list.
bool SetNormalStyleIndexes(KorvelDoc* doc);
// Rebuilds the style list: headers and every live style but Normal, sorted.
bool RebuildStyleList(KorvelDoc* doc);
// Whether style-list value a sorts after b.
bool CompareStyles(uint32_t a, uint32_t b, const KorvelDoc* doc);

// The entry of a style index, copied out; zeros past the table.
StyleEntry StyleEntryAt(const KorvelDoc* doc, uint32_t index);
// Whether the index names a style of the table that is not deleted.
bool IsLiveStyle(const KorvelDoc* doc, uint32_t index);
