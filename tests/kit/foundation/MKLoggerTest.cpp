/*
 * Tests the logger's own log file. Each line carries a date-time and the bundle identifier, and
 * the lines of a multi-line message after the first are written as they are. Installing over an
 * old log that has reached kSizeLimit keeps only its newer half, cut to whole lines. Logging from
 * two threads keeps lines whole and in order, and shutDown stops writing until install runs again.
 * The detail helpers are also tested: AppendWholeLine must leave no partial line after a failed
 * write, and ShortenFile must refuse small files. Each test points XDG_STATE_HOME at a temporary
 * folder and resets the logger before installing it.
 */
#include "MKLogger.h"

#include "AppInfo.h"
#include "MKMemory.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// This matches the start of a logged line: date, time to the second, the bundle identifier, then a
// space before the message.
const QRegularExpression kPrefix(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d com\\.tesslywren\\.duderud "));

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_state.isValid());
        MKLogger::sharedInstance().resetState();
        MKLogger::install();
    }
    void TearDown() override { MKLogger::sharedInstance().resetState(); }

    QString logPath() const {
        // The path is under XDG_STATE_HOME; LinesCarryDateTimeAndBundleIdentifier checks that
        // logFilePath agrees with it.
        return m_state.path() + QStringLiteral("/TesslyWren/Logs/com.tesslywren.duderud.log");
    }
    QByteArray logBytes() const { return ReadFileBytes(logPath()); }
    QStringList logLines() const {
        // SkipEmptyParts drops the empty entry after the final line feed.
        return QString::fromUtf8(logBytes()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Stands for a log file left by an earlier run.
    void writeOldLog(const QByteArray& bytes) {
        // The Logs folder may not exist yet, because the logger has not written anything at this
        // point.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath()).absolutePath()));
        ASSERT_TRUE(WriteFileBytes(logPath(), bytes));
    }

    QTemporaryDir m_state;
    // This is declared after m_state so it can use its path; being destroyed first, it restores
    // the environment before the folder goes away.
    ScopedEnv m_stateEnv{"XDG_STATE_HOME", m_state.path().toUtf8()};
};

// Lines "old line 000000 ....\n" of 64 bytes up to exactly `size` bytes.
QByteArray linesOfSize(qint64 size) {
    // Each line is 9 + 6 + 48 + 1 = 64 bytes. For example, a size of 130 gives two whole lines
    // (128 bytes) and then "ol", because truncate cuts the last line partway.
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray("old line ") + QByteArray::number(i).rightJustified(6, '0') +
                 QByteArray(48, '.') + '\n';
    bytes.truncate(size);
    return bytes;
}

// A file that accepts `budget` bytes and then fails, part way through a write.
class FailingFile : public QFile {
public:
    FailingFile(const QString& path, qint64 budget) : QFile(path), m_budget(budget) {}

protected:
    // At most the remaining budget goes through to QFile, and the budget drops by what QFile
    // actually wrote. If the request was larger than the budget, -1 is returned. A budget of 7
    // against a longer line therefore writes 7 bytes and then fails.
    qint64 writeData(const char* data, qint64 length) override {
        const qint64 part = std::min(length, m_budget);
        m_budget -= QFile::writeData(data, part);
        return part < length ? -1 : length;
    }

private:
    qint64 m_budget;
};

} // namespace

TEST_F(LoggerTest, LinesCarryDateTimeAndBundleIdentifier) {
    LogString(QStringLiteral("first message"));
    // The formatted text holds a line feed. Only the first line gets the prefix; the indented rest
    // is written as it is, which gives three lines in all.
    LogString("%s", "trace\n   frame 1");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(kPrefix.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" com.tesslywren.duderud first message")));
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" com.tesslywren.duderud trace")));
    EXPECT_EQ(lines[2], QStringLiteral("   frame 1"));
    EXPECT_EQ(MKLogger::logFilePath(), logPath());
    EXPECT_TRUE(logBytes().endsWith('\n'));
}

TEST_F(LoggerTest, LogOfFourMegabytesIsCutToWholeLinesOfItsNewerHalf) {
    struct Case {
        const char* name;
        QByteArray old;
        qint64 expectedCut;
    };
    // In every case the cut falls at the first line feed at or after the middle of the old file,
    // with the middle of its actual size used when it is over the limit. If no line feed turns up
    // within 16 KB past the middle, the cut falls exactly at the middle, even inside a line.
    const qint64 limit = MKLogger::kSizeLimit;
    const QByteArray lines = linesOfSize(limit);
    QByteArray noLineFeedNearMiddle = linesOfSize(limit);
    // The x's run from 10 bytes before the middle to 16394 bytes after it, so no line feed lies
    // within 16384 bytes past the middle.
    noLineFeedNearMiddle.replace(limit / 2 - 10, 16384 + 20, QByteArray(16384 + 20, 'x'));
    const QByteArray overLimit = linesOfSize(limit + 640);
    const Case cases[] = {
        {"at the limit", lines, lines.indexOf('\n', limit / 2) + 1},
        {"no line feed within 16 KB past the middle", noLineFeedNearMiddle, limit / 2},
        {"over the limit", overLimit, overLimit.indexOf('\n', overLimit.size() / 2) + 1},
    };
    for (const Case& c : cases) {
        // The logger is reset before each old log is written, so that install sees that file and
        // shortens it.
        MKLogger::sharedInstance().resetState();
        writeOldLog(c.old);
        MKLogger::install();
        LogString(QStringLiteral("after the cut"));
        const QByteArray now = logBytes();
        const QByteArray kept = c.old.mid(c.expectedCut);
        ASSERT_TRUE(now.startsWith(kept)) << c.name;
        const QByteArray added = now.mid(kept.size());
        EXPECT_TRUE(kPrefix.match(QString::fromUtf8(added)).hasMatch()) << c.name;
        EXPECT_TRUE(added.endsWith(" after the cut\n")) << c.name;
        // After the kept part, exactly one new line must have been added.
        EXPECT_EQ(added.count('\n'), 1) << c.name;
    }
    // This confirms that the kept part of the at-the-limit case begins with a whole line.
    EXPECT_TRUE(QByteArray(lines.mid(lines.indexOf('\n', limit / 2) + 1)).startsWith("old line"));
}

TEST_F(LoggerTest, TwoThreadsLoseNoLinesAndNeverInterleave) {
    constexpr int kLines = 10000;
    const auto writer = [](char name) {
        for (int i = 0; i < kLines; ++i)
            LogString("thread %c line %d", name, i);
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();
    const QStringList lines = logLines();
    // Every line from both threads is there, and each line must match the whole pattern, which
    // rules out two messages mixed into one line.
    ASSERT_EQ(lines.size(), 2 * kLines);
    const QRegularExpression whole(kPrefix.pattern() +
                                   QStringLiteral("thread ([AB]) line (\\d+)$"));
    int next[2] = {0, 0};
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = whole.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        // Indexing by the bool puts thread A at slot 0 and thread B at slot 1. Each thread's
        // numbers must then run from 0 upward with no gap.
        int& expected = next[m.captured(1) == QLatin1String("B")];
        ASSERT_EQ(m.captured(2).toInt(), expected);
        ++expected;
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

TEST_F(LoggerTest, NothingIsWrittenAfterShutDown) {
    LogString(QStringLiteral("before"));
    MKLogger::sharedInstance().shutDown();
    LogString(QStringLiteral("after"));
    QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" before")));

    // Installing again resumes appending to the same file, below the line written before shutDown.
    MKLogger::install();
    LogString(QStringLiteral("restarted"));
    lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" restarted")));
}

TEST_F(LoggerTest, ShutDownWhileThreadsLogLeavesWholeLinesAndStopsWriting) {
    std::atomic<int> written{0};
    const auto writer = [&written] {
        for (int i = 0; i < 3000; ++i) {
            LogString("worker line %d", i);
            ++written;
        }
    };
    std::thread a(writer);
    std::thread b(writer);
    // Spin until at least 500 lines are logged, so that shutDown comes while both threads are
    // still writing.
    while (written < 500)
        std::this_thread::yield();
    MKLogger::sharedInstance().shutDown();
    const QByteArray atShutDown = logBytes();
    a.join();
    b.join();
    // The file must not change after shutDown returns, and it must end in a line feed with every
    // line prefixed, so no partial line is left behind.
    EXPECT_EQ(logBytes(), atShutDown);
    EXPECT_TRUE(atShutDown.endsWith('\n'));
    const QStringList lines = logLines();
    EXPECT_GE(lines.size(), 500);
    for (const QString& line : lines)
        ASSERT_TRUE(kPrefix.match(line).hasMatch()) << line.toStdString();
}

TEST_F(LoggerTest, FailedWriteLeavesNoPartLineBehind) {
    const QString path = m_state.path() + QStringLiteral("/partial.log");
    ASSERT_TRUE(WriteFileBytes(path, "first line\n"));
    {
        // The braces close the file before it is read back. Unbuffered makes each write go
        // straight to writeData, so the failure shows during AppendWholeLine and not at a later
        // flush.
        FailingFile file(path, 7);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        // Only 7 bytes of the line get through, and AppendWholeLine must take them out again so
        // the file is as it was before.
        EXPECT_FALSE(detail::AppendWholeLine(file, "2026-01-01 00:00:00 id lost message\n"));
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("first line\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    // An ordinary file opened the same way then takes a whole line.
    EXPECT_TRUE(detail::AppendWholeLine(file, "next line\n"));
    file.close();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("first line\nnext line\n"));
}

TEST_F(LoggerTest, ShorteningRefusesFilesUnderEightKilobytes) {
    const QString path = m_state.path() + QStringLiteral("/small.log");
    // 8191 bytes is one byte under 8 KiB, the smallest size that is still refused.
    const QByteArray small = linesOfSize(8191);
    ASSERT_TRUE(WriteFileBytes(path, small));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_FALSE(detail::ShortenFile(file, file.size()));
    file.close();
    EXPECT_EQ(ReadFileBytes(path), small);
}
