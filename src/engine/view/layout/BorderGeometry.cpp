// Position codes, their display for each border kind, and the room a border
// takes. All lengths in the border record are EMU.
#include "layout/BorderGeometry.h"

#include "EngineTypes.h"

#include <algorithm>
#include <cmath>

// The names are indexed by BorderKind value, from 0 to 15.
const std::array<QString, 16> borderKindStrings = {
    QStringLiteral("None"),
    QStringLiteral("Left"),
    QStringLiteral("Right"),
    QStringLiteral("Left+right"),
    QStringLiteral("Top"),
    QStringLiteral("Bottom"),
    QStringLiteral("Top+bottom"),
    QStringLiteral("Box"),
    QStringLiteral("Between"),
    QStringLiteral("Box+between"),
    QStringLiteral("Box+row1"),
    QStringLiteral("Box+column1"),
    QStringLiteral("Box+row1+column1"),
    QStringLiteral("Row1"),
    QStringLiteral("Row1box+between"),
    QStringLiteral("Row1+columns"),
};
// The names are indexed by BorderLineStyle value.
const std::array<QString, 7> borderLineStrings = {
    QStringLiteral("Single"),   QStringLiteral("Double"),   QStringLiteral("Dots"),
    QStringLiteral("Dashes"),   QStringLiteral("Serrated"), QStringLiteral("Scallops"),
    QStringLiteral("Gradient"),
};
const std::array<QString, 7> underlineStrings = {
    QStringLiteral("None"),   QStringLiteral("Single"), QStringLiteral("Word"),
    QStringLiteral("Double"), QStringLiteral("Dotted"), QStringLiteral("Dashed"),
    QStringLiteral("Thick"),
};

namespace {

// A half point, in a scale where the code treats 12700 EMU as one point. This is the thinnest line
// width for styles other than double.
constexpr int32_t kHalfPointEmu = 6350;

uint32_t outerOnly(uint32_t code) {
    return code == kEdgeOuter ? kEdgeOuter : kEdgeNone;
}

// Kind 13's bottom, shared by kind 15.
uint32_t row1Bottom(uint32_t top, uint32_t bottom) {
    // In a one-row group both edges are outer, and the bottom stays outer. Otherwise the first
    // row's bottom is handed to the next row, and every other bottom is not drawn.
    if (top == kEdgeOuter && bottom == kEdgeOuter) {
        return bottom;
    }
    return bottom == kEdgeRow1 ? kEdgeNeighbour : kEdgeNone;
}

// Room on one side: none for a side that has no edge or an inner edge that
// is not drawn, all of it for a drawn side, else the offset.
float sideRoom(uint32_t position, uint32_t display, uint32_t innerSecond, float full,
               float offset) {
    // An edge drawn by this piece takes the offset and the line. An edge drawn by the neighbour,
    // or an outer edge that is not drawn, takes only the offset. For example, with offset 2 and
    // full 3, Neighbour gives 2 and Inner gives 3.
    if (position == kEdgeNone) {
        return 0;
    }
    if (display == kEdgeNone && (position == kEdgeInner || position == innerSecond)) {
        return 0;
    }
    return display >= kEdgeOuter ? full : offset;
}

} // namespace

uint32_t SetBorderDisplay(uint32_t kind, uint32_t r, uint32_t n, uint32_t c, uint32_t m,
                          BorderEdges* edges) {
    // Row 0's top is outer, row 1's top is the line between the first two rows, and every later
    // top is inner.
    edges->top = r == 0 ? kEdgeOuter : r == 1 ? kEdgeRow1 : kEdgeInner;
    if (kind == kBorderRow1BoxBetween) {
        // For kind 14, row 0's bottom is always Row1, even in a one-row group;
        // ModifyBorderDisplayForKind turns that case into an outer edge. The outer sides of later
        // rows get their own code.
        edges->bottom = r == 0 ? kEdgeRow1 : r + 1 == n ? kEdgeOuter : kEdgeInner;
        edges->left = c == 0 ? (r == 0 ? kEdgeOuter : kEdgeRow1Sides) : kEdgeInner;
        edges->right = c + 1 == m ? (r == 0 ? kEdgeOuter : kEdgeRow1Sides) : kEdgeInner;
    } else {
        // The last-row test comes first, so a one-row group gets an outer bottom. For example, in
        // a 3 by 3 group, piece (0, 1) gets: top outer, bottom Row1, left Column1, right inner.
        edges->bottom = r + 1 == n ? kEdgeOuter : r == 0 ? kEdgeRow1 : kEdgeInner;
        edges->left = c == 0 ? kEdgeOuter : c == 1 ? kEdgeColumn1 : kEdgeInner;
        edges->right = c + 1 == m ? kEdgeOuter : c == 0 ? kEdgeColumn1 : kEdgeInner;
    }
    edges->rowIndex = r;
    edges->rowCount = n;
    edges->columnIndex = c;
    edges->columnCount = m;
    edges->boxJunctions = 0;
    edges->noOffset = 0;
    return edges->top;
}

void ModifyBorderDisplayForKind(uint32_t kind, BorderEdges* edges) {
    const uint32_t t = edges->top;
    const uint32_t b = edges->bottom;
    const uint32_t l = edges->left;
    const uint32_t r = edges->right;
    const bool lastRow = edges->rowIndex + 1 == edges->rowCount;
    const bool lastColumn = edges->columnIndex + 1 == edges->columnCount;
    uint32_t top = kEdgeNone;
    uint32_t bottom = kEdgeNone;
    uint32_t left = kEdgeNone;
    uint32_t right = kEdgeNone;
    switch (kind) {
    case kBorderNone:
        break;
    case kBorderLeft:
        left = outerOnly(l);
        break;
    case kBorderRight:
        right = outerOnly(r);
        break;
    case kBorderLeftRight:
        left = outerOnly(l);
        right = outerOnly(r);
        break;
    case kBorderTop:
        top = outerOnly(t);
        break;
    case kBorderBottom:
        bottom = outerOnly(b);
        break;
    case kBorderTopBottom:
        top = outerOnly(t);
        bottom = outerOnly(b);
        break;
    case kBorderBox:
        top = outerOnly(t);
        bottom = outerOnly(b);
        left = outerOnly(l);
        right = outerOnly(r);
        break;
    case kBorderBetween:
        // Each line shared by two pieces is drawn once: the lower or right piece draws it as its
        // top or left edge, and the upper or left piece leaves it to that neighbour.
        top = t == kEdgeInner || t == kEdgeRow1 ? kEdgeInner : kEdgeNone;
        bottom = b == kEdgeInner || b == kEdgeRow1 ? kEdgeNeighbour : kEdgeNone;
        left = l == kEdgeInner || l == kEdgeColumn1 ? kEdgeInner : kEdgeNone;
        right = r == kEdgeInner || r == kEdgeColumn1 ? kEdgeNeighbour : kEdgeNone;
        break;
    case kBorderBoxBetween:
    case kBorderRow1BoxBetween:
        top = t == kEdgeRow1 ? kEdgeInner : t;
        if (b == kEdgeInner || b == kEdgeRow1) {
            // A one-row group under kind 14 has a Row1 bottom from SetBorderDisplay, and here it
            // becomes the closing outer edge.
            bottom =
                kind == kBorderRow1BoxBetween && edges->rowCount == 1 ? kEdgeOuter : kEdgeNeighbour;
        } else {
            bottom = outerOnly(b);
        }
        // Outer, inner and Row1Sides left edges are kept as they are, and the first column's line
        // becomes an ordinary inner line.
        left = l == kEdgeColumn1 ? kEdgeInner : l;
        right = r == kEdgeInner || r == kEdgeColumn1     ? kEdgeNeighbour
                : r == kEdgeOuter || r == kEdgeRow1Sides ? r
                                                         : kEdgeNone;
        break;
    case kBorderBoxRow1:
        // Only the line between the first and second rows is drawn inside the box, as the second
        // row's top. The first row's bottom is left to that neighbour.
        top = t == kEdgeOuter                                  ? kEdgeOuter
              : t == kEdgeRow1 && (lastRow || b != kEdgeOuter) ? kEdgeInner
                                                               : kEdgeNone;
        bottom = b == kEdgeOuter ? kEdgeOuter : b == kEdgeRow1 ? kEdgeNeighbour : kEdgeNone;
        left = outerOnly(l);
        right = outerOnly(r);
        break;
    case kBorderBoxColumn1:
        top = outerOnly(t);
        bottom = outerOnly(b);
        left = l == kEdgeOuter                                        ? kEdgeOuter
               : l == kEdgeColumn1 && (lastColumn || r != kEdgeOuter) ? kEdgeInner
                                                                      : kEdgeNone;
        right = r == kEdgeOuter ? kEdgeOuter : r == kEdgeColumn1 ? kEdgeNeighbour : kEdgeNone;
        break;
    case kBorderBoxRow1Column1:
        top = t == kEdgeOuter ? kEdgeOuter : t == kEdgeRow1 ? kEdgeInner : kEdgeNone;
        bottom = b == kEdgeOuter ? kEdgeOuter : b == kEdgeRow1 ? kEdgeNeighbour : kEdgeNone;
        left = l == kEdgeOuter ? kEdgeOuter : l == kEdgeColumn1 ? kEdgeInner : kEdgeNone;
        right = r == kEdgeOuter ? kEdgeOuter : r == kEdgeColumn1 ? kEdgeNeighbour : kEdgeNone;
        break;
    // Only the line under the first row is drawn; every other edge stays empty.
    case kBorderRow1:
        top = t == kEdgeRow1 ? kEdgeInner : kEdgeNone;
        bottom = row1Bottom(t, b);
        break;
    case kBorderRow1Columns:
        top = t == kEdgeRow1 ? kEdgeInner : kEdgeNone;
        bottom = row1Bottom(t, b);
        left = l == kEdgeInner || l == kEdgeColumn1 ? kEdgeInner : kEdgeNone;
        break;
    default:
        // For an unknown kind the edges are left holding their position codes.
        return;
    }
    // Only the four edge codes change; the indices and flags are kept.
    edges->top = top;
    edges->bottom = bottom;
    edges->left = left;
    edges->right = right;
}

BorderRoom BorderThickness(const BorderProps& border, const BorderEdges& edges) {
    int32_t w = border.bwidth;
    if (border.bline == kBorderLineDouble) {
        // A double line is rounded up to whole points. For example, 15000 EMU becomes 2 points,
        // which is 25400 EMU.
        const int32_t points = w / 12700 + (w % 12700 > 0 ? 1 : 0);
        w = points * 12700;
    } else {
        w = std::max(w, kHalfPointEmu);
    }
    const float offset = border.boff / kEmuPerPointF;
    float full = offset;
    // The line adds room only when the border has a colour; without one, every drawn side takes
    // just the offset.
    if (IsKolorColor(border.color)) {
        const float lw = std::max(w / kEmuPerPointF, 1.0f);
        uint32_t style = border.bline;
        // Serrated and scalloped lines are measured as single lines for table kinds.
        if (border.btype >= kFirstTableBorderKind &&
            (style == kBorderLineSerrated || style == kBorderLineScallops)) {
            style = kBorderLineSingle;
        }
        float line = lw;
        switch (style) {
        case kBorderLineDouble:
            // Three line widths are allowed: two lines and the gap between them.
            line = 3 * lw;
            break;
        case kBorderLineSerrated:
        case kBorderLineScallops:
            line = lw + border.bthick / kEmuPerPointF;
            break;
        case kBorderLineGradient:
            line = border.bthick / kEmuPerPointF;
            break;
        default:
            break;
        }
        full = offset + line;
        // Room that includes a line is rounded up to a whole point. For example, a single 12700
        // EMU line with a 25400 EMU offset gives offset 2, a line of 1 and full 3.
        if (full > offset) {
            full = std::ceil(full);
        }
    }
    BorderEdges display = edges;
    ModifyBorderDisplayForKind(border.btype, &display);
    // noOffset removes the offset only on the top and bottom.
    const float verticalOffset = edges.noOffset ? 0.0f : offset;
    BorderRoom room;
    // The position codes come from `edges`, and the display codes from the copy turned for the
    // border kind. Column1 counts as an inner position for left and right, Row1 for top and
    // bottom.
    room.left = sideRoom(edges.left, display.left, kEdgeColumn1, full, offset);
    room.right = sideRoom(edges.right, display.right, kEdgeColumn1, full, offset);
    room.top = sideRoom(edges.top, display.top, kEdgeRow1, full, verticalOffset);
    room.bottom = sideRoom(edges.bottom, display.bottom, kEdgeRow1, full, verticalOffset);
    return room;
}
