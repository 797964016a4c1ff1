/*
 * Runs MKAsyncOperation subclasses in two ways: a recording subclass on a private thread pool, and
 * a bare subclass called directly. The fixture points the log sink at a mutex-guarded list in
 * SetUp and takes it away in TearDown, so lines logged from a pool thread can be read back
 * afterwards. RecordingOperation samples the base's state flags from inside performOperation and
 * operationFinished, and each test checks those samples only after the pool has finished.
 */
#include "MKAsyncOperation.h"
#include "MKMemory.h"

#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Runs a given piece of work and records what the hook heard and whether
// the operation reported itself executing while the work ran.
class RecordingOperation : public MKAsyncOperation {
public:
    explicit RecordingOperation(std::function<bool()> work) : m_work(std::move(work)) {
        // The operation lives on the test's stack, so the pool must not delete it once it has run.
        setAutoDelete(false);
    }
    bool performOperation() override {
        // Sampled on the pool thread while the work runs: executing, and not yet finished.
        m_executingDuringWork = isExecuting() && !isFinished();
        return m_work();
    }
    void operationFinished(bool success) override {
        m_finishedWith = success ? 1 : 0;
        m_finishedAfterWork = isFinished();
    }

    std::function<bool()> m_work;
    bool m_executingDuringWork = false;
    bool m_finishedAfterWork = false;
    // Stays -1 until the hook runs, so "never heard" is told apart from "heard false" (0).
    int m_finishedWith = -1;
};

class MKAsyncOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is called from the pool thread while the test thread may read the list, so both
        // sides take the same mutex.
        SetLogSink([this](const QString& message) {
            QMutexLocker lock(&m_mutex);
            m_log << message;
        });
    }
    // Taken away so that a later test's log lines never reach this fixture once it is destroyed.
    void TearDown() override { SetLogSink(nullptr); }

    QStringList log() {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }
    void runOnPool(RecordingOperation& operation) {
        QThreadPool pool;
        pool.start(&operation);
        ASSERT_TRUE(pool.waitForDone(10000));
    }

    QMutex m_mutex;
    QStringList m_log;
};

TEST_F(MKAsyncOperationTest, BaseOperationFailsQuietlyAndCountsAsFinishedBeforeStarting) {
    struct Plain : MKAsyncOperation {
        int heard = -1;
        // With performOperation left as the base has it, run() reports false to the hook;
        // assigning the bool stores 0 or 1.
        void operationFinished(bool success) override { heard = success; }
    } plain;
    EXPECT_TRUE(plain.isFinished());
    EXPECT_FALSE(plain.isExecuting());
    EXPECT_FALSE(plain.isConcurrent());
    plain.run();
    EXPECT_EQ(plain.heard, 0);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(MKAsyncOperationTest, WorkOnAPoolThreadReportsItsResult) {
    for (const bool result : {true, false}) {
        RecordingOperation operation([result] { return result; });
        runOnPool(operation);
        EXPECT_EQ(operation.m_finishedWith, result ? 1 : 0);
        EXPECT_TRUE(operation.m_executingDuringWork);
        EXPECT_TRUE(operation.m_finishedAfterWork);
    }
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(MKAsyncOperationTest, AnyExceptionIsLoggedOnceWithTheClassNameAndFails) {
    const struct {
        const char* name;
        std::function<bool()> work;
        const char* detail;
    } cases[] = {
        {"standard", []() -> bool { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"other", []() -> bool { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the previous case's line, so the size check below counts only this case's line.
        m_log.clear();
        RecordingOperation operation(c.work);
        runOnPool(operation);
        EXPECT_EQ(operation.m_finishedWith, 0);
        EXPECT_TRUE(operation.m_finishedAfterWork);
        const QStringList lines = log();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(
            QStringLiteral("Operation (anonymous namespace)::RecordingOperation failed: ")))
            << lines[0].toStdString();
        // In the "other" case the detail is empty and contains() of an empty string is true, so
        // only the prefix above is checked there.
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.detail)));
    }
}

} // namespace
