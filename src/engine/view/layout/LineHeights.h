// The vertical measures of a formatted line that do not need the text: the
// paragraph's exact, minimum and multiple line heights, the room a thick or
// double underline needs below the text, and the size a picture is laid out at.
#pragma once

#include <QSizeF>

#include <cstdint>

// Ascent, descent and the room the line's multiple adds above it, in points.
struct LineExtent {
    float ascent = 0;
    float descent = 0;
    float extraAbove = 0;
};

// Applies a paragraph's line `height` (EMU: below 0 exact, above 0 a minimum)
// and `multiple` (12700 single; left out when 0, single, or `ignoreMultiple`):
// a multiple above 1 adds the excess of the natural height above the line,
// one below 1 takes the shortfall away, from the descent first.
LineExtent ApplyParagraphHeight(float ascent, float descent, int32_t height, int32_t multiple,
                                bool ignoreMultiple);

enum class UnderlineRoomKind { Thick, Double };
// How far the descent must grow for an underline at `position` below the
// baseline, `thickness` thick, under text whose descent is `descent`.
float UnderlineRoom(UnderlineRoomKind kind, float position, float thickness, float descent);

// The zoom value that fits a picture into the room it has.
inline constexpr int16_t kPictureZoomToFit = 0x3FFF;
// The largest zoom factor a picture knot can give, and the largest side of a
// laid-out picture, in points.
inline constexpr float kMaxPictureZoom = 8.0f;
inline constexpr float kMaxPictureSide = 16384.0f;
// The size of a picture: its image's size (32 × 32 without an image), kept
// for zoom 0, fitted into `room` without enlarging for kPictureZoomToFit,
// else each side × zoom / 1000 (the factor at most 8), at least 1 point;
// never more than kMaxPictureSide a side.
QSizeF PictureLayoutSize(QSizeF imageSize, int16_t zoom, QSizeF room);
