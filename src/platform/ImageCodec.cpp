#include "ImageCodec.h"

#include "HeifFormat.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cmath>

namespace ImageCodec {

namespace {

qint64 allocationLimitBytes() {
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

std::optional<QImage> readFrom(QImageReader& reader) {
    reader.setAutoTransform(true);
    // A JPEG decodes at a fraction of its size almost for free, so one too
    // large for the limit is read as large as the limit allows; every other
    // format is refused by the reader.
    const QSize size = reader.size();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (reader.format() == "jpeg" && size.isValid() && bytes > allocationLimitBytes()) {
        // The decoder scales by eighths; another factor would decode at the
        // next eighth up and pass the limit on the way.
        const int eighths =
            int(std::floor(8 * std::sqrt(double(allocationLimitBytes()) / double(bytes))));
        if (eighths >= 1)
            reader.setScaledSize(QSize(int(std::ceil(size.width() * eighths / 8.0)),
                                       int(std::ceil(size.height() * eighths / 8.0))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool isPdf(const QByteArray& data) {
    return data.startsWith("%PDF-");
}

// The first page rendered at 72 dots per inch. QPdfDocument reads a device
// asynchronously, but a file at once, so the bytes go through a private
// temporary file.
std::optional<QImage> readPdf(const QByteArray& data) {
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return std::nullopt;
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        return std::nullopt;
    const QSizeF points = document.pagePointSize(0);
    const QSize pixels(std::max(1, int(std::ceil(points.width()))),
                       std::max(1, int(std::ceil(points.height()))));
    if (qint64(pixels.width()) * pixels.height() * 4 > allocationLimitBytes())
        return std::nullopt;
    QImage image = document.render(0, pixels);
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> readBytes(const QByteArray& data, const QByteArray& format) {
    if (format.isEmpty() || format == "pdf") {
        if (isPdf(data))
            return readPdf(data);
    }
    if (format.isEmpty() || format == "heic") {
        if (HeifFormat::isHeif(data))
            return HeifFormat::read(data, allocationLimitBytes());
    }
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format);
    return readFrom(reader);
}

bool writePdf(const QImage& image, QSizeF page, QIODevice& device) {
    if (page.isEmpty())
        return false;
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!writer.setPageSize(QPageSize(page, QPageSize::Point)))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF rect(QPointF(0, 0), page);
    painter.setClipRect(rect);
    painter.drawImage(rect, image);
    return painter.end();
}

} // namespace

std::optional<QImage> readImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.peek(64);
    if (isPdf(head) || HeifFormat::isHeif(head)) {
        const QByteArray data = file.readAll();
        return readBytes(data, {});
    }
    QImageReader reader(&file);
    return readFrom(reader);
}

std::optional<QImage> readImage(const QByteArray& data, const QByteArray& format) {
    return readBytes(data, format);
}

QStringList readableMimeTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    for (const char* extra : {"image/heic", "image/heif", "application/pdf"}) {
        if (!types.contains(QLatin1String(extra)))
            types.append(QLatin1String(extra));
    }
    return types;
}

QStringList readableExtensions() {
    QStringList extensions;
    for (const QByteArray& extension : QImageReader::supportedImageFormats())
        extensions.append(QString::fromLatin1(extension));
    for (const char* extra : {"heic", "heif", "pdf", "ai"}) {
        if (!extensions.contains(QLatin1String(extra)))
            extensions.append(QLatin1String(extra));
    }
    return extensions;
}

bool writeImage(const QImage& image, const WriteOptions& options, QIODevice& device) {
    if (image.isNull())
        return false;
    const int percent = int(std::lround(std::clamp(options.quality, 0.0, 1.0) * 100));
    switch (options.format) {
    case Format::Heic:
        return HeifFormat::write(image, percent, device);
    case Format::Pdf:
        return writePdf(image, options.pageSize, device);
    case Format::Jpeg:
    case Format::Png:
    case Format::Tiff:
        break;
    }
    QImageWriter writer(&device, options.format == Format::Jpeg  ? "jpeg"
                                 : options.format == Format::Png ? "png"
                                                                 : "tiff");
    if (options.format == Format::Jpeg)
        writer.setQuality(percent);
    // The TIFF writer reads its compression as 0 = none, 1 = LZW.
    if (options.format == Format::Tiff)
        writer.setCompression(options.quality >= 1.0 ? 1 : 0);
    // JPEG holds no transparency: composite over white rather than black.
    if (options.format == Format::Jpeg && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        return writer.write(opaque);
    }
    return writer.write(image);
}

} // namespace ImageCodec
