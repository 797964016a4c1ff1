// Drawing one border round a paragraph line, picture or table cell: the
// border record and the piece's edge record become a parameter block and
// two side masks, and the core paints the background and the line of the
// chosen style outside the rectangle, in points, top-left coordinates.
#pragma once

#include "Kolor.h"
#include "properties/PropertyRecord.h"
#include "layout/BorderEdges.h"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>

class QPainter;

// The drawing style: the border's line style + 2, with 0 and 1 left for
// drawing nothing and drawing the background only.
enum BorderDrawStyle : uint32_t {
    kBorderDrawNothing = 0,
    kBorderDrawBackground = 1,
    kBorderDrawSingle = 2,
    kBorderDrawDouble = 3,
    kBorderDrawDots = 4,
    kBorderDrawDashes = 5,
    kBorderDrawSerrated = 6,
    kBorderDrawScallops = 7,
    kBorderDrawGradient = 8,
};

// Bits of the line and offset masks: the four sides, and in the line mask
// whether the top or left edge is inner, whether the top edge lies below
// the first row, and which edges are outer edges of the group.
inline constexpr uint32_t kSideLeft = 0x1;
inline constexpr uint32_t kSideRight = 0x2;
inline constexpr uint32_t kSideTop = 0x4;
inline constexpr uint32_t kSideBottom = 0x8;
inline constexpr uint32_t kAllSides = 0xF;
inline constexpr uint32_t kSideTopInner = 0x10;
inline constexpr uint32_t kSideLeftInner = 0x20;
inline constexpr uint32_t kSideTopBelowRow1 = 0x40;
inline constexpr uint32_t kSideLeftOuter = 0x100;
inline constexpr uint32_t kSideRightOuter = 0x200;
inline constexpr uint32_t kSideTopOuter = 0x400;
inline constexpr uint32_t kSideBottomOuter = 0x800;

struct BorderDrawParams {
    uint32_t style = kBorderDrawNothing;
    // Line width, band thickness and distance from the rectangle, in points.
    float width = 0;
    float thickness = 0;
    float offset = 0;
    Kolor lineColor = kNoKolor;
    Kolor innerColor = kNoKolor;
    Kolor backColor = kNoKolor;
    // Which pieces of a double line this piece draws, 0-37.
    uint32_t junction = 0;
    // Kind 14: the rows after the first leave their outer side lines to
    // the band that runs on past them.
    uint8_t noLeftLine = 0;
    uint8_t noRightLine = 0;
    uint8_t kind14 = 0;
};

// What DrawBorder hands to DrawBorderCore.
struct BorderDrawing {
    BorderDrawParams params;
    uint32_t lineSides = 0;
    uint32_t offsetSides = 0;
};

// The parameter block and masks for `border` round a piece with the
// position codes of `edges`; `paragraph` for paragraph lines (a double
// paragraph border takes its offset only on the sides it draws).
BorderDrawing MakeBorderDrawing(const BorderProps& border, bool paragraph,
                                const BorderEdges& edges);
// Draws `border` round `rect` for a piece with the position codes of `edges`.
// The painter's state is the same afterwards.
void DrawBorder(QPainter& painter, const BorderProps& border, bool paragraph, BorderEdges edges,
                const QRectF& rect);
// Paints the background and the line of params' style outside `rect` grown
// to whole points and by the offset on the sides of offsetSides.
void DrawBorderCore(QPainter& painter, const BorderDrawParams& params, uint32_t lineSides,
                    uint32_t offsetSides, const QRectF& rect);

// The rectangle the line surrounds: rect grown to whole points, then by the
// offset on the sides of offsetSides.
QRectF BorderLineRect(const BorderDrawParams& params, uint32_t offsetSides, const QRectF& rect);
// The line width drawn: at least half a point.
float BorderLineWidth(const BorderDrawParams& params);
// The lines of the drawn sides of a Single, Dots or Dashes border round the
// line rectangle `r`, each lying just outside it; `back` gets the
// background rectangle.
QPainterPath SimpleBorderPath(const BorderDrawParams& params, uint32_t lineSides, const QRectF& r,
                              QRectF* back);
