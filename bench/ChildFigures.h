// What the benchmarks' child processes report: their own peak memory, and
// the two figures each prints on its standard output when it is done.
#pragma once

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <array>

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
