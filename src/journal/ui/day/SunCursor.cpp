/*
 * Paints the cursor's 16 × 16 image in code: a transparent background, then eight rays and a disc,
 * all centred on the hot spot. It also defines g_sunCursor, which holds the default arrow until
 * start-up sets it.
 */
#include "day/SunCursor.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

QCursor g_sunCursor;

QImage SunCursorImage() {
    constexpr int kSize = 16;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // If the image cannot be allocated, the null image is returned and no painter is opened on it.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kSunCursorHotSpot, kSunCursorHotSpot);
    // Eight rays, outlined in a darker orange so that they show on white.
    QPainterPath rays;
    // The rays go from 4.5 to 7.5 pixels out from the centre at (8, 8), so they reach almost to
    // the image's edges.
    for (int ray = 0; ray < 8; ++ray) {
        const double angle = ray * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        rays.moveTo(centre + direction * 4.5);
        rays.lineTo(centre + direction * 7.5);
    }
    painter.setPen(QPen(QColor(204, 102, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(rays);
    painter.setPen(QPen(QColor(204, 102, 0), 1.0));
    painter.setBrush(QColor(255, 204, 0));
    painter.drawEllipse(centre, 3.5, 3.5);
    return image;
}
