/*
 * Checks that ClassOfFontFamily gives installed families their class, ignoring letter case, and
 * gives Unknown for unknown or empty names. The cases assume the DejaVu families are installed.
 */
#include "FontFamilyClass.h"

#include <gtest/gtest.h>

TEST(FontFamilyClass, InstalledFamiliesTakeTheirClassAndOthersNone) {
    const struct {
        const char* family;
        FontFamilyClass expected;
    } cases[] = {
        {"DejaVu Serif", FontFamilyClass::Serif},
        {"DejaVu Sans", FontFamilyClass::SansSerif},
        {"DejaVu Sans Mono", FontFamilyClass::FixedPitch},
        {"dejavu serif", FontFamilyClass::Serif},
        {"No Such Family Qzx", FontFamilyClass::Unknown},
        {"", FontFamilyClass::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassOfFontFamily(QString::fromLatin1(c.family)), c.expected) << c.family;
}
