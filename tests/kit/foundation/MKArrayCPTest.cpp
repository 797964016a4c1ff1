/*
 * Table-driven checks of MKArrayCP, an array of fixed-size payloads, each tagged with a signed
 * start position. The array always ends in a terminal entry whose start is maxCp and whose payload
 * reads as zero. The helpers build arrays from start lists and read back every start including the
 * terminal's, so each expected vector ends with maxCp. The tests pin down lookups by position,
 * shifts after an edit under each option, reads and writes past the runs, allocation growth,
 * copies and enumeration.
 */
#include "MKArrayCP.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t NF = kNotFound;

// Runs starting at `cps`, each with its index + 1 as a 32-bit payload.
std::unique_ptr<MKArrayCP> runs(const std::vector<int32_t>& cps, int32_t maxCp, uint64_t options) {
    // Inserting at index i places each run just before the terminal, so the runs keep the order of
    // cps.
    auto array = MKArrayCP::create(sizeof(uint32_t), 0, maxCp, options);
    for (size_t i = 0; i < cps.size(); ++i) {
        const uint32_t payload = uint32_t(i + 1);
        array->insertEntry(&payload, i, cps[i]);
    }
    return array;
}

// Reads count() + 1 starts, so the last element is always the terminal's start.
std::vector<int32_t> starts(const MKArrayCP& array) {
    std::vector<int32_t> result;
    for (uint64_t i = 0; i <= array.count(); ++i)
        result.push_back(array.cpAtIndex(i));
    return result;
}

// The runs {0, 10, 10} over [0, 100) serve most tables below.
const std::vector<int32_t> kShared{0, 10, 10};

} // namespace

TEST(MKArrayCP, CreationHoldsOnlyTheTerminal) {
    const auto array = MKArrayCP::create(4, 3, 100, 0);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->maxCp(), 100);
    EXPECT_EQ(array->entryLength(), 4u);
    // A request for 3 gives 10 slots and a request for 20 gives 21: one more than requested, but
    // never fewer than 10.
    EXPECT_EQ(array->allocatedCount(), 10u);
    EXPECT_EQ(MKArrayCP::create(4, 20, 100, 0)->allocatedCount(), 21u);
    EXPECT_EQ(*static_cast<const uint32_t*>(array->entryAtIndex(0)), 0u)
        << "the terminal's payload is zero";
    // A payload size of 3 is refused, while 0 is accepted and gives entries that carry only a
    // start.
    EXPECT_FALSE(MKArrayCP::create(3, 0, 100, 0));
    EXPECT_TRUE(MKArrayCP::create(0, 0, 100, 0));
}

TEST(MKArrayCP, IndexOfCpFindsTheRunHoldingAPosition) {
    struct Case {
        std::vector<int32_t> cps;
        int32_t maxCp;
        uint64_t options;
        int32_t cp;
        uint64_t expected;
    };
    // For {0, 10, 10} and cp 15, the run at index 2 covers 10 up to 100; with option 1 the first
    // run sharing start 10, index 1, answers instead.
    const Case cases[] = {
        // Runs sharing a start: the search meets the later one unless option 1 is set.
        {kShared, 100, 0, 10, 2},
        {kShared, 100, 1, 10, 1},
        {kShared, 100, 0, 15, 2},
        {kShared, 100, 1, 15, 1},
        {kShared, 100, 0, 0, 0},
        {kShared, 100, 0, 9, 0},
        // At the final position: the terminal; past it: the last run.
        {kShared, 100, 0, 100, 3},
        {kShared, 100, 0, 99, 2},
        {kShared, 100, 0, 150, 2},
        {kShared, 100, 1, 150, 1},
        // A run starting at the final position.
        {{0, 10, 20, 100}, 100, 0, 100, 4},
        {{0, 10, 20, 100}, 100, 1, 100, 3},
        {{0, 100}, 100, 0, 100, 1},
        // No runs: always 0.
        {{}, 100, 0, 5, 0},
        {{}, 100, 0, 100, 0},
        {{}, 100, 1, 150, 0},
        {{}, 100, 0, -3, 0},
        // Before the first run.
        {{5, 20}, 100, 0, 2, NF},
        {{5, 20}, 100, 1, 4, NF},
        // Positions compare as signed numbers.
        {{-10, 0}, 5, 0, -5, 0},
        {{-10, 0}, 5, 0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "runs " << testing::PrintToString(c.cps) << " max "
                                        << c.maxCp << " options " << c.options << " cp " << c.cp);
        const auto array = runs(c.cps, c.maxCp, c.options);
        int32_t actual = 0;
        // indexOfCp also reports the start of the entry it chose, which must equal cpAtIndex of
        // the expected index: maxCp for the terminal, and for kNotFound whatever cpAtIndex gives
        // past the terminal.
        EXPECT_EQ(array->indexOfCp(c.cp, &actual), c.expected);
        EXPECT_EQ(actual, array->cpAtIndex(c.expected));
    }
}

TEST(MKArrayCP, IndexOfCpSafeAnswersNotFoundOutsideTheCoveredRange) {
    struct Case {
        std::vector<int32_t> cps;
        uint64_t options;
        int32_t cp;
        uint64_t expected;
    };
    const Case cases[] = {
        {kShared, 0, 0, 0},
        {kShared, 0, 5, 0},
        {kShared, 0, 10, 2},
        {kShared, 1, 10, 1},
        {kShared, 1, 99, 1},
        {kShared, 0, 100, NF},
        {kShared, 0, 150, NF},
        {kShared, 0, -1, NF},
        {{5, 20}, 0, 5, 0},
        {{5, 20}, 0, 3, NF},
        {{5, 20}, 0, 20, 1},
        {{}, 0, 100, 0}, // equal to the first entry's start, which is the terminal's
        {{}, 0, 50, NF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "runs " << testing::PrintToString(c.cps) << " options "
                                        << c.options << " cp " << c.cp);
        // Every array here has maxCp 100, so 100 and beyond are not found, while 99 still resolves
        // to a run.
        EXPECT_EQ(runs(c.cps, 100, c.options)->indexOfCpSafe(c.cp), c.expected);
    }
}

TEST(MKArrayCP, IndexOfCpAfterFindsTheFirstEntryStartingAtOrAfterAPosition) {
    struct Case {
        std::vector<int32_t> cps;
        uint64_t options;
        int32_t cp;
        uint64_t expected;
        int32_t afterCp;
        uint64_t afterIndex;
    };
    // cp 11 lies inside the last run, so the first entry starting at or after it is the terminal
    // at index 3. For the terminal, cpAfterCp gives -1 and kNotFound.
    const Case cases[] = {
        {kShared, 0, -5, 0, 0, 0},    {kShared, 0, 5, 1, 10, 1},
        {kShared, 0, 10, 1, 10, 1}, // the first of the runs sharing the start
        {kShared, 1, 10, 1, 10, 1},   {kShared, 0, 11, 3, -1, NF}, // the terminal
        {kShared, 0, 100, 3, -1, NF}, {kShared, 0, 101, NF, -1, NF},
        {{}, 0, 50, 0, -1, NF},       {{}, 0, 100, 0, -1, NF},
        {{}, 0, 101, NF, -1, NF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "runs " << testing::PrintToString(c.cps) << " cp " << c.cp);
        const auto array = runs(c.cps, 100, c.options);
        EXPECT_EQ(array->indexOfCpAfter(c.cp), c.expected);
        uint64_t index = 0;
        EXPECT_EQ(array->cpAfterCp(c.cp, &index), c.afterCp);
        EXPECT_EQ(index, c.afterIndex);
        // A null index pointer is accepted, and the returned start is the same.
        EXPECT_EQ(array->cpAfterCp(c.cp, nullptr), c.afterCp);
    }
}

TEST(MKArrayCP, AdjustCpsAfterShiftsRunsAfterAnEdit) {
    struct Case {
        std::vector<int32_t> cps;
        uint64_t options;
        int32_t cp, delta;
        uint64_t start;
        std::vector<int32_t> expected; // run starts, then maxCp
    };
    // With cp 20 and delta -10 on {0, 10, 50}, only starts above 20 move: 50 becomes 40, and maxCp
    // 100 becomes 90.
    const Case cases[] = {
        // Runs that start at the position stay unless option 2 is set; then all of them move.
        {kShared, 0, 10, 5, NF, {0, 10, 10, 105}},
        {kShared, 1, 10, 5, NF, {0, 10, 10, 105}},
        {kShared, 2, 10, 5, NF, {0, 15, 15, 105}},
        {kShared, 3, 10, 5, NF, {0, 15, 15, 105}},
        // An edit before shared starts moves every one of them.
        {kShared, 0, 9, 5, NF, {0, 15, 15, 105}},
        {{0, 11, 11, 40}, 0, 10, 5, NF, {0, 16, 16, 45, 105}},
        {kShared, 0, -1, 3, NF, {3, 13, 13, 103}},
        // Deletions move positions down.
        {{0, 10, 50}, 0, 20, -10, NF, {0, 10, 40, 90}},
        // At the final position only option 2 moves it; past it nothing moves.
        {kShared, 0, 100, 5, NF, {0, 10, 10, 100}},
        {kShared, 2, 100, 5, NF, {0, 10, 10, 105}},
        {kShared, 2, 101, 5, NF, {0, 10, 10, 100}},
        // A delta of 0 does nothing.
        {kShared, 2, 0, 0, NF, {0, 10, 10, 100}},
        // A given start index: entries before it stay even when they are at or past the threshold.
        {{0, 10, 20, 30}, 0, 5, 5, 2, {0, 10, 25, 35, 105}},
        // ... and the walk back stops at the first entry below the threshold.
        {{0, 10, 20, 30}, 0, 25, 5, 0, {0, 10, 20, 35, 105}},
        // No runs: the final position alone.
        {{}, 0, 50, 7, NF, {107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "runs " << testing::PrintToString(c.cps) << " options "
                                        << c.options << " cp " << c.cp << " delta " << c.delta);
        const auto array = runs(c.cps, 100, c.options);
        array->adjustCpsAfter(c.cp, c.delta, c.start);
        EXPECT_EQ(starts(*array), c.expected);
        // Payloads are checked by index because shifts change only starts, never the order of
        // entries.
        for (uint64_t i = 0; i < array->count(); ++i)
            EXPECT_EQ(*static_cast<const uint32_t*>(array->entryAtIndex(i)), i + 1)
                << "payloads stay with their runs";
    }
}

TEST(MKArrayCP, ReadsPastTheRunsGiveTheLastRunTheTerminalOrZeroes) {
    const auto array = runs({0, 10, 20}, 100, 0);
    EXPECT_EQ(array->cpAtIndex(3), 100);
    // Index 4 is past the terminal at 3, and cpAtIndex answers it with -1.
    EXPECT_EQ(array->cpAtIndex(4), -1);
    // entryAtIndex past the end points at the last run, index 2, not at the terminal.
    EXPECT_EQ(array->entryAtIndex(99), array->entryAtIndex(2));
    uint32_t buffer = 77;
    EXPECT_EQ(array->cpGetEntry(&buffer, 1), 10);
    EXPECT_EQ(buffer, 2u);
    // On the terminal, cpGetEntry copies its zero payload and answers 0 rather than maxCp 100.
    EXPECT_EQ(array->cpGetEntry(&buffer, 3), 0);
    EXPECT_EQ(buffer, 0u);
    buffer = 77;
    // getEntry past the end zeroes the buffer instead of copying the last run.
    array->getEntry(&buffer, 9);
    EXPECT_EQ(buffer, 0u);
    EXPECT_EQ(array->cpGetEntry(nullptr, 2), 20);
}

TEST(MKArrayCP, InsertionsStayBeforeTheTerminal) {
    auto array = runs({0, 10}, 100, 0);
    const uint32_t payload = 9;
    // Index 3 would be past the terminal at 2, so it is refused; index 2 puts the run just before
    // the terminal.
    EXPECT_FALSE(array->insertEntry(&payload, 3, 50));
    EXPECT_TRUE(array->insertEntry(&payload, 2, 50));
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 10, 50, 100}));

    EXPECT_TRUE(array->insertEntries(0, 3));
    // Inserting 0 entries succeeds at the terminal's index 3, while 2 entries at index 4, past it,
    // are refused.
    EXPECT_FALSE(array->insertEntries(2, 4));
    // Opens two slots at index 1, pushing runs 10 and 50 to indices 3 and 4 and the terminal to 5.
    ASSERT_TRUE(array->insertEntries(2, 1));
    array->replaceCp(4, 1);
    array->replaceCp(6, 2);
    const uint32_t four = 4;
    array->replaceEntryAtIndex(1, &four);
    array->replaceEntryAtIndex(2, &four);
    // Index 5 is the terminal, so its start and maxCp become 120; index 6 is past it.
    array->replaceCp(120, 5);
    array->replaceCp(130, 6); // past the terminal: nothing
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 4, 6, 10, 50, 120}));
    EXPECT_EQ(array->maxCp(), 120);
    uint32_t read = 0;
    array->getEntry(&read, 2);
    EXPECT_EQ(read, 4u);
    array->getEntry(&read, 3);
    EXPECT_EQ(read, 2u) << "the run that was at index 1 moved up by two";
}

TEST(MKArrayCP, BulkInsertionGrowsByTheShortfallWhenThatIsLarger) {
    auto array = MKArrayCP::create(4, 0, 100, 0);
    ASSERT_EQ(array->allocatedCount(), 10u);
    // 30 runs plus the terminal need 31 slots, 21 more than the 10 allocated. That shortfall
    // exceeds both a quarter of the allocation and the floor of ten, so the allocation grows by
    // exactly 21.
    ASSERT_TRUE(array->insertEntries(30, 0));
    EXPECT_EQ(array->allocatedCount(), 31u) << "10 + max(10 / 4, 10, 21)";
    EXPECT_EQ(array->count(), 30u);
    EXPECT_EQ(array->maxCp(), 100);
}

TEST(MKArrayCP, DeletionsNeverRemoveTheTerminal) {
    auto array = runs({0, 10, 20, 30}, 100, 0);
    // Only the two runs from index 2 exist, 20 and 30, so the count of 10 is clipped before the
    // terminal.
    array->deleteEntries(10, 2);
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 10, 100}));
    // Index 2 is now the terminal, so this deletion and one starting at 7 change nothing.
    array->deleteEntryAtIndex(2);
    array->deleteEntries(3, 7);
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 10, 100}));
    array->deleteEntryAtIndex(0);
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{10, 100}));
    array->deleteAllEntries();
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{100}));
    EXPECT_EQ(*static_cast<const uint32_t*>(array->entryAtIndex(0)), 0u);
}

TEST(MKArrayCP, SetCountMakesANewTerminal) {
    auto array = runs({0, 10, 20, 30}, 100, 0);
    array->setCount(5, 60);
    EXPECT_EQ(array->count(), 4u) << "more than the count: nothing";
    // A smaller count cuts the runs and makes the given position the new terminal's start.
    array->setCount(2, 15);
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 10, 15}));
    // Called with only a count, the terminal's start stays at 15.
    array->setCount(1);
    EXPECT_EQ(starts(*array), (std::vector<int32_t>{0, 15}));
    uint32_t payload = 5;
    // setMaxCp moves the terminal's start, and its payload still reads as zero.
    array->setMaxCp(40);
    EXPECT_EQ(array->cpGetEntry(&payload, 1), 0);
    EXPECT_EQ(array->maxCp(), 40);
}

TEST(MKArrayCP, CopiesKeepEntriesOptionsAndTheTerminal) {
    const auto array = runs({0, 10, 10}, 100, 3);
    const auto copy = array->copy();
    ASSERT_TRUE(copy);
    // Shifting the original after copying shows that the copy has its own storage.
    array->adjustCpsAfter(0, 1, NF);
    EXPECT_EQ(starts(*copy), (std::vector<int32_t>{0, 10, 10, 100}));
    EXPECT_EQ(copy->options(), 3u);
    // The copy keeps option bit 1, so the shared start 10 resolves to the first run.
    EXPECT_EQ(copy->indexOfCp(10), 1u);

    auto target = runs({5}, 50, 0);
    // copyEntries refuses a source with another payload size, a count of 0, and a count of 5, more
    // than the four entries the source holds.
    EXPECT_FALSE(target->copyEntries(*MKArrayCP::create(8, 0, 10, 0), 1));
    EXPECT_FALSE(target->copyEntries(*copy, 0));
    EXPECT_FALSE(target->copyEntries(*copy, 5));
    // The count includes the terminal: copying 3 entries yields runs 0 and 10, and the third
    // copied entry, with start 10, becomes the terminal.
    ASSERT_TRUE(target->copyEntries(*copy, 3));
    EXPECT_EQ(starts(*target), (std::vector<int32_t>{0, 10, 10}));
    // Past the end, entryAtIndex gives the last run, the one with payload 2.
    EXPECT_EQ(*static_cast<const uint32_t*>(target->entryAtIndex(5)), 2u);
}

TEST(MKArrayCP, EnumerationVisitsRunsButNotTheTerminal) {
    const auto array = runs({0, 10, 20}, 100, 0);
    std::vector<std::pair<int32_t, uint32_t>> seen;
    array->enumerateEntriesAndCPsUsingBlock([&](int32_t cp, void* payload, uint64_t, bool& stop) {
        seen.emplace_back(cp, *static_cast<uint32_t*>(payload));
        // Setting stop at the run at 10 keeps the third run out; the terminal is never visited.
        stop = cp == 10;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, uint32_t>>{{0, 1}, {10, 2}}));

    // With a payload size of 0, the block receives a null payload pointer.
    const auto bare = MKArrayCP::create(0, 0, 100, 0);
    bare->insertEntry(nullptr, 0, 3);
    bare->enumerateEntriesAndCPsUsingBlock(
        [](int32_t, void* payload, uint64_t, bool&) { EXPECT_EQ(payload, nullptr); });
}

TEST(MKArrayCP, PayloadsOfEightByteMultiplesAreAligned) {
    const auto array = MKArrayCP::create(sizeof(void*), 0, 100, 0);
    for (int32_t i = 0; i < 30; ++i) {
        void* const pointer = array.get();
        // Each payload is the array's own address, so the check below also shows the bytes survive
        // the growths of 30 insertions.
        ASSERT_TRUE(array->insertEntry(&pointer, uint64_t(i), i));
    }
    for (uint64_t i = 0; i < array->count(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array->entryAtIndex(i)) % alignof(void*), 0u);
        EXPECT_EQ(*static_cast<void**>(array->entryAtIndex(i)), array.get());
        EXPECT_EQ(array->cpAtIndex(i), int32_t(i));
    }
}
