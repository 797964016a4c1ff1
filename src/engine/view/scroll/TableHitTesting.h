// Hit testing inside table rows: the cp under a point in a row line (with
// the column border or title-row cell under it) and the caret rectangle of
// a cp inside a cell.
#pragma once

#include <QRectF>

#include <cstdint>

struct FormattedLine;
struct Locator;

// Locates (x, y), relative to the row line's origin, in the cells of the
// row the line lays out (its rowCp), cached at the locator's line: sets
// cp (-1 when the cell cannot be found), columnEdge and headerColumn.
void LocateCpInTableRow(Locator* locator, const FormattedLine& rowLine, double x, double y);
// The caret rectangle of the locator's cp inside its cell, for the row line
// cached at the locator's line (whose entry gives the row's place); the
// span [cp, limit) gives the width, and the locator's baseline that of the
// cell line. False when the cp's cell cannot be found.
bool TableCaretRect(Locator* locator, int32_t limit, QRectF* rect);
