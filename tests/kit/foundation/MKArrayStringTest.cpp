/*
 * Checks MKArrayString, an array whose entries pair a QString with a fixed-size payload. The
 * helpers build arrays whose payload is each string's position, so the tests can see payloads move
 * with their strings when entries are sorted, replaced, deleted or copied. The tests cover
 * case-insensitive search with an insertion point, sorted insertion, out-of-range reads,
 * replacement rules, sorting with and without a routine, independent copies and enumeration.
 */
#include "MKArrayString.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList strings(const MKArrayString& array) {
    QStringList result;
    for (uint64_t i = 0; i < array.count(); ++i)
        result << array.stringAtIndex(i);
    return result;
}

// addEntry appends, so payload i goes with items[i].
std::unique_ptr<MKArrayString> arrayOf(const QStringList& items) {
    auto array = MKArrayString::create(sizeof(int32_t));
    for (int32_t i = 0; i < items.size(); ++i)
        array->addEntry(&i, items[i]);
    return array;
}

int32_t payloadAt(MKArrayString& array, uint64_t index) {
    return *static_cast<int32_t*>(array.entryAtIndex(index));
}

} // namespace

TEST(MKArrayString, CreationRefusesOddPayloadSizes) {
    // A payload size of 3 is refused; 0 gives entries with no payload.
    EXPECT_FALSE(MKArrayString::create(3));
    const auto bare = MKArrayString::create(0, 4);
    ASSERT_TRUE(bare);
    // The requested allocation of 4 is raised to 10.
    EXPECT_EQ(bare->allocatedCount(), 10u);
    EXPECT_EQ(bare->entryLength(), 0u);
    EXPECT_EQ(bare->entryAtIndex(0), nullptr) << "no payload, no pointer";
}

TEST(MKArrayString, FindStringIgnoresCaseAndGivesTheInsertionPoint) {
    struct Case {
        QStringList items;
        bool sorted;
        QString wanted;
        bool found;
        uint64_t index;
    };
    // In sorted mode a miss reports where the string would go: banana between apple and cherry
    // gives 1. Empty and null strings give kNotFound. Unsorted search goes entry by entry, passes
    // the null entry to match Apple at 2, and reports the count, 3, on a miss.
    const Case cases[] = {
        {{"apple", "cherry"}, true, "banana", false, 1},
        {{"apple", "cherry"}, true, "CHERRY", true, 1},
        {{"apple", "cherry"}, true, "zebra", false, 2},
        {{"apple", "cherry"}, true, "Aardvark", false, 0},
        {{"apple", "cherry"}, true, "", false, kNotFound},
        {{"apple", "cherry"}, true, QString(), false, kNotFound},
        {{"pear", QString(), "Apple"}, false, "apple", true, 2},
        {{"pear", QString(), "Apple"}, false, "fig", false, 3},
        {{}, true, "fig", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        const auto array = arrayOf(c.items);
        uint64_t index = 99;
        EXPECT_EQ(array->findString(c.wanted, c.sorted, &index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST(MKArrayString, SortedInsertionKeepsTheOrder) {
    auto array = MKArrayString::create(0);
    for (const char* word : {"melon", "Apple", "kiwi", "banana", "Zucchini", "cherry"})
        ASSERT_TRUE(array->insertEntry(nullptr, word));
    EXPECT_EQ(strings(*array),
              (QStringList{"Apple", "banana", "cherry", "kiwi", "melon", "Zucchini"}));
    EXPECT_FALSE(array->insertEntry(nullptr, QString())) << "a null string has no place";
}

TEST(MKArrayString, EntriesOwnTheirStringsThroughGrowthAndDeletion) {
    auto array = MKArrayString::create(sizeof(int32_t));
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_EQ(array->addEntry(&i, QString::number(i * 7)), uint64_t(i));
    array->deleteEntryAtIndex(0);
    // Index 99 is out of range and ignored, leaving 39 entries.
    array->deleteEntryAtIndex(99);
    ASSERT_EQ(array->count(), 39u);
    for (int32_t i = 0; i < 39; ++i) {
        int32_t payload = -1;
        ASSERT_EQ(array->stringAndEntry(&payload, uint64_t(i)), QString::number((i + 1) * 7));
        ASSERT_EQ(payload, i + 1);
    }
    int32_t payload = -1;
    // At index 39, one past the end, the string is null and the payload is zeroed, while
    // entryAtIndex past the end still points at the last payload.
    EXPECT_TRUE(array->stringAndEntry(&payload, 39).isNull());
    EXPECT_EQ(payload, 0);
    EXPECT_EQ(payloadAt(*array, 500), 39) << "past the end: the last entry";
    array->deleteAllEntries();
    EXPECT_EQ(array->count(), 0u);
}

TEST(MKArrayString, ReplaceEntryDeletesAppendsOrReplaces) {
    auto array = arrayOf({"a", "b", "c"});
    const int32_t nine = 9;
    EXPECT_TRUE(array->replaceEntry(&nine, "B", 1));
    EXPECT_EQ(payloadAt(*array, 1), 9);
    // Index 3, equal to the count, appends; index 5, beyond it, is refused.
    EXPECT_TRUE(array->replaceEntry(nullptr, "d", 3));
    EXPECT_FALSE(array->replaceEntry(nullptr, "e", 5));
    // A null string removes the entry, so B with payload 9 moves to index 0.
    EXPECT_TRUE(array->replaceEntry(nullptr, QString(), 0));
    EXPECT_EQ(strings(*array), (QStringList{"B", "c", "d"}));
    EXPECT_EQ(payloadAt(*array, 0), 9) << "a null payload pointer keeps the old payload";

    array->replaceEntryAtIndex(2, &nine);
    EXPECT_EQ(payloadAt(*array, 2), 9);
    // The entry inserted here at index 0 has a null string.
    EXPECT_TRUE(array->insertEntry(&nine, 0));
    EXPECT_TRUE(array->stringAtIndex(0).isNull());
    // Given only a payload, addEntry appends at index 4.
    EXPECT_EQ(array->addEntry(&nine), 4u);
}

TEST(MKArrayString, SortWithoutARoutineIsAscendingIgnoringCase) {
    auto array = arrayOf({"pear", "Fig", QString(), "apple", "Date"});
    // The null string sorts first, and the rest follow in case-insensitive ascending order.
    array->sortStringEntriesWithContext(nullptr, nullptr);
    EXPECT_EQ(strings(*array), (QStringList{QString(), "apple", "Date", "Fig", "pear"}));
    EXPECT_EQ(payloadAt(*array, 1), 3) << "payloads travel with their strings";
}

TEST(MKArrayString, SortWithARoutineSeesStringsPayloadsAndContext) {
    auto array = arrayOf({"a", "b", "c", "d"});
    int context = 0;
    // Descending by payload.
    array->sortStringEntriesWithContext(
        &context, [&](const QString&, const void* pa, const QString&, const void* pb, void* c) {
            EXPECT_EQ(c, &context);
            return *static_cast<const int32_t*>(pa) < *static_cast<const int32_t*>(pb) ? 1 : -1;
        });
    EXPECT_EQ(strings(*array), (QStringList{"d", "c", "b", "a"}));
}

TEST(MKArrayString, CopiesHoldTheirOwnStrings) {
    auto array = arrayOf({"one", "two"});
    const auto copy = array->copy();
    ASSERT_TRUE(copy);
    // Changing and clearing the original leaves the copy's strings as they were.
    array->replaceEntry(nullptr, "uno", 0);
    array->deleteAllEntries();
    EXPECT_EQ(strings(*copy), (QStringList{"one", "two"}));
    EXPECT_EQ(copy->allocatedCount(), array->allocatedCount());

    auto target = arrayOf({"x", "y", "z"});
    // Refuses 3 entries from a two-entry source, and also a copy from an array created with
    // payload size 0.
    EXPECT_FALSE(target->copyEntries(*copy, 3));
    EXPECT_FALSE(target->copyEntries(*MKArrayString::create(0), 0));
    ASSERT_TRUE(target->copyEntries(*copy, 1));
    EXPECT_EQ(strings(*target), QStringList{"one"});
    // Copying 0 entries from itself succeeds and empties the target.
    ASSERT_TRUE(target->copyEntries(*target, 0));
    EXPECT_EQ(target->count(), 0u);
}

TEST(MKArrayString, EnumerationGivesStringsPayloadsAndStops) {
    auto array = arrayOf({"a", "b", "c"});
    QStringList seen;
    array->enumerateEntriesAndStringsUsingBlock(
        [&](const QString& s, void* payload, uint64_t index, bool& stop) {
            seen << s + QString::number(*static_cast<int32_t*>(payload));
            stop = index == 1;
        });
    EXPECT_EQ(seen, (QStringList{"a0", "b1"}));
}
