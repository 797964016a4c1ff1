// Laying out and drawing every line of a long user guide, against a plain
// QTextLayout of the same text; and a search that finds nothing in it,
// against QString::indexOf over the same text. The guide is the shipped
// source with every chapter repeated (DUDERUD_GUIDE_REPEAT times, 10 by
// default), written by the guide generator and read with the engine's reader.
#include "EngineSetUp.h"
#include "FindState.h"
#include "FormatLine.h"
#include "FormattedLine.h"
#include "GuideSource.h"
#include "GuideWriter.h"
#include "KorvelDoc.h"
#include "LineDrawing.h"
#include "NativeReader.h"
#include "Pane.h"
#include "RatioReporter.h"
#include "TextFind.h"
#include "TextStore.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kWidthPoints = 500;
constexpr int32_t kEmuPerPointInt = 12700;
const QString kAbsent = QStringLiteral("quixotic zephyr");

struct LongGuide {
    KorvelDocPtr doc;
    Pane* pane = nullptr;
    QString text; // the whole user text
    QStringList paragraphs;
};

LongGuide& longGuide() {
    static LongGuide guide;
    return guide;
}

bool loadLongGuide(int repeat) {
    guide::Guide source = guide::ReadGuide(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide"));
    if (!source.errors.isEmpty()) {
        return false;
    }
    guide::RepeatChapters(&source, repeat);
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Help.TWwrite"));
    if (!guide::WriteGuide(source, package).isEmpty()) {
        return false;
    }
    LongGuide& g = longGuide();
    g.doc = NewKorvelDoc(kHelpDoc);
    if (!g.doc || !ReadNativeDocument(package, g.doc.get()).ok ||
        !SetupPane(g.doc.get(), nullptr, kMainPane, 0)) {
        return false;
    }
    g.pane = CurrentPane(g.doc.get());
    g.text = RawTextString(g.doc.get(), 0, uint32_t(g.doc->userLength)).value_or(QString());
    for (const QString& paragraph : g.text.split(QChar(u'\n'))) {
        QString plain = paragraph;
        plain.remove(QChar(0)).remove(QChar(1));
        g.paragraphs.append(plain);
    }
    return !g.text.isEmpty();
}

void BM_LayOutAndDrawGuide(benchmark::State& state) {
    LongGuide& g = longGuide();
    QImage image(int(kWidthPoints) + 40, 400, QImage::Format_ARGB32_Premultiplied);
    DocRange range;
    GetPaneRange(g.doc.get(), g.pane, &range);
    int64_t lines = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        FormattedLine line;
        InitFormatLine(g.doc.get(), g.pane, &line, kFormatMeasurePass | kFormatKeepRuns);
        float y = 0;
        lines = 0;
        for (int32_t cp = int32_t(range.start); cp < int32_t(range.limit);) {
            FormatLine(cp, int32_t(kWidthPoints) * kEmuPerPointInt, &line);
            if (y + line.height > float(image.height())) {
                image.fill(Qt::white);
                y = 0;
            }
            DrawFormattedLine(painter, line, kNoKolor, 0,
                              QRectF(0, double(y), double(kWidthPoints), double(line.height)),
                              QRectF());
            y += line.height;
            ++lines;
            cp = std::max(line.nextCp, cp + 1);
        }
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LayOutAndDrawGuide)->Unit(benchmark::kMillisecond);

void BM_PlainTextLayoutOfGuide(benchmark::State& state) {
    LongGuide& g = longGuide();
    QImage image(int(kWidthPoints) + 40, 400, QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    int64_t lines = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        qreal y = 0;
        lines = 0;
        for (const QString& paragraph : g.paragraphs) {
            QTextLayout layout(paragraph, font);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kWidthPoints);
                line.setPosition(QPointF(0, height));
                height += line.height();
                ++lines;
            }
            layout.endLayout();
            if (y + height > image.height()) {
                image.fill(Qt::white);
                y = 0;
            }
            layout.draw(&painter, QPointF(0, y));
            y += height;
        }
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_PlainTextLayoutOfGuide)->Unit(benchmark::kMillisecond);

void BM_FindNothingInGuide(benchmark::State& state) {
    LongGuide& g = longGuide();
    FindState& find = CurrentFindState();
    find.findType = kFindText;
    find.findString = kAbsent;
    find.findOptions = kFindIgnoreCase;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindText(g.doc.get(), true, true));
    }
    state.counters["units"] = double(g.text.size());
}
BENCHMARK(BM_FindNothingInGuide)->Unit(benchmark::kMillisecond);

void BM_IndexOfNothingInGuide(benchmark::State& state) {
    const QString& text = longGuide().text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.indexOf(kAbsent, 0, Qt::CaseInsensitive));
    }
    state.counters["units"] = double(text.size());
}
BENCHMARK(BM_IndexOfNothingInGuide)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const char* repeatText = std::getenv("DUDERUD_GUIDE_REPEAT");
    const int repeat = repeatText ? std::max(1, std::atoi(repeatText)) : 10;
    if (!SetUpEngine() || !loadLongGuide(repeat)) {
        std::fprintf(stderr, "bench_guide: the long guide could not be made\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(QStringLiteral("BM_LayOutAndDrawGuide"),
                        QStringLiteral("BM_PlainTextLayoutOfGuide"));
    reporter.printRatio(QStringLiteral("BM_FindNothingInGuide"),
                        QStringLiteral("BM_IndexOfNothingInGuide"));
    benchmark::Shutdown();
    longGuide() = LongGuide{};
    ResetEngineSetUp();
    return 0;
}
