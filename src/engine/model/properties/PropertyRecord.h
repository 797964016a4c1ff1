// The fixed-size property record that holds every piece of formatting in an
// engine document, and the bodies of its groups. Records are interned and
// compared bytewise, so every padding byte is a named field kept at zero.
#pragma once

#include "Kolor.h"

#include <cstddef>
#include <cstdint>

enum PropertyGroup : uint32_t {
    kCharGroup = 0,
    kParaGroup = 1,
    kChapterGroup = 2,
    kFrameGroup = 3,
    kTableGroup = 4,
    kListGroup = 5,
    kNoGroup = 6,
    kBorderGroup = 7,
    kDocGroup = 8,
    kEmptyRecordGroup = 255,
};

inline constexpr uint32_t kGroupCount = 9;
// Body bytes that take part in comparisons, by group.
inline constexpr uint32_t kPropSizes[kGroupCount] = {44, 204, 164, 96, 488, 116, 0, 32, 72};
// The group words of the native format.
inline constexpr const char* kPropertyTypeTags[kGroupCount] = {
    "char", "para", "chap", "frame", "table", "list", "", "border", "doc"};

struct BorderProps {
    uint32_t btype;
    uint32_t bline;
    int32_t bwidth;
    int32_t bthick;
    int32_t boff;
    Kolor color;
    Kolor incolor;
    Kolor back;
};
static_assert(sizeof(BorderProps) == 32);

struct CharBody {
    uint16_t style;
    uint8_t bold;
    uint8_t italic;
    uint8_t strike;
    uint8_t outline;
    uint8_t shadow;
    uint8_t spareFlag;
    uint8_t unleaded;
    uint8_t nolink;
    uint8_t marked;
    // Set only on the line formatter's working copy, never in a stored
    // record: the run's text colour is inverted for dark mode.
    uint8_t formatScratch;
    uint32_t underline;
    uint32_t caps;
    // Steps relative to the paragraph style's size: any positive count gives
    // the first size above it and any negative count steps down that many
    // times (StepOffsetFontSize); it is not a count of steps upward.
    int16_t relsize;
    uint16_t font;
    uint16_t size; // quarter points
    int16_t reserved;
    int32_t expand;
    int32_t sub;
    Kolor color;
    Kolor back;
};
static_assert(sizeof(CharBody) == 44);

// Up to four UTF-16 units put before or after a paragraph.
struct AffixText {
    uint16_t count;
    uint16_t units[4];
};
static_assert(sizeof(AffixText) == 10);

// A tab stop: bits 0-24 position, bit 25 reserved, 26-28 leader, 29-31 type.
using TabWord = uint32_t;
inline constexpr uint32_t kMaxTabs = 25;

struct ParaBody {
    uint16_t style;
    uint8_t drop;
    uint8_t pagetop;
    uint8_t pagebot;
    uint8_t keep;
    uint8_t keepnext;
    uint8_t big1;
    uint8_t hdrtab;
    uint8_t nospell;
    uint8_t check;
    uint8_t format1;
    uint32_t align;
    AffixText prefix;
    AffixText suffix;
    int32_t indent1;
    int32_t indentl;
    int32_t indentr;
    int32_t before;
    int32_t after;
    int32_t height;
    int32_t multiple;
    uint16_t reserved1;
    uint16_t reserved2;
    BorderProps border;
    uint16_t tabCount;
    uint16_t pad0;
    TabWord tabs[kMaxTabs];
};
static_assert(sizeof(ParaBody) == 204);

struct ChapterBody {
    uint16_t style;
    uint16_t pad0;
    uint32_t chapstart;
    uint8_t mirrorp;
    uint8_t pad1[3];
    uint32_t pagepos;
    uint32_t nof;
    uint16_t pagenum;
    uint8_t cols;
    uint8_t colline;
    uint8_t custom;
    uint8_t balance;
    uint8_t framesTB;
    uint8_t pad2;
    int32_t between;
    int32_t c[10];
    uint8_t tb[80];
    int32_t hoff;
    int32_t foff;
    uint8_t header1;
    uint8_t title;
    uint16_t pad3;
};
static_assert(sizeof(ChapterBody) == 164);

struct FrameBody {
    uint32_t image;
    uint32_t opacity;
    uint32_t wrap;
    uint8_t tight;
    uint8_t pad0[3];
    int32_t xoff;
    int32_t y;
    uint32_t pageanchor;
    uint32_t bookmark;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint32_t xbase;
    uint32_t x;
    uint32_t ybase;
    uint32_t ypos;
    BorderProps border;
};
static_assert(sizeof(FrameBody) == 96);

inline constexpr uint32_t kMaxTableColumns = 100;

struct TableBody {
    uint16_t style;
    uint8_t titlerow;
    uint8_t keep;
    uint8_t insideonly;
    uint8_t autofit;
    uint8_t stripe;
    uint8_t pad0;
    uint32_t align;
    uint16_t cols;
    uint16_t pad1;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t cleft;
    int32_t before;
    int32_t cright;
    int32_t after;
    int32_t height;
    Kolor stripecolor;
    int32_t widths[kMaxTableColumns];
    BorderProps border;
};
static_assert(sizeof(TableBody) == 488);

struct ListMarker {
    uint32_t type; // 0 undefined, 1 bullet, 2 check, 3 number, 4 picture
    uint32_t nof;
    uint16_t prefix;
    uint16_t suffix;
};
static_assert(sizeof(ListMarker) == 12);

struct ListBody {
    uint16_t style;
    uint8_t levels;
    uint8_t left;
    int32_t indent;
    ListMarker mark[9];
};
static_assert(sizeof(ListBody) == 116);

struct DocBody {
    int32_t deftab;
    Kolor btcolor;
    int32_t gutter;
    int16_t pagenum;
    uint16_t pad0;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t mirrorh;
    uint8_t mirrorl;
    uint8_t ignorem;
    uint8_t widow;
    uint8_t hdrempty;
    uint8_t hpush;
    uint8_t fpush;
    uint8_t backup;
    uint8_t nowrap;
    uint8_t nopreview;
    uint8_t nospell;
    uint8_t hidebmk;
    uint8_t noconv;
    uint8_t nixprint;
    uint8_t noback;
    uint8_t noquotes;
    uint32_t spareEnum;
    Kolor back;
    uint32_t image;
    uint32_t opacity;
    uint32_t scale;
    uint8_t tile;
    uint8_t fill;
    uint16_t pad1;
};
static_assert(sizeof(DocBody) == 72);

inline constexpr uint32_t kPropertyBodySize = 488;

struct PropertyRecord {
    uint32_t group;
    uint32_t ownIndex;
    uint32_t reserved;
    union {
        uint8_t bytes[kPropertyBodySize];
        CharBody chr;
        ParaBody para;
        ChapterBody chapter;
        FrameBody frame;
        TableBody table;
        ListBody list;
        BorderProps border;
        DocBody doc;
    } body;
};
static_assert(sizeof(PropertyRecord) == 500);
static_assert(offsetof(PropertyRecord, body) == 12);
