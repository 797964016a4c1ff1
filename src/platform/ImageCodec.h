// Reading and writing pictures. Reading takes every format Qt's image plugins
// read, turned upright by the file's orientation tag; Qt's allocation limit
// (128 MB of decoded pixels) stays in force, so a picture too large to decode
// safely is refused rather than exhausting memory.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace ImageCodec {

// The image in a file; nothing when it cannot be read or is too large.
std::optional<QImage> readImage(const QString& path);
// The image in `data`; `format` ("png", "jpeg" ...) may be empty to let the
// reader guess from the bytes.
std::optional<QImage> readImage(const QByteArray& data, const QByteArray& format = {});

// The MIME types and file extensions the readers accept.
QStringList readableMimeTypes();
QStringList readableExtensions();

} // namespace ImageCodec
