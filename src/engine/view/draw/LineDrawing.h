// Painting one formatted line: the ground of its box, the paragraph's
// background or border, a divider, or its runs in drawing order: backgrounds, find bands,
// selection, text, pictures, tab leaders, bar tabs, underlines and marks.
#pragma once

#include "Kolor.h"

#include <QRectF>

class QPainter;
struct FormattedLine;

// Draws `line` (formatted with its runs kept, in drawing order) in the line
// box `lineRect` (view points). backColor fills the box first (kNoKolor for
// none); clipRight ends the clip of a line that is not ordinary (0: the
// box's width); clipRect limits the drawing (no limit without a positive
// width and height). At a zoom that is not whole the box's top and height
// are snapped to device pixels. A bordered paragraph's line draws its part
// of the border; a divider line draws its ornament; a table row is handed
// to DrawTableRow.
void DrawFormattedLine(QPainter& painter, FormattedLine& line, Kolor backColor, float clipRight,
                       QRectF lineRect, QRectF clipRect);
