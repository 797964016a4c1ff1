// Drawing one table row: the table's background, the cells' borders and
// fills (selection, cell colour, title row, stripes), each cell's text line
// by line, and the light grid of a table without a border.
#pragma once

#include <QRectF>

class QPainter;
struct FormattedLine;

// Draws the row line `line` (objectKind 3) in lineRect (view points).
void DrawTableRow(QPainter& painter, const FormattedLine& line, QRectF lineRect);
