/*
 * Turns EMU measures into text in a chosen unit and reads measures out of variants. A fixed table
 * gives each unit its suffix, its EMU per unit and whether its decimals are rounded.
 * FormatMeasureCore picks a row (percent, points for a scalar, or the resolved preferred unit) and
 * splits the magnitude into whole units and a remainder. It then writes a fraction of an inch,
 * feet and inches, or a decimal of up to three digits, and finally trims it to the precision and
 * adds the suffix. The preferred unit comes from the application delegate when that delegate
 * derives from DistanceUnitSource.
 */
#include "MKMeasure.h"

#include "Responder.h"
#include "LeadingInteger.h"
#include "MKCharacters.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace {

// Rows are in MeasureUnit order. The two inch rows share the inch and its quote mark. The feet row
// holds twelve inches of EMU and has an empty suffix, because its text writes its own foot and
// inch marks.
constexpr std::array<MeasureUnitInfo, kUnitCount> kUnitTable = {{
    {u"pt", 12700, true},
    {u"\"", 914400, false},
    {u"\"", 914400, false},
    {u"", 10972800, false},
    {u"mm", 36000, true},
    {u"cm", 360000, false},
    {u"m", 36000000, false},
    {u"%", 12700, true},
    {u"px", 9525, true},
    {u"pc", 152400, true},
    {u"em", 12700, true},
    {u"ex", 12700, true},
}};

// 1/32 inch: the finest fraction shown in inches with fractions.
constexpr int64_t kThirtySecondInch = 28575;
// A fraction whose reduced denominator would pass this is cut down to whole 32nds.
constexpr int64_t kLargestDenominator = 32;

QString number(int64_t value) {
    return QString::number(value);
}

// "q.ddd" with the thousandths `a` written as one, two or three digits.
QString decimalText(int64_t whole, int64_t thousandths) {
    // Trailing zeros are dropped: 500 gives "q.5", 250 gives "q.25" and 5 gives "q.005".
    if (thousandths % 100 == 0)
        return number(whole) + u'.' + number(thousandths / 100);
    if (thousandths % 10 == 0)
        return number(whole) + u'.' + QString::number(thousandths / 10).rightJustified(2, u'0');
    return number(whole) + u'.' + QString::number(thousandths).rightJustified(3, u'0');
}

// Inches with fractions of at most 1/32 inch; `whole` and `rest` are the
// magnitudes of the whole inches and of the remaining EMU.
QString fractionText(bool negative, int64_t whole, int64_t rest) {
    // Reducing by the gcd gives the lowest terms: a rest of 457200 has gcd 457200, so the text is
    // "1/2".
    int64_t divisor = std::gcd(rest, int64_t(kEmuPerInch));
    if (kEmuPerInch / divisor > kLargestDenominator) {
        // This cuts toward zero to a multiple of 1/32 inch, so the new gcd always gives a
        // denominator that divides 32. A rest of 1000 EMU becomes 0, and the text is only the
        // whole inches, or "0".
        rest -= rest % kThirtySecondInch;
        if (rest == 0)
            return whole == 0 ? QStringLiteral("0")
                              : (negative ? QStringLiteral("-") : QString()) + number(whole);
        divisor = std::gcd(rest, int64_t(kEmuPerInch));
    }
    const QString fraction = number(rest / divisor) + u'/' + number(kEmuPerInch / divisor);
    return (negative ? QStringLiteral("-") : QString()) +
           (whole ? number(whole) + u' ' + fraction : fraction);
}

} // namespace

const MeasureUnitInfo& MeasureUnitRow(int32_t unit) {
    // A unit outside the table reads as the points row, so callers never index past the table.
    return kUnitTable[unit >= 0 && unit < kUnitCount ? unit : kUnitPoints];
}

const DistanceUnitSource* DistanceUnitDelegate() {
    // This is null when the delegate does not derive from DistanceUnitSource.
    return dynamic_cast<const DistanceUnitSource*>(ActionRouter::applicationDelegate());
}

int32_t PreferredMeasureUnit() {
    const DistanceUnitSource* source = DistanceUnitDelegate();
    if (!source)
        return kUnitPoints;
    const int32_t unit = source->currentDistanceUnit();
    return unit >= 0 && unit < kUnitCount ? unit : kUnitPoints;
}

int32_t ResolveMeasureUnit(int32_t unit) {
    if (unit == kUnitPreferred)
        return PreferredMeasureUnit();
    return unit >= 0 && unit < kUnitCount ? unit : kUnitPoints;
}

QString FormatMeasureCore(Measure value, int32_t precision, bool scalar, bool showUnits,
                          int32_t unit) {
    // Zero returns before any unit is chosen, so it never carries a suffix.
    if (value == 0)
        return QStringLiteral("0");
    if (value == kMeasureUnset)
        return QStringLiteral("-");

    int32_t row = kUnitPoints;
    // An explicit percent keeps percent even for a scalar. Any other scalar stays on points and
    // loses its suffix.
    if (unit == kUnitPercent) {
        row = kUnitPercent;
    } else if (scalar) {
        showUnits = false;
    } else {
        row = ResolveMeasureUnit(unit);
        // Small whole point sizes stay in points: 5 pt (63500) asked in centimetres gives "5 pt"
        // rather than "0.176 cm".
        if (row != kUnitPoints && row != kUnitPixels && row != kUnitPercent &&
            value % kEmuPerPoint == 0 && std::abs(value) < 9 * kEmuPerPoint)
            row = kUnitPoints;
    }
    const MeasureUnitInfo& info = kUnitTable[row];
    const bool negative = value < 0;
    // Magnitudes throughout, so that the sign is written once whatever the
    // rounding does to the whole part.
    const int64_t magnitude = std::abs(int64_t(value));
    int64_t whole = magnitude / info.emuPerUnit;
    int64_t rest = magnitude % info.emuPerUnit;

    QString text;
    if (row == kUnitInchFractions && rest != 0) {
        text = fractionText(negative, whole, rest);
    } else {
        int64_t inches = 0;
        int64_t unitEmu = info.emuPerUnit;
        // The remainder past whole feet is split into whole inches and a rest, and the decimals
        // are then taken in inches. For 5 feet 3.5 inches this gives whole 5, inches 3 and
        // thousandths 500, so the text is 5'3.5".
        if (row == kUnitFeetAndInches) {
            inches = rest / kEmuPerInch;
            rest %= kEmuPerInch;
            unitEmu = kEmuPerInch;
        }
        // This truncates toward zero to thousandths of the unit.
        int64_t thousandths = rest * 1000 / unitEmu;
        if (info.rounded && thousandths != 0) {
            // Rounds to hundredths: 345 becomes 350, giving "12.35". A value of 996 or more
            // becomes 1000, which carries into the whole part, so 0.996 pt shows as "1".
            thousandths = (thousandths + 5) / 10 * 10;
            if (thousandths >= 1000) {
                thousandths = 0;
                ++whole;
            }
        }
        // A sign is written only when a nonzero digit is shown, so -1 EMU in points gives "0" and
        // not "-0".
        const bool showsSign = negative && (whole != 0 || inches != 0 || thousandths != 0);
        const QString sign = showsSign ? QStringLiteral("-") : QString();
        if (row == kUnitFeetAndInches) {
            text = sign + number(whole) + u'\'' + number(inches);
            if (thousandths != 0)
                text += u'.' + number(thousandths / 100);
        } else {
            text = sign + (thousandths != 0 ? decimalText(whole, thousandths) : number(whole));
        }
    }

    // Extra decimals are cut, not rounded: "12.35" with a precision of 1 gives "12.3". Fraction
    // text has no point and is left alone.
    if (precision > 0) {
        const qsizetype point = text.lastIndexOf(u'.');
        if (point >= 0 && text.size() - point - 1 > precision)
            text.truncate(point + 1 + precision);
    }
    if (row == kUnitFeetAndInches)
        return text + u'"';
    if (showUnits) {
        const QString suffix = QString::fromUtf16(info.suffix);
        // A suffix that starts with punctuation, such as "%" or the inch mark, joins the number
        // directly. A suffix of letters is set off by a space, as in "12 pt".
        if (TypeOfChar(suffix[0].unicode()) != kCharPunctuation)
            text += u' ';
        text += suffix;
    }
    return text;
}

QVariant numberWithMeasure(Measure value) {
    return QVariant::fromValue(qint64(value));
}

Measure measureValue(const QVariant& number) {
    int64_t value = 0;
    if (number.typeId() == QMetaType::QString)
        value = LeadingIntegerValue(number.toString());
    else if (number.canConvert<qint64>())
        value = number.toLongLong();
    // Clamping keeps the result off kMeasureUnset, so a number read in this way never means "not
    // set".
    return Measure(std::clamp<int64_t>(value, -kMeasureLargest, kMeasureLargest));
}
