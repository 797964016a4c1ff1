/*
 * Checks MKArray, a growable block of fixed-size entries addressed by index. Entries are read
 * through memcpy-based helpers. The tests cover creation limits, out-of-range reads and writes,
 * insertion and deletion shifting the tail, setCount reusing bytes, the growth rule, copies,
 * enumeration, the Shell sort's exact comparison order and the SortDynamicArray function. A child
 * process with a capped address space checks how a failed growth is reported.
 */
#include "MKArray.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int32_t valueAt(const MKArray& array, uint64_t index) {
    int32_t value = 0;
    // memcpy reads the value without requiring the entry pointer to be aligned for int32_t.
    std::memcpy(&value, array.entryAtIndex(index), sizeof value);
    return value;
}

std::vector<int32_t> values(const MKArray& array) {
    std::vector<int32_t> result;
    for (uint64_t i = 0; i < array.count(); ++i)
        result.push_back(valueAt(array, i));
    return result;
}

std::unique_ptr<MKArray> arrayOf(const std::vector<int32_t>& items) {
    auto array = MKArray::create(sizeof(int32_t));
    for (const int32_t item : items)
        array->addEntry(&item);
    return array;
}

} // namespace

TEST(MKArray, CreationRefusesBadEntrySizesAndRaisesSmallAllocations) {
    struct Case {
        uint64_t entrySize, allocation;
        bool useAll, made;
        uint64_t allocated, count;
    };
    // Sizes 0 and 5 are refused. Without useAll, allocations below 10 are raised to 10. With
    // useAll the allocation is kept as asked and the count equals it, and an allocation of 0 is
    // refused.
    const Case cases[] = {
        {0, 20, false, false, 0, 0},  {5, 20, false, false, 0, 0}, {4, 3, false, true, 10, 0},
        {4, 25, false, true, 25, 0},  {4, 0, true, false, 0, 0},   {4, 3, true, true, 3, 3},
        {72, 25, true, true, 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.entrySize << " allocation " << c.allocation
                                        << " useAll " << c.useAll);
        const auto array = MKArray::create(c.entrySize, c.allocation, c.useAll);
        ASSERT_EQ(array != nullptr, c.made);
        if (!array)
            continue;
        EXPECT_EQ(array->allocatedCount(), c.allocated);
        EXPECT_EQ(array->count(), c.count);
        EXPECT_EQ(array->entryLength(), c.entrySize);
    }
}

TEST(MKArray, ReadsOutOfRangeGiveTheLastEntryOrZeroesAndWritesDoNothing) {
    auto array = arrayOf({11, 22, 33});
    // Reading past the end gives the last entry's address, but getEntry zeroes the buffer instead.
    EXPECT_EQ(valueAt(*array, 99), 33);
    int32_t buffer = -1;
    array->getEntry(&buffer, 99);
    EXPECT_EQ(buffer, 0);
    array->getEntry(&buffer, 1);
    EXPECT_EQ(buffer, 22);

    const int32_t extra = 44;
    // Insertion at 4, past the count of 3, is refused, and replacing or deleting at 3 is ignored.
    EXPECT_FALSE(array->insertEntry(&extra, 4));
    array->replaceEntryAtIndex(3, &extra);
    array->deleteEntryAtIndex(3);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{11, 22, 33}));
    EXPECT_EQ(array->firstEntry(), array->entryAtIndex(0));
    EXPECT_EQ(array->lastEntry(), array->entryAtIndex(2));

    array->deleteAllEntries();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->firstEntry(), nullptr);
    EXPECT_EQ(array->lastEntry(), nullptr);
    EXPECT_NE(array->entryAtIndex(0), nullptr) << "the storage stays";
}

TEST(MKArray, InsertionAndDeletionMoveTheTail) {
    auto array = arrayOf({1, 2, 3});
    const int32_t zero = 0;
    const int32_t half = 15;
    EXPECT_TRUE(array->insertEntry(&zero, 0));
    EXPECT_TRUE(array->insertEntry(&half, 2));
    // Inserting at the count appends.
    EXPECT_TRUE(array->insertEntry(&half, array->count()));
    EXPECT_EQ(values(*array), (std::vector<int32_t>{0, 1, 15, 2, 3, 15}));
    array->deleteEntryAtIndex(2);
    array->deleteEntryAtIndex(0);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{1, 2, 3, 15}));
    const int32_t nine = 9;
    array->replaceEntryAtIndex(3, &nine);
    EXPECT_EQ(array->addEntry(&nine), 4u);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{1, 2, 3, 9, 9}));
}

TEST(MKArray, SetCountKeepsTheBytesOfEntriesComingBackIntoUse) {
    auto array = arrayOf({1, 2, 3, 4});
    array->setCount(2);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{1, 2}));
    // Growing back within the allocation shows the old bytes 3 and 4 again.
    array->setCount(4);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{1, 2, 3, 4}));
    // The count stops at allocatedCount instead of growing the block.
    array->setCount(1000);
    EXPECT_EQ(array->count(), array->allocatedCount());
}

TEST(MKArray, GrowthAddsAQuarterOfTheAllocationButAtLeastTenEntries) {
    auto array = MKArray::create(sizeof(int32_t));
    std::vector<uint64_t> allocations{array->allocatedCount()};
    for (int32_t i = 0; i < 80; ++i) {
        ASSERT_EQ(array->addEntry(&i), uint64_t(i));
        if (array->allocatedCount() != allocations.back())
            allocations.push_back(array->allocatedCount());
    }
    // Each growth adds the larger of a quarter of the allocation and ten: 40 to 50, 50 to 62 (12),
    // 62 to 77 (15), 77 to 96 (19).
    EXPECT_EQ(allocations, (std::vector<uint64_t>{10, 20, 30, 40, 50, 62, 77, 96}));
    for (int32_t i = 0; i < 80; ++i)
        ASSERT_EQ(valueAt(*array, i), i) << "entries survive every move of the block";
}

TEST(MKArray, CopiesAreIndependentAndKeepTheAllocation) {
    auto array = arrayOf({5, 6, 7});
    const auto copy = array->copy();
    ASSERT_TRUE(copy);
    const int32_t eight = 8;
    array->replaceEntryAtIndex(0, &eight);
    EXPECT_EQ(values(*copy), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(copy->allocatedCount(), array->allocatedCount());
    EXPECT_EQ(copy->entryLength(), array->entryLength());
}

TEST(MKArray, CopyEntriesSetsTheCountAndGrowsWhenItMust) {
    std::vector<int32_t> source(25);
    for (int32_t i = 0; i < 25; ++i)
        source[i] = 100 + i;
    auto array = arrayOf({1, 2});
    // copyEntries replaces the contents and sets the count to the number copied; 25 exceeds the
    // allocation of 10 and forces growth.
    ASSERT_TRUE(array->copyEntries(source.data(), 3));
    EXPECT_EQ(values(*array), (std::vector<int32_t>{100, 101, 102}));
    ASSERT_TRUE(array->copyEntries(source.data(), 25));
    EXPECT_EQ(values(*array), source);
    // From its own storage: the first entries are what they were.
    ASSERT_TRUE(array->copyEntries(array->entryAtIndex(0), 2));
    EXPECT_EQ(values(*array), (std::vector<int32_t>{100, 101}));
}

TEST(MKArray, EnumerationVisitsEntriesInOrderUntilStopped) {
    auto array = arrayOf({4, 5, 6, 7});
    std::vector<std::pair<int32_t, uint64_t>> seen;
    array->enumerateEntriesUsingBlock([&](void* entry, uint64_t index, bool& stop) {
        seen.emplace_back(*static_cast<int32_t*>(entry), index);
        stop = index == 2;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, uint64_t>>{{4, 0}, {5, 1}, {6, 2}}));
}

TEST(MKArray, ShellSortComparesWithGapsOfPowersOfTwoLessOne) {
    struct Case {
        std::vector<int32_t> input;
        std::vector<std::pair<int32_t, int32_t>> comparisons;
    };
    // Count 3: gap 1 only. Count 4: gap 3, then 1; a swap steps back by the gap.
    const Case cases[] = {
        {{3, 1, 2}, {{3, 1}, {3, 2}, {1, 2}}},
        {{4, 3, 2, 1}, {{4, 1}, {1, 3}, {3, 2}, {1, 2}, {3, 4}}},
        {{1}, {}},
    };
    // With {4, 3, 2, 1}, gap 3 compares 4 with 1 and swaps them, giving {1, 3, 2, 4}. Gap 1 then
    // compares 1 and 3, swaps 3 and 2, steps back to compare 1 and 2, and ends with 3 and 4.
    for (const Case& c : cases) {
        auto array = arrayOf(c.input);
        std::vector<std::pair<int32_t, int32_t>> seen;
        int context = 0;
        array->sortEntriesWithContext(&context, [&](const void* a, const void* b, void* ctx) {
            EXPECT_EQ(ctx, &context);
            const int32_t x = *static_cast<const int32_t*>(a);
            const int32_t y = *static_cast<const int32_t*>(b);
            seen.emplace_back(x, y);
            // A positive answer makes the sort swap the pair.
            return x > y ? 1 : -1;
        });
        EXPECT_EQ(seen, c.comparisons);
        std::vector<int32_t> sorted = c.input;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(values(*array), sorted);
    }
}

TEST(MKArray, ShellSortOrdersLargeArrays) {
    std::mt19937 random(7);
    std::vector<int32_t> input(1000);
    for (int32_t& v : input)
        v = int32_t(random() % 500);
    auto array = arrayOf(input);
    array->sortEntriesWithContext(nullptr, [](const void* a, const void* b, void*) {
        // Answers 0 rather than a negative value when no swap is needed, equal values included.
        return *static_cast<const int32_t*>(a) > *static_cast<const int32_t*>(b) ? 1 : 0;
    });
    std::sort(input.begin(), input.end());
    EXPECT_EQ(values(*array), input);
}

TEST(MKArray, SortDynamicArraySwapsWhenTheFunctionAnswersNonZero) {
    auto array = arrayOf({2, 9, 4, 7});
    const auto descending = [](const void* a, const void* b, void* context) -> uint8_t {
        ++*static_cast<int*>(context);
        // SortDynamicArray swaps on any non-zero answer, here 2, and passes the context through to
        // count the calls.
        return *static_cast<const int32_t*>(a) < *static_cast<const int32_t*>(b) ? 2 : 0;
    };
    int calls = 0;
    SortDynamicArray(*array, descending, &calls);
    EXPECT_EQ(values(*array), (std::vector<int32_t>{9, 7, 4, 2}));
    EXPECT_GT(calls, 0);
}

// Runs in a child process whose address space is capped just above what it
// uses, so that the next growth of a large array cannot be satisfied.
TEST(MKArrayDeathTest, FailedGrowthIsLoggedAndRefusesTheInsertion) {
    // The threadsafe style re-executes the test binary for the child, so the lowered limit affects
    // only the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr uint64_t kEntry = 4 << 20;
    const auto growPastTheLimit = [] {
        auto array = MKArray::create(kEntry, 10);
        std::vector<uint8_t> bytes(kEntry, 7);
        for (int i = 0; i < 10; ++i)
            array->addEntry(bytes.data());
        QFile statm("/proc/self/statm");
        statm.open(QIODevice::ReadOnly);
        const uint64_t pages = statm.readAll().split(' ').value(0).toULongLong();
        // The first field of statm is the program's total size in pages. Capping the address space
        // 32 MiB above it leaves no room for the next growth from 10 to 20 entries of 4 MiB.
        const rlim_t limit = pages * uint64_t(sysconf(_SC_PAGESIZE)) + (32 << 20);
        const rlimit capped{limit, limit};
        setrlimit(RLIMIT_AS, &capped);
        bytes[0] = 9;
        // The insertion must answer kNotFound and leave the count, the allocation and the last
        // entry's bytes (7, not the new 9) unchanged.
        const bool refused = array->addEntry(bytes.data()) == kNotFound;
        const bool kept = array->count() == 10 && array->allocatedCount() == 10 &&
                          static_cast<uint8_t*>(array->lastEntry())[0] == 7;
        // _Exit skips destructors and exit handlers, so the result reaches the parent only as the
        // exit code.
        std::_Exit(refused && kept ? 0 : 1);
    };
    // The logged 83886080 bytes is 20 entries of 4 MiB, the size after a growth of ten entries.
    EXPECT_EXIT(growPastTheLimit(), testing::ExitedWithCode(0),
                "Allocation failed for 83886080 bytes\\.");
}
