/*
 * Checks EnforceCase, which rewrites a UTF-16 run in place into the case its kind names: small
 * caps come out as capitals, and the unnamed kind 7 comes out as lower case.
 */
#include "layout/TextCase.h"

#include <QString>

#include <gtest/gtest.h>

TEST(TextCaseTest, RunsAreShownInTheirCase) {
    const struct {
        uint32_t kind;
        // With title case and false here, the run's first word is not capitalised but lower-cased,
        // so "tHE end" shows as "the End".
        bool afterSeparator;
        const char* text;
        const char* shown;
    } cases[] = {
        {kCaseUpper, true, "Mixed case, état 42", "MIXED CASE, ÉTAT 42"},
        {kCaseSmallCaps, true, "small caps", "SMALL CAPS"},
        {kCaseLower, true, "LOWER Case", "lower case"},
        {kCaseTitle, true, "the WORLD-wide web", "The World-Wide Web"},
        {kCaseTitle, false, "tHE end", "the End"},
        {7, true, "ODD Kind", "odd kind"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        // QString's buffer is UTF-16, so its data can be handed over as char16_t and changed in
        // place; the size passed is in code units.
        EnforceCase(reinterpret_cast<char16_t*>(text.data()), uint32_t(text.size()), c.kind,
                    c.afterSeparator);
        EXPECT_EQ(text, QString::fromUtf8(c.shown)) << c.text;
    }
}
