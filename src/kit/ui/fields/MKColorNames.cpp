/*
 * Names a colour by the nearest entry of a fixed table under a redmean-weighted distance. When the
 * colour's channels nearly agree, only the pure greys are searched. The result joins the
 * translated name with the colour's uppercase hex code, plus an opacity in percent for a partly
 * clear colour.
 */
#include "fields/MKColorNames.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct NamedColor {
    const char* name;
    int red;
    int green;
    int blue;
};

// The names are only marked for translation here; SpokenColorName translates them in the
// MKColorNames context. Five entries have equal channels (black, dark grey, grey, light grey,
// white), and they are the only candidates for a grey.
constexpr NamedColor kNamedColors[] = {
    {QT_TRANSLATE_NOOP("MKColorNames", "black"), 0, 0, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "dark grey"), 64, 64, 64},
    {QT_TRANSLATE_NOOP("MKColorNames", "grey"), 128, 128, 128},
    {QT_TRANSLATE_NOOP("MKColorNames", "light grey"), 200, 200, 200},
    {QT_TRANSLATE_NOOP("MKColorNames", "white"), 255, 255, 255},
    {QT_TRANSLATE_NOOP("MKColorNames", "dark red"), 139, 0, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "red"), 230, 30, 30},
    {QT_TRANSLATE_NOOP("MKColorNames", "pink"), 255, 170, 190},
    {QT_TRANSLATE_NOOP("MKColorNames", "pale pink"), 255, 225, 230},
    {QT_TRANSLATE_NOOP("MKColorNames", "brown"), 140, 80, 30},
    {QT_TRANSLATE_NOOP("MKColorNames", "orange"), 255, 140, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "pale orange"), 255, 215, 170},
    {QT_TRANSLATE_NOOP("MKColorNames", "olive"), 128, 128, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "yellow"), 255, 230, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "pale yellow"), 255, 250, 200},
    {QT_TRANSLATE_NOOP("MKColorNames", "dark green"), 0, 100, 0},
    {QT_TRANSLATE_NOOP("MKColorNames", "green"), 40, 180, 40},
    {QT_TRANSLATE_NOOP("MKColorNames", "pale green"), 200, 240, 200},
    {QT_TRANSLATE_NOOP("MKColorNames", "teal"), 0, 128, 128},
    {QT_TRANSLATE_NOOP("MKColorNames", "turquoise"), 64, 224, 208},
    {QT_TRANSLATE_NOOP("MKColorNames", "navy"), 0, 0, 128},
    {QT_TRANSLATE_NOOP("MKColorNames", "blue"), 30, 90, 230},
    {QT_TRANSLATE_NOOP("MKColorNames", "light blue"), 150, 200, 255},
    {QT_TRANSLATE_NOOP("MKColorNames", "pale blue"), 215, 235, 255},
    {QT_TRANSLATE_NOOP("MKColorNames", "purple"), 128, 0, 128},
    {QT_TRANSLATE_NOOP("MKColorNames", "violet"), 200, 120, 230},
    {QT_TRANSLATE_NOOP("MKColorNames", "lavender"), 230, 220, 250},
};

// How far apart a colour's channels may be for it to count as a grey.
constexpr int kGreySpread = 8;

// The eye's weighting of the channels, with red weighed by how red the
// pair is ("redmean"), which keeps pale colours apart from greys.
double Distance(const QColor& color, const NamedColor& named) {
    // Example: (200,200,208) against light grey (200,200,200) gives meanRed 200, so the blue
    // weight is 2 + 55/256 ≈ 2.21, and the distance is sqrt(2.21 × 64) ≈ 11.9.
    const double meanRed = (color.red() + named.red) / 2.0;
    const double r = color.red() - named.red;
    const double g = color.green() - named.green;
    const double b = color.blue() - named.blue;
    return std::sqrt((2 + meanRed / 256) * r * r + 4 * g * g + (2 + (255 - meanRed) / 256) * b * b);
}

} // namespace

QString SpokenColorName(const QColor& color) {
    // Alpha 0 returns before any search, so a fully clear colour reads "no colour" whatever its
    // channels.
    if (!color.isValid() || color.alpha() == 0)
        return QObject::tr("no colour");
    // toRgb converts an HSV or CMYK colour so that the channel reads below are RGB.
    const QColor opaque = color.toRgb();
    // A colour whose channels (nearly) agree is a grey, and is spoken as
    // one: the nearest tinted name may be nearer by the metric (a light
    // grey would be "lavender").
    const int spread = std::max({opaque.red(), opaque.green(), opaque.blue()}) -
                       std::min({opaque.red(), opaque.green(), opaque.blue()});
    // Example: (130,128,125) has a spread of 5 and is searched among the greys only; (250,245,192)
    // has a spread of 58 and is searched among every entry.
    const bool grey = spread <= kGreySpread;
    // Never null after the loop: even a grey tries the five equal-channel entries, and any finite
    // distance beats the largest double.
    const NamedColor* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const NamedColor& named : kNamedColors) {
        if (grey && !(named.red == named.green && named.green == named.blue))
            continue;
        const double distance = Distance(opaque, named);
        // Strict less-than keeps the earlier table entry on a tie.
        if (distance < best) {
            best = distance;
            nearest = &named;
        }
    }
    QString spoken =
        QStringLiteral("%1 (%2)").arg(QCoreApplication::translate("MKColorNames", nearest->name),
                                      opaque.name(QColor::HexRgb).toUpper());
    // Alpha 0 has already returned, so this covers alpha 1 to 254; an alphaF of 0.5 adds ", 50%
    // opaque".
    if (color.alpha() < 255)
        spoken += QObject::tr(", %1% opaque").arg(qRound(color.alphaF() * 100));
    return spoken;
}
