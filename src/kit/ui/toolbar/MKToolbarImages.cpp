/*
 * Supplies toolbar pictures by name, trying the names registered at run time first, then a PNG
 * among the resources, then a few pictures drawn in code, and otherwise returning a null image.
 * The drawn ones are made anew on each call.
 */
#include "toolbar/MKToolbarImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Created on first use. Registering a name again replaces its image.
QHash<QString, QImage>& registered() {
    static QHash<QString, QImage> images;
    return images;
}

// 32×32 and transparent, the size the palette centres images in.
QImage blank() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Spaces show only while customizing: a dashed outline, with arrows for the
// flexible one.
QImage spaceImage(bool flexible) {
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    // The half-pixel coordinates put the 1-pixel dashed outline on whole pixels.
    painter.drawRoundedRect(QRectF(2.5, 8.5, 27, 15), 3, 3);
    if (flexible) {
        painter.setPen(QPen(QColor(96, 96, 96), 1.5));
        painter.drawLine(QPointF(7, 16), QPointF(25, 16));
        painter.drawLine(QPointF(7, 16), QPointF(10, 13));
        painter.drawLine(QPointF(7, 16), QPointF(10, 19));
        painter.drawLine(QPointF(25, 16), QPointF(22, 13));
        painter.drawLine(QPointF(25, 16), QPointF(22, 19));
    }
    return image;
}

QImage printImage() {
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9.5, 4.5, 13, 9));
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRoundedRect(QRectF(4.5, 12.5, 23, 11), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9.5, 19.5, 13, 8));
    return image;
}

QImage moreImage() {
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const double x : {10.0, 17.0}) {
        QPainterPath chevron;
        chevron.moveTo(x, 10);
        chevron.lineTo(x + 5, 16);
        chevron.lineTo(x, 22);
        painter.drawPath(chevron);
    }
    return image;
}

} // namespace

void RegisterToolbarImage(const QString& name, const QImage& image) {
    registered().insert(name, image);
}

QImage ToolbarImageNamed(const QString& name) {
    // An empty name gives a null image without any lookup.
    if (name.isEmpty())
        return {};
    // A registered image wins over a resource of the same name.
    const auto found = registered().constFind(name);
    if (found != registered().constEnd())
        return *found;
    // Only a picture that is there is read: for a missing file Qt tries every
    // suffix its image plugins know, which loads all of those plugins.
    const QString path = QStringLiteral(":/toolbar/%1.png").arg(name);
    if (QFile::exists(path)) {
        QImage resource(path, "png");
        if (!resource.isNull())
            return resource;
    }
    // Reached only when no registered image or readable resource exists for the name.
    if (name == QLatin1String("FlexSpaceTool"))
        return spaceImage(true);
    if (name == QLatin1String("SpaceTool"))
        return spaceImage(false);
    if (name == QLatin1String("PrintTool"))
        return printImage();
    if (name == QLatin1String("MoreTool"))
        return moreImage();
    return {};
}
