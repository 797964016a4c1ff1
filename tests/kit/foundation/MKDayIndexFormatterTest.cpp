/*
 * Tests converting day indexes, integers of the form yyyymmdd, to and from text under the default
 * locale's date order. The order is decided from the locale the first time it is needed and kept
 * until ResetDayIndexState. For that reason the fixtures always set the locale and reset together,
 * and TearDown restores both. Parsing goes through MKDayIndexFormatter::getObjectValue, which
 * returns the index or no value. On failure it also gives error text that quotes the entry and
 * gives a specific reason. The helper functions run whole tables of such cases.
 */
#include "MKDayIndexFormatter.h"
#include "DayIndex.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <span>

namespace {

// Runs a test under one locale with the date order decided afresh, and puts
// the previous locale and an undecided order back afterwards.
class DateOrderTest : public ::testing::Test {
protected:
    // The reset must follow the locale change, so the next query decides the order from the new
    // locale instead of the cached one.
    void useLocale(const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ResetDayIndexState();
    }
    void TearDown() override {
        QLocale::setDefault(saved_);
        ResetDayIndexState();
    }

private:
    // Captures the default locale when the fixture is built, before SetUp changes it.
    QLocale saved_;
};

class MonthFirst : public DateOrderTest {
protected:
    void SetUp() override { useLocale("en_US"); }
};

class DayFirst : public DateOrderTest {
protected:
    void SetUp() override { useLocale("en_GB"); }
};

// Two-digit and missing years depend on the current year, so their expected values are computed at
// run time.
int32_t thisYear() {
    return QDate::currentDate().year();
}

struct ParseCase {
    QString text;
    int32_t dayIndex;
};

struct RefusalCase {
    QString text;
    const char* reason;
};

void expectParses(std::span<const ParseCase> cases) {
    const MKDayIndexFormatter formatter;
    for (const ParseCase& c : cases) {
        QString error;
        const std::optional<int32_t> value = formatter.getObjectValue(c.text, &error);
        EXPECT_EQ(value, c.dayIndex) << c.text.toStdString() << ": " << error.toStdString();
    }
}

void expectRefuses(std::span<const RefusalCase> cases) {
    const MKDayIndexFormatter formatter;
    for (const RefusalCase& c : cases) {
        QString error;
        EXPECT_FALSE(formatter.getObjectValue(c.text, &error).has_value()) << c.text.toStdString();
        EXPECT_EQ(error, QStringLiteral("The value you entered, \"%1\", is not a valid date: %2.")
                             .arg(c.text, QString::fromLatin1(c.reason)));
    }
}

} // namespace

TEST_F(MonthFirst, FormatsMonthBeforeDay) {
    EXPECT_FALSE(IsDayFirstDateOrder());
    // 20240305 is 5 March 2024. Passing true pads month and day to two digits, and false leaves
    // them unpadded.
    EXPECT_EQ(FormatDayIndex(20240305, true), "03/05/2024");
    EXPECT_EQ(FormatDayIndex(20240305, false), "3/5/2024");
    EXPECT_EQ(FormatDayIndex(20241225, true), "12/25/2024");
    // Values that are not a valid yyyymmdd, whether too small, negative or zero, all format as
    // "<Unknown>".
    EXPECT_EQ(FormatDayIndex(9999, false), "<Unknown>");
    EXPECT_EQ(FormatDayIndex(-9999, true), "<Unknown>");
    EXPECT_EQ(FormatDayIndex(0, true), "<Unknown>");
}

TEST_F(DayFirst, FormatsDayBeforeMonth) {
    EXPECT_TRUE(IsDayFirstDateOrder());
    EXPECT_EQ(FormatDayIndex(20240305, true), "05/03/2024");
    EXPECT_EQ(FormatDayIndex(20240305, false), "5/3/2024");
    EXPECT_EQ(FormatDayIndex(9999, false), "<Unknown>");
}

TEST_F(DateOrderTest, YearFirstLocalesCountAsDayFirst) {
    useLocale("sv_SE");
    EXPECT_TRUE(IsDayFirstDateOrder());
    // A year-first locale is treated as day first, so its output puts the day before the month.
    EXPECT_EQ(FormatDayIndex(20240305, false), "5/3/2024");
}

// Locales that write their own digits take the order the value of their
// first digit says, as those written in 0-9 do.
TEST_F(DateOrderTest, FirstDigitIsReadByItsValueInEveryScript) {
    struct Case {
        const char* locale;
        bool dayFirst;
    };
    const Case cases[] = {{"ar_EG", true}, {"bn_BD", true}, {"de_DE", true},
                          {"ja_JP", true}, {"sv_SE", true}, {"en_US", false}};
    for (const Case& c : cases) {
        // useLocale resets the order on each pass; without it, every locale would see the order
        // decided for the first one.
        useLocale(c.locale);
        EXPECT_EQ(IsDayFirstDateOrder(), c.dayFirst)
            << c.locale << ": "
            << QLocale().toString(QDate(2017, 12, 25), QLocale::ShortFormat).toStdString();
    }
}

TEST_F(DateOrderTest, OrderIsDecidedOnceUntilReset) {
    useLocale("en_GB");
    EXPECT_TRUE(IsDayFirstDateOrder());
    // Changing the locale without a reset leaves the cached day-first order in place.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_TRUE(IsDayFirstDateOrder());
    ResetDayIndexState();
    EXPECT_FALSE(IsDayFirstDateOrder());
}

TEST_F(MonthFirst, ZeroShowsUnknownOrBlank) {
    MKDayIndexFormatter formatter;
    EXPECT_FALSE(formatter.blankUnknown());
    EXPECT_EQ(formatter.stringForObjectValue(0), "<Unknown>");
    EXPECT_EQ(formatter.stringForObjectValue(20240305), "3/5/2024");
    // With blankUnknown set, only zero becomes empty; real dates still format as before.
    formatter.setBlankUnknown(true);
    EXPECT_EQ(formatter.stringForObjectValue(0), "");
    EXPECT_EQ(formatter.stringForObjectValue(20241225), "12/25/2024");
}

TEST_F(MonthFirst, ReadsEveryAcceptedForm) {
    // Rounds the current year down to its century, so in 2025 this gives 2000 and "3/5/24" reads
    // as 20240305.
    const int32_t century = thisYear() / 100 * 100;
    // Empty text, "?" and "<unknown>" read as 0, the unknown day. Eight digits are read raw,
    // dashes as year-month-day, and slashes in the locale's order. A missing year means this year,
    // and years 1900 through 3000 are accepted.
    const ParseCase cases[] = {
        {"", 0},
        {"?", 0},
        {"<unknown>", 0},
        {"20240305", 20240305},
        {"19000101", 19000101},
        {"30001231", 30001231},
        {"2024-03-05", 20240305},
        {"2024-02-29", 20240229},
        {"3/5/2024", 20240305},
        {"03/05/2024", 20240305},
        {"12/31/1900", 19001231},
        {"3/5/24", (century + 24) * 10000 + 305},
        {"3/5/0", century * 10000 + 305},
        {"3/5", thisYear() * 10000 + 305},
        {"2/29/2000", 20000229},
    };
    expectParses(cases);
}

TEST_F(MonthFirst, RefusesWithTheReason) {
    // The reason names the form the text was read as. "3-5-2024" falls under the raw form, as
    // eight characters with no slash, while ten-character texts fall under yyyy-mm-dd. A
    // well-formed date past the month's end gets its own reason, as 29 February does in 2023 and
    // 1900. Numbers too large for 64 bits are refused rather than wrapped. 18446744073709551617
    // would wrap to 1, 18446744073709551621 to 5 and 18446744073709551640 to 24, which would all
    // be valid.
    const RefusalCase cases[] = {
        {"20240230", "invalid raw date (yyyymmdd)"},
        {"18991231", "invalid raw date (yyyymmdd)"},
        {"20241301", "invalid raw date (yyyymmdd)"},
        {"2024030x", "invalid raw date (yyyymmdd)"},
        {"3-5-2024", "invalid raw date (yyyymmdd)"},
        {"1899-12-31", "invalid date (yyyy-mm-dd)"},
        {"2024-13-01", "invalid date (yyyy-mm-dd)"},
        {"2024-1-105", "invalid date (yyyy-mm-dd)"},
        {"2024.03.05", "invalid date (yyyy-mm-dd)"},
        {"2023-02-29", "day is beyond the end of that month"},
        {"20230229", "day is beyond the end of that month"},
        {"2/29/2023", "day is beyond the end of that month"},
        {"2/29/1900", "day is beyond the end of that month"},
        {"March 5th", "not in month/day/year format"},
        {"1/2/3/4", "not in month/day/year format"},
        {"13/5/2024", "invalid month value"},
        {"/5/2024", "invalid month value"},
        {"x/5/2024", "invalid month value"},
        {"18446744073709551617/5/2024", "invalid month value"},
        {"3/0/2024", "invalid day value"},
        {"4/31/2024", "invalid day value"},
        {"3/5a/2024", "invalid day value"},
        {"3/18446744073709551621/2024", "invalid day value"},
        {"3/5/1899", "invalid year value"},
        {"3/5/3001", "invalid year value"},
        {"3/5/20x4", "invalid year value"},
        {"3/5/18446744073709551640", "invalid year value"},
    };
    expectRefuses(cases);
}

TEST_F(DayFirst, ReadsDayBeforeMonth) {
    const ParseCase cases[] = {
        {"5/3/2024", 20240305},   {"13/5/2024", 20240513},
        {"25/12/2017", 20171225}, {"5/3", thisYear() * 10000 + 305},
        {"20240305", 20240305},   {"2024-03-05", 20240305},
    };
    expectParses(cases);
}

TEST_F(DayFirst, RefusesWithTheDayFirstReasons) {
    // The reasons now name day/month/year. "5/13/2024" fails on the month because 13 is in the
    // month's place.
    const RefusalCase cases[] = {
        {"1/2/3/4", "not in day/month/year format"},
        {"5/13/2024", "invalid month value"},
        {"31/4/2024", "invalid day value"},
        {"29/2/2023", "day is beyond the end of that month"},
    };
    expectRefuses(cases);
}

TEST_F(MonthFirst, RefusalWithoutAPlaceForTheReason) {
    // The error argument may be left out, and a refusal still returns no value.
    EXPECT_FALSE(MKDayIndexFormatter().getObjectValue(QStringLiteral("13/1/2024")).has_value());
}
