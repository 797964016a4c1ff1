/*
 * Tests Kolor, a 32-bit colour with red in the low byte, then green and blue, and an opacity of 1
 * to 100 in the top byte. It covers which values count as colours, the brace text form and its
 * parsing, round trips through QColor, lightening, cached grey levels, accent and link colours
 * taken from the palette, and QVariant storage. ScopedPalette swaps in the application palette for
 * the palette tests and restores the old one afterwards.
 */
#include "Kolor.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Kolor, OnlyOpacitiesOneToHundredAreColours) {
    // Opacities 0 and 101 fall outside 1 to 100; kNoKolor is not a colour, while kBlackKolor is.
    const struct {
        Kolor kolor;
        bool colour;
    } cases[] = {{0x00FF0000, false}, {0x01000000, true}, {0x64FFFFFF, true},
                 {0x65000000, false}, {kNoKolor, false},  {kBlackKolor, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsKolorColor(c.kolor), c.colour) << std::hex << c.kolor;
}

TEST(Kolor, TextFormLeavesOutFullOpacity) {
    // Opacity 100 (0x64) is left out of the text, so 0x64FF8000 prints as {0, 128, 255}, while any
    // other top byte, 0 included, is written as a fourth part; each text reads back to the same
    // value.
    const struct {
        Kolor kolor;
        const char* text;
    } cases[] = {{0x64FF8000, "{0, 128, 255}"},
                 {0x32000000, "{0, 0, 0, 50}"},
                 {kNoKolor, "{255, 255, 255, 255}"},
                 {0x00FFFFFF, "{255, 255, 255, 0}"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NewKolorString(c.kolor), QString::fromLatin1(c.text));
        EXPECT_EQ(KolorFromString(QString::fromLatin1(c.text)), c.kolor) << c.text;
    }
}

TEST(Kolor, ReadingTextForms) {
    const struct {
        const char* text;
        Kolor kolor;
    } cases[] = {
        {"{0, 0, 0}", 0x64000000},          // the shortest accepted text
        {"{0, 0}", kNoKolor},               // too short
        {"{10,20,30,40}", kNoKolor},        // no blank after the commas: one part
        {"{10, 20, 30, 40}", 0x281E140A},   //
        {"{10, 20}        ", kNoKolor},     // fewer than three parts
        {"{300, 20, 30}", 0x641E142C},      // each channel kept to 8 bits
        {"{red, green, blue}", 0x64000000}, // parts without digits read 0
        {"{1, 2, 3, 4, 5}", 0x04030201},    // parts past the fourth are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(KolorFromString(QString::fromLatin1(c.text)), c.kolor) << c.text;
}

TEST(Kolor, NonColoursBecomeTransparent) {
    for (const Kolor kolor : {Kolor(0x00FF0000), Kolor(0x65000000), kNoKolor}) {
        const QColor color = ColorFromKolor(kolor);
        EXPECT_EQ(color.alpha(), 0) << std::hex << kolor;
        EXPECT_EQ(color, QColor(Qt::transparent));
    }
}

TEST(Kolor, ColourConversionRoundsChannelsAndOpacity) {
    // An invalid QColor gives kNoKolor, and channels and opacity round to the nearest value: 0.5 ×
    // 255 = 127.5 becomes 128 (0x80), opacity 0.5 becomes 50, 0.301 × 255 ≈ 76.8 becomes 77
    // (0x4D), and alpha 0.294 becomes 29 (0x1D).
    EXPECT_EQ(KolorFromColorCore(QColor()), kNoKolor);
    EXPECT_EQ(KolorFromColorCore(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f)), 0x32808080u);
    EXPECT_EQ(KolorFromColorCore(QColor::fromRgbF(0.999f, 0.001f, 0.301f, 0.294f)), 0x1D4D00FFu);
    EXPECT_EQ(KolorFromColorCore(QColor::fromHsv(0, 255, 255)), 0x640000FFu);
}

TEST(Kolor, EveryColourSurvivesTheTripThroughQColor) {
    for (int opacity = 1; opacity <= 100; ++opacity) {
        for (int value = 0; value <= 255; ++value) {
            // The value × 7 wraps in the uint8_t cast, which spreads the blue channel; 100 × 256 =
            // 25600 colours are checked in all.
            const Kolor kolor = MakeKolor(uint8_t(value), uint8_t(255 - value), uint8_t(value * 7),
                                          uint8_t(opacity));
            ASSERT_EQ(KolorFromColorCore(ColorFromKolor(kolor)), kolor)
                << "opacity " << opacity << " value " << value;
        }
    }
}

TEST(Kolor, LighteningRaisesEveryChannelAndKeepsOpacity) {
    // Each channel gains 0x40 and stops at 0xFF, so 0xC0 + 0x40 would be 0x100 and gives 0xFF
    // instead.
    EXPECT_EQ(LightenKolor(0x64102030), 0x64506070u);
    EXPECT_EQ(LightenKolor(0x64FFC000), 0x64FFFF40u);
    EXPECT_EQ(LightenKolor(0x32000000), 0x32404040u);
}

TEST(Kolor, GreyLevelsAreCachedAndClampedToBlack) {
    // Level 0 is transparent, 1 is white and 7 is black, and every level above 7 stays black;
    // asking for a level again returns the same object, as the address check on level 3 shows.
    EXPECT_EQ(GrayColor(0), QColor(Qt::transparent));
    EXPECT_EQ(GrayColor(1), QColor(255, 255, 255));
    EXPECT_EQ(GrayColor(2), QColor(224, 224, 224));
    EXPECT_EQ(GrayColor(4), QColor(128, 128, 128));
    EXPECT_EQ(GrayColor(6), QColor(32, 32, 32));
    EXPECT_EQ(GrayColor(7), QColor(0, 0, 0));
    EXPECT_EQ(GrayColor(12), QColor(0, 0, 0));
    EXPECT_EQ(&GrayColor(3), &GrayColor(3));
}

namespace {
// Installs a palette for the life of the object and puts the old one back.
struct ScopedPalette {
    // A default member initializer runs before the constructor body, so the old palette is saved
    // before the new one is set.
    QPalette saved = QGuiApplication::palette();
    explicit ScopedPalette(const QPalette& palette) { QGuiApplication::setPalette(palette); }
    ~ScopedPalette() { QGuiApplication::setPalette(saved); }
};
} // namespace

TEST(Kolor, AccentAndLinkColoursFollowTheApplicationPalette) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::Link, QColor(1, 2, 3));
    const ScopedPalette scoped(palette);
    EXPECT_EQ(AccentColor(false, kNoKolor), QColor(0x10, 0x20, 0x30));
    // Lightening the accent adds 0x40 to each channel, as LightenKolor does, so 0x10 becomes 0x50.
    EXPECT_EQ(AccentColor(true, kNoKolor), QColor(0x50, 0x60, 0x70));
    EXPECT_EQ(LinkColor(), QColor(1, 2, 3));
}

TEST(Kolor, TransparentAccentLightensToTransparent) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(0x10, 0x20, 0x30, 0));
    const ScopedPalette scoped(palette);
    // A highlight with alpha 0 stays fully transparent when lightened.
    EXPECT_EQ(AccentColor(true, kBlackKolor), QColor(Qt::transparent));
}

TEST(Kolor, VariantHoldsTheFourBytes) {
    const QVariant value = valueWithKolor(0x281E140A);
    EXPECT_EQ(kolorValue(value), 0x281E140Au);
    const auto bytes = value.value<KolorBytes>();
    EXPECT_EQ(bytes.red, 10);
    EXPECT_EQ(bytes.opacity, 40);
    // A QVariant that does not hold KolorBytes, whether a plain int or an empty one, reads as
    // kBlackKolor.
    EXPECT_EQ(kolorValue(QVariant(0x281E140A)), kBlackKolor);
    EXPECT_EQ(kolorValue(QVariant()), kBlackKolor);
}
