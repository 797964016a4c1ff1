// An image that knows its size in points, loads files, bytes and clipboard
// contents the way the program wants, and redraws itself at a requested size;
// with the guard that makes an image the target of drawing, and the list of
// image types the program accepts from the clipboard.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;
class QRectF;

class MKImage {
public:
    // A null image with no size.
    MKImage() = default;
    // Wraps a bitmap; its size is the bitmap's pixel size.
    explicit MKImage(QImage bitmap);

    // Loads a file; null when it cannot be read.
    static std::unique_ptr<MKImage> createWithContentsOfFile(const QString& path);
    // Loads a file or bytes, then redraws at `size` (see newImageWithRequestedSize).
    static std::unique_ptr<MKImage> createWithContentsOfFile(const QString& path, QSizeF size);
    static std::unique_ptr<MKImage> createWithData(const QByteArray& data, QSizeF size);
    // Wraps a bitmap at `size`; a zero width or height takes the bitmap's own.
    static std::unique_ptr<MKImage> createWithCGImage(const QImage& bitmap, QSizeF size);
    // The first image on the clipboard in the order of PasteboardImageTypes.
    // On a screen with a device pixel ratio above 1 the image is measured in
    // points: its pixel size divided by that ratio, and redrawn at that size.
    static std::unique_ptr<MKImage> createWithPasteboard(const QMimeData& pasteboard);
    // An empty (transparent) image of `size`; drawing into it needs an ImageFocus.
    static std::unique_ptr<MKImage> createWithSize(QSizeF size);

    bool isNull() const { return m_bitmap.isNull() && m_cachedSize.isNull(); }
    const QImage& bitmap() const { return m_bitmap; }

    // The size in points: the cached size when both sides are non-zero, else
    // the bitmap's pixel size (cached from then on), else its size in points.
    QSizeF size();
    // The bitmap's pixel size; zero for no bitmap.
    QSizeF sizeFromReps() const;
    // Makes this image `size` large: nothing for a zero side; otherwise the
    // size is cached and, unless the bitmap already has exactly that many
    // pixels, the image is redrawn into a new bitmap of that size.
    void newImageWithRequestedSize(QSizeF size);
    // Draws the whole image into `rect` with source-over compositing at full
    // opacity.
    void drawInRectNormally(QPainter& painter, const QRectF& rect) const;

    // The file extensions images can be loaded from.
    static QStringList fileExtensions();

private:
    friend class ImageFocus;
    QImage m_bitmap;
    QSizeF m_cachedSize{0, 0};
};

// Makes an image the target of drawing for the guard's lifetime: the image
// gets a premultiplied ARGB bitmap of its size in whole points (an empty one
// when it had none), and painter() draws into it. Locks do not nest: a second
// guard on an image that is already locked is not active.
class ImageFocus {
public:
    explicit ImageFocus(MKImage& image);
    ~ImageFocus();
    ImageFocus(const ImageFocus&) = delete;
    ImageFocus& operator=(const ImageFocus&) = delete;

    bool isActive() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }

private:
    QPainter m_painter;
};

// The clipboard image types the program accepts, as MIME types, in order of
// preference: JPEG, JPEG 2000, TIFF, GIF, PNG, BMP, HEIC, then every other
// type the image readers know. Fixed for the run.
const QStringList& PasteboardImageTypes();

// The images with these names (files, or Qt resources as ":/name"), in
// order; a name without an image gives a small stop sign in its place.
QList<MKImage> ImagesFromNames(const QStringList& names);
