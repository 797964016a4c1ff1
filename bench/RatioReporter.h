// A console reporter that keeps each benchmark's time per iteration, so a
// program can print its figures as ratios to a yardstick measured in the
// same run.
#pragma once

#include <benchmark/benchmark.h>

#include <QMap>
#include <QString>

#include <cstdio>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_times[QString::fromStdString(run.benchmark_name())] = run.GetAdjustedRealTime();
    }
    // The median when the runs were repeated, else the single run's time;
    // 0 when the benchmark did not run.
    double time(const QString& name) const {
        return m_times.value(name + QStringLiteral("_median"), m_times.value(name, 0));
    }
    // Prints "name / yardstick: ratio" when both ran.
    void printRatio(const QString& name, const QString& yardstick) const {
        const double base = time(yardstick);
        if (base > 0 && time(name) > 0)
            std::printf("%s / %s: %.2f\n", qPrintable(name), qPrintable(yardstick),
                        time(name) / base);
    }

private:
    QMap<QString, double> m_times;
};
