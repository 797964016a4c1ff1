// Bookmarks, found through the document's bookmark-GUID table whose
// entries stay put while bookmarks come and go, and the computed text of
// variable knots (a bookmark's text, the document's date or time).
#pragma once

#include "EngineTypes.h"
#include "text/Knots.h"

#include <QString>

#include <array>
#include <cstdint>

struct KnotRecord;
struct Pane;

enum VariableType : uint32_t {
    kBookrefVariable = 0,
    kLinkVariable = 7,
    kDateVariable = 4,
    kBookPageVariable = 11,
    kPictureNumberVariable = 12,
    kTimeVariable = 13,
    kBookrefPageVariable = 14,
    kLinkPageVariable = 15,
};

// A variable knot's entry keeps its type in `a`, with a flag in bit 8.
inline constexpr uint32_t kVariableKindFlag = 0x100;
inline uint32_t VariableKind(const KnotEntry& entry) {
    return uint32_t(entry.a) & ~kVariableKindFlag;
}

// The words of the native format, by variable type.
inline constexpr const char* kVariableTypeTags[16] = {
    "bookref",   "chapname",  "chapno", "chapno1",  "date",  "docname", "endref",      "link",
    "pagecount", "wordcount", "pageno", "bookpage", "picno", "time",    "bookrefpage", "linkpage"};

// The most units a variable's text keeps.
inline constexpr uint32_t kMaxVariableUnits = 255;
// A variable's text: the count, the units, a closing 0.
using VariableText = std::array<char16_t, kMaxVariableUnits + 2>;

// The GUID text of bookmark `index` (between its first and middle marker);
// empty past the last bookmark.
QString BookmarkGuid(KorvelDoc* doc, uint32_t index);
// The bookmark index a GUID-table entry holds; kNone for none.
uint32_t BookmarkIndexForGuidIndex(KorvelDoc* doc, uint32_t guidIndex);
// The first cp of the live bookmark a reference variable (a link to a
// bookmark or its page) names; kNone for any other variable.
uint32_t ReferencedBookmarkCp(KorvelDoc* doc, const KnotRecord& variable);
// Gives every bookmark a GUID-table entry.
void IdentifyBookmarks(KorvelDoc* doc);
// The text a variable shows: "???" for a missing bookmark, "?" for the
// types this engine does not compute.
QString VariableString(KorvelDoc* doc, Pane* pane, uint32_t cp, uint32_t type, int32_t format,
                       uint32_t guidIndex);
// The text of a variable knot, cut to kMaxVariableUnits units.
void GetVariableUstring(const KnotRecord& record, Pane* pane, VariableText* buffer);
