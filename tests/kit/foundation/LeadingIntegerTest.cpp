/*
 * Checks that LeadingIntegerValue and LeadingInt32Value read the number a text begins with. The
 * number may follow leading spaces and one sign. Both answer 0 when no digit comes straight after,
 * and values beyond their width are clamped to the type's limits instead of wrapping. Each row
 * pairs a Latin-1 text with its expected value, and the text is streamed into the failure message
 * so a failing row names itself.
 */
#include "LeadingInteger.h"

#include <QString>
#include <gtest/gtest.h>

#include <limits>

TEST(LeadingInteger, ReadsTheNumberATextBeginsWith) {
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"42", 42},
        {"  17 apples", 17},
        {"-5", -5},
        {"+8x", 8},
        {"", 0},
        {"abc", 0},
        {"- 3", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
        {"99999999999999999999", std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingIntegerValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(LeadingInteger, ThirtyTwoBitValueStopsAtTheLimits) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {" -12 days", -12},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt32Value(QString::fromLatin1(c.text)), c.value) << c.text;
}
