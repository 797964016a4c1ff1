// Reading and writing pictures. Reading takes every format Qt's image plugins
// read, turned upright by the file's orientation tag, plus HEIC (libheif) and
// the first page of a PDF, or of a drawing file saved as PDF (QtPdf, in a
// process of its own, duderud-pdf-page, given a time limit); a GIF's first
// picture is read a row at a time (GifStrips). A picture is refused
// by the size it declares before any pixel is decoded when it has more than
// kLargestPicturePixels (a single-scan JPEG, which decodes at a fraction of
// its size, sixteen times that), so a small file claiming a huge image
// cannot exhaust memory; a JPEG cut off or corrupt is refused too. A JPEG of
// several scans (a progressive one), whose decoder holds all of its
// coefficients, is read into a box at an eighth of its size holding little
// of them (JpegEighth), then shrunk or, for a box larger than that eighth,
// enlarged where its coefficients would take more than 300 MB; read whole, or
// at more than an eighth, it may have as many whole megapixels as keep them
// within 300 MB: 100 with its colours at half size, 50 with them whole.
// Writing makes JPEG, PNG, TIFF, PDF and HEIC.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace ImageCodec {

// The most pixels of a picture decoded whole: today's phone photos (48
// megapixels) and A4 pages scanned at 600 dots an inch (35) with room to spare.
inline constexpr qint64 kLargestPicturePixels = 100'000'000;
// The most pixels a single-scan JPEG may declare: it is decoded at an
// eighth, a quarter or a half of its size for little more than the cost of
// that size.
inline constexpr qint64 kLargestJpegPixels = 16 * kLargestPicturePixels;

enum class ReadFailure {
    Unreadable, // no picture these readers know, or one cut off or damaged
    TooLarge,   // more pixels than its kind may have
};

struct ReadResult {
    std::optional<QImage> image;
    // Without an image: why.
    ReadFailure failure = ReadFailure::Unreadable;
    // With TooLarge: the most pixels a picture of its kind may have.
    qint64 largestPixels = 0;
};

// The picture in a file or in bytes. With a valid `box` it comes at most
// that large, keeping its proportions (each side rounded down, at least 1):
// a JPEG is decoded at that size, the others are scaled as they are read.
ReadResult readPicture(const QString& path, QSize box = {});
ReadResult readPicture(const QByteArray& data, QSize box = {});

// The size a picture in a file or in bytes declares, read from its header without
// decoding it (before its orientation turns it); none for a PDF, or when no
// reader knows the file.
std::optional<QSize> declaredSize(const QString& path);
std::optional<QSize> declaredSize(const QByteArray& data);

// The image in a file or in bytes, whole; nothing when it cannot be read or
// is too large.
std::optional<QImage> readImage(const QString& path);
std::optional<QImage> readImage(const QByteArray& data);

// Whether the picture in a file or in bytes is a document's page (a PDF, or
// a drawing file saved as PDF): it is rendered by a program of its own, which may
// take up to the time limit, so it is best read off the window's thread.
bool isDocumentPage(const QString& path);
bool isDocumentPage(const QByteArray& data);

// How long a document's page may take to render before it is refused as
// unreadable (20 seconds unless set).
void setDocumentPageTimeLimit(int milliseconds);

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
