// The library's printf-like formatter, with conversions of its own for list
// numbers (words, ordinals, letters, roman numerals, footnote symbols),
// measures, four-character codes and binary, octal and hexadecimal forms.
// Formats may come from documents, so every argument is typed and nothing
// past the argument list is ever read.
#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

// One argument of FormatString. Integers of any width, a float (`f`), a
// string (`@`, `S`), zero-terminated Mac OS Roman bytes (`s`) and pointers
// to 64-bit integers (`D` signed, `y` and `Y` unsigned).
class FormatArg {
public:
    template <std::signed_integral T> FormatArg(T value) : m_value(int64_t(value)) {}
    template <std::unsigned_integral T> FormatArg(T value) : m_value(uint64_t(value)) {}
    FormatArg(float value) : m_value(value) {}
    FormatArg(double value) : m_value(float(value)) {}
    FormatArg(const QString& value) : m_value(value) {}
    FormatArg(const char* macRomanBytes) : m_value(macRomanBytes) {}
    FormatArg(const int64_t* value) : m_value(value) {}
    FormatArg(const uint64_t* value) : m_value(value) {}

    using Value = std::variant<int64_t, uint64_t, float, QString, const char*, const int64_t*,
                               const uint64_t*>;
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

// Formats `format`, taking one argument per conversion in order.
//
// Each "%" starts a conversion: flags, width and precision, then a
// conversion letter from "@abcCdDfgiIlLmorRsStxXyYz"; the rest of the piece
// up to the next "%" is copied. "%%" gives "%", a trailing "%" gives
// nothing, and a piece without a conversion letter is copied without its
// "%" and takes no argument. Widths and precisions are capped at 64.
// A width pads after the text, with blanks when "-" leads the conversion;
// only a width starting with "0" (without "-") pads numbers in front.
// A conversion whose argument is missing or of another kind gives nothing
// (the argument, when there is one, is still used up).
QString FormatString(QStringView format, std::span<const FormatArg> arguments);
inline QString FormatString(QStringView format, std::initializer_list<FormatArg> arguments) {
    return FormatString(format, std::span<const FormatArg>(arguments.begin(), arguments.size()));
}

// Writes the digits of `value` backwards from the end of `buffer` (at least
// 64 units): "," before every group of three with `thousands`, "-" in front
// with `negative`, nothing for 0 with `blankZero`. `first` receives the
// first unit written; answers the count (at most 63).
int FormatInteger(uint64_t value, char16_t* buffer, bool blankZero, bool thousands, bool negative,
                  char16_t** first);
// The number in English words, cardinal or ordinal, with the first letter
// in upper case when `capitalise`.
QString FormatTextNumber(uint64_t value, bool ordinal, bool capitalise);
// Puts `word` in front of `string`, followed by `separator` when `string`
// is not empty; when it is empty and `ordinal`, the word takes the ending
// "th", a final "y" becoming "ie" (twenty, twentieth).
void PrependString(QString& string, QStringView word, char16_t separator, bool ordinal);
