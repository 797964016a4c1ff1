#include "ImageCodec.h"

#include <QBuffer>
#include <QImageReader>

namespace ImageCodec {

namespace {

std::optional<QImage> readFrom(QImageReader& reader) {
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> readImage(const QString& path) {
    QImageReader reader(path);
    return readFrom(reader);
}

std::optional<QImage> readImage(const QByteArray& data, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format);
    return readFrom(reader);
}

QStringList readableMimeTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    return types;
}

QStringList readableExtensions() {
    QStringList extensions;
    for (const QByteArray& extension : QImageReader::supportedImageFormats())
        extensions.append(QString::fromLatin1(extension));
    return extensions;
}

} // namespace ImageCodec
