// Picture files as people bring them, made in the tests: a phone's HEIC, a
// picture encoded by Qt, a PNG that declares a huge size in a few bytes, and
// a JPEG that declares one.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <array>
#include <functional>

namespace PictureFiles {

// A flat-coloured HEIC of `size` (its luma and two colour samples),
// coded by libheif (x265 at its fastest).
QByteArray heic(QSize size, std::array<quint8, 3> yCbCr = {110, 160, 90});
// A HEIC of `size`, 8-bit 4:2:0, whose samples are `sample(plane, x, y)`:
// plane 0 the luma, 1 and 2 the colours at half the width and height; coded
// by libheif (x265 at its fastest) at `quality` (0 to 100).
QByteArray heic(QSize size, const std::function<quint8(int plane, int x, int y)>& sample,
                int quality);
// The colour of the middle pixel of a HEIC as libheif itself turns it into RGB.
QColor heicColourByLibheif(const QByteArray& bytes);
// A flat-coloured opaque picture of `size` in a format Qt writes ("png",
// "jpeg", "tiff").
QByteArray encoded(QSize size, const char* format, QColor colour = QColor(40, 120, 200));
// A PNG of a few hundred bytes whose header declares `size`.
QByteArray pngDeclaring(QSize size);
enum class JpegScans { One, Progressive };
// Its colours at half the width and height of the picture (as Qt writes
// them), or whole.
enum class JpegColours { Halved, Whole };
// A small JPEG whose frame header declares `size` (each side below 65536),
// coded in one scan or progressively in several.
QByteArray jpegDeclaring(QSize size, JpegScans scans = JpegScans::One,
                         JpegColours colours = JpegColours::Halved);

// How a JPEG made by `jpegCoded` samples its colours.
enum class JpegSampling {
    ColoursWhole,      // 4:4:4, as a photo editor's best progressive export
    ColoursHalved,     // 4:2:0, at half the width and height
    ColoursHalfAcross, // 4:2:2, at half the width
    Grey,
};
// A JPEG of `size` coded by libjpeg at `quality`, in one scan or
// progressively (libjpeg's usual progression: its colours' averages first,
// then each band of the other coefficients in two refinements), whose pixel
// at x, y is `colourAt(x, y)` (of a grey one, its red). Its rows are made one
// at a time, but a progressive one has libjpeg hold all its coefficients.
QByteArray jpegCoded(QSize size, JpegSampling sampling, JpegScans scans,
                     const std::function<QRgb(int x, int y)>& colourAt, int quality = 90);

// How a TIFF made by `tiffQuadrants` lays out its samples.
struct TiffLayout {
    int bitsPerSample = 8;
    // Tiles of 256 × 256 instead of strips of rows.
    bool tiled = false;
    // The orientation tag (1 is top left, 6 a quarter turn clockwise …).
    int orientation = 1;
};
// An opaque TIFF of `size` as the file stores it, LZW-compressed, written a
// row or a tile at a time by libtiff: its top left quarter red, top right
// green, bottom left blue and bottom right yellow.
QByteArray tiffQuadrants(QSize size, TiffLayout layout = {});
// The colour `tiffQuadrants` gives the stored pixel at `x`, `y` of `size`.
QColor quadrantColour(QSize size, int x, int y);

// How a GIF made by `gif` lays out its first frame.
struct GifLayout {
    // The logical screen it claims.
    QSize screen;
    // Where its first frame lies on the screen, which it may pass.
    QRect frame;
    bool interlaced = false;
    // Its colours in a table of its own rather than the global one.
    bool localColours = false;
    // The colour index a graphic control extension makes transparent, or
    // none when negative.
    int transparent = -1;
    int background = 0;
    // Codes start this many bits wide plus one; the table has as many
    // colours as these bits give.
    int minimumCodeSize = 8;
};
// The colour the tables of a GIF made by `gif` give `index`.
QColor gifColour(int index);
// A GIF whose first frame's pixel at x, y of the frame has the colour index
// `indexAt(x, y)`, LZW-coded as encoders do (the table cleared when full),
// followed by a second frame and the trailer.
QByteArray gif(const GifLayout& layout, const std::function<int(int x, int y)>& indexAt);
// A GIF of a few dozen bytes whose logical screen and first frame are as
// given, with one colour and the frame's codes a single pixel.
QByteArray gifDeclaring(QSize screen, QRect frame);

} // namespace PictureFiles
