/*
 * Draws each weather symbol from paths on a 56-point grid. The painter is moved to the square's
 * corner and scaled so that the grid fills the square. save() and restore() around the drawing
 * leave the caller's painter as it was. Rain, hail, snow and lightning all draw the same cloud
 * raised 8 points, which leaves room below it for what falls.
 */
#include "day/PimWeatherSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Shapes are drawn on a 56-point grid and scaled to the square.
const QColor kSunColor(245, 180, 20);
const QColor kSunEdge(200, 120, 0);
const QColor kCloudColor(236, 240, 246);
const QColor kCloudEdge(110, 120, 135);
const QColor kDarkCloudColor(150, 158, 172);
const QColor kBoltColor(255, 214, 0);
const QColor kBoltEdge(170, 110, 0);
const QColor kRainColor(40, 110, 220);
const QColor kHailColor(200, 225, 245);
const QColor kSnowColor(90, 160, 230);
const QColor kFogColor(140, 150, 160);
const QColor kWindColor(80, 110, 140);

// A union of three ellipses and a rounded bar. simplified() merges the overlapping pieces into one
// outline, so the stroke draws only the outer edge and no seams inside the cloud. Every call here
// passes dx 0 and scale 1. With dy -8, the large ellipse is centred at (30, 12) and the bar's
// bottom edge sits at y 27.
QPainterPath cloudPath(double dx, double dy, double scale) {
    QPainterPath path;
    path.addEllipse(QPointF(dx + 18 * scale, dy + 26 * scale), 10 * scale, 9 * scale);
    path.addEllipse(QPointF(dx + 30 * scale, dy + 20 * scale), 13 * scale, 12 * scale);
    path.addEllipse(QPointF(dx + 41 * scale, dy + 27 * scale), 9 * scale, 8 * scale);
    path.addRoundedRect(QRectF(dx + 9 * scale, dy + 24 * scale, 41 * scale, 11 * scale), 5 * scale,
                        5 * scale);
    return path.simplified();
}

// A negative `dy` lifts the cloud. The plain cloud symbol uses 0.
void drawCloud(QPainter& p, const QColor& fill, double dy = 0) {
    const QPainterPath cloud = cloudPath(0, dy, 1);
    p.fillPath(cloud, fill);
    p.strokePath(cloud, QPen(kCloudEdge, 1.5));
}

// The rays run from radius 17 to radius 24 around (28, 28), one every 45°. The disc has radius 12,
// so a gap is left between the disc and the rays.
void drawSun(QPainter& p) {
    p.setPen(QPen(kSunColor, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        const QPointF c(28, 28);
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 17,
                   c + QPointF(std::cos(a), std::sin(a)) * 24);
    }
    p.setPen(QPen(kSunEdge, 1.5));
    p.setBrush(kSunColor);
    p.drawEllipse(QPointF(28, 28), 12, 12);
}

// There are four bars, 9 points apart, at y 14, 23, 32 and 41, and their ends are staggered. For
// example, i = 2 draws from (6, 32) to (44, 32).
void drawFog(QPainter& p) {
    p.setPen(QPen(kFogColor, 4, Qt::SolidLine, Qt::RoundCap));
    const double lines[][2] = {{8, 40}, {14, 48}, {6, 44}, {16, 50}};
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(lines[i][0], 14 + i * 9), QPointF(lines[i][1], 14 + i * 9));
}

// The bolt starts at y 25, inside the raised cloud, whose bottom is at 27. It is drawn after the
// cloud so that it lies on top.
void drawLightning(QPainter& p) {
    drawCloud(p, kDarkCloudColor, -8);
    QPainterPath bolt;
    bolt.moveTo(30, 25);
    bolt.lineTo(20, 40);
    bolt.lineTo(28, 40);
    bolt.lineTo(23, 53);
    bolt.lineTo(38, 35);
    bolt.lineTo(30, 35);
    bolt.lineTo(35, 25);
    bolt.closeSubpath();
    p.fillPath(bolt, kBoltColor);
    p.strokePath(bolt, QPen(kBoltEdge, 1));
}

// Two dashes fall under each of x 18, 28 and 38. Each dash slants 3 points to the left as it
// falls.
void drawRain(QPainter& p) {
    drawCloud(p, kDarkCloudColor, -8);
    p.setPen(QPen(kRainColor, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const double x : {18.0, 28.0, 38.0}) {
        p.drawLine(QPointF(x, 33), QPointF(x - 3, 41));
        p.drawLine(QPointF(x + 2, 45), QPointF(x - 1, 52));
    }
}

void drawHail(QPainter& p) {
    drawCloud(p, kDarkCloudColor, -8);
    p.setPen(QPen(kCloudEdge, 1));
    p.setBrush(kHailColor);
    for (const QPointF& c :
         {QPointF(18, 38), QPointF(29, 42), QPointF(40, 38), QPointF(23, 49), QPointF(35, 50)})
        p.drawEllipse(c, 3.5, 3.5);
}

// Three strokes 60° apart cross at `c`, which gives six arms of length `r`.
void drawSnowflake(QPainter& p, const QPointF& c, double r) {
    for (int i = 0; i < 3; ++i) {
        const double a = i * std::numbers::pi / 3;
        const QPointF d(std::cos(a) * r, std::sin(a) * r);
        p.drawLine(c - d, c + d);
    }
}

void drawSnow(QPainter& p) {
    drawCloud(p, kCloudColor, -8);
    p.setPen(QPen(kSnowColor, 1.8, Qt::SolidLine, Qt::RoundCap));
    drawSnowflake(p, QPointF(18, 40), 5);
    drawSnowflake(p, QPointF(38, 40), 5);
    drawSnowflake(p, QPointF(28, 49), 5);
}

// Each gust is a straight line from x 6 to `end`, then an arc. The arc's circle has radius `curl`
// and its centre at (end, y − curl). At −90° the arc starts at the circle's bottom point, which is
// where the line stopped, and it sweeps 270° counter-clockwise. For the first gust the line runs
// from (6, 18) to (38, 18), and the curl ends at (32, 12). NoBrush keeps the curls open.
void drawWind(QPainter& p) {
    p.setPen(QPen(kWindColor, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const struct { double y, end, curl; } gusts[] = {{18, 38, 6}, {28, 46, 6}, {40, 32, 5}};
    for (const auto& g : gusts) {
        QPainterPath path(QPointF(6, g.y));
        path.lineTo(g.end, g.y);
        path.arcTo(QRectF(g.end - g.curl, g.y - 2 * g.curl, 2 * g.curl, 2 * g.curl), -90, 270);
        p.drawPath(path);
    }
}

} // namespace

// A bit outside 0–7 returns before save(), so the painter is left untouched. Because of that
// check, the default case is reached only by bit 7.
void DrawWeatherSymbol(QPainter& painter, int bit, const QRectF& square) {
    if (bit < 0 || bit >= kWeatherSymbolCount)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter is translated before it is scaled, so the offset stays in the caller's units. A
    // 28-point square, for example, gives a factor of 0.5.
    painter.translate(square.topLeft());
    painter.scale(square.width() / kWeatherSymbolSize, square.height() / kWeatherSymbolSize);
    switch (bit) {
    case 0:
        drawSun(painter);
        break;
    case 1:
        drawFog(painter);
        break;
    case 2:
        drawCloud(painter, kCloudColor);
        break;
    case 3:
        drawLightning(painter);
        break;
    case 4:
        drawRain(painter);
        break;
    case 5:
        drawHail(painter);
        break;
    case 6:
        drawSnow(painter);
        break;
    default:
        drawWind(painter);
        break;
    }
    painter.restore();
}
