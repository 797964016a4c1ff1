/*
 * Tests how integer measures are shown and read. FormatMeasureCore and MKMeasureFormatter render
 * measures in a unit, and MKMeasureFormatter parses text with units, fractions, signs and limits.
 * MKMeasureValidator accepts text through a formatter, and MKMeasureTransformer converts to and
 * from points with rounding and clamping. MKZeroBlankFormatter follows a locale, and measureValue
 * reads measures from QVariants. The cases show 12700 per point, 360000 per centimetre and
 * kEmuPerInch per inch. kUnitPreferred takes its unit from an application delegate registered with
 * ActionRouter that implements DistanceUnitSource; without one, points are used.
 */
#include "Responder.h"
#include "MKMeasureFormatter.h"
#include "MKMeasureTransformer.h"
#include "MKZeroBlankFormatter.h"
#include "QStringPrinter.h"

#include <QDate>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kMeasureInch = QStringLiteral("\"");
const QString kIllegal = QStringLiteral("Illegal character in number.");

// An application delegate that keeps a preferred unit of distance.
class UnitDelegate : public Responder, public DistanceUnitSource {
public:
    explicit UnitDelegate(int32_t unit) : m_unit(unit) {
        ActionRouter::setApplicationDelegate(this);
    }
    ~UnitDelegate() override { ActionRouter::setApplicationDelegate(nullptr); }
    int32_t currentDistanceUnit() const override { return m_unit; }

private:
    int32_t m_unit;
};

} // namespace

TEST(Measure, ShownInEveryUnit) {
    const struct {
        Measure value;
        int32_t unit;
        bool scalar;
        bool showUnits;
        QString expected;
    } cases[] = {
        {12750, kUnitPoints, false, true, "1 pt"},
        {19050, kUnitPoints, false, true, "1.5 pt"},
        {-6350, kUnitPoints, false, true, "-0.5 pt"},
        {-5, kUnitMillimetres, false, true, "0 mm"},
        {12700 * 12, kUnitPicas, false, true, "1 pc"},
        {9525 * 3, kUnitPixels, false, true, "3 px"},
        {12700, kUnitPixels, false, true, "1.33 px"},
        {12700 * 4, kUnitMetres, false, true, "4 pt"},
        {36000000 + 36000, kUnitMetres, false, true, "1.001 m"},
        {12700 * 10, kUnitEm, false, false, "10"},
        {127000, kUnitCentimetres, true, true, "10"},
        {12700 * 4, kUnitPercent, true, true, "4%"},
        {kEmuPerInch / 3, kUnitInchFractions, false, true, "1/3" + kMeasureInch},
        {kEmuPerInch / 3 + 1, kUnitInchFractions, false, true, "5/16" + kMeasureInch},
        {-kEmuPerInch * 2 - kEmuPerInch / 4, kUnitInchFractions, false, true, "-2 1/4" + kMeasureInch},
        {kEmuPerInch * 3 + 10, kUnitInchFractions, false, true, "3" + kMeasureInch},
        {10972800 * 2, kUnitFeetAndInches, false, true, "2'0\""},
        {-58064400, kUnitFeetAndInches, false, true, "-5'3.5\""},
        {127000 * 3, kUnitPreferred, false, true, "30 pt"},
        {127000, 42, false, true, "10 pt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMeasureCore(c.value, 0, c.scalar, c.showUnits, c.unit), c.expected)
            << c.value << " in unit " << c.unit;
}

TEST(Measure, PreferredUnitComesFromTheApplicationDelegate) {
    MKMeasureFormatter formatter;
    // Without a delegate, 360000 (one centimetre) is shown in points.
    EXPECT_EQ(formatter.toString(360000), "28.35 pt");
    {
        const UnitDelegate delegate(kUnitCentimetres);
        EXPECT_EQ(FormatMeasureCore(360000, 0, false, true, kUnitPreferred), "1 cm");
        EXPECT_EQ(formatter.parse(QStringLiteral("2")).value, 720000);
        // Precision -1 rounds to a step that depends on the delegate's unit. Under centimetres,
        // 10.1 pt (128270) becomes 129600, a multiple of 3600; under em, 10.5 pt becomes 11 whole
        // points, 139700.
        MKMeasureTransformer::setPrecision(-1);
        EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.1), 129600);
    }
    {
        const UnitDelegate delegate(kUnitEm);
        EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.5), 139700);
    }
    // Without a delegate that keeps a unit, measures stay unrounded.
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.5), 133350);
    // The precision is static and shared by all tests, so it is set back to 0 here.
    MKMeasureTransformer::setPrecision(0);
}

TEST(Measure, ParsedWithUnitsSignsAndRanges) {
    const struct {
        QString text;
        int32_t unit;
        bool scalar;
        Measure minimum;
        MeasureParseResult expected;
    } cases[] = {
        {"", kUnitPoints, false, 0, {0, {}}},
        {"  12  ", kUnitPoints, false, 0, {12 * 12700, {}}},
        {"2.5cm", kUnitPoints, false, 0, {900000, {}}},
        {"2.5 CM", kUnitPoints, false, 0, {900000, {}}},
        {"1 IN", kUnitPoints, false, 0, {kEmuPerInch, {}}},
        {"1\"", kUnitPoints, false, 0, {kEmuPerInch, {}}},
        {"2'", kUnitPoints, false, 0, {2 * 10972800, {}}},
        {"5'3.5\"", kUnitFeetAndInches, false, 0, {58064400, {}}},
        {"5'3", kUnitPoints, false, 0, {0, kIllegal}},
        {"3 furlongs", kUnitCentimetres, false, 0, {3 * 12700, {}}},
        {"5.", kUnitPoints, false, 0, {5 * 12700, {}}},
        {"7/4", kUnitInches, false, 0, {7 * kEmuPerInch / 4, {}}},
        {"1 5/4", kUnitInches, false, 0, {9 * kEmuPerInch / 4, {}}},
        {"1 1", kUnitPoints, false, 0, {0, kIllegal}},
        {"1 1/0", kUnitPoints, false, 0, {0, QStringLiteral("Denominator is zero.")}},
        {"1.5.2", kUnitPoints, false, 0, {0, kIllegal}},
        {"1x2", kUnitPoints, false, 0, {0, kIllegal}},
        {"cm", kUnitPoints, false, 0, {0, kIllegal}},
        {"12 pt", kUnitPoints, true, 0, {0, kIllegal}},
        {"50%", kUnitPoints, false, 0, {0, kIllegal}},
        {"50%", kUnitPercent, false, 0, {635000, {}}},
        {"-5", kUnitPercent, false, -127000, {0, kIllegal}},
        {"-", kUnitPoints, false, 0, {kMeasureUnset, {}}},
        {"-2 pt", kUnitPoints, false, -127000, {-25400, {}}},
        {"-2 pt",
         kUnitPoints,
         false,
         0,
         {0, QStringLiteral("Value is smaller than the minimum of 0.")}},
        {"-20 pt",
         kUnitPoints,
         false,
         -127000,
         {0, QStringLiteral("Value is smaller than the minimum of -10 pt.")}},
    };
    for (const auto& c : cases) {
        MKMeasureFormatter formatter;
        formatter.setPreferredUnit(c.unit);
        formatter.setScalar(c.scalar);
        formatter.setMinimum(c.minimum);
        const MeasureParseResult result = formatter.parse(c.text);
        EXPECT_EQ(result.error, c.expected.error) << c.text.toStdString();
        // The value is only checked when no error is expected.
        if (c.expected.ok()) {
            EXPECT_EQ(result.value, c.expected.value) << c.text.toStdString();
        }
    }

    MKMeasureFormatter limited;
    // A maximum of 127000 is reported as 10 pt, while the default minimum of 0 is shown without a
    // unit.
    limited.setMaximum(127000);
    EXPECT_EQ(limited.parse(QStringLiteral("11")).error,
              "Value is larger than the maximum of 10 pt.");
    EXPECT_EQ(limited.maximumString(), "10 pt");
    EXPECT_EQ(limited.minimumString(), "0");
}

TEST(Measure, ValidatorAcceptsWhatTheFormatterReads) {
    MKMeasureFormatter formatter;
    formatter.setPreferredUnit(kUnitCentimetres);
    MKMeasureValidator validator(formatter);
    int position = 0;
    QString text = QStringLiteral("2.5");
    // The validator accepts text the formatter reads without error. Text that fails to parse gives
    // Intermediate, and the formatter's message is kept in lastError.
    EXPECT_EQ(validator.validate(text, position), QValidator::Acceptable);
    EXPECT_TRUE(validator.lastError().isNull());
    text = QStringLiteral("2 1/0");
    EXPECT_EQ(validator.validate(text, position), QValidator::Intermediate);
    EXPECT_EQ(validator.lastError(), "Denominator is zero.");
}

TEST(Measure, TransformerRoundsHalvesUpAndStaysInRange) {
    MKMeasureTransformer::setPrecision(0);
    // At precision 0, values go through without rounding. Results past the range clamp to plus or
    // minus kMeasureLargest.
    EXPECT_FLOAT_EQ(MKMeasureTransformer::transformedValue(133350), 10.5f);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(-10.5), -133350);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(1e12), kMeasureLargest);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(-1e12), -kMeasureLargest);
    // A precision of 12700 rounds to whole points: -10.5 becomes -11 pt (-139700), and 10.49
    // becomes 10 pt (127000).
    MKMeasureTransformer::setPrecision(12700);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(-10.5), -139700);
    EXPECT_EQ(MKMeasureTransformer::reverseTransformedValue(10.49), 127000);
    MKMeasureTransformer::setPrecision(0);
}

TEST(Measure, ZeroBlankFormatterFollowsTheLocale) {
    const MKZeroBlankFormatter german{QLocale(QLocale::German)};
    // In the German locale the decimal separator is a comma. Text that cannot be read gives
    // nullopt, and negative zero shows as empty.
    EXPECT_EQ(german.toString(2.5), "2,5");
    EXPECT_EQ(german.parse(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(german.parse(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(german.toString(-0.0), "");
}

TEST(Measure, CarriedInNumbersAndShownFromThem) {
    EXPECT_EQ(measureValue(numberWithMeasure(-914400)), -914400);
    // kMeasureUnset carried in a number reads back as kMeasureLargest.
    EXPECT_EQ(measureValue(numberWithMeasure(kMeasureUnset)), kMeasureLargest);
    struct Case {
        QVariant object;
        Measure measure;
    };
    // A double rounds to the nearest measure, and a string is read from its leading number after
    // spaces, with a unit suffix allowed. Text with no number gives 0, and values beyond the range
    // clamp.
    const Case cases[] = {
        {QVariant(qint64(12700)), 12700},
        {QVariant(12700.9), 12701},
        {QVariant(QStringLiteral("  25400 pt")), 25400},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(qint64(1) << 40), kMeasureLargest},
        {QVariant(-(qint64(1) << 40)), -kMeasureLargest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measureValue(c.object), c.measure) << c.object.toString().toStdString();

    MKMeasureFormatter formatter;
    formatter.setPreferredUnit(kUnitPoints);
    // toString accepts a number or a numeric string. An empty QVariant or a date gives nullopt.
    EXPECT_EQ(formatter.toString(numberWithMeasure(25400)), std::optional<QString>("2 pt"));
    EXPECT_EQ(formatter.toString(QVariant(QStringLiteral("12700"))),
              std::optional<QString>("1 pt"));
    EXPECT_EQ(formatter.toString(QVariant()), std::nullopt);
    EXPECT_EQ(formatter.toString(QVariant(QDate(2024, 2, 29))), std::nullopt);
}
