// The geometry of the selection flash and the picture it draws: the
// rectangle a pane's selection covers on its cached lines, the band that
// swells round it as the flash runs, and the drag image (only the selected
// part of each line, drawn where it stands in the view).
#pragma once

#include <QRectF>

class QPainter;
struct FormattedLine;
struct KorvelDoc;
struct Pane;

// How long a flash runs, in milliseconds.
inline constexpr int kFlashDuration = 200;
// The flash margin: left and right always; above and below it depends on
// whether an object is selected.
inline constexpr double kFlashSideMargin = 20.0;
double FlashVerticalMargin(bool noObjectSelected);

// The swell factor at a progress p: rising over the first 0.17, falling
// over the last 0.17, 1 in between.
double FlashSwell(float progress);
// The rectangle aligned to device pixels at `zoom` (single-precision
// products and roundings).
QRectF AlignRectToPixels(const QRectF& rect, double zoom);
// `rect` grown by `swell` times the flash margin and aligned at `zoom`.
QRectF FlashBand(const QRectF& rect, double swell, bool noObjectSelected, double zoom);

// The rectangle of the pane's selected text on its cached lines; inside one
// table cell, the selected part of that cell's lines. False when the
// selection is not on a cached line, or reaches from a table row past it
// without covering it, or spans cells of a row. `line` is a scratch record
// prepared with kept runs.
bool GetTextDragRect(KorvelDoc* doc, Pane* pane, FormattedLine* line, QRectF* out);
// The rectangle the flash starts from: the selected text's rectangle, the
// selected picture's own rectangle, or a 16-point band centred on a caret.
// Empty when there is nothing to flash.
QRectF FlashRectForSelection(KorvelDoc* doc, Pane* pane);
// Draws the selection's picture: the selected picture, or the selected
// part of each line (of one cell's lines inside a table cell), without
// highlight.
void DrawDragImage(QPainter& painter, KorvelDoc* doc, Pane* pane);
