// Typesetting a line segment of a paragraph, against a plain QTextLayout
// line of the same text and width; and the font of a character record,
// looked up through the sorted name cache.
#include "properties/FontNames.h"
#include "text/LineSegments.h"
#include "properties/Properties.h"

#include <QGuiApplication>
#include <QTextLayout>

#include <benchmark/benchmark.h>

namespace {

// One text feeds both line benchmarks, so their times differ only by the typesetting path and not
// by what is set.
const QString kText = QStringLiteral(
    "The morning was grey and still, and the harbour lay flat under a low sky while the boats "
    "waited for the tide to turn before the long day of work began in earnest.");

// SetBaseProperties fills the character group's defaults first, so the font and size written after
// it override them; IndexOfFont's result is narrowed to the 16-bit font field.
PropertyRecord dejaVu() {
    PropertyRecord record;
    SetBaseProperties(kCharGroup, &record);
    record.body.chr.font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
    record.body.chr.size = 49;
    return record;
}

void BM_EndLineSegment(benchmark::State& state) {
    // The record is built once, outside the timed loop, so only segment work is measured.
    const PropertyRecord record = dejaVu();
    for (auto _ : state) {
        // A new segment each pass makes every iteration typeset from empty, as the plain benchmark
        // builds a new QTextLayout each pass.
        std::unique_ptr<LineSegment> segment = NewLineSegment(0, 0);
        // The run covers the whole text, from offset 0 to its full length.
        AddRunToLineSegment(segment.get(), reinterpret_cast<const char16_t*>(kText.utf16()),
                            uint32_t(kText.size()), 0, int32_t(kText.size()), record);
        // The width of 300 matches setLineWidth(300) in BM_PlainLayoutLine; DoNotOptimize keeps
        // the compiler from dropping the call whose result goes unused.
        benchmark::DoNotOptimize(EndLineSegment(segment.get(), 0, nullptr, 300));
    }
}
BENCHMARK(BM_EndLineSegment)->Unit(benchmark::kMicrosecond);

void BM_PlainLayoutLine(benchmark::State& state) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    for (auto _ : state) {
        QTextLayout layout(kText, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(300);
        layout.endLayout();
        // The width is read after endLayout, when the line's layout is complete.
        benchmark::DoNotOptimize(line.naturalTextWidth());
    }
}
BENCHMARK(BM_PlainLayoutLine)->Unit(benchmark::kMicrosecond);

void BM_FontForProperties(benchmark::State& state) {
    // The same record as the segment benchmark, so the font lookup is timed alone.
    const PropertyRecord record = dejaVu();
    for (auto _ : state)
        benchmark::DoNotOptimize(FontForProperties(record));
}
BENCHMARK(BM_FontForProperties)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // QGuiApplication reads the platform when it is constructed, so the variable must be set
    // first; offscreen gives fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // benchmark::Initialize comes after the application and removes its own flags from argc and
    // argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
