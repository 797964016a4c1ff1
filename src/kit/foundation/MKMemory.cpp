/*
 * Routes raw allocations through malloc and calloc so that a failure is logged with a back-trace,
 * and sends every log line either to an installed sink or to standard error. The sink lives in a
 * function-local static guarded by a mutex, and the same mutex is also taken around the
 * standard-error write. LogString(const QString&) is the one path that the printf-style form,
 * LogBacktrace and both LogException forms end in. AdviseLargePages and the per-thread scratch
 * bytes stand apart from the logging.
 */
#include "MKMemory.h"

#include "AppInfo.h"
#include "UserFolders.h"

#include <QDateTime>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <mutex>
#include <sys/mman.h>

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}

void logAllocationFailure(uint64_t size) {
    LogString("Allocation failed for %lu bytes.", static_cast<unsigned long>(size));
    LogBacktrace();
}

} // namespace

void* AllocateMemory(uint64_t size) {
    void* block = std::malloc(size);
    if (!block)
        logAllocationFailure(size);
    return block;
}

void* AllocateAndClearMemory(uint64_t size) {
    void* block = std::calloc(1, size);
    if (!block)
        logAllocationFailure(size);
    return block;
}

void AdviseLargePages(void* data, size_t bytes) {
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const uintptr_t first = reinterpret_cast<uintptr_t>(data);
    // Start rounds up and end rounds down to a 2 MB boundary: for data at 0x1000 and 5 MB, start
    // is 0x200000 and end is 0x400000, so one 2 MB stretch is advised; a buffer that holds no
    // whole stretch gets no call.
    const uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (first + bytes) & ~(kLargePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

QString LogLinePrefix() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%d-%02d-%02d %02d:%02d:%02d ", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second()) +
           AppInfo::bundleIdentifier() + QLatin1Char(' ');
}

void SetLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

void LogString(const QString& text) {
    // A folder reached through a descriptor is named as the person knows it.
    const QString message = UserFolders::readablePaths(text);
    // The sink is copied under the lock and called after the lock is released, so a sink that
    // itself logs or replaces the sink does not block on the mutex.
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(message);
        return;
    }
    const QByteArray line = (LogLinePrefix() + message + QLatin1Char('\n')).toUtf8();
    // The same mutex serialises the fallback writes, so lines from several threads do not
    // interleave on standard error.
    std::lock_guard lock(sinkMutex());
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void LogString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = QString::vasprintf(format, args);
    va_end(args);
    LogString(message);
}

void LogBacktrace() {
    std::array<void*, 50> frames{};
    const int count = backtrace(frames.data(), int(frames.size()));
    char** symbols = backtrace_symbols(frames.data(), count);
    // When the symbol names cannot be made, nothing at all is logged.
    if (!symbols)
        return;
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("   ") + QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    std::free(symbols);
    LogString(text);
}

void LogException(const std::exception& exception, const QString& context) {
    std::array<void*, 50> frames{};
    const int count = backtrace(frames.data(), int(frames.size()));
    char** symbols = backtrace_symbols(frames.data(), count);
    QStringList stack;
    // Without symbols the exception is still logged, with an empty stack between the parentheses;
    // freeing a null pointer does nothing.
    for (int i = 0; symbols && i < count; ++i)
        stack << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    LogString(context + QStringLiteral(": ") + QString::fromLocal8Bit(exception.what()) +
              QLatin1Char('\n') + QStringLiteral("(\n    ") +
              stack.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)"));
}

void LogException(const QString& object, const QString& context) {
    LogString(context + QStringLiteral(": ") + object);
}

uint8_t* GetMKThreadStorage() {
    // thread_local gives each thread its own zeroed block, created on first
    // use and released with the thread, without a lock.
    thread_local std::array<uint8_t, 4> storage{};
    return storage.data();
}
