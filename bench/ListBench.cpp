// The journal list on a generated journal: laying out and drawing the day
// views of a whole year (view mode 2), the most the day modes show at once,
// and one day's field layout alone.
#include "DateEntryList.h"
#include "Defaults.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "PimDayLayout.h"
#include "PimDayListSource.h"
#include "PimDayView.h"
#include "PimPrefController.h"
#include "PimScrollView.h"
#include "PimViewModes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Shows the days of 2001 with every field.
class YearSource : public PimDayListSource {
public:
    YearSource() {
        int32_t day = 20010101;
        days = SelectDaysForMode(dateEntries(), kViewYear, day, false);
    }
    const QList<int32_t>& dayIndexes() const override { return days; }
    int32_t dayAtIndex(uint64_t index) const override {
        return index < uint64_t(days.size()) ? days[qsizetype(index)] : 0;
    }
    bool shouldShowField(int, const PimDateEntry&) const override { return true; }
    const std::optional<QString>& findText() const override { return find; }
    bool showingMonths() const override { return false; }
    void selectDays() override {}
    void addEntryOffset(int64_t) override {}
    // The benchmark draws and lays out only; nothing is edited.
    MKCompletionFieldEditor* fieldEditor() override { return nullptr; }
    void setDayIndex(int32_t) override {}
    void updateDayIndex(int32_t, int32_t) override {}
    void noteEntryMoved(int32_t) override {}

    QList<int32_t> days;
    std::optional<QString> find = QStringLiteral("the");
};

void BM_LayoutYearOfDays(benchmark::State& state) {
    YearSource source;
    PimScrollView view;
    view.setWindowController(&source);
    view.resize(1000, 800);
    view.layoutScrollView();
    for (auto _ : state)
        view.layoutEntries(true);
    state.SetItemsProcessed(state.iterations() * source.days.size());
}
BENCHMARK(BM_LayoutYearOfDays)->Unit(benchmark::kMillisecond);

void BM_LayoutOneDay(benchmark::State& state) {
    const PimDateEntry& entry = *dateEntries().findDay(20010615);
    PimDayLayoutParams params = CurrentDayLayoutParams(1000, false, false);
    params.showField = [](int) { return true; };
    params.findText = QStringLiteral("the");
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutDayFields(entry, params));
}
BENCHMARK(BM_LayoutOneDay)->Unit(benchmark::kMicrosecond);

void BM_DrawOneDay(benchmark::State& state) {
    YearSource source;
    PimDayView view;
    view.setWindowController(&source);
    view.resize(1000, 10);
    view.setDayIndex(20010615);
    view.layoutEntry();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    PimDayView::DrawState drawState;
    drawState.active = true;
    for (auto _ : state) {
        QPainter painter(&image);
        view.drawDay(painter, image.rect(), drawState);
    }
}
BENCHMARK(BM_DrawOneDay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings store reads its defaults from a folder of its own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    Defaults::resetDomains();
    ResetJournalState();
    GenerateJournal(3, 11, 2000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
