// The formatter's and the measures' examples in one table each, with the
// rows that pin down the faults this library does not repeat: "-" padding
// with zeros, unbounded widths, arguments read past the list, no digit for
// 0, the magnitude of the lowest integers, a doubled minus sign, digit
// strings that wrap, and inches above 11.
#include "FormatString.h"
#include "MKMeasureFormatter.h"
#include "MKMeasureTransformer.h"
#include "MKZeroBlankFormatter.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

const QString kOverline = QStringLiteral("\u0304");
const QString kInch = QStringLiteral("\"");

const int64_t kLowest64 = std::numeric_limits<int64_t>::min();
const uint64_t kZero64 = 0;

} // namespace

TEST(FormatExamples, EveryExampleAndEveryMendedFault) {
    const struct {
        QString format;
        std::vector<FormatArg> arguments;
        QString expected;
    } formats[] = {
        {"'%02d", {7}, "'07"},
        {"%5d", {42}, "42   "},
        {"%05d", {-42}, "-0042"},
        {"%,d", {1234567}, "1,234,567"},
        {"%!d", {0}, ""},
        {"%i %i %i %i %i", {1, 2, 3, 4, 11}, "1st 2nd 3rd 4th 11th"},
        {"%i %i %i %i %i", {12, 13, 21, 101, 111}, "12th 13th 21st 101st 111th"},
        {"%a", {1999}, "one thousand nine hundred ninety-nine"},
        {"%I", {21}, "twenty-first"},
        {"%I", {112}, "one hundred twelfth"},
        {"%I", {1000}, "one thousandth"},
        {"%I", {40}, "fortieth"},
        {"%>a", {3}, "Three"},
        {"%r", {1994}, "mcmxciv"},
        {"%R", {4000}, "I" + kOverline + "V" + kOverline},
        {"%R", {0}, "0"},
        {"%L", {28}, "AB"},
        {"%z", {8}, "\u2020\u2020"},
        {"%x %X %4X", {255, 255, 255}, "ff FF 00FF"},
        {"%.2f", {3.14159f}, "3.14"},
        {"%.2f", {2.999f}, "2.99"},
        {"%.2f", {0.001f}, "1.00E-3"},
        {"%^.1f", {12345.0f}, "1.2E+4"},
        {"%!.2f", {0.5f}, ".50"},
        {"%%d", {5}, "%5"},
        {"50%", {}, "50"},
        {"%q%d", {7}, "q7"},
        {"%t%d", {1, 2}, "2"},
        // A percent sign followed by the f conversion, as for %%d.
        {"%%.2f", {3.14159f}, "%3.14"},
        // "-" pads after with blanks, never with zeros that change the number.
        {"%-05d", {42}, "42   "},
        {"%-05d", {-42}, "-42  "},
        // Widths and precisions stop at 64, however many digits they have.
        {"%2000000000S|", {QStringLiteral("x")}, "x" + QString(64, u' ') + "|"},
        {"%99999999999999999999999d", {1}, "1" + QString(63, u' ')},
        {"%099999999999999999999999d", {-1}, "-" + QString(62, u'0') + "1"},
        {"%!.99999999999999999999m", {152400}, "0.423 cm"},
        {"%99999999999z", {1}, "*" + QString(64, u' ')},
        // A conversion without its argument, or with one of another kind,
        // gives nothing; the next conversion takes the next argument.
        {"<%d|%S|%s|%D|%y|%f>", {}, "<|||||>"},
        {"<%S|%d>", {5, 6}, "<|6>"},
        {"<%D|%y|%f|%s|%@>", {QStringLiteral("a"), 1, 2, 3, 4}, "<||||>"},
        // 0 still has a digit.
        {"%x %X", {0, 0}, "0 0"},
        {"%y", {&kZero64}, "0"},
        {"%4y", {static_cast<const uint64_t*>(nullptr)}, "0000"},
        // The lowest integers keep their magnitude.
        {"%d", {std::numeric_limits<int32_t>::min()}, "-2147483648"},
        {"%,d", {std::numeric_limits<int32_t>::min()}, "-2,147,483,648"},
        {"%D", {&kLowest64}, "-9223372036854775808"},
        {"%z", {kLowest64}, "0"},
        // Measures through the m conversion.
        {"%m|%,m|%!m|%\"m", {127000, 127000, 360000, 1371600}, "10 pt|10 pt|1 cm|1.5" + kInch},
    };
    for (const auto& c : formats)
        EXPECT_EQ(FormatString(c.format, c.arguments), c.expected) << c.format.toStdString();

    const struct {
        Measure value;
        int32_t unit;
        int32_t precision;
        QString expected;
    } measures[] = {
        {127000, kUnitPoints, 0, "10 pt"},
        {25349, kUnitPoints, 0, "2 pt"},
        {-25349, kUnitPoints, 0, "-2 pt"},
        {152400, kUnitCentimetres, 0, "0.423 cm"},
        {50800, kUnitCentimetres, 0, "4 pt"},
        {152400, kUnitCentimetres, 2, "0.42 cm"},
        {1371600, kUnitInches, 0, "1.5" + kInch},
        {1371600, kUnitInchFractions, 0, "1 1/2" + kInch},
        {58064400, kUnitFeetAndInches, 0, "5'3.5" + kInch},
        {635000, kUnitPercent, 0, "50%"},
        // One minus sign when rounding carries a negative value to a whole unit.
        {-35999, kUnitMillimetres, 0, "-1 mm"},
        {-35999, kUnitMillimetres, 2, "-1 mm"},
    };
    for (const auto& c : measures)
        EXPECT_EQ(FormatMeasureCore(c.value, c.precision, false, true, c.unit), c.expected)
            << c.value << " in unit " << c.unit;
    for (int32_t unit = 0; unit <= kUnitPreferred; ++unit) {
        EXPECT_EQ(FormatMeasureCore(0, 0, false, true, unit), "0") << unit;
        EXPECT_EQ(FormatMeasureCore(kMeasureUnset, 0, false, true, unit), "-") << unit;
    }

    const QString illegal = QStringLiteral("Illegal character in number.");
    const QString tooLarge = QStringLiteral("Number is too large.");
    const struct {
        QString text;
        int32_t unit;
        MeasureParseResult expected;
    } typed[] = {
        {"2.5 cm", kUnitPoints, {900000, {}}},
        {"3/4 in", kUnitPoints, {685800, {}}},
        {"1 1/2 in", kUnitPoints, {1371600, {}}},
        {"5'3", kUnitInches, {(5 * 12 + 3) * kEmuPerInch, {}}},
        {"5'12", kUnitInches, {0, illegal}},
        {"1/0", kUnitPoints, {0, QStringLiteral("Denominator is zero.")}},
        // Digit strings stop at the largest measure instead of wrapping.
        {"18446744073709551617", kUnitPoints, {0, tooLarge}},
        {"1.00000000000000000001", kUnitPoints, {0, tooLarge}},
        {"1 18446744073709551617/2", kUnitPoints, {0, tooLarge}},
        {"1/18446744073709551617", kUnitPoints, {0, tooLarge}},
        {"169094", kUnitPoints, {0, tooLarge}},
        // Inches above 11 are refused with a message.
        {"5'99999999999999999999", kUnitInches, {0, illegal}},
    };
    for (const auto& c : typed) {
        MKMeasureFormatter formatter;
        formatter.setPreferredUnit(c.unit);
        const MeasureParseResult result = formatter.parse(c.text);
        EXPECT_EQ(result.error, c.expected.error) << c.text.toStdString();
        if (c.expected.ok()) {
            EXPECT_EQ(result.value, c.expected.value) << c.text.toStdString();
        }
    }

    MKMeasureTransformer::setPrecision(0);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.5), 133350);
    MKMeasureTransformer::setPrecision(12700);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.5), 139700);
    MKMeasureTransformer::setPrecision(0);

    const MKZeroBlankFormatter zeroBlank;
    EXPECT_EQ(zeroBlank.toString(0.0), "");
    EXPECT_EQ(zeroBlank.parse(QString()), 0.0);
    EXPECT_EQ(zeroBlank.parse(QStringLiteral("")), 0.0);
}
