/*
 * Tests reading typed values out of loosely typed containers: variant hashes, string hashes,
 * Defaults files, string lists and variant lists. It also covers MKIndexSet archiving and wrapping
 * context numbers and selectors in variants. Text is read by its leading part, so "12.5 pt" gives
 * 12.5 as a float and 12 as an integer. Text reads true when it starts as yes or true, or as a
 * non-zero number. Index sets are written as space-separated single indexes and inclusive ranges,
 * and they are read back from that same form.
 */
#include "MKCollections.h"

#include "Defaults.h"
#include "QStringPrinter.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Collections, DictionaryReadsWithDefaults) {
    // " YES" has a leading space and still reads true, so leading blanks are skipped.
    const QVariantHash map{{QStringLiteral("on"), true},
                           {QStringLiteral("off"), QStringLiteral("NO")},
                           {QStringLiteral("yes"), QStringLiteral(" YES")},
                           {QStringLiteral("size"), QStringLiteral("12.5 pt")},
                           {QStringLiteral("count"), 42}};
    EXPECT_TRUE(boolForKey(map, QStringLiteral("on")));
    EXPECT_FALSE(boolForKey(map, QStringLiteral("off")));
    EXPECT_TRUE(boolForKey(map, QStringLiteral("yes")));
    EXPECT_FALSE(boolForKey(map, QStringLiteral("missing")));
    // defaultYesBoolForKey differs from boolForKey only for a missing key, which it takes as true.
    // A stored "NO" still reads false.
    EXPECT_TRUE(defaultYesBoolForKey(map, QStringLiteral("missing")));
    EXPECT_FALSE(defaultYesBoolForKey(map, QStringLiteral("off")));
    EXPECT_DOUBLE_EQ(floatForKey(map, QStringLiteral("size")), 12.5);
    EXPECT_DOUBLE_EQ(floatForKey(map, QStringLiteral("missing")), 0.0);
    EXPECT_EQ(integerForKey(map, QStringLiteral("count")), 42);
    // The integer reader also takes only the leading number and drops the fraction, so "12.5 pt"
    // gives 12.
    EXPECT_EQ(integerForKey(map, QStringLiteral("size")), 12);
    EXPECT_EQ(integerForKey(map, QStringLiteral("missing")), 0);

    const QHash<QString, QString> attributes{{QStringLiteral("v"), QStringLiteral("-7")}};
    EXPECT_EQ(integerForKey(attributes, QStringLiteral("v")), -7);
    // A string hash follows the same rules: "-7" is a non-zero number and so also reads true.
    EXPECT_TRUE(boolForKey(attributes, QStringLiteral("v")));
}

TEST(Collections, TextReadsAsItsLeadingPart) {
    const struct {
        const char* text;
        bool boolean;
        int64_t integer;
    } cases[] = {
        {"YES", true, 0}, {"no", false, 0},  {"true", true, 0}, {"0", false, 0},
        {"007", true, 7}, {"-3x", true, -3}, {"", false, 0},    {"+0", false, 0},
    };
    for (const auto& c : cases) {
        const QVariant value(QString::fromLatin1(c.text));
        EXPECT_EQ(variantBool(value), c.boolean) << c.text;
        EXPECT_EQ(variantInteger(value), c.integer) << c.text;
    }
}

TEST(Collections, DefaultYesBoolOfDefaults) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The Defaults are backed by a file in a temporary folder, which QTemporaryDir removes when
    // the test ends.
    Defaults defaults(folder.filePath(QStringLiteral("test.ini")));
    EXPECT_TRUE(defaultYesBoolForKey(defaults, QStringLiteral("missing")));
    defaults.setBool(QStringLiteral("off"), false);
    EXPECT_FALSE(defaultYesBoolForKey(defaults, QStringLiteral("off")));
    // A registered default counts as present, so its false wins over the default-yes fallback.
    defaults.registerDefaults({{QStringLiteral("registered"), false}});
    EXPECT_FALSE(defaultYesBoolForKey(defaults, QStringLiteral("registered")));
}

TEST(Collections, StringListSearchesIgnoreCase) {
    const QStringList list{QStringLiteral("Apple"), QStringLiteral("cherry"),
                           QStringLiteral("apple")};
    EXPECT_EQ(indexOfString(list, QStringLiteral("APPLE")), 0u);
    EXPECT_EQ(indexOfString(list, QStringLiteral("Cherry")), 1u);
    // An empty search string gives kNotFound.
    EXPECT_EQ(indexOfString(list, QString()), kNotFound);
    EXPECT_FALSE(containsString(list, QStringLiteral("banana")));

    const QStringList sorted{QStringLiteral("apple"), QStringLiteral("Cherry")};
    const struct {
        QStringList list;
        const char* string;
        bool found;
        uint64_t index;
    } cases[] = {
        {sorted, "banana", false, 1}, {sorted, "CHERRY", true, 1},    {sorted, "apple", true, 0},
        {sorted, "zebra", false, 2},  {QStringList(), "a", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t index = 99;
        EXPECT_EQ(isStringInSortedArray(c.list, QLatin1String(c.string), &index), c.found)
            << c.string;
        EXPECT_EQ(index, c.index) << c.string;
    }
    // integerAtIndex reads a number or the leading number of text; the string "12" gives 12.
    EXPECT_EQ(integerAtIndex({QStringLiteral("12"), 7}, 1), 7);
    EXPECT_EQ(integerAtIndex({QStringLiteral("12"), 7}, 0), 12);
    EXPECT_EQ(integerAtIndex(QVariantList(), 0), 0);

    // Lists of text, as split from "{12, 200 pt, x}": each part's leading number.
    const QStringList parts = QStringLiteral("12, 200 pt, x, -3").split(QStringLiteral(", "));
    // The fifth value is for index 4, one past the end of the four parts, and reads as 0. "x" has
    // no leading number and also reads 0.
    const int64_t expected[] = {12, 200, 0, -3, 0};
    for (uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(integerAtIndex(parts, i), expected[i]) << i;
}

TEST(Collections, IndexSetArchivesAsRanges) {
    MKIndexSet set;
    // Indexes are added out of order. The archive lists them sorted, with the run 3, 4, 5 merged
    // into "3-5".
    for (const uint64_t index : {9u, 4u, 1u, 3u, 5u})
        set.addIndex(index);
    EXPECT_EQ(archive(set), QStringLiteral("1 3-5 9"));
    EXPECT_EQ(indexSetWithArchive(QStringLiteral("1 3-5 9")), set);
    EXPECT_TRUE(set.containsIndex(4));
    EXPECT_FALSE(set.containsIndex(2));

    // The range is inclusive: adding 2 through 8 fills both gaps and joins everything into the
    // single range "1-9".
    set.addIndexesInRange(2, 8);
    EXPECT_EQ(archive(set), QStringLiteral("1-9"));
    // A range ending at UINT64_MAX must be kept intact. Adding 0 then extends the first range down
    // to 0.
    set.addIndexesInRange(UINT64_MAX - 1, UINT64_MAX);
    set.addIndex(0);
    EXPECT_EQ(archive(set), QStringLiteral("0-9 18446744073709551614-18446744073709551615"));

    // An empty set archives to empty text, and empty text reads back as an empty set rather than
    // as a failure.
    EXPECT_EQ(archive(MKIndexSet()), QString());
    EXPECT_EQ(indexSetWithArchive(QString()), MKIndexSet());
    // A dangling dash, a non-number, a reversed range, a double dash or a leading minus each make
    // the whole archive unreadable.
    for (const char* bad : {"1-", "a", "5-3", "1-2-3", "-4"})
        EXPECT_EQ(indexSetWithArchive(QLatin1String(bad)), std::nullopt) << bad;
    // A huge range is kept as one range, not as its members.
    const std::optional<MKIndexSet> huge = indexSetWithArchive(QStringLiteral("0-4000000000"));
    ASSERT_TRUE(huge.has_value());
    EXPECT_EQ(huge->ranges().size(), 1);
}

TEST(Collections, ContextAndSelectorVariants) {
    // A full 64-bit value with the top bit set checks that the context survives the trip through a
    // variant with no truncation or sign change.
    const uint64_t context = 0xFEDCBA9876543210ull;
    EXPECT_EQ(contextValue(numberWithContext(context)), context);
    EXPECT_EQ(contextValue(QVariant(QStringLiteral("x"))), 0u);
    // Only a variant made by valueWithSelector yields its selector. A plain byte array holding the
    // same text gives the fixed invalid marker instead.
    EXPECT_EQ(selectorValue(valueWithSelector("addEntry:")), QByteArray("addEntry:"));
    EXPECT_EQ(selectorValue(QVariant(QByteArray("addEntry:"))),
              QByteArray("invalidValueNotASelector"));
}
