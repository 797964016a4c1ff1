// Drawing the leader of a tab run: a row of dots, hyphens or equals signs on
// a grid anchored at the line box, or a thin or thick rule.
#pragma once

#include <QFont>
#include <QRectF>

class QPainter;
struct FormattedLine;
struct LineRun;

// Draws the leader of tab run `run` (leader codes 1-5 of its tab word) in the
// line box `lineRect`, in the look of the tab's character.
void DrawTabLeader(QPainter& painter, const FormattedLine& line, const LineRun& run,
                   const QRectF& lineRect);
// The width of a font's bounding box (all its glyphs) at `points`; 0 when the
// font has no such table.
float FontBoundingWidth(const QFont& font, float points);
