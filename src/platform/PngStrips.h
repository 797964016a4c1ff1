// A large PNG read row by row straight into a smaller size: each row is
// decoded, added into the row of the smaller picture it falls on (every
// pixel the average of the pixels it covers) and forgotten, so reading a
// 100-megapixel PNG into 512 × 512 holds one of its rows at a time instead
// of all its pixels.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

#include <optional>

namespace PngStrips {

// The PNG read from `device` (its next bytes) at `target`, which is no
// larger than the picture; none when it is no PNG, is damaged, or is
// interlaced (its rows come in seven passes over the whole picture).
std::optional<QImage> readInto(QIODevice& device, QSize target);

} // namespace PngStrips
