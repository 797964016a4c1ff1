// The eight weather symbols of a day (sun, fog, cloud, lightning, rain, hail,
// snow, wind, for bits 0-7 of its weather mask), drawn as vector shapes so
// that they are sharp at any scale and need no image files.
#pragma once

#include <QRectF>

class QPainter;

inline constexpr int kWeatherSymbolCount = 8;
// The side of the square each symbol is drawn in.
inline constexpr double kWeatherSymbolSize = 56.0;

// Draws the symbol of weather bit `bit` (0-7) to fill `square`; other bits
// draw nothing.
void DrawWeatherSymbol(QPainter& painter, int bit, const QRectF& square);
