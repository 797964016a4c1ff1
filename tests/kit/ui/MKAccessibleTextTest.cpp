/*
 * Checks the accessibility text helpers against one two-line string. The three unit helpers return
 * the character, word, line, paragraph or sentence before, at or after an offset, and write its
 * half-open bounds through the two pointers. AccessibleTextRange cuts out a range after clamping
 * it into the text. MKTextUnits::WholeLines makes lines and sentences real lines, while
 * MKTextUnits::UpToWords makes them the whole text.
 */
#include "MKAccessibleText.h"

#include <gtest/gtest.h>

namespace {

// The string is 20 characters long: "One two." covers 0 to 7, the newline sits at 8, and "Three
// four." covers 9 to 19; every expected bound in the cases comes from these positions.
const QString kTwoLines = QStringLiteral("One two.\nThree four.");

// The expected result of one read: the returned text and the start and end written back.
struct Read {
    QString text;
    int start;
    int end;
};

// Words split out spaces and punctuation as units of their own. At offset 5 the word is "two" at
// 4..7, so the unit before is the space at 3..4 and the unit after is "." at 7..8. Bounds of -1
// mean there is no such unit, and an offset of 99 clamps to the end, 20.
TEST(AccessibleText, UnitsBeforeAtAndAfterAnOffset) {
    using enum QAccessible::TextBoundaryType;
    enum Where { Before, At, After };
    const struct {
        const char* name;
        Where where;
        int offset;
        QAccessible::TextBoundaryType unit;
        MKTextUnits units;
        Read expected;
    } cases[] = {
        {"a character", At, 4, CharBoundary, MKTextUnits::UpToWords, {"t", 4, 5}},
        {"past the end", At, 99, CharBoundary, MKTextUnits::UpToWords, {"", 20, 20}},
        {"the word at", At, 5, WordBoundary, MKTextUnits::UpToWords, {"two", 4, 7}},
        {"the word before", Before, 5, WordBoundary, MKTextUnits::UpToWords, {" ", 3, 4}},
        {"the word after", After, 5, WordBoundary, MKTextUnits::UpToWords, {".", 7, 8}},
        {"nothing before the first", Before, 1, WordBoundary, MKTextUnits::UpToWords, {"", -1, -1}},
        {"nothing after the last", After, 19, CharBoundary, MKTextUnits::UpToWords, {"", -1, -1}},
        {"a field's line is the field",
         At,
         10,
         LineBoundary,
         MKTextUnits::UpToWords,
         {kTwoLines, 0, 20}},
        {"a page's line", At, 10, LineBoundary, MKTextUnits::WholeLines, {"Three four.", 9, 20}},
        {"the line before",
         Before,
         10,
         LineBoundary,
         MKTextUnits::WholeLines,
         {"One two.\n", 0, 9}},
        {"the line after",
         After,
         2,
         ParagraphBoundary,
         MKTextUnits::WholeLines,
         {"Three four.", 9, 20}},
        {"a page's sentence",
         At,
         2,
         SentenceBoundary,
         MKTextUnits::WholeLines,
         {"One two.\n", 0, 9}},
        {"a field's sentence is the field",
         At,
         2,
         SentenceBoundary,
         MKTextUnits::UpToWords,
         {kTwoLines, 0, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both bounds start at 0, so the cases that expect -1 or 20 prove that the helper wrote
        // them.
        int start = 0;
        int end = 0;
        QString read;
        if (c.where == Before)
            read = AccessibleUnitBefore(kTwoLines, c.offset, c.unit, c.units, &start, &end);
        else if (c.where == At)
            read = AccessibleUnitAtOffset(kTwoLines, c.offset, c.unit, c.units, &start, &end);
        else
            read = AccessibleUnitAfter(kTwoLines, c.offset, c.unit, c.units, &start, &end);
        EXPECT_EQ(read, c.expected.text);
        EXPECT_EQ(start, c.expected.start);
        EXPECT_EQ(end, c.expected.end);
    }
}

// A start below 0 clamps to 0 and an end past 20 clamps to 20, so (15, 99) reads 15..20, "four.".
// A start after the end gives an empty string.
TEST(AccessibleText, RangesAreClampedIntoTheText) {
    EXPECT_EQ(AccessibleTextRange(kTwoLines, 4, 7), QStringLiteral("two"));
    EXPECT_EQ(AccessibleTextRange(kTwoLines, -5, 3), QStringLiteral("One"));
    EXPECT_EQ(AccessibleTextRange(kTwoLines, 15, 99), QStringLiteral("four."));
    EXPECT_EQ(AccessibleTextRange(kTwoLines, 7, 2), QString());
}

} // namespace
