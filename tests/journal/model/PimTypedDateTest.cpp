/*
 * Tests ParseTypedDate, which turns a date typed in many forms into a yyyymmdd day number or
 * nothing, and MonthOfTypedName, which maps a typed month name to 1 through 12, or 0 for no month.
 */
#include "PimTypedDate.h"

#include <gtest/gtest.h>

namespace {

// The year handed to the parser for dates typed without one, so "3-14" gives 20260314.
constexpr int32_t kThisYear = 2026;

TEST(PimTypedDate, ReadsTheFormsAPersonTypes) {
    // dayFirst decides which of two numbers is the day. "3/4/20" shows that a two-digit year of 20
    // becomes 2020, and "3/4/0" that a year of 0 becomes the current year. Years 1899 and 2101 are
    // refused, as are impossible days such as 2/29/2021.
    const struct {
        const char* text;
        bool dayFirst;
        int32_t day; // 0: refused
    } cases[] = {
        {"3/14/2026", false, 20260314},
        {"14/3/2026", true, 20260314},
        {"14.3.2026", true, 20260314},
        {"20.12.2026", true, 20261220},
        {"3-14", false, 20260314},
        {"3/4/20", false, 20200304},
        {"3/4/0", false, 20260304},
        {"2026-03-14", false, 20260314},
        {"2026-03-14", true, 20260314},
        {"2026/3/14", true, 20260314},
        {"20260314", false, 20260314},
        {"March 3 2020", false, 20200303},
        {"March 3, 2020", true, 20200303},
        {"3 March 2020", false, 20200303},
        {"2026 December 14", false, 20261214},
        {"2026 Dec 14  Mon", true, 20261214},
        {"Monday, December 14th, 2026", false, 20261214},
        {"sept 1", false, 20260901},
        {"Dec. 14 26", false, 20261214},
        // direction marks and other format characters are passed over
        {"\u0662\u0665\u200F/\u0663\u200F/\u0662\u0660\u0662\u0665", true, 20250325},
        {"\u200E3/14/2026\u200E", false, 20260314},
        {"\uFEFF2026-03-\u200D14", true, 20260314},
        {"March\u200F 14", false, 20260314},
        {"13/1", false, 0},
        {"2/30/2021", false, 0},
        {"2/29/2021", false, 0},
        {"2/29/2024", false, 20240229},
        {"3/4/1899", false, 0},
        {"1/1/2101", false, 0},
        {"3", false, 0},
        {"", false, 0},
        {"2026", false, 0},
        {"March", false, 0},
        {"Ma 3 2020", false, 0},
        {"March May 3", false, 0},
        {"March 3 2020 2021", false, 0},
        {"3x/4", false, 0},
        {"3/4/2026/1", false, 0},
        {"3 # 4", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<int32_t> day =
            ParseTypedDate(QString::fromUtf8(c.text), c.dayFirst, kThisYear);
        EXPECT_EQ(day.value_or(0), c.day);
    }
}

TEST(PimTypedDate, MonthNamesTakeThreeLettersOrMore) {
    // A name needs at least three letters and must begin a month's name: "Ju" is too short and
    // "Juni" begins no month.
    EXPECT_EQ(MonthOfTypedName(u"dec"), 12);
    EXPECT_EQ(MonthOfTypedName(u"SEPTEMBER"), 9);
    EXPECT_EQ(MonthOfTypedName(u"Ju"), 0);
    EXPECT_EQ(MonthOfTypedName(u"Juni"), 0);
}

} // namespace
