/*
 * Checks the string helpers in MKStrings.h against tables of inputs and expected outputs. The
 * helpers cover whitespace clean-up, title and sort-title casing, the stop list, smart quotes,
 * percent encoding, excerpts, clamped substrings, case-insensitive search, in-place edits and
 * small conversions. Most loops stream the input after a failed expectation so the failing row can
 * be found.
 */
#include "MKStrings.h"

#include "QStringPrinter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>

TEST(Strings, CleanUpFoldsWhiteSpaceAndDropsControls) {
    // An expected std::nullopt means cleanUp reports that nothing is left. That happens for text
    // made only of spaces and control characters, for a null string, and for punctuation alone
    // once stripPunctuation is set.
    const struct {
        QString input;
        bool keepLineBreaks;
        bool stripPunctuation;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("  \ta   b\r\n"), false, false, QStringLiteral("a b")},
        {QStringLiteral("one\n\n\ntwo\r\n\r\nthree"), true, false,
         QStringLiteral("one\ntwo\nthree")},
        {QStringLiteral("one\ntwo"), false, false, QStringLiteral("one two")},
        {QStringLiteral("a\x07"
                        "b\x01"),
         false, false, QStringLiteral("ab")},
        {QStringLiteral("Yes, sir! (ok)"), false, true, QStringLiteral("Yes sir ok")},
        {QStringLiteral(" \t\n\x07 "), false, false, std::nullopt},
        {QString(), false, false, std::nullopt},
        {QStringLiteral("!?"), false, true, std::nullopt},
    };
    // Runs of spaces, tabs and line breaks fold to one space, or to one line break when
    // keepLineBreaks is set, so blank lines between words disappear; ends are trimmed and control
    // characters vanish without leaving a gap.
    for (const auto& c : cases)
        EXPECT_EQ(cleanUp(c.input, c.keepLineBreaks, c.stripPunctuation), c.expected)
            << c.input.toStdString();
}

TEST(Strings, TitleCaseCapitalisesWordsButNotStopWordsOrContractions) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("the lord of the rings"), QStringLiteral("The Lord of the Rings")},
        {QStringLiteral("don't stop"), QStringLiteral("Don't Stop")},
        {QStringLiteral("you're in the way, we'll see"),
         QStringLiteral("You're in the Way, We'll See")},
        {QStringLiteral("it\u2019s I\u2019ve"), QStringLiteral("It\u2019s I\u2019ve")},
        {QStringLiteral("OF MICE AND MEN"), QStringLiteral("Of Mice and Men")},
        {QStringLiteral("2001: a space odyssey"), QStringLiteral("2001: a Space Odyssey")},
        {QStringLiteral("\u00e9t\u00e9 \u00e0 paris"),
         QStringLiteral("\u00c9t\u00e9 \u00c0 Paris")},
    };
    // Stop words such as of, the, a and and stay lower case after the first word, which is
    // capitalised even when it is one. After "2001:" the article stays lower, because only the
    // very first word is forced up. All-caps input is lowered first, letters after a straight or
    // curly apostrophe stay lower, and accented letters take their upper-case forms.
    for (const auto& c : cases)
        EXPECT_EQ(titleCaseString(c.input), c.expected) << c.input.toStdString();
}

TEST(Strings, SortTitleKeepsSignificantWordsBeforeTheSubtitle) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("The Lord of the Rings: The Return of the King"),
         QStringLiteral("lord rings")},
        {QStringLiteral("Dr. Strangelove"), QStringLiteral("dr strangelove")},
        {QStringLiteral("Don't Look Now"), QStringLiteral("dont look now")},
        {QStringLiteral("A.I. Artificial Intelligence"),
         QStringLiteral("ai artificial intelligence")},
        {QStringLiteral("Up  --  And Away"), QStringLiteral("up away")},
        {QStringLiteral(":Colon First"), QStringLiteral("colon first")},
        {QStringLiteral("The Of"), QStringLiteral("The Of")},
    };
    // The key is lower case and ends at the first colon that follows text. Stop words and dash
    // runs are dropped, and punctuation inside a word is removed, so "A.I." becomes "ai" rather
    // than the stop word "a". A leading colon cuts nothing, and when every word is a stop word, as
    // in "The Of", the input comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(sortTitleString(c.input), c.expected) << c.input.toStdString();
}

TEST(Strings, StopListIsSearchedWithoutRegardToCase) {
    for (const char* word : {"a", "The", "underneath", "WITH", "versus"})
        EXPECT_TRUE(isOnStopList(QLatin1String(word))) << word;
    // Matching is whole-word: "thee" and "witha" only contain stop words, and the empty string is
    // not on the list.
    for (const char* word : {"", "thee", "zebra", "aa", "witha"})
        EXPECT_FALSE(isOnStopList(QLatin1String(word))) << word;
}

TEST(Strings, SmartQuotesOpenAndCloseAtTheEdgesOfTheText) {
    const struct {
        QString input;
        // The character just before the text, which decides whether a quote at index 0 opens or
        // closes; the rows that pass 0 get opening quotes there.
        char16_t before;
        QString expected;
    } cases[] = {
        {QStringLiteral("\"Hi\""), 0, QStringLiteral("\u201cHi\u201d")},
        {QStringLiteral("'Hi'"), u' ', QStringLiteral("\u2018Hi\u2019")},
        {QStringLiteral("s' car"), u'n', QStringLiteral("s\u2019 car")},
        {QStringLiteral("'"), u'x', QStringLiteral("\u2019")},
        {QStringLiteral("\""), u'\n', QStringLiteral("\u201c")},
        {QStringLiteral("in '90s"), 0, QStringLiteral("in \u201990s")},
        {QStringLiteral("('a' [\"b\"])"), u' ', QStringLiteral("(\u2018a\u2019 [\u201cb\u201d])")},
        {QStringLiteral("\"'nested"), 0, QStringLiteral("\u201c\u2018nested")},
        {QStringLiteral("no quotes"), 0, QStringLiteral("no quotes")},
    };
    // A quote opens after no character, a space, a line break, an opening bracket or an opening
    // quote, and it closes after a letter. An apostrophe before digits, as in '90s, becomes the
    // closing single quote even after a space.
    for (const auto& c : cases)
        EXPECT_EQ(stringBySubstitutingQuotes(c.input, c.before), c.expected)
            << c.input.toStdString();
    // A character that is not a quote comes back unchanged whatever its neighbours.
    EXPECT_EQ(quoteForCurrentChar(u'x', u' ', u'y'), u'x');
}

TEST(Strings, PercentEncodingEncodesTheUtf8BytesOfEachCharacter) {
    const struct {
        QString input;
        // periods escapes '.' as %2E and returns escapes the line break as %0A; without the flag
        // each is left as it is.
        bool periods;
        bool returns;
        QString expected;
    } cases[] = {
        {QStringLiteral("a b.c"), false, false, QStringLiteral("a%20b.c")},
        {QStringLiteral("a b.c"), true, false, QStringLiteral("a%20b%2Ec")},
        {QStringLiteral("line\nnext"), false, false, QStringLiteral("line\nnext")},
        {QStringLiteral("line\nnext"), false, true, QStringLiteral("line%0Anext")},
        {QStringLiteral("caf\u00e9"), false, false, QStringLiteral("caf%C3%A9")},
        {QStringLiteral("\u20ac"), false, false, QStringLiteral("%E2%82%AC")},
        {QStringLiteral("\U0001F600"), false, false, QStringLiteral("%F0%9F%98%80")},
        {QStringLiteral("a&b=c?"), false, false, QStringLiteral("a%26b%3Dc%3F")},
        {QStringLiteral("Az09-~_"), true, true, QStringLiteral("Az09-~_")},
    };
    // Characters outside ASCII are escaped byte by byte in UTF-8, so a character stored as a
    // surrogate pair yields four escapes, not one per UTF-16 unit. &, = and ? are escaped, while
    // letters, digits, - ~ and _ pass through even with both flags set.
    for (const auto& c : cases) {
        const QString encoded = encodeIncludingPeriods(c.input, c.periods, c.returns);
        EXPECT_EQ(encoded, c.expected) << c.input.toStdString();
        // decode must reverse every row exactly, escaped periods and line breaks included.
        EXPECT_EQ(decode(encoded), c.input) << c.input.toStdString();
    }
}

TEST(Strings, ExcerptRunsFromTheWordBeforeTheKeyToTheLineEnd) {
    const QString text = QStringLiteral("first line\nthe quick brown fox jumps over\nlast line");
    const auto fox = static_cast<uint64_t>(text.indexOf(QLatin1String("fox")));
    const auto the = static_cast<uint64_t>(text.indexOf(QLatin1String("the")));
    // key is a UTF-16 offset into text, keyLength the length of the match and maxLength a cap on
    // the excerpt, where 0 means no cap.
    const struct {
        QString text;
        uint64_t key;
        uint64_t keyLength;
        uint64_t maxLength;
        QString expected;
    } cases[] = {
        {text, fox, 3, 0, QStringLiteral("brown fox jumps over")},
        {text, fox, 3, 15, QStringLiteral("brown fox")},
        {text, the, 3, 0, QStringLiteral("the quick brown fox jumps over")},
        {QStringLiteral("ab cdefghij"), 0, 11, 6, QStringLiteral("ab cde")},
        {QStringLiteral("  \n  "), 1, 1, 0, QString()},
    };
    // The excerpt starts at the word before the key on the key's own line and ends at that line's
    // end, so neither "first line" nor "last line" appears. A key at the line start, like "the",
    // begins the excerpt itself. Caps of 15 and 6 give "brown fox" and the mid-word "ab cde", and
    // text of only spaces and breaks gives a null string.
    for (const auto& c : cases)
        EXPECT_EQ(extract(c.text, c.key, c.keyLength, c.maxLength), c.expected)
            << c.text.toStdString() << " key " << c.key;
    // The trailing true strips punctuation: the key "world" at 7 pulls in "Hello" before it and
    // the comma goes.
    EXPECT_EQ(extract(QStringLiteral("Hello, world"), 7, 5, 0, true),
              QStringLiteral("Hello world"));
}

TEST(Strings, SubstringClampsItsEnd) {
    const QString text = QStringLiteral("hello");
    const struct {
        uint64_t from;
        uint64_t to;
        QString expected;
    } cases[] = {
        {2, 0xFFFFFFFF, QStringLiteral("llo")},
        {2, kNotFound, QStringLiteral("llo")},
        {1, 3, QStringLiteral("el")},
        {0, 99, QStringLiteral("hello")},
        {5, 9, QString()},
        {3, 3, QString()},
        {3, 1, QString()},
    };
    // An end past the length, kNotFound or 0xFFFFFFFF clamps to the end of the text. A start at or
    // past the end, or an end not after the start, gives a null string.
    for (const auto& c : cases)
        EXPECT_EQ(substringFrom(text, c.from, c.to), c.expected) << c.from << "-" << c.to;
}

TEST(Strings, SearchesWithoutRegardToCase) {
    const QString text = QStringLiteral("Hello World");
    // The search starts at the given offset, so from 7 the "world" at 6 is missed. An offset equal
    // to the length finds nothing, and an empty needle gives kNotFound rather than 0.
    EXPECT_EQ(indexOfString(text, QStringLiteral("world"), 0), 6u);
    EXPECT_EQ(indexOfString(text, QStringLiteral("world"), 7), kNotFound);
    EXPECT_EQ(indexOfString(text, QStringLiteral("h"), 11), kNotFound);
    EXPECT_EQ(indexOfString(text, QString(), 0), kNotFound);
    EXPECT_TRUE(isFuzzyEqualToString(text, QStringLiteral("HELLO world")));
    EXPECT_FALSE(isFuzzyEqualToString(QString(), QString()));
    EXPECT_TRUE(hasFuzzyPrefix(text, QStringLiteral("hELLO")));
    EXPECT_TRUE(hasFuzzySuffix(text, QStringLiteral("RLD")));
    EXPECT_FALSE(hasFuzzySuffix(text, QString()));
    // Matches are counted without overlap, so "aa" fits twice in "aaaa", and this count is
    // case-sensitive: "Aa" holds one "a".
    EXPECT_EQ(numberOfOccurrencesOfString(QStringLiteral("aaaa"), QStringLiteral("aa")), 2u);
    EXPECT_EQ(numberOfOccurrencesOfString(QStringLiteral("Aa"), QStringLiteral("a")), 1u);
    EXPECT_EQ(numberOfOccurrencesOfString(QString(), QStringLiteral("a")), 0u);
}

TEST(Strings, NextNonSpaceAndTypeOfCharAtAnIndex) {
    char16_t unit = 0;
    // Returns the index of the first non-space at or after the start and writes that unit. With
    // none left it returns the length and writes a space, and a start past the end comes back
    // unchanged.
    EXPECT_EQ(nextNonSpace(QStringLiteral("  x"), 0, &unit), 2u);
    EXPECT_EQ(unit, u'x');
    EXPECT_EQ(nextNonSpace(QStringLiteral("ab  "), 2, &unit), 4u);
    EXPECT_EQ(unit, u' ');
    EXPECT_EQ(nextNonSpace(QStringLiteral("ab"), 5, &unit), 5u);
    EXPECT_EQ(typeOfChar(QStringLiteral("a1"), 1), 3);
    EXPECT_EQ(typeOfChar(QStringLiteral("a1"), 2), 0);
}

TEST(Strings, EditingInPlace) {
    QString text = QStringLiteral("abcdef");
    // The arguments are a start and an end index, not a count: 2 to 4 removes "cd". An end past
    // the length clamps, and a start at the end or an end before the start leaves the text alone.
    deleteCharactersFrom(text, 2, 4);
    EXPECT_EQ(text, QStringLiteral("abef"));
    deleteCharactersFrom(text, 2, 99);
    EXPECT_EQ(text, QStringLiteral("ab"));
    deleteCharactersFrom(text, 2, 3);
    deleteCharactersFrom(text, 1, 0);
    EXPECT_EQ(text, QStringLiteral("ab"));

    // A space goes before each upper-case letter that follows a lower-case one, and lowerCase
    // lowers the split words. The return tells whether anything was inserted, and a run of
    // capitals such as "URLString" stays joined.
    const struct {
        QString input;
        bool lowerCase;
        QString expected;
        bool inserted;
        uint64_t firstSpace;
    } cases[] = {
        {QStringLiteral("camelCaseText"), false, QStringLiteral("camel Case Text"), true, 5},
        {QStringLiteral("camelCaseText"), true, QStringLiteral("camel case text"), true, 5},
        {QStringLiteral("iPhone"), true, QStringLiteral("i phone"), true, 1},
        {QStringLiteral("URLString"), false, QStringLiteral("URLString"), false, 0},
        {QStringLiteral("has spaceHere"), false, QStringLiteral("has space Here"), true, 3},
    };
    for (const auto& c : cases) {
        QString camel = c.input;
        // Starts at 99 so the test sees the out-parameter written. It gets the index of the first
        // space in the result, which in "has spaceHere" is the existing one, and 0 when nothing
        // was inserted.
        uint64_t first = 99;
        EXPECT_EQ(removeCamelCase(camel, c.lowerCase, &first), c.inserted);
        EXPECT_EQ(camel, c.expected);
        EXPECT_EQ(first, c.firstSpace) << c.input.toStdString();
    }
}

TEST(Strings, PrintableStartsAreReadAsWholeCodePoints) {
    const struct {
        QString text;
        bool printable;
    } cases[] = {
        {QStringLiteral("a"), true},
        {QStringLiteral("\u05E9"), true},              // Hebrew shin
        {QStringLiteral("\U0001F600"), true},          // grinning face, a surrogate pair
        {QStringLiteral("\U0001D11E x"), true},        // G clef, then more text
        {QStringLiteral("\U0001F600").left(1), false}, // half a pair
        {QStringLiteral("\t"), false},
        {QString(), false},
    };
    // The first whole code point is read, so a surrogate pair is one printable character; a lone
    // high surrogate, a tab or an empty string are not.
    for (const auto& c : cases)
        EXPECT_EQ(startsWithPrintable(c.text), c.printable) << c.text.toStdString();
}

TEST(Strings, SmallConversions) {
    EXPECT_EQ(validateFirstUnicodeCharacter(QStringLiteral("x")), u'x');
    // Only a string of exactly one character is returned as that character; longer input gives 0.
    EXPECT_EQ(validateFirstUnicodeCharacter(QStringLiteral("xy")), 0);
    EXPECT_EQ(numberString(-42), QStringLiteral("-42"));
    EXPECT_EQ(longNumberString(int64_t(1) << 40), QStringLiteral("1099511627776"));
    const QRegularExpression guid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // Each call must give upper-case hex in 8-4-4-4-12 groups and a new value.
    const QString one = guidString();
    EXPECT_TRUE(guid.match(one).hasMatch()) << one.toStdString();
    EXPECT_NE(one, guidString());
}

TEST(Strings, ErrorReasonFallsBackAndStraightensQuotes) {
    // reason takes the first non-empty entry and straightens its curly quotes; an empty list gives
    // a fixed sentence.
    EXPECT_EQ(reason({}), QStringLiteral("An unknown error occurred."));
    EXPECT_EQ(reason({QString(), QStringLiteral("Disk \u201cA\u201d")}),
              QStringLiteral("Disk \"A\""));
    EXPECT_EQ(reason({QStringLiteral("It\u2019s \u2018gone\u2019"), QStringLiteral("ignored")}),
              QStringLiteral("It's 'gone'"));
}
