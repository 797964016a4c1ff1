// The saw-tooth and scalloped bands of a border: paths that go round the
// line rectangle clockwise from its top-left corner.
#pragma once

#include "draw/BorderDrawing.h"

// Teeth of depth `thickness` along the sides of `sides`; other sides are
// straight when `closed`, else skipped. The path is closed when all four
// sides carry teeth or `closed` is set.
QPainterPath SerrationsPath(float thickness, uint32_t sides, bool closed, const QRectF& r);
// Half circles bulging outwards along the sides of `sides`, as the teeth.
QPainterPath ScallopsPath(float thickness, uint32_t sides, bool closed, const QRectF& r);
// One pass of the band: fills the path with backColor when `filled`,
// then strokes it in lineColor; either is left out when not a colour.
void DrawBand(QPainter& painter, const BorderDrawParams& params, const QPainterPath& path,
              bool filled);
