// The watch hears Qt's warning of a broken X connection and runs the
// program's ending on the event loop's thread, whatever the logging rules
// and whichever thread warned; the warning is printed only where the rules
// let Qt's warnings through. Each case ends its own process, as the program
// ends, so each runs in a child.
#include "LostDisplayWatch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// The ending's exit status on the event loop's thread, and on another.
constexpr int kEndedOnTheLoopsThread = 3;
constexpr int kEndedElsewhere = 4;

struct Warned {
    const char* name;
    // The person's logging rules; none when empty.
    const char* rules;
    bool onAnotherThread;
    bool printed;
};

class LostDisplayWatchDeathTest : public testing::TestWithParam<Warned> {};

TEST_P(LostDisplayWatchDeathTest, RunsTheEndingOnTheEventLoopsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Warned& warned = GetParam();
    const auto endOnBrokenConnection = [&warned] {
        if (*warned.rules)
            QLoggingCategory::setFilterRules(QString::fromLatin1(warned.rules));
        const QThread* const loop = QThread::currentThread();
        const LostDisplayWatch watch([loop] {
            return QThread::currentThread() == loop ? kEndedOnTheLoopsThread : kEndedElsewhere;
        });
        // As Qt's Xlib handler: the warning, then exit() on the same thread.
        const auto warn = [] {
            qWarning("The X11 connection broke: I/O error (code 1)");
            std::exit(EXIT_FAILURE);
        };
        if (warned.onAnotherThread)
            std::thread(warn).detach();
        else
            QTimer::singleShot(0, warn);
        // Only a safety net: the ending ends the process long before.
        QTimer::singleShot(60000, [] { std::_Exit(EXIT_FAILURE); });
        QCoreApplication::exec();
    };
    const testing::Matcher<const std::string&> printed =
        testing::HasSubstr("The X11 connection broke");
    EXPECT_EXIT(endOnBrokenConnection(), testing::ExitedWithCode(kEndedOnTheLoopsThread),
                warned.printed ? printed : testing::Not(printed));
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, LostDisplayWatchDeathTest,
    testing::Values(Warned{"LoopsThread", "", false, true}, Warned{"AnotherThread", "", true, true},
                    Warned{"LoopsThreadWarningsOff", "*.warning=false", false, false},
                    Warned{"AnotherThreadWarningsOff", "*.warning=false", true, false},
                    Warned{"AnotherThreadAllOff", "*=false", true, false},
                    Warned{"LoopsThreadDefaultWarningsOff", "default.warning=false", false, false}),
    [](const testing::TestParamInfo<Warned>& info) { return std::string(info.param.name); });

} // namespace
