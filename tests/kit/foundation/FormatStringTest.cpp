/*
 * Exercises FormatString one conversion at a time: flags and padding, integer, character and
 * letter codes, numbers in words and Roman numerals, single-precision floats and their exact
 * decimals, and the FormatInteger helper. Each case gives a format, its arguments as FormatArg
 * values and the exact QString expected, and ExpectFormats runs a list of them.
 */
#include "FormatString.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct FormatCase {
    QString format;
    std::vector<FormatArg> arguments;
    QString expected;
};

void ExpectFormats(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(FormatString(c.format, c.arguments), c.expected) << c.format.toStdString();
}

} // namespace

TEST(FormatString, PiecesFlagsAndPadding) {
    // A lone percent sign gives nothing, and a flag after the width ends the conversion, so the
    // text after the percent comes out as written. Widths pad after the text, with figure spaces
    // under # and no-break spaces under =, while "-" brings back plain blanks. A width never
    // shortens a number, and grouping commas count toward it, so %,07d of −1234 adds a single zero
    // to reach 7 characters.
    ExpectFormats({
        {"plain text", {}, "plain text"},
        {"%", {1}, ""},
        {"a%%_%", {}, "a%_"},
        {"%d-%d-%d", {1, 2, 3}, "1-2-3"},
        {"%5-d", {1}, "5-d"},
        {"%#5d|", {7}, "7\u2007\u2007\u2007\u2007|"},
        {"%=3d|", {7}, "7\u00a0\u00a0|"},
        {"%-#4d|", {7}, "7   |"},
        {"%3d|", {12345}, "12345|"},
        {"%,05d", {1234}, "1,234"},
        {"%,07d", {-1234}, "-01,234"},
        {"%3S|%<S|%>S",
         {QStringLiteral("ab"), QStringLiteral("AbC"), QStringLiteral("aBc")},
         "ab   |abc|ABC"},
        {"%@|%@", {QString(), QStringLiteral("x")}, "(null)|x"},
        {"%S|%3t|", {QString(), 5}, "||"},
    });
}

TEST(FormatString, IntegerAndCodeConversions) {
    const int64_t big = 1234567890123;
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    // The d conversion takes the low 32 bits as signed, so 0x1FFFFFFFF gives −1, while o keeps all
    // 33 bits as eleven octal digits and pads smaller values to eleven, and x extends −1 to 64
    // bits. Letters count from a with no zero digit: 26 is z, 27 is aa, 702 = 26 × 27 is zz, and 0
    // prints as 0.
    ExpectFormats({
        {"%d", {uint64_t(0x1FFFFFFFF)}, "-1"},
        {"%,D", {&big}, "1,234,567,890,123"},
        {"%D", {static_cast<const int64_t*>(nullptr)}, "0"},
        {"%Y", {&top}, "FFFFFFFFFFFFFFFF"},
        {"%x", {-1}, "ffffffffffffffff"},
        {"%b", {5}, "00000000000000000000000000000101"},
        {"%o", {uint64_t(0x1FFFFFFFF)}, "77777777777"},
        {"%o", {8}, "00000000010"},
        {"%c%c", {0x8E, 0}, "\u00e9"},
        {"%>c%<C", {0x8E, 0xC9}, "\u00c9\u00e9"},
        {"%C", {0x10000 + 0x41}, "A"},
        {"%g", {0x54455854}, "TEXT"},
        {"%s|%>s|%s", {"caf\x8e", "abc", static_cast<const char*>(nullptr)}, "caf\u00e9|ABC|"},
        {"%l %l %l %l %l %L", {0, 1, 26, 27, 702, 703}, "0 a z aa zz AAA"},
        // Ordinals keep all 64 bits.
        {"%i", {3000000000u}, "3,000,000,000th"},
        {"%z %z %z %z %z", {1, 6, 7, 385, 386}, "* # ** " + QString(65, u'*') + " !"},
    });
}

TEST(FormatString, WordsAndRomanNumerals) {
    ExpectFormats({
        {"%a|%I", {0, 0}, "zero|zeroth"},
        {"%a", {1000000}, "one million"},
        {"%I", {1000100}, "one million one hundredth"},
        {"%I", {13}, "thirteenth"},
        {"%I", {12}, "twelfth"},
        {"%I", {1012}, "one thousand twelfth"},
        {"%a", {20000000013}, "twenty billion thirteen"},
        {"%>I", {2000000000000}, "Two trillionth"},
        {"%a",
         {std::numeric_limits<uint64_t>::max()},
         "eighteen quintillion four hundred forty-six quadrillion seven hundred forty-four "
         "trillion seventy-three billion seven hundred nine million five hundred fifty-one "
         "thousand six hundred fifteen"},
        {"%r %R %R", {3999, 4, 9}, "mmmcmxcix IV IX"},
        {"%R", {3999999}, "M\u0304M\u0304M\u0304C\u0304M\u0304X\u0304C\u0304I\u0304X\u0304CMXCIX"},
        {"%R", {4000000}, "!"},
    });
}

TEST(FormatString, FloatsAreTruncatedInSinglePrecision) {
    const float infinity = std::numeric_limits<float>::infinity();
    // Decimals are cut, not rounded, and a bare %f shows none. When cutting would leave no
    // non-zero digit, the exponent form takes over, so 0.05 gives 5.0E-2 at one decimal but 0.050
    // at three, and ^ forces the exponent form. A width pads short text after it but drops
    // decimals from long text, so 12.5 at three decimals in width 4 stays 12.5.
    ExpectFormats({
        {"%.0f|%f", {2.75f, 2.75f}, "2|2"},
        {"%.3f", {-1.0625f}, "-1.062"},
        {"%.2f", {0.25f}, "0.25"},
        {"%.1f", {0.05f}, "5.0E-2"},
        {"%.3f", {0.05f}, "0.050"},
        {"%,.1f", {1234567.0f}, "1,234,567.0"},
        {"%^.2f", {0.5f}, "5.00E-1"},
        {"%^.0f", {0.0f}, "0E+0"},
        {"%.1f", {std::ldexp(1.0f, 70)}, "1.1E+21"},
        {"%6.2f|", {1.5f}, "1.50  |"},
        {"%06.2f", {-1.5f}, "-01.50"},
        {"%4.3f|", {12.5f}, "12.5|"},
        {"%.2f|%.2f", {infinity, std::nanf("")}, "inf|nan"},
    });
    const QString many = FormatString(u"%.64f", {1.5f});
    // The decimals stop where the whole would pass 63 characters.
    EXPECT_EQ(many.size(), 63);
    EXPECT_TRUE(many.startsWith(u"1.")) << many.toStdString();
}

TEST(FormatString, LongDecimalsAreTheFloatsExactDigitsTruncated) {
    // The digits come from the float's exact binary value: 0.1f lies slightly above 0.1, so ten
    // places give 0.1000000014 rather than zeros. Zero padding goes in front of the number, here
    // filling a width of 25.
    ExpectFormats({
        {"%.12f", {3.0f}, "3.000000000000"},
        {"%.10f", {0.1f}, "0.1000000014"},
        {"%.20f", {0.1f}, "0.10000000149011611938"},
        {"%.30f", {1.1f}, "1.100000023841857910156250000000"},
        {"%.15f", {123456.789f}, "123456.789062500000000"},
        {"%.24f", {-0.3f}, "-0.300000011920928955078125"},
        {"%.11f", {16777215.0f}, "16777215.00000000000"},
        {"%.50f", {1e-20f}, "0.00000000000000000000999999968265522538896788746348"},
        {"%.40f", {1e-30f}, "0.0000000000000000000000000000010000000031"},
        // The smallest float: its one bit lies 149 places after the point.
        {"%.61f", {std::ldexp(1.0f, -149)},
         "0.0000000000000000000000000000000000000000000014012984643248170"},
        {"%.64f", {2.0f / 3.0f},
         "0.6666666865348815917968750000000000000000000000000000000000000"},
        {"%025.20f", {2.5f}, "0002.50000000000000000000"},
    });
}

TEST(FormatString, FormatIntegerWritesBackwardsWithinItsBuffer) {
    // FormatInteger fills the 64-character buffer from its end, returns the count and sets first
    // to the first character, so first + count is buffer + 64. With the first call's flags, the
    // largest uint64_t comes out grouped behind a minus sign, and with the second call's flags, 0
    // produces no characters.
    char16_t buffer[64];
    char16_t* first = nullptr;
    const int count =
        FormatInteger(std::numeric_limits<uint64_t>::max(), buffer, false, true, true, &first);
    EXPECT_EQ(QString::fromUtf16(first, count), "-18,446,744,073,709,551,615");
    EXPECT_EQ(first + count, buffer + 64);
    EXPECT_EQ(FormatInteger(0, buffer, true, false, false, &first), 0);
}
