// Which edges of a bordered paragraph line, picture or table cell carry the
// border, and how much room the border takes on each side. The same border
// properties serve all three; the drawing of borders reads the same answers.
#pragma once

#include "properties/PropertyRecord.h"
#include "layout/BorderEdges.h"

#include <QString>

#include <array>
#include <cstdint>

enum BorderKind : uint32_t {
    kBorderNone = 0,
    kBorderLeft = 1,
    kBorderRight = 2,
    kBorderLeftRight = 3,
    kBorderTop = 4,
    kBorderBottom = 5,
    kBorderTopBottom = 6,
    kBorderBox = 7,
    kBorderBetween = 8,
    kBorderBoxBetween = 9,
    kBorderBoxRow1 = 10,
    kBorderBoxColumn1 = 11,
    kBorderBoxRow1Column1 = 12,
    kBorderRow1 = 13,
    kBorderRow1BoxBetween = 14,
    kBorderRow1Columns = 15,
};
// Kinds from here on are meant for tables.
inline constexpr uint32_t kFirstTableBorderKind = kBorderBetween;

enum BorderLineStyle : uint32_t {
    kBorderLineSingle = 0,
    kBorderLineDouble = 1,
    kBorderLineDots = 2,
    kBorderLineDashes = 3,
    kBorderLineSerrated = 4,
    kBorderLineScallops = 5,
    kBorderLineGradient = 6,
};

// The names of the border kinds, line styles and character underlines.
extern const std::array<QString, 16> borderKindStrings;
extern const std::array<QString, 7> borderLineStrings;
extern const std::array<QString, 7> underlineStrings;

// Room a border takes on each side of its piece, in points.
struct BorderRoom {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Fills the four position codes of piece (rowIndex, columnIndex) in a group
// of rowCount rows (see BorderEdges) and columnCount columns, stores the four
// position fields and clears the flags. Answers the top code.
uint32_t SetBorderDisplay(uint32_t kind, uint32_t rowIndex, uint32_t rowCount, uint32_t columnIndex,
                          uint32_t columnCount, BorderEdges* edges);
// Turns the position codes of `edges` into display codes for `kind`, in place;
// kinds above 15 change nothing.
void ModifyBorderDisplayForKind(uint32_t kind, BorderEdges* edges);
// The room the border takes on each side of a piece with these position codes.
BorderRoom BorderThickness(const BorderProps& border, const BorderEdges& edges);
