// The double line of a border: which of its pieces a piece of a group draws
// (the junction code, so that the lines of neighbouring table cells and
// paragraphs meet), and the pieces of each code.
#pragma once

#include "draw/BorderDrawing.h"

// The junction code, 0-37, for a piece of a `kind` border at the position
// of `edges`.
uint32_t DoubleJunction(uint32_t kind, const BorderEdges& edges);
// The pieces of params' junction code round the line rectangle `r`, in
// units of the line width; `back` gets the background rectangle, grown by
// three line widths on the sides the code draws. Codes outside 1-37 have no
// pieces.
QPainterPath DoubleBorderPath(const BorderDrawParams& params, const QRectF& r, QRectF* back);
