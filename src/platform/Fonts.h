// Fonts for custom-drawn views. Sizes are given in points, and one point is
// one device-independent pixel, so a 12-point font is 12 pixels tall on
// every screen whatever its DPI setting.
#pragma once

#include <QFont>
#include <QString>

// A font of `family` whose size is `points` device-independent pixels.
QFont FontWithPointSize(const QString& family, double points);
// Sets the size of `font` in the same sense.
void SetFontPointSize(QFont& font, double points);
// The size of `font` in the same sense.
double FontPointSize(const QFont& font);
