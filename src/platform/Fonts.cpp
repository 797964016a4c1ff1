#include "Fonts.h"

#include <cmath>

void SetFontPointSize(QFont& font, double points) {
    if (points <= 0)
        return;
    const double whole = std::round(points);
    if (std::abs(points - whole) < 1e-6) {
        font.setPixelSize(int(whole));
    } else {
        // QFont's pixel sizes are whole numbers; a fractional size goes in
        // as points at the 96-DPI reference that maps points onto pixels.
        font.setPointSizeF(points * 72.0 / 96.0);
    }
}

QFont FontWithPointSize(const QString& family, double points) {
    QFont font(family);
    SetFontPointSize(font, points);
    return font;
}

double FontPointSize(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * 96.0 / 72.0;
}
