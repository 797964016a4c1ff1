/*
 * Converts the packed Kolor value to and from QColor, "{r, g, b}" or "{r, g, b, o}" text and a
 * QVariant of KolorBytes, and derives lightened tints, fixed greys and palette colours. Red, green
 * and blue are bytes read at shifts 0, 8 and 16, and opacity, from 0 to 100, at shift 24. Palette
 * colours come from the QGuiApplication when one exists, with fixed fallbacks otherwise.
 */
#include "Kolor.h"

#include "LeadingInteger.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

uint8_t channel(Kolor kolor, int shift) {
    // The cast keeps the low byte left after the shift.
    return uint8_t(kolor >> shift);
}

int roundedClamped(double value, int limit) {
    // Rounds to the nearest integer, then clamps to 0..limit.
    return std::clamp(int(std::lround(value)), 0, limit);
}

// The application palette, when there is an application to ask.
std::optional<QPalette> applicationPalette() {
    if (!qGuiApp)
        return std::nullopt;
    return QGuiApplication::palette();
}

} // namespace

Kolor KolorFromColorCore(const QColor& color) {
    // An invalid colour gives kNoKolor; alpha is scaled to 0-100, so alpha 0.5 gives opacity 50.
    if (!color.isValid())
        return kNoKolor;
    const QColor rgb = color.toRgb();
    return MakeKolor(uint8_t(roundedClamped(rgb.redF() * 255.0, 255)),
                     uint8_t(roundedClamped(rgb.greenF() * 255.0, 255)),
                     uint8_t(roundedClamped(rgb.blueF() * 255.0, 255)),
                     uint8_t(roundedClamped(rgb.alphaF() * 100.0, 100)));
}

QColor ColorFromKolor(Kolor kolor) {
    // Anything IsKolorColor rejects becomes transparent.
    if (!IsKolorColor(kolor))
        return QColor(Qt::transparent);
    return QColor::fromRgbF(channel(kolor, 0) / 255.0f, channel(kolor, 8) / 255.0f,
                            channel(kolor, 16) / 255.0f, channel(kolor, 24) / 100.0f);
}

Kolor LightenKolor(Kolor kolor) {
    // Capping at 191 before adding 64 keeps each channel within 255: 100 gives 164 and 200 gives
    // 255; opacity is kept.
    const auto lighten = [](uint8_t value) { return uint8_t(std::min<int>(value, 191) + 64); };
    return MakeKolor(lighten(channel(kolor, 0)), lighten(channel(kolor, 8)),
                     lighten(channel(kolor, 16)), channel(kolor, 24));
}

std::optional<QColor> AccentColor(bool lighten, Kolor fallback) {
    if (const std::optional<QPalette> palette = applicationPalette()) {
        const QColor accent = palette->color(QPalette::Active, QPalette::Highlight);
        // Unlightened, the palette accent is returned unchanged.
        if (!lighten)
            return accent;
        Kolor kolor = KolorFromColorCore(accent);
        // An accent without opacity counts as no colour.
        if (channel(kolor, 24) == 0)
            kolor = kNoKolor;
        return ColorFromKolor(LightenKolor(kolor));
    }
    // The fallback is used only when there is no application.
    if (IsKolorColor(fallback))
        return ColorFromKolor(fallback);
    return std::nullopt;
}

QColor LinkColor() {
    if (const std::optional<QPalette> palette = applicationPalette())
        return palette->color(QPalette::Active, QPalette::Link);
    // Fixed colour used when there is no application.
    return QColor::fromRgbF(39 / 255.0f, 43 / 255.0f, 217 / 255.0f, 1.0f);
}

const QColor& GrayColor(unsigned level) {
    // Built once, on the first call. 0x64 is an opacity of 100; level 0 has opacity 0.
    static const std::array<QColor, 8> greys = [] {
        constexpr std::array<Kolor, 8> levels{0x00FFFFFF, 0x64FFFFFF, 0x64E0E0E0, 0x64C0C0C0,
                                              0x64808080, 0x64404040, 0x64202020, 0x64000000};
        std::array<QColor, 8> colors;
        std::transform(levels.begin(), levels.end(), colors.begin(), ColorFromKolor);
        return colors;
    }();
    // Levels above 7 give the darkest grey.
    return greys[std::min<unsigned>(level, 7)];
}

QString NewKolorString(Kolor kolor) {
    const int opacity = channel(kolor, 24);
    // Full opacity drops the fourth number; opacity 50 gives "{r, g, b, 50}".
    if (opacity == 100)
        return QString::asprintf("{%d, %d, %d}", channel(kolor, 0), channel(kolor, 8),
                                 channel(kolor, 16));
    return QString::asprintf("{%d, %d, %d, %d}", channel(kolor, 0), channel(kolor, 8),
                             channel(kolor, 16), opacity);
}

Kolor KolorFromString(const QString& text) {
    // "{0, 0, 0}", 9 characters, is the shortest text of this form.
    if (text.size() < 9)
        return kNoKolor;
    // Drops the first and last characters, the braces, and splits on ", ".
    const QStringList parts = text.mid(1, text.size() - 2).split(QStringLiteral(", "));
    if (parts.size() < 3)
        return kNoKolor;
    const auto byteAt = [&parts](int i) { return uint8_t(LeadingIntegerValue(parts[i])); };
    // Three parts mean full opacity; parts after the fourth are ignored, and each number is cast
    // to a byte.
    const uint8_t opacity = parts.size() == 3 ? 100 : byteAt(3);
    return MakeKolor(byteAt(0), byteAt(1), byteAt(2), opacity);
}

QVariant valueWithKolor(Kolor kolor) {
    return QVariant::fromValue(
        KolorBytes{channel(kolor, 0), channel(kolor, 8), channel(kolor, 16), channel(kolor, 24)});
}

Kolor kolorValue(const QVariant& value) {
    // A QVariant of any other type gives kBlackKolor.
    if (value.metaType() != QMetaType::fromType<KolorBytes>())
        return kBlackKolor;
    const auto bytes = value.value<KolorBytes>();
    return MakeKolor(bytes.red, bytes.green, bytes.blue, bytes.opacity);
}
