/*
 * Reads typed lengths into EMU measures and shows measures through FormatMeasureCore with the
 * formatter's settings. parse tidies the text with cleanUp and strips a leading minus. It then
 * peels a unit suffix off the end and hands the rest to readNumber. readNumber reads the whole
 * part, feet and inches, decimals or a fraction and converts them with the unit's EMU. The result
 * is then checked against the minimum and maximum. The validator runs parse on each edit and keeps
 * its error text.
 */
#include "MKMeasureFormatter.h"

#include "AsciiDigit.h"
#include "FormatString.h"
#include "MKStrings.h"

namespace {

const QString kIllegalCharacter = QStringLiteral("Illegal character in number.");
const QString kDenominatorZero = QStringLiteral("Denominator is zero.");
const QString kTooLarge = QStringLiteral("Number is too large.");

// Inches after a foot mark may not pass 11, so "5'12" is refused as an illegal character.
constexpr int64_t kLargestInches = 11;

MeasureParseResult failure(const QString& message) {
    return {0, message};
}

// The unit a suffix names, without regard to case; points for a suffix no
// unit has. "in" names decimal inches and "'" feet and inches.
int32_t unitOfSuffix(const QString& suffix) {
    // These checks come before the table because the inch rows use a quote mark as their suffix
    // and the feet row has none. Rows are scanned in order, so a quote mark finds decimal inches.
    // An unknown suffix such as "xyz" reads as points.
    if (suffix.compare(u"in", Qt::CaseInsensitive) == 0)
        return kUnitInches;
    if (suffix == u"'")
        return kUnitFeetAndInches;
    for (int32_t unit = 0; unit < kUnitCount; ++unit) {
        const QStringView unitSuffix(MeasureUnitRow(unit).suffix);
        if (!unitSuffix.isEmpty() && suffix.compare(unitSuffix, Qt::CaseInsensitive) == 0)
            return unit;
    }
    return kUnitPoints;
}

// Reads digits at `at` into `value`; false when the value passes the
// largest measure, so that no accumulation can wrap.
bool readDigits(QStringView text, qsizetype& at, int64_t& value, int& count) {
    // count lets callers tell whether any digit was there at all.
    count = 0;
    for (; at < text.size() && IsAsciiDigit(text[at]); ++at, ++count) {
        value = value * 10 + (text[at].unicode() - u'0');
        if (value > kMeasureLargest)
            return false;
    }
    return true;
}

// The number part of a typed length as EMU in the unit of `emuPerUnit`,
// before the sign. Feet and inches are accepted when `allowFeet`.
MeasureParseResult readNumber(QStringView text, int64_t emuPerUnit, bool allowFeet) {
    int64_t whole = 0;
    int64_t feet = 0;
    int64_t inches = 0;
    bool inInches = false;
    bool anyDigit = false;
    qsizetype at = 0;
    // Whole digits are read until a space, point or slash. A foot mark needs a nonzero whole
    // before it, so "'3" and "0'3" are illegal.
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (IsAsciiDigit(c)) {
            anyDigit = true;
            if (inInches) {
                inches = inches * 10 + (c.unicode() - u'0');
                if (inches > kLargestInches)
                    return failure(kIllegalCharacter);
            } else {
                whole = whole * 10 + (c.unicode() - u'0');
                if (whole > kMeasureLargest)
                    return failure(kTooLarge);
            }
        } else if (c == u'\'' && allowFeet && !inInches && whole != 0) {
            feet = whole;
            inInches = true;
        } else if (c == u' ' || c == u'.' || c == u'/') {
            break;
        } else {
            return failure(kIllegalCharacter);
        }
    }
    if (inInches) {
        // "5'3" gives 63 inches. The EMU switches to the inch whichever inch unit the suffix
        // named.
        whole = feet * 12 + inches;
        emuPerUnit = kEmuPerInch;
    }

    int64_t numerator = 0;
    int64_t denominator = 1;
    int count = 0;
    // Decimals keep a numerator over a power of ten: "2.5" gives 5/10.
    if (at < text.size() && text[at] == u'.') {
        ++at;
        for (; at < text.size() && IsAsciiDigit(text[at]); ++at) {
            anyDigit = true;
            numerator = numerator * 10 + (text[at].unicode() - u'0');
            denominator *= 10;
            if (denominator > kMeasureLargest)
                return failure(kTooLarge);
        }
    } else if (at < text.size() && text[at] == u'/') {
        ++at;
        numerator = whole;
        whole = 0;
        denominator = 0;
        if (!readDigits(text, at, denominator, count))
            return failure(kTooLarge);
        if (denominator == 0)
            return failure(kDenominatorZero);
    } else if (at < text.size() && text[at] == u' ') {
        ++at;
        if (!readDigits(text, at, numerator, count))
            return failure(kTooLarge);
        if (count == 0 || at >= text.size() || text[at] != u'/')
            return failure(kIllegalCharacter);
        ++at;
        denominator = 0;
        if (!readDigits(text, at, denominator, count))
            return failure(kTooLarge);
        if (denominator == 0)
            return failure(kDenominatorZero);
    }
    // Leftover text, or text without a single digit such as ".", is refused.
    if (at < text.size() || !anyDigit)
        return failure(kIllegalCharacter);
    // Improper fractions fold into the whole: "7/4" becomes 1 and 3/4.
    if (numerator >= denominator) {
        whole += numerator / denominator;
        numerator %= denominator;
    }
    // "2.5 cm" gives 2 × 360000 + 360000 × 5 / 10 = 900000. The fractional EMU truncates toward
    // zero.
    const int64_t value = whole * emuPerUnit + emuPerUnit * numerator / denominator;
    if (value > kMeasureLargest)
        return failure(kTooLarge);
    return {Measure(value), QString()};
}

} // namespace

QString MKMeasureFormatter::toString(Measure value) const {
    return FormatMeasureCore(value, 0, m_scalar, m_showUnits, m_preferredUnit);
}

std::optional<QString> MKMeasureFormatter::toString(const QVariant& object) const {
    // A byte array is not taken even though it converts, and an invalid variant gives nothing.
    const bool number =
        object.typeId() == QMetaType::QString || (object.isValid() && object.canConvert<qint64>() &&
                                                  object.typeId() != QMetaType::QByteArray);
    if (!number)
        return std::nullopt;
    return toString(measureValue(object));
}

MeasureParseResult MKMeasureFormatter::parse(const QString& text) const {
    // Percent is judged from the preferred unit even for a scalar formatter, so a scalar percent
    // field still takes "%".
    const bool percent = ResolveMeasureUnit(m_preferredUnit) == kUnitPercent;
    int32_t unit = m_scalar ? kUnitPoints : ResolveMeasureUnit(m_preferredUnit);
    Measure value = 0;
    if (const std::optional<QString> cleaned = cleanUp(text)) {
        QStringView number(*cleaned);
        const bool negative = number.startsWith(u'-');
        if (negative) {
            // Negative percentages are refused. A lone "-" returns the unset measure before the
            // range check.
            if (percent)
                return failure(kIllegalCharacter);
            number = number.mid(1).trimmed();
            if (number.isEmpty())
                return {kMeasureUnset, QString()};
        }
        // A last character that is neither a digit nor a point means a unit follows. The suffix
        // runs back to the last space or digit, so "2.5cm" splits into "2.5" and "cm".
        const QChar last = number.back();
        if (!IsAsciiDigit(last) && last != u'.') {
            if (m_scalar && !percent)
                return failure(kIllegalCharacter);
            qsizetype start = number.size();
            while (start > 0 && number[start - 1] != u' ' && !IsAsciiDigit(number[start - 1]))
                --start;
            unit = unitOfSuffix(number.mid(start).toString());
            // "%" is accepted only when the formatter's unit is percent.
            if (unit == kUnitPercent && !percent)
                return failure(kIllegalCharacter);
            number = number.left(start).trimmed();
        }
        // A foot mark is accepted only under an inch unit. A percentage uses the EMU of a point.
        const bool allowFeet =
            unit == kUnitInches || unit == kUnitInchFractions || unit == kUnitFeetAndInches;
        const int64_t emuPerUnit =
            unit == kUnitPercent ? kEmuPerPoint : MeasureUnitRow(unit).emuPerUnit;
        const MeasureParseResult read = readNumber(number, emuPerUnit, allowFeet);
        if (!read.ok())
            return read;
        value = negative ? -read.value : read.value;
    }
    // When cleanUp gives nothing, the value stays 0 and still has to meet the minimum.
    if (value < m_minimum)
        return failure(
            FormatString(u"Value is smaller than the minimum of %@.", {minimumString()}));
    if (value > m_maximum)
        return failure(FormatString(u"Value is larger than the maximum of %@.", {maximumString()}));
    return {value, QString()};
}

QValidator::State MKMeasureValidator::validate(QString& input, int&) const {
    const MeasureParseResult result = m_formatter.parse(input);
    m_lastError = result.error;
    // Refused text is reported as Intermediate rather than Invalid, so any keystroke stands. The
    // error stays null after an accepted parse.
    return result.ok() ? Acceptable : Intermediate;
}
