// Drawing the typeset text of a text-segment run on its line, with the
// character shadow when the run asks for one.
#pragma once

#include <QRectF>

class QPainter;
struct FormattedLine;
struct LineRun;

// The shadow of shadowed text: a third-black copy of the text this far
// right of and below it, in points. (Drawn sharp: the painter has no blur.)
inline constexpr float kTextShadowOffset = 4.0f;

// Draws text-segment run `run` whose left edge is runX, on the baseline of
// the line box `lineRect` lowered by the run's baseline offset. Prefix text
// is left out of plain runs; a run without a typeset line draws nothing.
void DrawTextSegmentRun(QPainter& painter, const FormattedLine& line, const LineRun& run,
                        float runX, const QRectF& lineRect);
