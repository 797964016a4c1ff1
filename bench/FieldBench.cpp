// The window's field editor holding a long value, laid over a wrapping field
// and grown to its text's height as a day grows it, the window showing only
// its top: open and idle with the caret blinking, and one key typed, at 1, 5
// and 20 MB of text, an article's paragraphs and the same words on one line,
// beside a field of one short line. Prints the keystrokes' ratios to the
// one-line field's; the idle figure is the processor time itself.
#include "IdleWindow.h"
#include "RatioReporter.h"
#include "fields/MKCompletionFieldEditor.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 400;

// Words of two to nine letters, a paragraph of about 120 of them ended by a
// line feed when `paragraphs`, else one blank; `bytes` UTF-8 bytes (ASCII,
// so as many characters) in all.
QString LongValue(qsizetype bytes, bool paragraphs) {
    QString text;
    text.reserve(bytes + 16);
    uint32_t seed = 12345;
    int words = 0;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        const int letters = 2 + int((seed >> 16) % 8);
        for (int i = 0; i < letters; ++i)
            text += QChar(u'a' + char16_t((seed >> (i + 3)) % 26));
        text += ++words % 120 == 0 && paragraphs ? u'\n' : u' ';
    }
    text.truncate(bytes);
    return text;
}

// The day's part: a wrapping field grows to the height of its text.
class GrowingField : public MKFieldEditorDelegate {
public:
    void textDidChange(MKCompletionFieldEditor& editor) override { grow(editor); }
    static void grow(MKCompletionFieldEditor& editor) {
        const int height = int(std::ceil(editor.document()->size().height()));
        editor.resize(editor.width(), std::max(height, 1));
    }
};

// A window with the field editor open on a value, its caret at the start.
struct OpenField {
    explicit OpenField(const QString& value) {
        window.resize(kWindowWidth, kWindowHeight);
        editor = MKCompletionFieldEditor::completionFieldEditorForWindow(&window);
        editor->setGeometry(0, 0, kWindowWidth - 20, 20);
        editor->setLineWrapMode(QTextEdit::WidgetWidth);
        editor->setText(value);
        GrowingField::grow(*editor);
        editor->setTextDelegate(&delegate);
        window.show();
        editor->show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        editor->setFocus(Qt::OtherFocusReason);
        ShowIdle(window);
    }
    ~OpenField() { MKCompletionFieldEditor::releaseCompletionFieldEditorForWindow(&window); }
    QWidget window;
    MKCompletionFieldEditor* editor = nullptr;
    GrowingField delegate;
};

// The field open now; closed before the application ends.
std::unique_ptr<OpenField>& OpenNow() {
    static std::unique_ptr<OpenField> open;
    return open;
}

// One field open at a time, so that the largest values do not add up.
OpenField& Field(int64_t megabytes, bool paragraphs) {
    std::unique_ptr<OpenField>& open = OpenNow();
    static int64_t openMegabytes = -1;
    static bool openParagraphs = false;
    if (!open || openMegabytes != megabytes || openParagraphs != paragraphs) {
        open.reset();
        const QString value = megabytes == 0 ? QStringLiteral("A short line")
                                             : LongValue(megabytes << 20, paragraphs);
        open = std::make_unique<OpenField>(value);
        openMegabytes = megabytes;
        openParagraphs = paragraphs;
    }
    return *open;
}

// Counts the editor's drawing, to show that the caret blinked.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int64_t paints = 0;
};

// The field open and untouched for one blink period of the caret (shown,
// then hidden) per iteration: the processor time is the idle cost.
void BM_IdleField(benchmark::State& state) {
    OpenField& field = Field(state.range(0), state.range(1) != 0);
    PaintCount count;
    field.editor->viewport()->installEventFilter(&count);
    const int64_t wall = ClockNs(CLOCK_MONOTONIC);
    const int64_t processor = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(QApplication::cursorFlashTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double busy = double(ClockNs(CLOCK_PROCESS_CPUTIME_ID) - processor);
    state.counters["core_pct"] = 100 * busy / double(ClockNs(CLOCK_MONOTONIC) - wall);
    state.counters["paints"] = double(count.paints) / double(state.iterations());
    field.editor->viewport()->removeEventFilter(&count);
}
BENCHMARK(BM_IdleField)
    ->ArgNames({"MB", "lines"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// One letter typed at the caret, to the repainted field.
void BM_KeyInField(benchmark::State& state) {
    OpenField& field = Field(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field.editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field.editor, &release);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_KeyInField)
    ->ArgNames({"MB", "lines"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    OpenNow().reset();
    const QString yardstick = QStringLiteral("BM_KeyInField/MB:0/lines:1/iterations:10");
    for (const char* size : {"1", "5", "20"}) {
        for (const char* lines : {"1", "0"})
            reporter.printRatio(
                QStringLiteral("BM_KeyInField/MB:%1/lines:%2/iterations:10").arg(size, lines),
                yardstick);
    }
    benchmark::Shutdown();
    return 0;
}
