// A white image to draw into at a zoom, for the drawing tests, and what to
// look for in the pixels drawn.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

struct Canvas {
    Canvas(int width, int height, double zoom) : image(width, height, QImage::Format_ARGB32) {
        image.setDevicePixelRatio(1);
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->scale(zoom, zoom);
    }
    // Ends drawing; the pixels are final afterwards.
    const QImage& done() {
        painter.reset();
        return image;
    }
    QImage image;
    std::unique_ptr<QPainter> painter;
};

inline bool IsWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

inline bool IsColor(const QImage& image, int x, int y, QRgb color) {
    return (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
}

// The bounds of the device pixels that are not white (with greyOnly, only
// the grey ones).
inline QRect InkOf(const QImage& image, bool greyOnly = false) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            if (p != qRgb(255, 255, 255) && (!greyOnly || grey)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// Rows of the image that hold any pixel darker than mid grey: the rows that
// lines of text were drawn into.
inline int inkedRows(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}
