/*
 * Checks two helpers for MKAttributedString. The first is attributedStringFromString, which fills
 * in the application's font, text colour and left alignment for whatever is absent. The second is
 * the replacement pair stringByReplacing and replace. Each test runs a table of cases through the
 * same assertions, so a new case needs only a new row. The replacement test calls the copying form
 * first and the in-place form second on the same value, so the original must still be unchanged
 * when the in-place call starts.
 */
#include "MKAttributedString.h"

#include "QStringPrinter.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(AttributedString, MadeWithDefaultsForWhatIsAbsent) {
    // With no string there is nothing to attribute, so the result is empty whatever the other
    // arguments say.
    EXPECT_EQ(attributedStringFromString(std::nullopt, std::nullopt, 0, std::nullopt),
              std::nullopt);

    const auto plain =
        attributedStringFromString(QStringLiteral("x"), std::nullopt, 0, std::nullopt);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->font, QGuiApplication::font());
    EXPECT_EQ(plain->color, QGuiApplication::palette().color(QPalette::Text));
    EXPECT_EQ(plain->paragraph.alignment, Qt::AlignLeft);
    EXPECT_EQ(plain->paragraph.lineBreakMode, LineBreakMode::TruncateTail);

    const QFont font(QStringLiteral("DejaVu Sans"), 14);
    // Any alignment code other than the two named ones, here 7, is expected to fall back to left
    // alignment.
    const struct {
        int code;
        Qt::Alignment alignment;
    } cases[] = {{kAlignCenterCode, Qt::AlignHCenter},
                 {kAlignRightCode, Qt::AlignRight},
                 {7, Qt::AlignLeft}};
    for (const auto& c : cases) {
        const auto text = attributedStringFromString(
            QStringLiteral("y"), font, c.code, QColor(Qt::red), LineBreakMode::WordWrap, 4.0, 10.0);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->paragraph.alignment, c.alignment) << c.code;
        EXPECT_EQ(text->font, font);
        EXPECT_EQ(text->color, QColor(Qt::red));
        EXPECT_EQ(text->paragraph.lineBreakMode, LineBreakMode::WordWrap);
        EXPECT_EQ(text->paragraph.paragraphSpacing, 4.0);
        // The tail indent is stored negated: passing 10.0 must yield -10.0.
        EXPECT_EQ(text->paragraph.tailIndent, -10.0);
    }
}

TEST(AttributedString, ReplacingSearchesOnAfterEachReplacement) {
    // Searching resumes after each replacement, so inserted text is not matched again. For
    // example, "aaaa" with "aa" replaced by "a" gives "aa" after 2 replacements, not "a". An empty
    // target, or one longer than the text, makes no replacement.
    const struct {
        QString text;
        QString target;
        QString replacement;
        bool ignoreCase;
        QString expected;
        uint64_t count;
    } cases[] = {
        {QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("a"), false,
         QStringLiteral("aa"), 2},
        {QStringLiteral("a-A-a"), QStringLiteral("a"), QStringLiteral("aa"), true,
         QStringLiteral("aa-aa-aa"), 3},
        {QStringLiteral("a-A-a"), QStringLiteral("A"), QStringLiteral("b"), false,
         QStringLiteral("a-b-a"), 1},
        {QStringLiteral("abc"), QString(), QStringLiteral("x"), false, QStringLiteral("abc"), 0},
        {QStringLiteral("abc"), QStringLiteral("abcd"), QStringLiteral("x"), false,
         QStringLiteral("abc"), 0},
    };
    for (const auto& c : cases) {
        MKAttributedString text{c.text, QFont(), QColor(Qt::blue), {}};
        // Seeded with 99 so the test shows the count is written even when nothing is replaced and
        // the expected count is 0.
        uint64_t count = 99;
        const std::optional<MKAttributedString> copy =
            stringByReplacing(text, c.target, c.replacement, c.ignoreCase, &count);
        EXPECT_EQ(count, c.count) << c.text.toStdString();
        // A copy comes back only when at least one replacement happened.
        EXPECT_EQ(copy.has_value(), c.count > 0);
        if (copy) {
            EXPECT_EQ(copy->string, c.expected);
            EXPECT_EQ(copy->color, QColor(Qt::blue));
        }
        EXPECT_EQ(text.string, c.text);
        EXPECT_EQ(replace(text, c.target, c.replacement, c.ignoreCase), c.count);
        EXPECT_EQ(text.string, c.expected);
    }
}
