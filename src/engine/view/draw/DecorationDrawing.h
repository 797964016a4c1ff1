// Drawing a decoration span of a line: strike-through and the underline
// kinds (single, word, double, dotted, dashed, thick) and the underlines that
// mark ranges of an active document.
#pragma once

#include <QRectF>

#include <cstddef>

class QPainter;
struct FormattedLine;

// Draws decoration run `index` of the line, in the look of the character at
// its first cp, under (or through) the text segment it lies in; nothing
// for a span past the line's end, the first run, or a span without text.
void DrawDecorationSpan(QPainter& painter, const FormattedLine& line, size_t index,
                        const QRectF& lineRect);
