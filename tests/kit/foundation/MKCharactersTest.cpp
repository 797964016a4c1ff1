/*
 * Exercises per-unit character helpers: classification by TypeOfChar, newline detection, one-unit
 * case mapping, block swapping, formatting, and appending UTF-16 units. Most tests feed a table of
 * single char16_t units and compare each result. A label is streamed into the failure message to
 * name the unit that failed. Newline detection is checked together with classification, because
 * every newline unit must also classify as space.
 */
#include "MKCharacters.h"

#include <gtest/gtest.h>

#include <cstring>

// Symbols count as punctuation, format characters as control, and title-case letters as upper. A
// numeric character that is not a decimal digit, such as one half, falls to other.
TEST(Characters, TypeOfCharClassifiesEveryKindOfUnit) {
    const struct {
        char16_t unit;
        int type;
        const char* what;
    } cases[] = {
        {u'a', kCharLower, "ASCII lower"},
        {u'A', kCharUpper, "ASCII upper"},
        {u'7', kCharDigit, "ASCII digit"},
        {u' ', kCharSpace, "blank"},
        {u'\t', kCharSpace, "tab"},
        {u'\n', kCharSpace, "line feed"},
        {0x2028, kCharSpace, "line separator"},
        {0x00A0, kCharSpace, "no-break space"},
        {u',', kCharPunctuation, "comma"},
        {u'+', kCharPunctuation, "plus (symbol)"},
        {0x00A7, kCharPunctuation, "section sign"},
        {0x20AC, kCharPunctuation, "euro sign (symbol beyond Latin-1)"},
        {0x0007, kCharControl, "bell"},
        {0x007F, kCharControl, "delete"},
        {0x200B, kCharControl, "zero-width space (format)"},
        {0x4E00, kCharOther, "CJK ideograph, neither case"},
        {0x00DF, kCharLower, "sharp s"},
        {0x00C9, kCharUpper, "E acute"},
        {0x03C9, kCharLower, "Greek omega"},
        {0x0416, kCharUpper, "Cyrillic Zhe"},
        {0x01C5, kCharUpper, "title-case Dz"},
        {0x0663, kCharDigit, "Arabic-Indic three"},
        {0x0967, kCharDigit, "Devanagari one"},
        {0x00BD, kCharOther, "vulgar fraction, a number but no digit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeOfChar(c.unit), c.type) << c.what;
}

TEST(Characters, NewlinesAreTheLineBreaksAndNoOtherSpace) {
    for (const char16_t unit :
         {u'\n', u'\v', u'\f', u'\r', char16_t(0x0085), char16_t(0x2028), char16_t(0x2029)}) {
        EXPECT_TRUE(IsNewlineChar(unit)) << int(unit);
        EXPECT_EQ(TypeOfChar(unit), kCharSpace) << int(unit);
    }
    // Ordinary blanks and tabs, and units right beside the line and paragraph separators, must not
    // count as newlines even though some of them classify as space.
    for (const char16_t unit : {u' ', u'\t', char16_t(0x0009), char16_t(0x000E), char16_t(0x00A0),
                                char16_t(0x2027), char16_t(0x202A), u'a'})
        EXPECT_FALSE(IsNewlineChar(unit)) << int(unit);
}

// A unit whose other case needs two units, such as ß upper-casing to "SS" or İ lower-casing to i
// plus a dot, maps to itself. The same happens when the unit has no other case at all, so each
// mapping always returns exactly one unit.
TEST(Characters, CaseMappingKeepsUnitsWhoseMappingIsNotOneUnit) {
    const struct {
        char16_t unit;
        char16_t upper;
        char16_t lower;
    } cases[] = {
        {u'a', u'A', u'a'},       {u'Z', u'Z', u'z'},
        {u'5', u'5', u'5'},       {0x00E9, 0x00C9, 0x00E9}, // é
        {0x00C0, 0x00C0, 0x00E0},                           // À
        {0x00FF, 0x0178, 0x00FF},                           // ÿ maps outside Latin-1
        {0x00F7, 0x00F7, 0x00F7},                           // ÷ is no letter
        {0x00D7, 0x00D7, 0x00D7},                           // × is no letter
        {0x00DF, 0x00DF, 0x00DF},                           // ß: its upper case is "SS", two units
        {0x0149, 0x0149, 0x0149},                           // ŉ: upper case is two units too
        {0x03C9, 0x03A9, 0x03C9},                           // ω
        {0x0416, 0x0416, 0x0436},                           // Ж
        {0x0130, 0x0130, 0x0130},                           // İ lower-cases to two units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCaseChar(c.unit), c.upper) << std::hex << int(c.unit);
        EXPECT_EQ(LowerCaseChar(c.unit), c.lower) << std::hex << int(c.unit);
    }
}

TEST(Characters, SwapBuffersExchangesBlocksOfGrowingSize) {
    // Lengths go from small to large and back to small. This checks that each swap exchanges
    // exactly the given number of bytes whatever the size of earlier calls.
    for (const uint32_t length : {3u, 64u, 5000u, 10u}) {
        std::string a(length, 'a');
        std::string b(length, 'b');
        SwapBuffers(a.data(), b.data(), length);
        EXPECT_EQ(a, std::string(length, 'b'));
        EXPECT_EQ(b, std::string(length, 'a'));
    }
    // Called once after all the swaps, as the cleanup step for SwapBuffers.
    ResetSwapBuffers();
}

TEST(Characters, FormattingAndAppendingUnits) {
    EXPECT_EQ(NewStringWithFormat("%s-%d", "x", 42), QStringLiteral("x-42"));
    QString text = QStringLiteral("ab");
    // A surrogate pair followed by an ASCII unit: appending all three must keep the pair whole as
    // one character.
    const char16_t units[] = {0xD83D, 0xDE00, u'c'};
    // A count of zero appends nothing and leaves the text as it was.
    AppendCharactersToString(text, units, 0);
    EXPECT_EQ(text, QStringLiteral("ab"));
    AppendCharactersToString(text, units, 3);
    EXPECT_EQ(text, QStringLiteral("ab\U0001F600c"));
}
