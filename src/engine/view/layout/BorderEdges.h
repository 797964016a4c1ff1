// The edge record of a bordered piece (a paragraph line, a picture or a table
// cell): where each edge lies in the group of pieces sharing the border, or,
// once turned for a border kind, which edges are drawn and which take room.
#pragma once

#include <cstdint>

// Edge codes. As position codes: an outer edge of the group, an inner edge,
// the edge between the first and second row or column, and the outer sides
// of later rows for kind 14. As display codes: not drawn and no room, drawn
// by the neighbour (room for the offset only), drawn outer, drawn inner, and
// full room for kind 14's sides.
enum EdgeCode : uint32_t {
    kEdgeNone = 0,
    kEdgeNeighbour = 1,
    kEdgeOuter = 2,
    kEdgeInner = 3,
    kEdgeRow1 = 4,
    kEdgeColumn1 = 5,
    kEdgeRow1Sides = 6,
};

struct BorderEdges {
    uint32_t top;
    uint32_t bottom;
    uint32_t left;
    uint32_t right;
    uint32_t rowIndex;
    // rowIndex + 1 when the piece is the last row, else rowIndex + 2.
    uint32_t rowCount;
    uint32_t columnIndex;
    uint32_t columnCount;
    uint8_t boxJunctions;
    // A top or bottom edge that is not drawn takes no room, not even the offset.
    uint8_t noOffset;
    uint8_t pad0;
    uint8_t pad1;
};
static_assert(sizeof(BorderEdges) == 36);
