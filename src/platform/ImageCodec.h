// Reading and writing pictures. Reading takes every format Qt's image plugins
// read, turned upright by the file's orientation tag, plus HEIC (libheif) and
// the first page of a PDF or Illustrator file (QtPdf). Qt's allocation limit
// (128 MB of decoded pixels) stays in force for every format, so a picture too
// large to decode safely is refused rather than exhausting memory; a JPEG is
// read scaled down to fit it instead. Writing makes JPEG, PNG, TIFF, PDF and
// HEIC.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace ImageCodec {

// The image in a file; nothing when it cannot be read or is too large.
std::optional<QImage> readImage(const QString& path);
// The image in `data`; `format` ("png", "jpeg" ...) may be empty to let the
// reader tell from the bytes.
std::optional<QImage> readImage(const QByteArray& data, const QByteArray& format = {});

// The MIME types and file extensions the readers accept.
QStringList readableMimeTypes();
QStringList readableExtensions();

enum class Format { Heic, Jpeg, Pdf, Png, Tiff };

struct WriteOptions {
    Format format = Format::Png;
    // 0 to 1. JPEG: quality round(q·100); HEIC: lossy quality round(q·100);
    // TIFF: LZW compression at 1 or above, none below; others ignore it.
    double quality = 1.0;
    // PDF only: the page in points (72 per inch, no margins); the image fills it.
    QSizeF pageSize;
};

// Encodes `image` into `device`, which is open for writing; false when the
// encoder or the device fails.
bool writeImage(const QImage& image, const WriteOptions& options, QIODevice& device);

} // namespace ImageCodec
