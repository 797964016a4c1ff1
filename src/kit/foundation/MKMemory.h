// The entry points through which the whole program allocates raw buffers,
// writes log lines and keeps per-thread scratch bytes. Allocation never
// throws: a failure leaves the same message and back-trace in the log and
// answers null, and every caller fails in its own way.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

// malloc'ed block of `size` bytes, uninitialised; null (and a log entry) on failure.
void* AllocateMemory(uint64_t size);
// calloc'ed block of `size` zero bytes; null (and a log entry) on failure.
void* AllocateAndClearMemory(uint64_t size);

// Asks for large memory pages over the whole 2 MB stretches inside the
// `bytes` at `data`, before they are first written: the big buffers a
// journal is read into. On a virtual machine every first touch of a small
// page can cost a trip through the host; with transparent huge pages in
// "madvise" mode (Debian's default) such a stretch is mapped at once. A hint:
// nothing happens where the system has no large pages.
void AdviseLargePages(void* data, size_t bytes);

// Writes one message to the log. Any thread may call it.
void LogString(const QString& message);
// printf-style form; the message is built first, so a percent sign in an
// argument is never read as a conversion.
void LogString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs at most 50 frames of the calling thread's stack, one "   %s\n" line a frame.
void LogBacktrace();
// "context: what\n<stack>" for an exception; "context: text" for anything else.
void LogException(const std::exception& exception, const QString& context);
void LogException(const QString& object, const QString& context);

// Where log messages go. The logger installs itself here; without one a
// message goes to the standard error stream in the log file's line format.
using LogSink = std::function<void(const QString& message)>;
void SetLogSink(LogSink sink);
// The line prefix "YYYY-MM-DD hh:mm:ss <bundle id> " for the current local time.
QString LogLinePrefix();

// The calling thread's four scratch bytes, zeroed when first asked for; the
// pointer stays valid for the thread's life. Byte 0 is the image-focus flag.
uint8_t* GetMKThreadStorage();
