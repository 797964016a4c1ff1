// The small drawing functions that line drawing, dividers, table rows and the
// selection flash share: straight lines, framed rectangles, the diamond and
// side lines of divider ornaments, and pictures. All draw in points with the
// painter's top-left coordinates, the painter's transform supplying the zoom.
#pragma once

#include "Kolor.h"

#include <QPainterPath>
#include <QRectF>

#include <span>

class MKImage;
class QImage;
class QPainter;

// Strokes a line of `width` in `color`, dashed by `dashes` (lengths in points;
// empty for a solid line), with flat caps. A vertical line lies right of its
// x and a horizontal one below its y, so the line sits beside the coordinate
// rather than across it; a slanted line is not moved. Nothing for a colour
// that is not a colour.
void DrawLineCore(QPainter& painter, Kolor color, std::span<const double> dashes, float x1,
                  float y1, float x2, float y2, float width);
// The smallest rectangle of whole points that holds rect; empty for an empty one.
QRectF IntegralRect(const QRectF& rect);
// Fills `rect` with fillColor and frames it inside its edges with a line one
// device pixel (1/scale points) wide in frameColor; either is left out when
// it is not a colour. With `integral`, rect first grows to whole points.
void DrawRectangleCore(QPainter& painter, Kolor frameColor, Kolor fillColor, bool integral,
                       float scale, QRectF rect);
// Appends a closed diamond centred on centreX and the middle of the band
// [top, top + height]; `bounds` (may be null) gets its bounding square.
void AddDiamondToPath(QPainterPath& path, QRectF* bounds, float centreX, float top, float height);
// Appends two horizontal lines beside `shape` for a band `width` wide, 8
// points clear of it; `shortened` pulls their outer ends in by half the
// shape's width and the gap.
void AddSideLines(QPainterPath& path, bool shortened, const QRectF& shape, float width);
// The device pixel edge nearest to v (in view units) at the zoom `scale`,
// computed in single precision.
float SnapToDevicePixel(float v, float scale);
// Snaps a box's origin and length along one axis to the device pixels of a
// zoom that is not whole: the origin moves down to a pixel edge at or before
// it, the length grows to reach a pixel edge at or after its end. Computed in
// single precision; a whole zoom changes nothing.
void SnapToDevicePixels(float* origin, float* length, float scale);
// Frames rect with a one-device-pixel line in light grey, snapped to device
// pixels at a zoom that is not whole and to whole points at one that is.
void DrawOutline(QPainter& painter, float scale, QRectF rect);
// The opacity of a picture knot's stored value: 0 means unset (opaque),
// otherwise (value - 1) / 1000, kept within 0 to 1.
float PictureOpacity(int32_t value);
// The image drawn for a picture that has none; null when it cannot be loaded.
const MKImage* MissingPictureImage();
// Draws `image` upright into `rect` at `opacity` (0 to 1, clamped); a null
// image draws the missing-picture image, or nothing when that is absent too.
void DrawPicture(QPainter& painter, const QImage* image, float opacity, const QRectF& rect);
