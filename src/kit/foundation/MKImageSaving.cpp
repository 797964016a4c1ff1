/*
 * Encodes an image into a file or into memory in a format chosen from its kind. SaveImageCore
 * resolves the pixel size and the automatic kind, then SetImageFileInfo fixes the extension and
 * destination, then the bitmap is redrawn at the requested pixels and handed to ImageCodec with
 * options built from the same kind. A file is written through QSaveFile and replaces the
 * destination only on commit. TiffFromImage is a separate path that encodes the bitmap unchanged.
 */
#include "MKImageSaving.h"

#include "ImageCodec.h"
#include "MKMemory.h"
#include "MKPaths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace {

struct FormatInfo {
    ImageCodec::Format format;
    QString extension;
};

// Any value that is not HEIC, JPEG, PDF or PNG falls to TIFF, including kImageKindAutomatic, so
// the kind must be resolved before this is called.
FormatInfo formatForKind(uint32_t kind) {
    switch (kind) {
    case kImageKindHeic:
        return {ImageCodec::Format::Heic, QStringLiteral("heic")};
    case kImageKindJpeg:
        return {ImageCodec::Format::Jpeg, QStringLiteral("jpg")};
    case kImageKindPdf:
        return {ImageCodec::Format::Pdf, QStringLiteral("pdf")};
    case kImageKindPng:
        return {ImageCodec::Format::Png, QStringLiteral("png")};
    default:
        return {ImageCodec::Format::Tiff, QStringLiteral("tiff")};
    }
}

uint32_t automaticKind(const QImage& bitmap, const std::optional<QString>& path) {
    const bool alpha = bitmap.hasAlphaChannel();
    const QString extension = path ? QFileInfo(*path).suffix() : QString();
    // Trace: a transparent image saved as "a.gif" skips the PNG test, fails the opaque-or-"jpg"
    // test and becomes TIFF; the same image opaque becomes JPEG. A transparent image with the
    // extension "jpeg" becomes TIFF, because only "jpg" is compared.
    if (extension.isEmpty())
        return alpha ? kImageKindPng : kImageKindJpeg;
    if (extension.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return kImageKindPng;
    if (!alpha || extension.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
        return kImageKindJpeg;
    return kImageKindTiff;
}

// The quality each encoder is given: HEIC takes a tiny positive value for 0,
// the others 0 to 1.
double qualityForKind(uint32_t kind, double quality) {
    if (kind == kImageKindHeic)
        return quality == 0 ? 2e-7 : std::min(quality, 1.0);
    return std::clamp(quality, 0.0, 1.0);
}

// The format step: the extension, and with a path the destination name.
void SetImageFileInfo(SaveImageRequest& request) {
    // The extension is set even without a path, so callers encoding into memory still learn it.
    request.fileExtension = formatForKind(request.kind).extension;
    if (!request.path)
        return;
    QString path = *request.path;
    // The comparison ignores case, so "shot.PNG" saved as PNG keeps its name, while "shot.gif"
    // saved as JPEG gets its extension replaced by "jpg".
    if (QFileInfo(path).suffix().compare(request.fileExtension, Qt::CaseInsensitive) != 0)
        path = stringByReplacingExtension(path, request.fileExtension);
    // The folder and the base name come from the path after its extension was fixed, and
    // UniqueName's fullPath becomes the new destination.
    if (request.uniqueName) {
        UniqueNameRequest unique{QFileInfo(path).absolutePath(), QString()};
        UniqueName(fileNameMinusExtension(path), request.fileExtension, unique);
        path = unique.fullPath;
    }
    request.path = path;
}

// A bitmap that already has the requested pixel count is returned as is; any other size is scaled
// with smoothing onto a transparent premultiplied ARGB canvas.
QImage redrawn(const QImage& bitmap, QSize pixels) {
    if (bitmap.size() == pixels)
        return bitmap;
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    // A canvas that cannot be allocated, for a zero side for example, comes back null, and
    // SaveImageCore then fails.
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), bitmap);
    painter.end();
    return canvas;
}

} // namespace

bool SaveImageCore(MKImage& image, SaveImageRequest& request, double width, double height) {
    if (image.bitmap().isNull())
        return false;
    if (width == 0 || height == 0) {
        const QSizeF size = image.size();
        width = size.width();
        height = size.height();
    }
    request.rect = QRectF(0, 0, width, height);
    // The resolved kind is written back, so afterwards request.kind names the format that was
    // really used.
    if (request.kind == kImageKindAutomatic)
        request.kind = automaticKind(image.bitmap(), request.path);
    SetImageFileInfo(request);

    ImageCodec::WriteOptions options;
    options.format = formatForKind(request.kind).format;
    options.quality = qualityForKind(request.kind, request.quality);
    options.pageSize = request.rect.size();
    QImage bitmap = image.bitmap();
    // PDF keeps the original bitmap and takes the size only as its page size. Every other kind is
    // redrawn at the truncated size: 100.7 × 50.2 becomes 100 × 50 pixels, and a width of 0.5
    // becomes 0, which fails.
    if (request.kind != kImageKindPdf) {
        bitmap = redrawn(bitmap, QSize(int(width), int(height)));
        if (bitmap.isNull())
            return false;
    }

    // The buffer is cleared first, so data never keeps bytes from an earlier save.
    if (!request.path) {
        request.data.clear();
        QBuffer buffer(&request.data);
        buffer.open(QIODevice::WriteOnly);
        return ImageCodec::writeImage(bitmap, options, buffer);
    }
    QSaveFile file(*request.path);
    if (!file.open(QIODevice::WriteOnly)) {
        request.destinationFailed = true;
        LogString(QStringLiteral("Can't create image file %1").arg(*request.path));
        return false;
    }
    if (!ImageCodec::writeImage(bitmap, options, file)) {
        file.cancelWriting();
        // An encoder failure with no file error leaves destinationFailed false, which tells a bad
        // picture apart from a bad destination.
        request.destinationFailed = file.error() != QFileDevice::NoError;
        return false;
    }
    if (!file.commit()) {
        request.destinationFailed = true;
        LogString(QStringLiteral("Can't write image file %1").arg(*request.path));
        return false;
    }
    return QFileInfo::exists(*request.path);
}

QByteArray TiffFromImage(const MKImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ImageCodec::WriteOptions options;
    options.format = ImageCodec::Format::Tiff;
    if (!ImageCodec::writeImage(image.bitmap(), options, buffer)) {
        LogString(QStringLiteral("TIFFRepresentation failed"));
        return {};
    }
    return data;
}
