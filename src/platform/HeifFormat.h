// HEIC pictures through libheif: the primary image of a file decoded to
// RGBA, and an image encoded with HEVC at a lossy quality.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <optional>

namespace HeifFormat {

// Whether the bytes begin like a HEIF file libheif can read.
bool isHeif(const QByteArray& data);
// The primary image; nothing when it cannot be decoded or its pixels would
// take more than `byteLimit` bytes.
std::optional<QImage> read(const QByteArray& data, qint64 byteLimit);
// Encodes `image` (quality 0-100) into `device`; false on any failure.
bool write(const QImage& image, int quality, QIODevice& device);

} // namespace HeifFormat
