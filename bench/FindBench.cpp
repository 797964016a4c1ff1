// Find over a generated journal of forty years beside its yardstick, a plain
// QString::indexOf over the same texts: the walk of find and replace through
// every match of a word, and the find dialog's search for the days that hold it.
#include "DateEntryList.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimFindWalk.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

const QString kWord = QStringLiteral("walked");
constexpr int kYears = 40;

// The journal is made once; every benchmark reads the same one.
const QList<int32_t>& journalDays() {
    static const QList<int32_t> days = [] {
        ResetJournalState();
        GenerateJournal(kYears, 7);
        return AllDays(dateEntries(), false);
    }();
    return days;
}

// The texts the walk searches, day by day in the walk's field order.
const QList<QStringList>& journalTexts() {
    static const QList<QStringList> texts = [] {
        QList<QStringList> all;
        for (const int32_t day : journalDays()) {
            QStringList values;
            for (const int field : g_allFields)
                values << dateEntries().findDay(day)->fieldValue(field).value_or(QString());
            all << values;
        }
        return all;
    }();
    return texts;
}

void BM_FindWalk(benchmark::State& state) {
    const QList<int32_t>& days = journalDays();
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        // The dialog's walk: one matcher for all its steps.
        const PimTextMatcher matcher(kWord, true);
        PimFindPosition at;
        while (FindNextMatch(dateEntries(), days, matcher, at))
            ++matches;
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond);

void BM_IndexOfEveryMatch(benchmark::State& state) {
    const QList<QStringList>& texts = journalTexts();
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const QStringList& values : texts) {
            for (const QString& value : values) {
                for (qsizetype at = value.indexOf(kWord, 0, Qt::CaseInsensitive); at >= 0;
                     at = value.indexOf(kWord, at + kWord.size(), Qt::CaseInsensitive))
                    ++matches;
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_IndexOfEveryMatch)->Unit(benchmark::kMillisecond);

void BM_FindDays(benchmark::State& state) {
    const QList<int32_t>& days = journalDays();
    qsizetype found = 0;
    for (auto _ : state) {
        found =
            FindMatchingDays(dateEntries(), days, kWord, PimPrefController::kFindAllFields, true)
                .size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["days"] = double(found);
}
BENCHMARK(BM_FindDays)->Unit(benchmark::kMillisecond);

void BM_IndexOfDays(benchmark::State& state) {
    const QList<QStringList>& texts = journalTexts();
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QStringList& values : texts) {
            for (const QString& value : values) {
                if (value.indexOf(kWord, 0, Qt::CaseInsensitive) >= 0) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["days"] = double(found);
}
BENCHMARK(BM_IndexOfDays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    journalTexts();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(QStringLiteral("BM_FindWalk"), QStringLiteral("BM_IndexOfEveryMatch"));
    reporter.printRatio(QStringLiteral("BM_FindDays"), QStringLiteral("BM_IndexOfDays"));
    benchmark::Shutdown();
    return 0;
}
