// A white image to draw into at a zoom, for the drawing tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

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
