/*
 * Tests the memory and logging helpers: plain and cleared allocation, what a failed allocation
 * logs, messages with percent signs, exception logging, the log line prefix and per-thread
 * storage. CapturedLog installs a sink that collects each logged message into its list while the
 * object lives, and sets the sink back to null when destroyed, so each test reads exactly what
 * LogString passed on during that test.
 */
#include "MKMemory.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {
// Captures what LogString hands on for the life of the object.
struct CapturedLog {
    QStringList lines;
    // The sink takes this mutex before appending, so messages logged from several threads at once
    // don't race on lines.
    std::mutex mutex;
    CapturedLog() {
        SetLogSink([this](const QString& m) {
            std::lock_guard lock(mutex);
            lines << m;
        });
    }
    ~CapturedLog() { SetLogSink(nullptr); }
};
} // namespace

TEST(Memory, AllocationsSucceedAndClearedBlocksAreZero) {
    auto* block = static_cast<unsigned char*>(AllocateAndClearMemory(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], 0);
    std::free(block);
    void* raw = AllocateMemory(16);
    ASSERT_NE(raw, nullptr);
    std::free(raw);
}

TEST(Memory, FailedAllocationLogsSizeAndBacktraceAndAnswersNull) {
    CapturedLog log;
    // Half the largest 64-bit value is far beyond what the process can get, so both calls must
    // fail and answer null; two failures each logging a size line plus backtrace lines give at
    // least four lines.
    const uint64_t huge = std::numeric_limits<uint64_t>::max() / 2;
    EXPECT_EQ(AllocateMemory(huge), nullptr);
    EXPECT_EQ(AllocateAndClearMemory(huge), nullptr);
    ASSERT_GE(log.lines.size(), 4);
    EXPECT_EQ(log.lines[0], QString("Allocation failed for %1 bytes.").arg(huge));
    // Backtrace lines follow the size line, indented by three spaces and each ending in its own
    // newline.
    EXPECT_TRUE(log.lines[1].startsWith("   ")) << log.lines[1].toStdString();
    EXPECT_TRUE(log.lines[1].endsWith('\n'));
}

TEST(Memory, PercentSignInAMessageArrivesUnchanged) {
    CapturedLog log;
    // Once as a bare message and once through a "%s" format, the percent signs in the text must
    // come out untouched rather than be read as format directives.
    LogString(QStringLiteral("100% of %d days"));
    LogString("%s", "50% done");
    EXPECT_EQ(log.lines, (QStringList{"100% of %d days", "50% done"}));
}

TEST(Memory, LogExceptionFormsForExceptionsAndPlainObjects) {
    CapturedLog log;
    LogException(QStringLiteral("a plain string"), "Image lock failed");
    LogException(std::runtime_error("bad state"), "Image lock failed");
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines[0], "Image lock failed: a plain string");
    // For a std::exception the context and what() share the first line and the stack symbols
    // follow one per line, while a plain object gives just "context: text".
    const QStringList parts = log.lines[1].split('\n');
    EXPECT_EQ(parts[0], "Image lock failed: bad state");
    EXPECT_GT(parts.size(), 2) << "the stack symbols follow on lines of their own";
}

TEST(Memory, LinePrefixHasDateTimeAndBundleIdentifier) {
    // The prefix is a date, a time, the program's bundle identifier and a single trailing space.
    const QString prefix = LogLinePrefix();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d com\.tesslywren\.duderud $)")
                    .match(prefix)
                    .hasMatch())
        << prefix.toStdString();
}

TEST(Memory, ThreadStorageIsPerThreadAndStable) {
    uint8_t* mine = GetMKThreadStorage();
    EXPECT_EQ(mine, GetMKThreadStorage());
    mine[0] = 1;
    uint8_t* other = nullptr;
    uint8_t otherFirst = 0xff;
    std::thread t([&] {
        other = GetMKThreadStorage();
        // ORing the first four bytes gives zero only if all four are zero, so a new thread's
        // storage starts cleared and the 1 written to mine[0] is not seen there.
        otherFirst = other[0] | other[1] | other[2] | other[3];
    });
    t.join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(otherFirst, 0);
    // Set back to zero so later tests on this thread find the storage cleared again.
    mine[0] = 0;
}
