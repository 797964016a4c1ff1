// The moment a new process's window is ready for its user: shown, drawn,
// and then quiet. The start-up programs (the journal's and the empty
// window's) share this rule, so that their figures compare.
#pragma once

#include "PeakMemory.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <time.h>

inline int64_t ClockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Counts the drawing of every widget and window of the application.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            ++paints;
        return false;
    }
    int64_t paints = 0;
};

// Shows the window and runs the event loop until it has been drawn and then
// for 300 ms neither draws nor works (under 1 ms of processor time, all
// threads, in any 10 ms). Returns the monotonic time at which it went idle.
inline int64_t ShowIdle(QWidget& window) {
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    window.show();
    int64_t busy = ClockNs(CLOCK_MONOTONIC);
    int64_t processor = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
    int64_t paints = 0;
    for (;;) {
        QEventLoop slice;
        QTimer::singleShot(10, &slice, &QEventLoop::quit);
        slice.exec();
        const int64_t now = ClockNs(CLOCK_MONOTONIC);
        const int64_t processorNow = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
        if (watch.paints != paints || processorNow - processor > 1000000)
            busy = now;
        paints = watch.paints;
        processor = processorNow;
        if (paints > 0 && now - busy >= 300000000)
            break;
    }
    qApp->removeEventFilter(&watch);
    return busy;
}

// Prints the moment the window went idle and the peak memory in KiB, and
// ends at once, leaving the teardown out of the measure as the user never
// waits for it.
[[noreturn]] inline void PrintIdleAndEnd(int64_t idle) {
    std::printf("%lld %ld\n", static_cast<long long>(idle), PeakKiB());
    std::fflush(stdout);
    std::_Exit(0);
}
