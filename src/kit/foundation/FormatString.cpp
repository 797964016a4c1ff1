/*
 * Expands printf-like formats whose conversions take typed FormatArg values, with English words,
 * letters, roman numerals, footnote symbols, measures and fixed-width binary, octal and
 * hexadecimal among the conversions. FormatString splits the format at each "%", readDirective
 * turns the start of each piece into a Directive, and convert picks the renderer for its letter
 * after checking the argument's kind. Integers go through FormatInteger into a 64-unit stack
 * buffer and then padNumber. Floats go through floatText, which either prints exact truncated
 * decimals or calls FormatString again to build an exponent form. FormatTextNumber and
 * PrependString spell numbers, adding words from the right.
 */
#include "FormatString.h"

#include "AsciiDigit.h"
#include "MKCharacters.h"
#include "MKMeasure.h"
#include "MKTextEncoding.h"

#include <QList>

#include <array>
#include <cmath>
#include <optional>

namespace {

// readDirective ends a directive at the first of these letters; any other character that is
// neither a flag nor a digit makes the whole piece plain text.
constexpr QStringView kConversionLetters = u"@abcCdDfgiIlLmorRsStxXyYz";
// Widths and precisions never exceed this, nor do padded integers.
constexpr int kLongestField = 64;
// Pad character chosen by the '#' flag.
constexpr char16_t kFigureSpace = 0x2007;
// Pad character chosen by the '=' flag.
constexpr char16_t kNoBreakSpace = 0x00A0;
// Written after each letter of the thousands part of roman numerals above 3999.
constexpr char16_t kCombiningOverline = 0x0304;

constexpr std::array<QStringView, 10> kUnitWords = {u"zero", u"one", u"two",   u"three", u"four",
                                                    u"five", u"six", u"seven", u"eight", u"nine"};
constexpr std::array<QStringView, 10> kUnitOrdinals = {u"zeroth", u"first", u"second", u"third",
                                                       u"fourth", u"fifth", u"sixth",  u"seventh",
                                                       u"eighth", u"ninth"};
// Indexed by r - 11, so "ten" comes from kTensWords instead.
constexpr std::array<QStringView, 9> kTeenWords = {u"eleven",    u"twelve",   u"thirteen",
                                                   u"fourteen",  u"fifteen",  u"sixteen",
                                                   u"seventeen", u"eighteen", u"nineteen"};
// Entry 0 is empty; FormatTextNumber reads this table only for remainders of 10 and up, so that
// entry is never written.
constexpr std::array<QStringView, 10> kTensWords = {u"",       u"ten",   u"twenty", u"thirty",
                                                    u"forty",  u"fifty", u"sixty",  u"seventy",
                                                    u"eighty", u"ninety"};
// The words run past "billion" so that every 64-bit value has a name.
constexpr std::array<QStringView, 7> kScaleWords = {
    u"", u"thousand", u"million", u"billion", u"trillion", u"quadrillion", u"quintillion"};

// Cycled by footnote: value n shows symbol (n - 1) % 6, repeated (n - 1) / 6 + 1 times.
constexpr std::array<char16_t, 6> kFootnoteSymbols = {u'*', 0x2020, 0x2021, 0x00A7, 0x2016, u'#'};
// At 385 the cycle reaches 65 copies of "*"; larger values print "!".
constexpr int kFootnoteLimit = 385;
// value / 1000 is then at most 3999, the largest part romanBelowFourThousand can write with
// overlines.
constexpr uint64_t kRomanLimit = 3999999;

enum class Case { None, Lower, Upper };

// One parsed conversion. Flags set its fields in the order readDirective meets them, so a later
// flag overrides an earlier one; unit is read only by the 'm' conversion.
struct Directive {
    char16_t conversion = 0;
    // Blank by default; '0' when a digit run starts with 0, figure space for '#', no-break space
    // for '='. FormatString resets it to blank when '-' led the piece.
    char16_t pad = u' ';
    int width = 0;
    int precision = 0;
    Case letterCase = Case::None;
    bool padAfter = false;
    bool scientific = false;
    bool blankZero = false;
    bool thousands = false;
    int32_t unit = kUnitPreferred;
};

// Reads a run of decimal digits at `i` into `value`, which stops growing at
// kLongestField; answers the index after the run.
qsizetype readNumber(QStringView piece, qsizetype i, int& value) {
    value = 0;
    for (; i < piece.size() && IsAsciiDigit(piece[i]); ++i)
        value = std::min(kLongestField, value * 10 + (piece[i].unicode() - u'0'));
    return i;
}

// Reads flags, width and precision; answers the index of the conversion
// letter, or -1 when the piece holds no valid conversion.
qsizetype readDirective(QStringView piece, Directive& directive) {
    qsizetype i = 0;
    while (i < piece.size()) {
        const char16_t c = piece[i].unicode();
        if (IsAsciiDigit(c)) {
            // Only the first digit of a run decides, so "%08d" pads with zeros and "%80d" does
            // not; a later run replaces the width but keeps the pad.
            if (c == u'0')
                directive.pad = u'0';
            i = readNumber(piece, i, directive.width);
            continue;
        }
        switch (c) {
        // '!' both blanks zero integers and selects centimetres, and ',' both adds separators and
        // selects points, so whichever unit flag comes last wins.
        case u'!':
            directive.blankZero = true;
            directive.unit = kUnitCentimetres;
            break;
        case u'"':
            directive.unit = kUnitInches;
            break;
        case u'#':
            directive.pad = kFigureSpace;
            break;
        case u',':
            directive.thousands = true;
            directive.unit = kUnitPoints;
            break;
        // A '-' anywhere but the start makes the piece plain text.
        case u'-':
            if (i != 0)
                return -1;
            directive.padAfter = true;
            break;
        case u'.':
            // The continue skips the ++i below, because readNumber already stands after the
            // digits; "%.f" leaves precision at 0.
            i = readNumber(piece, i + 1, directive.precision);
            continue;
        case u'<':
            directive.letterCase = Case::Lower;
            break;
        case u'>':
            directive.letterCase = Case::Upper;
            break;
        case u'=':
            directive.pad = kNoBreakSpace;
            break;
        case u'^':
            directive.scientific = true;
            break;
        default:
            if (!kConversionLetters.contains(QChar(c)))
                return -1;
            directive.conversion = c;
            return i;
        }
        ++i;
    }
    // The piece ran out before any conversion letter.
    return -1;
}

// Gives a full width of pad characters whatever the length of the text it follows; only padNumber
// pads up to the width.
QString padding(const Directive& directive) {
    return QString(directive.width, directive.pad);
}

// Integers and plain floats: pad characters after the text, or "0" between
// the sign and the digits, the whole at most kLongestField long.
QString padNumber(QString text, const Directive& directive) {
    // Example: "-42" with width 6 and zero padding becomes "-00042"; with padAfter and a blank pad
    // it becomes "-42   ".
    const qsizetype target = std::min(directive.width, kLongestField);
    if (text.size() >= target)
        return text;
    if (directive.padAfter)
        return text + QString(target - text.size(), directive.pad);
    const qsizetype at = text.startsWith(u'-') ? 1 : 0;
    return text.insert(at, QString(target - text.size(), u'0'));
}

// FormatInteger fills the buffer from its end and points first inside it; the longest text, 20
// digits, 6 commas and a sign, fits in 64 units.
QString integerText(uint64_t magnitude, bool negative, const Directive& directive) {
    char16_t buffer[kLongestField];
    char16_t* first = nullptr;
    const int count = FormatInteger(magnitude, buffer, directive.blankZero, directive.thousands,
                                    negative, &first);
    return QString::fromUtf16(first, count);
}

uint64_t magnitudeOf(int64_t value) {
    // Negating in unsigned arithmetic gives the magnitude of INT64_MIN, 2^63, without signed
    // overflow.
    return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
}

QString macText(const char* bytes) {
    // Bytes that stringWithMacString answers with nothing give an empty string.
    return stringWithMacString(bytes).value_or(QString());
}

QString applyCase(QString text, Case letterCase) {
    switch (letterCase) {
    case Case::Lower:
        return text.toLower();
    case Case::Upper:
        return text.toUpper();
    case Case::None:
        break;
    }
    return text;
}

// `bits` is bits per digit (4 for hexadecimal). The do-while writes at least one digit, so 0 gives
// "0", and leading zeros are added up to minimumDigits but never past 64 digits: 0x1F with minimum
// 4 gives "001F".
QString digitsInBase(uint64_t value, int bits, int minimumDigits, bool upper) {
    const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    QString text;
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    do {
        text.prepend(QChar(digits[value & mask]));
        value >>= bits;
    } while ((value != 0 || text.size() < minimumDigits) && text.size() < kLongestField);
    return text;
}

// Exactly count digits, higher bits dropped: bits 1 with count 32 gives binary, and bits 3 with
// count 11 covers 33 bits in octal.
QString fixedDigits(uint64_t value, int bits, int count) {
    QString text(count, u'0');
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    for (int i = count - 1; i >= 0; --i, value >>= bits)
        text[i] = QChar(u'0' + char16_t(value & mask));
    return text;
}

QString ordinalNumber(uint64_t value) {
    const uint64_t lastTwo = value % 100;
    QStringView ending = u"th";
    // Endings 11 to 19 of each hundred take "th": 12 gives "12th", 112 gives "112th", 22 gives
    // "22nd".
    if (lastTwo < 11 || lastTwo > 19) {
        switch (value % 10) {
        case 1:
            ending = u"st";
            break;
        case 2:
            ending = u"nd";
            break;
        case 3:
            ending = u"rd";
            break;
        default:
            break;
        }
    }
    // Digits carry thousands separators, so 1001 gives "1,001st".
    Directive directive;
    directive.thousands = true;
    return integerText(value, false, directive) + ending.toString();
}

QString letters(uint64_t value, bool upper) {
    if (value == 0)
        return QStringLiteral("0");
    QString text;
    const char16_t a = upper ? u'A' : u'a';
    // Bijective base 26: the decrement before each digit makes 1 "a", 26 "z" and 27 "aa" (27 drops
    // to 26, giving 'a' and leaving 1, which drops to 0, giving another 'a').
    while (value > 0) {
        --value;
        text.prepend(QChar(a + char16_t(value % 26)));
        value /= 26;
    }
    return text;
}

// One decimal digit in roman letters, `one`, `five` and `ten` being the
// letters of its position, each followed by `mark` when `mark` is set.
void appendRomanDigit(QString& text, int digit, const char16_t* positionLetters, char16_t mark) {
    const auto letter = [&](int which) {
        text += QChar(positionLetters[which]);
        if (mark)
            text += QChar(mark);
    };
    // 9 and 4 are written subtractively (IX, IV); other digits as an optional five followed by
    // digit % 5 ones, so 7 gives VII.
    if (digit == 9) {
        letter(0);
        letter(2);
        return;
    }
    if (digit == 4) {
        letter(0);
        letter(1);
        return;
    }
    if (digit >= 5)
        letter(1);
    for (int i = 0; i < digit % 5; ++i)
        letter(0);
}

// Roman letters for a value below 4000 (thousands as M).
QString romanBelowFourThousand(uint64_t value, bool upper, char16_t mark) {
    const char16_t* letters = upper ? u"IVXLCDM" : u"ivxlcdm";
    QString text;
    for (uint64_t m = 0; m < value / 1000; ++m) {
        text += QChar(letters[6]);
        if (mark)
            text += QChar(mark);
    }
    // The offsets 4 and 2 make the one, five and ten letters C, D, M for hundreds and X, L, C for
    // tens. Example: 1994 gives M, CM, XC, IV.
    appendRomanDigit(text, int(value / 100 % 10), letters + 4, mark);
    appendRomanDigit(text, int(value / 10 % 10), letters + 2, mark);
    appendRomanDigit(text, int(value % 10), letters, mark);
    return text;
}

QString roman(uint64_t value, bool upper) {
    if (value == 0)
        return QStringLiteral("0");
    if (value > kRomanLimit)
        return QStringLiteral("!");
    if (value < 4000)
        return romanBelowFourThousand(value, upper, 0);
    // The thousands are written as a smaller numeral with an overline after each letter, then the
    // rest follows: 4500 gives overlined IV followed by D.
    return romanBelowFourThousand(value / 1000, upper, kCombiningOverline) +
           romanBelowFourThousand(value % 1000, upper, 0);
}

QString footnote(int64_t value) {
    // Example: 1 gives "*", 6 gives "#", 7 gives "**".
    if (value < 1)
        return QStringLiteral("0");
    if (value > kFootnoteLimit)
        return QStringLiteral("!");
    return QString(int((value - 1) / 6 + 1), QChar(kFootnoteSymbols[(value - 1) % 6]));
}

// The first `count` decimals of the fraction of a finite float, truncated.
// Every float is a whole multiple of 2^-149, so its fraction is held exactly
// as a binary fixed-point number of 160 bits; each multiplication by ten
// carries the next decimal out at the top.
QString exactDecimals(float x, int count) {
    constexpr int kLimbs = 5;
    constexpr int kFractionBits = 32 * kLimbs;
    // The float converts to double exactly, and removing the whole part leaves a fraction in [0,
    // 1).
    const double fraction = double(x) - std::trunc(double(x));
    std::array<uint32_t, kLimbs> limbs{};
    if (fraction != 0) {
        int exponent = 0;
        // frexp gives a mantissa in [0.5, 1); scaling it by 2^53 turns it into an integer of at
        // most 53 bits without rounding.
        const double mantissa = std::frexp(fraction, &exponent);
        const auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
        // fraction = bits · 2^(exponent − 53), placed at 2^-160 units.
        const int shift = exponent - 53 + kFractionBits;
        for (int bit = 0; bit < 53; ++bit) {
            const int at = bit + shift;
            // at never reaches 160 because the fraction is below 1; bits that would fall below
            // 2^-160 are dropped.
            if ((bits >> bit & 1) && at >= 0 && at < kFractionBits)
                limbs[size_t(at / 32)] |= uint32_t(1) << (at % 32);
        }
    }
    QString digits(count, u'0');
    // Limbs are least significant first, so the carry out of the last limb is the next decimal, 0
    // to 9. Example: 0.5 sets only the top bit; multiplying by ten carries out 5 and leaves zero,
    // so two digits give "50".
    for (int i = 0; i < count; ++i) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t product = uint64_t(limb) * 10 + carry;
            limb = uint32_t(product);
            carry = product >> 32;
        }
        digits[i] = QChar(u'0' + char16_t(carry));
    }
    return digits;
}

QString plainFloat(float x, bool negative, const Directive& directive) {
    // Truncates toward zero; floatText only reaches plainFloat with x below 2^64.
    const uint64_t integerPart = static_cast<uint64_t>(x);
    QString text = integerText(integerPart, negative, directive);
    int decimals = directive.precision;
    // With a width, the decimals are cut to leave room for the point inside it; in every case the
    // text stays under 64 units. Example: 3.14159 with precision 6 and width 5 keeps 3 decimals,
    // "3.141", truncated rather than rounded. Precision 0 writes no point.
    if (directive.width > 0)
        decimals =
            std::min({decimals, 63 - int(text.size()), directive.width - int(text.size()) - 1});
    decimals = std::min(decimals, 62 - int(text.size()));
    if (decimals > 0)
        text += u'.' + exactDecimals(x, decimals);
    return padNumber(text, directive);
}

QString floatText(float value, const Directive& directive) {
    // The sign comes from the sign bit, so -0.0 prints with a minus.
    const bool negative = std::signbit(value);
    const float x = std::fabs(value);
    if (std::isnan(value))
        return QStringLiteral("nan") + padding(directive);
    if (std::isinf(value))
        return (negative ? QStringLiteral("-inf") : QStringLiteral("inf")) + padding(directive);

    constexpr float kTwoToThe64 = 18446744073709551616.0f;
    bool exponentPlus = false;
    bool exponentMinus = false;
    float scaled = x;
    int exponent = 0;
    const auto multiplyUp = [&] {
        for (; scaled < 1.0f && exponent < 99; ++exponent)
            scaled = scaled * 10.0f;
    };
    // '^' forces an exponent: E+ for zero and values above 1, otherwise E- after multiplying up.
    if (directive.scientific) {
        exponentPlus = x == 0.0f || x > 1.0f;
        exponentMinus = !exponentPlus;
        if (exponentMinus)
            multiplyUp();
    } else if (x >= kTwoToThe64) {
        exponentPlus = true;
    } else if (x > 0.0f && x < 1.0f) {
        multiplyUp();
        // Small values switch to E- only when the first significant digit lies beyond the printed
        // decimals and the 99-step cap was not hit: 0.0005 with precision 2 reaches exponent 4, so
        // it takes the E- form.
        exponentMinus = exponent > directive.precision && scaled >= 1.0f;
    }
    if (!exponentPlus && !exponentMinus)
        return plainFloat(x, negative, directive);

    if (exponentPlus) {
        scaled = x;
        exponent = 0;
        for (; scaled >= 10.0f; ++exponent)
            scaled = scaled / 10.0f;
    }
    // "%%" formats as "%", so precision 2 and exponent 5 build the format "%.2fE+5", and the
    // second call prints scaled through it. Width and pad flags do not pass into that format; the
    // padding is appended afterwards, and the sign is prepended because scaled came from the
    // absolute value. Zero in scientific form gives "0.00E+0".
    const QString inner =
        FormatString(exponentPlus ? u"%%.%dfE+%d" : u"%%.%dfE-%d", {directive.precision, exponent});
    QString text = FormatString(inner, {scaled});
    if (negative)
        text.prepend(u'-');
    return text + padding(directive);
}

// The text of one conversion, or nothing when the argument does not fit it.
std::optional<QString> convert(const Directive& directive, const FormatArg* argument) {
    // When the argument list has run out, the conversion gives nothing.
    if (!argument)
        return std::nullopt;
    const FormatArg::Value& value = argument->value();
    const int64_t* asSigned = std::get_if<int64_t>(&value);
    const uint64_t* asUnsigned = std::get_if<uint64_t>(&value);
    const bool integer = asSigned || asUnsigned;
    // A signed argument is kept as its two's complement bits.
    const uint64_t bits = asSigned ? uint64_t(*asSigned) : asUnsigned ? *asUnsigned : 0;

    switch (directive.conversion) {
    case u'@':
        if (const QString* text = std::get_if<QString>(&value))
            return (text->isNull() ? QStringLiteral("(null)") : *text) + padding(directive);
        return std::nullopt;
    case u'S':
        if (const QString* text = std::get_if<QString>(&value))
            return applyCase(*text, directive.letterCase) + padding(directive);
        return std::nullopt;
    case u's':
        if (const auto* bytes = std::get_if<const char*>(&value))
            return applyCase(macText(*bytes), directive.letterCase) + padding(directive);
        return std::nullopt;
    case u'f':
        if (const float* number = std::get_if<float>(&value))
            return floatText(*number, directive);
        return std::nullopt;
    case u'D':
        if (const auto* pointer = std::get_if<const int64_t*>(&value)) {
            // A null pointer prints as 0.
            const int64_t number = *pointer ? **pointer : 0;
            return padNumber(integerText(magnitudeOf(number), number < 0, directive), directive);
        }
        return std::nullopt;
    case u'y':
    case u'Y':
        if (const auto* pointer = std::get_if<const uint64_t*>(&value))
            return digitsInBase(*pointer ? **pointer : 0, 4, directive.width,
                                directive.conversion == u'Y');
        return std::nullopt;
    case u't':
        // 't' prints nothing but still uses up its argument, whatever its kind.
        return QString();
    default:
        break;
    }
    // Every remaining letter needs an integer argument.
    if (!integer)
        return std::nullopt;

    switch (directive.conversion) {
    case u'd': {
        // Only the low 32 bits are used, read as signed: an unsigned 4294967295 prints -1.
        const int32_t number = int32_t(uint32_t(bits));
        return padNumber(integerText(magnitudeOf(number), number < 0, directive), directive);
    }
    case u'x':
    case u'X':
        // Here the width is the minimum digit count, and no pad characters follow.
        return digitsInBase(bits, 4, directive.width, directive.conversion == u'X');
    default:
        break;
    }

    QString text;
    switch (directive.conversion) {
    case u'a':
    case u'I':
        // 'a' gives cardinal words and 'I' ordinal ones; '>' capitalises only the first letter,
        // and '<' has no effect.
        text = FormatTextNumber(bits, directive.conversion == u'I',
                                directive.letterCase == Case::Upper);
        break;
    case u'b':
        text = fixedDigits(bits & 0xFFFFFFFFu, 1, 32);
        break;
    case u'c': {
        const char bytes[2] = {char(bits & 0xFF), 0};
        text = applyCase(macText(bytes), directive.letterCase);
        break;
    }
    case u'C':
        // A zero unit gives empty text.
        if (const char16_t unit = char16_t(bits & 0xFFFF))
            text = applyCase(QString(QChar(unit)), directive.letterCase);
        break;
    case u'g': {
        // The low 32 bits as four bytes, most significant first; a zero byte ends the text early.
        const char bytes[5] = {char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits), 0};
        text = macText(bytes);
        break;
    }
    case u'i':
        text = ordinalNumber(bits);
        break;
    case u'l':
    case u'L':
        text = letters(bits, directive.conversion == u'L');
        break;
    case u'm':
        // Only the low 32 bits form the Measure; the precision and the unit flag choose the form.
        text = FormatMeasureCore(Measure(uint32_t(bits)), directive.precision, false, true,
                                 directive.unit);
        break;
    case u'o':
        // The mask keeps 33 bits, which 11 octal digits hold exactly.
        text = fixedDigits(bits & 0x1FFFFFFFFu, 3, 11);
        break;
    case u'r':
    case u'R':
        text = roman(bits, directive.conversion == u'R');
        break;
    case u'z':
        // The bits are taken as signed, so values from 2^63 up count as negative and give "0".
        text = footnote(int64_t(bits));
        break;
    default:
        break;
    }
    return text + padding(directive);
}

} // namespace

QString FormatString(QStringView format, std::span<const FormatArg> arguments) {
    // Example: "100%%" splits into "100", "" and ""; the first empty piece adds "%" and the last,
    // being final, adds nothing, giving "100%".
    const auto pieces = format.split(u'%');
    QString result = pieces.front().toString();
    auto next = arguments.begin();
    for (qsizetype p = 1; p < pieces.size(); ++p) {
        const QStringView piece = pieces[p];
        if (piece.isEmpty()) {
            if (p + 1 < pieces.size())
                result += u'%';
            continue;
        }
        Directive directive;
        const qsizetype letter = readDirective(piece, directive);
        if (letter < 0) {
            // An invalid piece is copied without its "%" and takes no argument.
            result += piece;
            continue;
        }
        // Afterwards padAfter holds unless the pad is '0', so figure-space and no-break padding
        // also go after the text, and only zero padding reaches padNumber's front insertion.
        if (directive.padAfter) {
            directive.pad = u' ';
        } else {
            directive.padAfter = directive.pad != u'0';
        }
        // The argument is used up even when convert rejects its kind.
        const FormatArg* argument = next != arguments.end() ? &*next++ : nullptr;
        if (const std::optional<QString> text = convert(directive, argument))
            result += *text;
        // Text after the conversion letter is copied as it stands.
        result += piece.mid(letter + 1);
    }
    return result;
}

int FormatInteger(uint64_t value, char16_t* buffer, bool blankZero, bool thousands, bool negative,
                  char16_t** first) {
    char16_t* end = buffer + kLongestField;
    char16_t* at = end;
    // With blankZero, 0 writes no digits; the sign is still added when negative.
    if (value != 0 || !blankZero) {
        int digits = 0;
        do {
            // A comma goes before every third digit counted from the right: 1234567 gives
            // "1,234,567".
            if (thousands && digits > 0 && digits % 3 == 0)
                *--at = u',';
            *--at = char16_t(u'0' + value % 10);
            value /= 10;
            ++digits;
        } while (value != 0);
    }
    if (negative)
        *--at = u'-';
    *first = at;
    return int(end - at);
}

void PrependString(QString& string, QStringView word, char16_t separator, bool ordinal) {
    // Words are added right to left, so only the first word added, the last one in the result, can
    // take an ordinal ending.
    if (!string.isEmpty()) {
        string.prepend(QChar(separator));
        string.prepend(word);
        return;
    }
    string = word.toString();
    // Example: "twenty" becomes "twentieth", and "hundred" becomes "hundredth".
    if (ordinal) {
        if (string.endsWith(u'y'))
            string.replace(string.size() - 1, 1, QStringLiteral("ie"));
        string += QStringLiteral("th");
    }
}

QString FormatTextNumber(uint64_t value, bool ordinal, bool capitalise) {
    QString text;
    if (value == 0) {
        text = ordinal ? QStringLiteral("zeroth") : QStringLiteral("zero");
    } else {
        // Takes groups of three digits from the least significant end, the group index picking the
        // scale word; zero groups are skipped, so 1000000 gives "one million".
        for (size_t group = 0; value != 0; ++group, value /= 1000) {
            const int g = int(value % 1000);
            if (g == 0)
                continue;
            // The scale word is added before its group's digits, so in ordinal 1000 it takes the
            // ending: "one thousandth".
            if (group > 0)
                PrependString(text, kScaleWords[group], u' ', ordinal);
            const int r = g % 100;
            const int h = g / 100;
            if (r >= 11 && r <= 19) {
                // "twelve" cannot simply take "th", so a final twelve becomes "twelfth"; the other
                // teens do, as in "thirteenth".
                if (ordinal && r == 12 && text.isEmpty())
                    text = QStringLiteral("twelfth");
                else
                    PrependString(text, kTeenWords[r - 11], u' ', ordinal);
            } else {
                const bool unitWord = r % 10 != 0;
                if (unitWord) {
                    // A final unit word takes its ordinal from the table (first, second, third,
                    // fifth).
                    if (ordinal && text.isEmpty())
                        text = kUnitOrdinals[r % 10].toString();
                    else
                        PrependString(text, kUnitWords[r % 10], u' ', false);
                }
                // A hyphen joins tens and units ("forty-two"); a round ten takes the ordinal
                // ending itself ("fortieth").
                if (r >= 10)
                    PrependString(text, kTensWords[r / 10], unitWord ? u'-' : u' ', ordinal);
            }
            // No "and" is written: 115 gives "one hundred fifteen".
            if (h > 0) {
                PrependString(text, u"hundred", u' ', ordinal);
                PrependString(text, kUnitWords[h], u' ', false);
            }
        }
    }
    if (capitalise && !text.isEmpty())
        text[0] = QChar(UpperCaseChar(text[0].unicode()));
    return text;
}
