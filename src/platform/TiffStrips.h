// A large TIFF read a strip at a time straight into a smaller size: each
// strip (or row of tiles) is decoded into 8-bit colour, added into the rows
// of the smaller picture it falls on (every pixel the average of the pixels
// it covers) and forgotten, so reading a 36-megapixel scan into 512 × 512
// holds one of its strips at a time instead of all its pixels.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

#include <optional>

namespace TiffStrips {

enum class Outcome { Read, Damaged, Unsupported };

struct Result {
    std::optional<QImage> image;
    Outcome outcome = Outcome::Damaged;
};

// The first picture of the TIFF in `device` (from its start) at `target`,
// which is no larger than the picture, its rows and columns in the order the
// file stores them: the orientation the file declares is left to the caller.
// Unsupported when libtiff cannot turn its kind of samples into colour,
// damaged when it is no TIFF, is cut off or cannot be decoded.
Result readInto(QIODevice& device, QSize target);

} // namespace TiffStrips
