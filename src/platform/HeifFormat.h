// HEIC pictures through libheif: the primary image of a file decoded to
// RGBA, and an image encoded with HEVC at a lossy quality.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

#include <optional>

namespace HeifFormat {

// Whether the bytes begin like a HEIF file libheif can read.
bool isHeif(const QByteArray& data);
// The size of the primary image, turned as it is shown, read from the file's
// boxes without decoding a pixel; nothing when the file cannot be parsed.
std::optional<QSize> size(const QByteArray& data);
// The primary image, scaled smoothly to `scaledSize` when that is valid;
// nothing when it cannot be decoded. The whole image is decoded first, so
// the caller checks its size beforehand; scaled, an opaque 8-bit 4:2:0 image
// (a phone's photo) is turned into RGB a row at a time.
std::optional<QImage> read(const QByteArray& data, QSize scaledSize);
// Encodes `image` (quality 0-100) into `device`; false on any failure.
bool write(const QImage& image, int quality, QIODevice& device);

} // namespace HeifFormat
