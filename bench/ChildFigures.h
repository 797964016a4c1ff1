// What the benchmarks' child processes report: their own peak memory, and
// the two figures each prints on its standard output when it is done.
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <array>
#include <fstream>
#include <string>

// The peak resident memory of this process in KiB. getrusage's figure
// would carry the parent's over the exec of a child, so the kernel's
// high-water mark of this program's own memory is read instead.
inline long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Runs the child to its end and reads its two figures into `figures`. False,
// with the benchmark skipped and `failure` as the reason, when the child
// failed or printed something else.
inline bool RunChildForFigures(QProcess& child, benchmark::State& state, const char* failure,
                               std::array<QByteArray, 2>& figures) {
    child.start();
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        state.SkipWithError(failure);
        return false;
    }
    const QList<QByteArray> printed = child.readAllStandardOutput().trimmed().split(' ');
    if (printed.size() != 2) {
        state.SkipWithError("the child printed no figures");
        return false;
    }
    figures = {printed[0], printed[1]};
    return true;
}
