// The watch hears Qt's warning of a broken X connection, or Xlib's I/O error
// handler, and runs the program's ending on the event loop's thread, whatever
// the logging rules and whichever thread heard it; Qt's warnings, the watch's
// own word for Xlib's and any the ending makes, are printed only where the
// person's rules let them through. Each case ends its own process, as the
// program ends, so each runs in a child, which reads the rules afresh.
#include "LostDisplayWatch.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <ostream>
#include <thread>

namespace {

// The ending's exit status on the event loop's thread, and on another.
constexpr int kEndedOnTheLoopsThread = 3;
constexpr int kEndedElsewhere = 4;

// Where the person's rules come from.
enum class Rules { None, Set, Variable, File };

// Who hears the end first: Qt's event loop, which warns before its exit(),
// or Xlib's I/O error handler, on the loop's thread (an X request of a
// signal's ending) or on another.
enum class Heard {
    LoopsWarning,
    XlibOnTheLoopsThread,
    XlibOnAnotherThread,
    WarningOnAnotherThread
};

struct Warned {
    const char* name;
    Rules from;
    // The rules; empty when none.
    const char* rules;
    Heard heard;
    bool printed;
};

// Xlib's I/O error handler as the watch installed it.
using XlibIOErrorHandler = int (*)(void* display);
using SetXlibIOErrorHandler = XlibIOErrorHandler (*)(XlibIOErrorHandler);

[[noreturn]] void callXlibsHandler(void* xlib) {
    const auto set = reinterpret_cast<SetXlibIOErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
    const XlibIOErrorHandler handler = set(nullptr);
    set(handler);
    handler(nullptr);
    // As Xlib: its own handler ends the process when the one set returns.
    std::exit(EXIT_FAILURE);
}

void PrintTo(const Warned& warned, std::ostream* out) {
    *out << warned.name;
}

class LostDisplayWatchDeathTest : public testing::TestWithParam<Warned> {};

TEST_P(LostDisplayWatchDeathTest, RunsTheEndingOnTheEventLoopsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Warned& warned = GetParam();
    // The rules of the environment and of a file are read as the child's
    // application starts.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::optional<ScopedEnv> variable;
    if (warned.from == Rules::Variable)
        variable.emplace("QT_LOGGING_RULES", warned.rules);
    std::optional<ScopedEnv> file;
    if (warned.from == Rules::File) {
        const QString named = folder.filePath(QStringLiteral("qtlogging.ini"));
        ASSERT_TRUE(WriteFileBytes(named, QByteArray("[Rules]\n") + warned.rules + '\n'));
        file.emplace("QT_LOGGING_CONF", named.toLocal8Bit());
    }
    const auto endOnBrokenConnection = [&warned] {
        if (warned.from == Rules::Set)
            QLoggingCategory::setFilterRules(QString::fromLatin1(warned.rules));
        // Loaded as Qt's X11 platform loads it, before the watch begins.
        void* const xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!xlib)
            std::_Exit(EXIT_FAILURE);
        const QThread* const loop = QThread::currentThread();
        const LostDisplayWatch watch([loop] {
            // Whatever Qt warns of while the program ends.
            qWarning("A warning while ending");
            return QThread::currentThread() == loop ? kEndedOnTheLoopsThread : kEndedElsewhere;
        });
        // As Qt's event loop or Xlib's handler: the warning, then exit() on
        // the same thread.
        const auto warn = [] {
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
            std::exit(EXIT_FAILURE);
        };
        switch (warned.heard) {
        case Heard::LoopsWarning:
            QTimer::singleShot(0, warn);
            break;
        case Heard::WarningOnAnotherThread:
            std::thread(warn).detach();
            break;
        case Heard::XlibOnTheLoopsThread:
            QTimer::singleShot(0, [xlib] { callXlibsHandler(xlib); });
            break;
        case Heard::XlibOnAnotherThread:
            std::thread([xlib] { callXlibsHandler(xlib); }).detach();
            break;
        }
        // Only a safety net: the ending ends the process long before.
        QTimer::singleShot(60000, [] { std::_Exit(EXIT_FAILURE); });
        QCoreApplication::exec();
    };
    const testing::Matcher<const std::string&> printed =
        testing::AllOf(testing::HasSubstr("The X11 connection broke"),
                       testing::HasSubstr("A warning while ending"));
    const testing::Matcher<const std::string&> silent =
        testing::AllOf(testing::Not(testing::HasSubstr("The X11 connection broke")),
                       testing::Not(testing::HasSubstr("A warning while ending")));
    EXPECT_EXIT(endOnBrokenConnection(), testing::ExitedWithCode(kEndedOnTheLoopsThread),
                warned.printed ? printed : silent);
}

constexpr Heard kEveryWay[] = {Heard::LoopsWarning, Heard::WarningOnAnotherThread,
                               Heard::XlibOnTheLoopsThread, Heard::XlibOnAnotherThread};

std::vector<Warned> everyWayWith(std::initializer_list<Warned> settings) {
    static const char* const names[] = {"LoopsWarning", "WarningOnAnotherThread",
                                        "XlibOnTheLoopsThread", "XlibOnAnotherThread"};
    static std::vector<std::string> kept;
    std::vector<Warned> rows;
    for (const Warned& setting : settings)
        for (size_t way = 0; way < std::size(kEveryWay); ++way) {
            kept.push_back(std::string(setting.name) + names[way]);
            Warned row = setting;
            row.name = kept.back().c_str();
            row.heard = kEveryWay[way];
            rows.push_back(row);
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, LostDisplayWatchDeathTest,
    testing::ValuesIn(everyWayWith({
        Warned{"NoRules", Rules::None, "", {}, true},
        Warned{"SetWarningsOff", Rules::Set, "*.warning=false", {}, false},
        Warned{"SetDefaultWarningsOff", Rules::Set, "default.warning=false", {}, false},
        Warned{"VariableAllOff", Rules::Variable, "*=false", {}, false},
        Warned{"FileWarningsOff", Rules::File, "*.warning=false", {}, false},
        Warned{"FileOtherCategoryOff", Rules::File, "qt.qpa.*=false", {}, true},
    })),
    [](const testing::TestParamInfo<Warned>& info) { return std::string(info.param.name); });

} // namespace
