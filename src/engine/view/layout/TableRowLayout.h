// The layout of a table row as one formatted line: the row's height from
// its tallest cell (each cell's lines formatted at its column's text width),
// the cell spacing, the table's outer insets and border, and the row's
// horizontal place from its column layout.
#pragma once

#include "text/Knots.h"

#include <cstdint>

struct Pane;

struct TableRowLayout {
    bool found = false;
    int32_t rowCp = 0;    // the row's first cp
    int32_t resumeCp = 0; // where the next line starts
    float height = 0;
    float leftX = 0;
    float width = 0;
    // The row's box widened by the table border's left and right room.
    float indentX = 0;
    float rightEdge = 0;
};

// Lays out the row that `knot` (a table or row knot met by the formatter)
// stands for, for a line widthEMU wide in a pane showing [paneStart,
// paneLimit). A table gives its first row, a row itself. Not found when
// the table or its row cannot be fetched.
TableRowLayout LayOutTableRow(KorvelDoc* doc, Pane* pane, const KnotRecord& knot, int32_t widthEMU,
                              int32_t paneStart, int32_t paneLimit);
