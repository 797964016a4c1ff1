// Knot types, kinks and the per-type descriptor table: how many markers a
// knot has, which units mark its middle and end, and how edits and drawing
// treat it.
#pragma once

#include <cstdint>

enum KnotType : uint32_t {
    kNoKnot = 0,
    kAutonumKnot = 1,
    kBookmarkKnot = 2,
    kChapterKnot = 3,
    kCheckboxKnot = 4,
    kDividerKnot = 5,
    kLinkKnot = 6,
    kListKnot = 7,
    kNoteKnot = 8,
    kPictureKnot = 9,
    kShortKnot = 10,
    kTableKnot = 11,
    kRowKnot = 12,
    kTagKnot = 13,
    kTocKnot = 14,
    kTocEntryKnot = 15,
    kVariableKnot = 16,
};
inline constexpr uint32_t kKnotTypeCount = 17;

enum Kink : uint32_t {
    kSingleKink = 0,
    kFirstKink = 1,
    kMiddleKink = 2,
    kLastKink = 3,
};

enum KnotShape : uint32_t {
    kSingleShape = 0,
    kRangeShape = 1,
    kCellShape = 2, // tables and rows
};

struct KnotDesc {
    uint32_t shape;
    uint32_t scope;      // redisplay scope handed to the display deferral
    uint32_t hotSpot;    // hot-spot kind the line formatter records
    char16_t middleUnit; // unit of the middle markers
    char16_t lastUnit;   // unit of the last marker, and of a single knot
    uint32_t markers;    // default marker count
};

inline constexpr char16_t kMarker0 = 0x0000;
inline constexpr char16_t kMarker1 = 0x0001;

inline constexpr KnotDesc kKnotDescs[kKnotTypeCount] = {
    {0, 0, 0, kMarker0, kMarker0, 0},  {0, 2, 12, kMarker0, kMarker0, 1},
    {1, 1, 0, kMarker0, kMarker0, 3},  {1, 1, 12, kMarker1, kMarker1, 8},
    {0, 2, 1, kMarker0, kMarker0, 1},  {0, 2, 2, kMarker0, kMarker1, 1},
    {1, 2, 4, kMarker0, kMarker0, 3},  {1, 2, 5, kMarker0, kMarker1, 2},
    {1, 2, 6, kMarker1, kMarker1, 3},  {0, 2, 12, kMarker0, kMarker0, 1},
    {1, 2, 12, kMarker0, kMarker1, 2}, {2, 2, 12, kMarker0, kMarker1, 2},
    {2, 2, 12, kMarker1, kMarker1, 0}, {1, 2, 12, kMarker0, kMarker0, 2},
    {1, 2, 9, kMarker0, kMarker1, 2},  {1, 2, 10, kMarker0, kMarker0, 2},
    {0, 2, 11, kMarker0, kMarker0, 1},
};

// The type words of the native format, by type.
inline constexpr const char* kKnotTypeTags[kKnotTypeCount] = {
    "",    "autonum", "bookmark", "chapter", "checkbox", "divider", "link", "list", "note",
    "pic", "short",   "table",    "row",     "tag",      "toc",     "toce", "var"};
// The kink words of the native format, by kink.
inline constexpr const char* kKinkTypeTags[4] = {"-", "beg", "mid", "end"};

// The descriptor of a type; type 0's for a type outside the table.
inline const KnotDesc& KnotDescFor(uint32_t type) {
    return kKnotDescs[type < kKnotTypeCount ? type : 0];
}
