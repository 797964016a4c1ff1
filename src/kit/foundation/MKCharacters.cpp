/*
 * Classifies UTF-16 units: units below 256 are answered from a table built once from Qt's Unicode
 * categories, and the rest by asking Qt each time. Maps single units between cases, with fast
 * paths for ASCII and Latin-1. Swaps memory blocks through one file-level scratch buffer, which
 * SwapBuffers grows and ResetSwapBuffers frees.
 */
#include "MKCharacters.h"

#include "MKMemory.h"

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

int classifyThroughUnicode(char16_t unit) {
    const QChar c(unit);
    // Letter categories are tested first, so a titlecase letter counts as upper case before any
    // other test runs.
    switch (c.category()) {
    case QChar::Letter_Lowercase:
        return kCharLower;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return kCharUpper;
    default:
        break;
    }
    if (c.isSpace())
        return kCharSpace;
    if (c.category() == QChar::Number_DecimalDigit)
        return kCharDigit;
    if (c.isPunct() || c.isSymbol())
        return kCharPunctuation;
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
        return kCharControl;
    return kCharOther;
}

// Units 0-255 are asked for far more often than the rest; their classes are
// worked out once and then only read, from any thread.
const std::array<uint8_t, 256>& latinClasses() {
    // A function-local static is initialised once, on first use, even when several threads ask for
    // it at the same time.
    static const std::array<uint8_t, 256> classes = [] {
        std::array<uint8_t, 256> table{};
        for (int unit = 0; unit < 256; ++unit)
            table[unit] = static_cast<uint8_t>(classifyThroughUnicode(static_cast<char16_t>(unit)));
        return table;
    }();
    return classes;
}

void* g_swapScratch = nullptr;
uint32_t g_swapScratchSize = 0;

} // namespace

int TypeOfChar(char16_t unit) {
    if (unit < 256)
        return latinClasses()[unit];
    return classifyThroughUnicode(unit);
}

bool IsNewlineChar(char16_t unit) {
    return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

char16_t UpperCaseChar(char16_t unit) {
    if (unit < u'a')
        return unit;
    if (unit <= u'z')
        return unit - 32;
    if (unit < 0x00E0)
        return unit;
    // Latin-1 lower-case letters sit 32 above their capitals. 0xF7, the division sign, is left
    // out, and 0xFF falls through to Qt because its capital lies outside Latin-1.
    if ((unit <= 0x00F6) || (unit >= 0x00F8 && unit <= 0x00FE))
        return unit - 32;
    if (TypeOfChar(unit) != kCharLower)
        return unit;
    const QString upper = QString(QChar(unit)).toUpper();
    return upper.size() == 1 ? upper.at(0).unicode() : unit;
}

char16_t LowerCaseChar(char16_t unit) {
    if (unit < u'A')
        return unit;
    if (unit <= u'Z')
        return unit + 32;
    if (unit < 0x00C0)
        return unit;
    if ((unit <= 0x00D6) || (unit >= 0x00D8 && unit <= 0x00DE))
        return unit + 32;
    if (TypeOfChar(unit) != kCharUpper)
        return unit;
    const QString lower = QString(QChar(unit)).toLower();
    return lower.size() == 1 ? lower.at(0).unicode() : unit;
}

void SwapBuffers(void* a, void* b, uint32_t length) {
    // The scratch block only grows. The old block is freed only once a larger one exists, so a
    // failed allocation keeps it.
    if (length > g_swapScratchSize) {
        void* const larger = AllocateMemory(length);
        if (!larger)
            return;
        std::free(g_swapScratch);
        g_swapScratch = larger;
        g_swapScratchSize = length;
    }
    if (length == 0)
        return;
    std::memcpy(g_swapScratch, a, length);
    std::memcpy(a, b, length);
    std::memcpy(b, g_swapScratch, length);
}

void ResetSwapBuffers() {
    std::free(g_swapScratch);
    g_swapScratch = nullptr;
    g_swapScratchSize = 0;
}

QString NewStringWithFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const QString result = QString::vasprintf(format, arguments);
    va_end(arguments);
    return result;
}

void AppendCharactersToString(QString& string, const char16_t* units, uint32_t count) {
    if (count == 0)
        return;
    // The units are appended as given, with no check that surrogates are paired.
    string.append(QStringView(units, static_cast<qsizetype>(count)));
}
