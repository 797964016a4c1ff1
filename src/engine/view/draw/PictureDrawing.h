// Placing a picture run on its line, and drawing it with its selection tint
// and opacity.
#pragma once

#include <QRectF>

class QPainter;
struct FormattedLine;
struct LineRun;

// Vertical alignments of a picture knot.
enum PictureAlignment : int32_t {
    kPictureAlignTop = 0,
    kPictureAlignBottom = 1,
    kPictureAlignCentre = 2,
    kPictureAlignFull = 3,
};

// The rectangle of picture run `run` whose left edge is x, in the line box
// from lineTop, lineHeight high: inside the border of the knot's border
// record, placed by the knot's vertical alignment. With `painter`, the
// picture is drawn there, within its border: over the selection tint at
// half opacity while it is selected and the selection is highlighted as
// active, else at the knot's opacity, with a one-device-pixel outline while
// marks are shown.
QRectF DrawOrFindPicture(QPainter* painter, const FormattedLine& line, const LineRun& run, float x,
                         double lineTop, double lineHeight);
