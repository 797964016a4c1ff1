/*
 * Holds a bitmap together with a size in points, reads images from files, data and the clipboard,
 * and redraws them at requested sizes. Factories settle the cached size through measured() or
 * newImageWithRequestedSize(). Resizing draws the old bitmap into a fresh MKImage through an
 * ImageFocus, which makes or converts that bitmap and scales its painter from points to pixels.
 * ImagesFromNames puts a drawn placeholder in place of any image it cannot read.
 */
#include "MKImage.h"

#include "ImageCodec.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <cmath>

namespace {

// Rounds each side down, so 10.7 × 3.2 points become 10 × 3 pixels.
QSize wholePoints(QSizeF size) {
    return QSize(int(std::floor(size.width())), int(std::floor(size.height())));
}

std::unique_ptr<MKImage> measured(std::optional<QImage> bitmap) {
    if (!bitmap)
        return nullptr;
    auto image = std::make_unique<MKImage>(std::move(*bitmap));
    // Called for its effect of caching the bitmap's size now.
    image->size();
    return image;
}

// Draws a 16-pixel grey disc crossed by a white X on a transparent background, which stands in for
// images that cannot be read.
QImage stopSign() {
    const int side = 16;
    QImage sign(side, side, QImage::Format_ARGB32_Premultiplied);
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 5), QPointF(side - 5, side - 5));
    painter.drawLine(QPointF(side - 5, 5), QPointF(5, side - 5));
    return sign;
}

} // namespace

MKImage::MKImage(QImage bitmap) : m_bitmap(std::move(bitmap)) {}

std::unique_ptr<MKImage> MKImage::createWithContentsOfFile(const QString& path) {
    return measured(ImageCodec::readImage(path));
}

std::unique_ptr<MKImage> MKImage::createWithContentsOfFile(const QString& path, QSizeF size) {
    auto image = createWithContentsOfFile(path);
    if (image)
        image->newImageWithRequestedSize(size);
    return image;
}

std::unique_ptr<MKImage> MKImage::createWithData(const QByteArray& data, QSizeF size) {
    auto image = measured(ImageCodec::readImage(data));
    if (image)
        image->newImageWithRequestedSize(size);
    return image;
}

std::unique_ptr<MKImage> MKImage::createWithCGImage(const QImage& bitmap, QSizeF size) {
    if (bitmap.isNull())
        return nullptr;
    // A zero side takes the bitmap's own, so a zero size keeps the bitmap unchanged, because the
    // requested size then equals its pixel size.
    if (size.width() == 0)
        size.setWidth(bitmap.width());
    if (size.height() == 0)
        size.setHeight(bitmap.height());
    auto image = std::make_unique<MKImage>(bitmap);
    image->newImageWithRequestedSize(size);
    return image;
}

std::unique_ptr<MKImage> MKImage::createWithPasteboard(const QMimeData& pasteboard) {
    std::unique_ptr<MKImage> image;
    // The known types are tried in PasteboardImageTypes order and the first one that decodes wins;
    // the clipboard's own image is the last resort.
    for (const QString& type : PasteboardImageTypes()) {
        if (!pasteboard.hasFormat(type))
            continue;
        image = measured(ImageCodec::readImage(pasteboard.data(type)));
        if (image)
            break;
    }
    if (!image && pasteboard.hasImage())
        image = measured(qvariant_cast<QImage>(pasteboard.imageData()));
    if (!image)
        return nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    // On a high-density screen, pixels become points: 200 × 100 pixels at ratio 2 become 100 × 50
    // points and are redrawn into a 100 × 50 pixel bitmap.
    if (scale > 1.0)
        image->newImageWithRequestedSize(image->size() / scale);
    return image;
}

std::unique_ptr<MKImage> MKImage::createWithSize(QSizeF size) {
    auto image = std::make_unique<MKImage>();
    // There is no bitmap yet: ImageFocus creates a transparent one of this size on the first
    // drawing.
    image->m_cachedSize = size;
    return image;
}

QSizeF MKImage::size() {
    // A cached size counts only when both sides are positive; otherwise the bitmap's pixel size is
    // used, and failing that its device-independent size.
    if (m_cachedSize.width() > 0 && m_cachedSize.height() > 0)
        return m_cachedSize;
    m_cachedSize = sizeFromReps();
    if (m_cachedSize.width() <= 0 || m_cachedSize.height() <= 0)
        m_cachedSize = m_bitmap.deviceIndependentSize();
    return m_cachedSize;
}

QSizeF MKImage::sizeFromReps() const {
    return m_bitmap.isNull() ? QSizeF(0, 0) : QSizeF(m_bitmap.size());
}

void MKImage::newImageWithRequestedSize(QSizeF size) {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_cachedSize = size;
    // When the sizes match, no redraw is needed and the bitmap is kept as it is.
    if (sizeFromReps() == size)
        return;
    MKImage redrawn;
    redrawn.m_cachedSize = size;
    {
        ImageFocus focus(redrawn);
        if (!focus.isActive())
            return;
        focus.painter().setRenderHint(QPainter::SmoothPixmapTransform);
        drawInRectNormally(focus.painter(), QRectF(QPointF(0, 0), size));
    }
    m_bitmap = std::move(redrawn.m_bitmap);
}

void MKImage::drawInRectNormally(QPainter& painter, const QRectF& rect) const {
    if (m_bitmap.isNull())
        return;
    // Saving and restoring leave the caller's painter state as it was, while the opacity and
    // composition mode make this a plain draw whatever the caller had set.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(rect, m_bitmap);
    painter.restore();
}

QStringList MKImage::fileExtensions() {
    return ImageCodec::readableExtensions();
}

ImageFocus::ImageFocus(MKImage& image) {
    const QSize pixels = wholePoints(image.size());
    if (pixels.isEmpty())
        return;
    QImage& bitmap = image.m_bitmap;
    // A bitmap being drawn into already belongs to another guard.
    if (bitmap.paintingActive())
        return;
    // A new bitmap starts transparent, and an existing one is converted to the premultiplied ARGB
    // format the painter gets.
    if (bitmap.isNull()) {
        bitmap = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (bitmap.isNull())
            return;
        bitmap.fill(Qt::transparent);
    } else if (bitmap.format() != QImage::Format_ARGB32_Premultiplied) {
        bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    if (!m_painter.begin(&bitmap))
        return;
    // Callers draw in points, whatever the bitmap's pixel density.
    m_painter.scale(bitmap.width() / image.size().width(), bitmap.height() / image.size().height());
}

ImageFocus::~ImageFocus() {
    if (m_painter.isActive())
        m_painter.end();
}

// Built once, in order of preference: the listed types first, then any further types the codec can
// read.
const QStringList& PasteboardImageTypes() {
    static const QStringList types = [] {
        QStringList list{QStringLiteral("image/jpeg"), QStringLiteral("image/jp2"),
                         QStringLiteral("image/tiff"), QStringLiteral("image/gif"),
                         QStringLiteral("image/png"),  QStringLiteral("image/bmp"),
                         QStringLiteral("image/heic")};
        for (const QString& type : ImageCodec::readableMimeTypes()) {
            if (!list.contains(type))
                list.append(type);
        }
        return list;
    }();
    return types;
}

QList<MKImage> ImagesFromNames(const QStringList& names) {
    QList<MKImage> images;
    for (const QString& name : names) {
        std::optional<QImage> bitmap = ImageCodec::readImage(name);
        // A name that fails still gives an image, so the result has one entry per name, in the
        // same order.
        images.append(MKImage(bitmap ? std::move(*bitmap) : stopSign()));
    }
    return images;
}
