// A GIF's first picture read row by row straight into a smaller size: the
// frame's codes are decoded a row at a time, each row is laid on the logical
// screen it is drawn on, added into the row of the smaller picture it falls
// on (every pixel the average of the pixels it covers) and forgotten, so a
// GIF of 100 megapixels read into 512 × 512 holds one of its rows instead of
// its whole screen. An interlaced frame, whose rows come in four passes over
// the picture, is decoded by four readers of the same codes, one a pass, so
// that its rows still come from the top.
//
// What is read is what Qt's own reader shows for the first frame: a screen
// of no width or height takes the frame's, the screen around a smaller frame
// is its background colour (or transparent when the frame has a transparent
// colour), and a frame cut off shows the pixels it has. An interlaced frame
// has its passes laid over those of its rows that are on the screen, and
// (without a transparent colour) each row of its first three passes copied
// down over the rows later passes draw, so that one cut off in a download
// shows its rows drawn tall rather than stripes of the background.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

#include <optional>

namespace GifStrips {

// Whether `head`, a file's first bytes, begins a GIF.
bool isGif(const QByteArray& head);

struct Layout {
    // The logical screen the first frame is drawn on: the picture's size.
    QSize picture;
    // The first frame's own size: its pixels are decoded wherever on the
    // screen, or off it, they fall.
    QSize frame;
};

// The layout of the GIF in `device` (from its start); none when it is no
// GIF, or ends or is damaged before its first frame.
std::optional<Layout> layout(QIODevice& device);

// The first picture of the GIF in `device` (from its start) at `target`,
// which is no larger than its picture; none when it is no GIF, is damaged
// before its first frame, or its frame has none of its codes.
std::optional<QImage> readInto(QIODevice& device, QSize target);

} // namespace GifStrips
