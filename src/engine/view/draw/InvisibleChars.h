// Drawing the marks a pane shows for invisible characters, knot markers and
// variables while marks are shown. Glyph lines are built once per glyph and
// kept for the run of the program.
#pragma once

#include <QRectF>

#include <cstddef>

class QPainter;
struct FormattedLine;
struct LineRun;

// Draws the mark of a mark run, or the arrow of a tab run, in the line box
// `lineRect`: knot markers as their sign and type in grey 9-point text, a
// variable's text framed by a one-device-pixel outline, characters as their
// grey glyph (centred in the run, except the tab arrow at its left edge).
void DrawInvisibleChar(QPainter& painter, const FormattedLine& line, const LineRun& run,
                       const QRectF& lineRect);
// How many glyph lines have been built.
size_t CharacterLineCount();
// Forgets the glyph lines.
void ResetInvisibleChars();
