// Kolor: the one plain colour value the program stores, compares, saves in
// its preferences and draws with: sRGB bytes plus an opacity in percent.
// Conversions to and from QColor, the text form, a lightening rule, the
// system accent and link colours, and the cached grey levels.
#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// Bits 0-7 red, 8-15 green, 16-23 blue, 24-31 opacity in percent (0-100).
using Kolor = uint32_t;

inline constexpr Kolor kNoKolor = 0xFFFFFFFF;
inline constexpr Kolor kBlackKolor = 0x64000000;

// True when the opacity byte is 1-100, the only values that are colours.
constexpr bool IsKolorColor(Kolor kolor) {
    const auto asSigned = static_cast<int32_t>(kolor);
    return asSigned >= 0x01000000 && asSigned <= 0x64FFFFFF;
}

constexpr Kolor MakeKolor(uint8_t red, uint8_t green, uint8_t blue, uint8_t opacity = 100) {
    return Kolor(red) | Kolor(green) << 8 | Kolor(blue) << 16 | Kolor(opacity) << 24;
}

// kNoKolor for an invalid colour; otherwise the sRGB channels × 255 and the
// alpha × 100, each rounded to the nearest whole number, so that a Kolor
// survives the trip through ColorFromKolor unchanged.
Kolor KolorFromColorCore(const QColor& color);
// The sRGB colour of a Kolor; fully transparent for anything not a colour.
QColor ColorFromKolor(Kolor kolor);
// Every channel becomes min(channel, 191) + 64; the opacity stays.
Kolor LightenKolor(Kolor kolor);

// The desktop's accent (highlight) colour, lightened when asked; without an
// application palette, the fallback's colour when it is one, else nothing.
std::optional<QColor> AccentColor(bool lighten, Kolor fallback);
// The desktop's link colour; sRGB (39, 43, 217) without an application palette.
QColor LinkColor();
// Grey levels 0 clear, 1 white, 2 grey 224, 3 grey 192, 4 grey 128,
// 5 grey 64, 6 grey 32, 7 black; higher levels give black. Made once.
const QColor& GrayColor(unsigned level);

// "{r, g, b}" when fully opaque, else "{r, g, b, opacity}".
QString NewKolorString(Kolor kolor);
// Reads the text form back; kNoKolor for text that is not one.
Kolor KolorFromString(const QString& text);

// A Kolor in a QVariant, held as four bytes in the order red, green, blue, opacity.
struct KolorBytes {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t opacity = 0;
};
QVariant valueWithKolor(Kolor kolor);
// The Kolor a QVariant holds; kBlackKolor when it holds anything else.
Kolor kolorValue(const QVariant& value);

Q_DECLARE_METATYPE(KolorBytes)
