// Laying out and drawing every line of a long user guide, against Qt's own
// rich text (QTextDocument::setMarkdown on the same chapters, laid out at the
// same width and drawn page by page) and against a plain QTextLayout of the
// same text; a search that finds nothing in it, against QString::indexOf
// over the same text; and the help window shown again after it was closed,
// to its painted window. The guide is the shipped source with every chapter
// repeated (DUDERUD_GUIDE_REPEAT times, 10 by default), written by the guide
// generator and read with the engine's reader.
#include "document/EngineSetUp.h"
#include "document/FindState.h"
#include "GuideSource.h"
#include "GuideWriter.h"
#include "HelpState.h"
#include "KVDocument.h"
#include "document/KorvelDoc.h"
#include "MKKorvelHelpView.h"
#include "MKKorvelHelpWC.h"
#include "reading/NativeReader.h"
#include "document/Pane.h"
#include "RatioReporter.h"
#include "text/TextStore.h"
#include "draw/LineDrawing.h"
#include "find/TextFind.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds one long guide before any benchmark runs and shares it through a single static LongGuide:
// main sets up the engine, then loadLongGuide writes the repeated chapters to a package, reads it
// into a document with a pane, and keeps three copies of the text, which are the engine's whole
// text, its paragraphs and the cleaned Markdown. Each benchmark reads that shared guide without
// changing it. BM_SecondHelp builds its own package from the unrepeated source instead. After the
// ratios are printed, main empties the guide before it resets the engine.
constexpr float kWidthPoints = 500;
// FormatLine takes its width in these units, not points: 500 × 12700 = 6,350,000.
constexpr int32_t kEmuPerPointInt = 12700;
// Both find benchmarks search for this string; their units counter is the whole text's length.
const QString kAbsent = QStringLiteral("quixotic zephyr");

const QString kGuideFolder = QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide");
// The height of a page of drawing.
constexpr int kPageHeight = 400;

// Filled by loadLongGuide and only read by the benchmarks; main replaces it with an empty one
// before ResetEngineSetUp.
struct LongGuide {
    KorvelDocPtr doc;
    Pane* pane = nullptr;
    QString text; // the whole user text
    // The text split at each line feed, with characters 0 and 1 removed, as
    // BM_PlainTextLayoutOfGuide lays them out.
    QStringList paragraphs;
    QString markdown; // the same chapters as one Markdown text
};

// A function-local static, so every caller gets the same guide.
LongGuide& longGuide() {
    static LongGuide guide;
    return guide;
}

// Returns false at the first step that fails: errors in the source, a failed write, a failed read
// or pane set-up, an unreadable chapter file, or an empty text.
bool loadLongGuide(int repeat) {
    guide::Guide source = guide::ReadGuide(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide"));
    if (!source.errors.isEmpty()) {
        return false;
    }
    // Repeats the chapters before the write, so the engine reads the long guide.
    guide::RepeatChapters(&source, repeat);
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Help.TWwrite"));
    // WriteGuide returns a list of problems, and an empty one means it wrote the package.
    if (!guide::WriteGuide(source, package).isEmpty()) {
        return false;
    }
    LongGuide& g = longGuide();
    g.doc = NewKorvelDoc(kHelpDoc);
    // The calls short-circuit, so nothing is read when the document could not be made.
    if (!g.doc || !ReadNativeDocument(package, g.doc.get()).ok ||
        !SetupPane(g.doc.get(), nullptr, kMainPane, 0)) {
        return false;
    }
    g.pane = CurrentPane(g.doc.get());
    // Qt's Markdown reader gets the chapters as the generator does, each
    // repeated as often; anchors ("{#name}") and cross-references'
    // targets are the generator's own markup.
    for (const guide::Chapter& chapter : source.chapters) {
        QFile file(QDir(kGuideFolder).filePath(chapter.file));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(file.readAll());
        // Removes each anchor together with the blanks before it, so "Intro {#intro}" becomes
        // "Intro".
        text.remove(QRegularExpression(QStringLiteral(" *\\{#[^}]*\\}")));
        for (int n = 0; n < repeat; ++n)
            g.markdown += text + QStringLiteral("\n\n");
    }
    // An absent text becomes empty, and the check at the end then returns false.
    g.text = RawTextString(g.doc.get(), 0, uint32_t(g.doc->userLength)).value_or(QString());
    for (const QString& paragraph : g.text.split(QChar(u'\n'))) {
        QString plain = paragraph;
        // Works on a copy, so g.text keeps these characters for the find benchmarks.
        plain.remove(QChar(0)).remove(QChar(1));
        g.paragraphs.append(plain);
    }
    return !g.text.isEmpty();
}

void BM_LayOutAndDrawGuide(benchmark::State& state) {
    LongGuide& g = longGuide();
    QImage image(int(kWidthPoints) + 40, kPageHeight, QImage::Format_ARGB32_Premultiplied);
    DocRange range;
    GetPaneRange(g.doc.get(), g.pane, &range);
    int64_t lines = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        FormattedLine line;
        // These flags are the only set-up the line gets; the same FormattedLine is reused for
        // every line.
        InitFormatLine(g.doc.get(), g.pane, &line, kFormatMeasurePass | kFormatKeepRuns);
        float y = 0;
        lines = 0;
        // Walks the pane's range from start to limit one formatted line at a time.
        for (int32_t cp = int32_t(range.start); cp < int32_t(range.limit);) {
            FormatLine(cp, int32_t(kWidthPoints) * kEmuPerPointInt, &line);
            // The image is one page deep: a line that would pass its bottom clears it and starts
            // again at the top.
            if (y + line.height > float(image.height())) {
                image.fill(Qt::white);
                y = 0;
            }
            DrawFormattedLine(painter, line, kNoKolor, 0,
                              QRectF(0, double(y), double(kWidthPoints), double(line.height)),
                              QRectF());
            y += line.height;
            ++lines;
            // Moves on by at least one position, so a line whose nextCp does not advance cannot
            // stall the loop.
            cp = std::max(line.nextCp, cp + 1);
        }
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LayOutAndDrawGuide)->Unit(benchmark::kMillisecond);

// Qt's rich text: the Markdown read once, then every iteration lays the
// whole document out anew at the same width and draws it page by page.
void BM_QTextDocumentGuide(benchmark::State& state) {
    LongGuide& g = longGuide();
    QImage image(int(kWidthPoints) + 40, kPageHeight, QImage::Format_ARGB32_Premultiplied);
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    document.setDefaultFont(font);
    document.setBaseUrl(QUrl::fromLocalFile(kGuideFolder + u'/'));
    document.setMarkdown(g.markdown);
    document.setTextWidth(kWidthPoints);
    double height = 0;
    for (auto _ : state) {
        // Without this, size() would return the layout from the previous iteration and nothing
        // would be laid out again.
        document.markContentsDirty(0, document.characterCount());
        height = document.size().height();
        QPainter painter(&image);
        // One pass per page; a height of 1,000 draws pages at 0, 400 and 800, and the counter
        // reports ceil(1000 / 400) = 3.
        for (double top = 0; top < height; top += kPageHeight) {
            image.fill(Qt::white);
            painter.save();
            painter.translate(0, -top);
            document.drawContents(&painter, QRectF(0, top, kWidthPoints, kPageHeight));
            painter.restore();
        }
    }
    state.counters["pages"] = std::ceil(height / kPageHeight);
}
BENCHMARK(BM_QTextDocumentGuide)->Unit(benchmark::kMillisecond);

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
            // Each paragraph gets its own layout, laid out line by line at the guide's width.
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
            // Clears the image the same way as the engine's drawing does, but only between
            // paragraphs, so a paragraph is never split across two pages.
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

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Passes the event on, so the widget still paints while it is being counted.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
};

// F1 after the help window was closed (Ctrl+W), to the window painted,
// with the shipped guide.
void BM_SecondHelp(benchmark::State& state) {
    // The folder lives until the benchmark returns, so the package stays on disk for every
    // reopening.
    QTemporaryDir folder;
    guide::Guide source = guide::ReadGuide(kGuideFolder);
    const QString package = folder.filePath(QStringLiteral("Help.TWwrite"));
    if (!source.errors.isEmpty() || !guide::WriteGuide(source, package).isEmpty()) {
        state.SkipWithError("the guide could not be written");
        return;
    }
    SetBuiltInGuidePath(package);
    // The first opening happens before timing starts; each iteration then measures only a
    // reopening.
    if (!MKKorvelHelpWC::displayHelp(3)) {
        state.SkipWithError("no help window");
        return;
    }
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (auto _ : state) {
        // Closing the window and clearing its events are left out of the time.
        state.PauseTiming();
        MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
        if (!help) {
            state.SkipWithError("the help window went away");
            break;
        }
        help->close();
        // Runs any pending deferred deletions, so the next open does not find the closed window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        MKKorvelHelpWC::displayHelp(kNoTopic);
        help = MKKorvelHelpWC::builtInHelpWindow();
        // When no window appears, the iteration still counts its time but waits for no paint.
        if (!help)
            continue;
        help->helpView()->installEventFilter(&counter);
        counter.paints = 0;
        // Waits at most 100 turns of up to 5 ms each for the help view's first paint.
        for (int turn = 0; turn < 100 && counter.paints == 0; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        help->helpView()->removeEventFilter(&counter);
    }
    // Closes every help window and resets the help state, so no window outlives the benchmark.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<MKKorvelHelpWC*>(widget))
            help->close();
    ResetHelpState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SecondHelp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The help window's settings go to a folder of their own.
    QTemporaryDir settings;
    // Set before QApplication exists, in a folder that is removed when main returns.
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const char* repeatText = std::getenv("DUDERUD_GUIDE_REPEAT");
    // Unset gives 10; "0", a negative number or text that is not a number gives 1, because atoi
    // returns 0 for it.
    const int repeat = repeatText ? std::max(1, std::atoi(repeatText)) : 10;
    // The engine must be set up before the guide is read with it; a failure ends the program with
    // 1 before any benchmark runs.
    if (!SetUpEngine() || !loadLongGuide(repeat)) {
        std::fprintf(stderr, "bench_guide: the long guide could not be made\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(QStringLiteral("BM_LayOutAndDrawGuide"),
                        QStringLiteral("BM_QTextDocumentGuide"));
    reporter.printRatio(QStringLiteral("BM_LayOutAndDrawGuide"),
                        QStringLiteral("BM_PlainTextLayoutOfGuide"));
    reporter.printRatio(QStringLiteral("BM_FindNothingInGuide"),
                        QStringLiteral("BM_IndexOfNothingInGuide"));
    benchmark::Shutdown();
    // Empties the guide, and with it the document, while the engine is still set up.
    longGuide() = LongGuide{};
    ResetEngineSetUp();
    return 0;
}
