// The window's field editor holding a long value, laid over a wrapping field
// and grown to its text's height as a day grows it, the window showing only
// its top: open and idle with the caret blinking, and one key typed, at 1, 5
// and 20 MB of text, an article's paragraphs and the same words on one line,
// beside a field of one short line. Prints the keystrokes' ratios to the
// one-line field's; the idle figure is the processor time itself. Opening a
// field on such a value, to the drawn field and to the settled window, with
// the longest time the window could not answer, beside Qt's QTextEdit and
// QPlainTextEdit given the same text.
#include "IdleWindow.h"
#include "RatioReporter.h"
#include "SpellChecker.h"
#include "fields/MKCompletionFieldEditor.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Words of an everyday English text, one in forty misspelled ("teh"), in
// paragraphs of about 120 words ended by a line feed when `paragraphs`, else
// on one line; `bytes` characters in all. Colouring a field underlines its
// misspelled words, so the misspellings are as rare as in a person's text.
QString ArticleValue(qsizetype bytes, bool paragraphs) {
    static const char* const kWords[] = {
        "the",     "morning", "walked", "along",  "river",   "with",    "friends", "and",
        "talked",  "about",   "books",  "we",     "read",    "last",    "winter",  "before",
        "dinner",  "a",       "quiet",  "evening", "garden", "rain",    "came",    "later",
        "than",    "expected", "so",    "stayed", "inside",  "cooking", "soup",    "for",
        "everyone", "house",  "was",    "warm",   "children", "played", "games",   "until",
        "late",    "night",   "then",   "slept",  "well",    "after",   "long",    "day",
        "work",    "went",    "market", "bought", "bread",   "cheese",  "apples",  "from",
        "old",     "farmer",  "who",    "always", "smiles",  "at",      "his",     "stall"};
    constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);
    QString text;
    text.reserve(bytes + 16);
    uint32_t seed = 12345;
    int words = 0;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        ++words;
        text += QLatin1String(words % 40 == 0 ? "teh" : kWords[(seed >> 16) % kWordCount]);
        text += words % 120 == 0 && paragraphs ? u'\n' : u' ';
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

// Ticks every 2 ms while the event loop turns and keeps the longest gap
// between two ticks: how long the window could not answer.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start(int64_t since) {
        m_last = since;
        longest = 0;
        m_timer.start();
    }
    void tick() {
        const int64_t now = ClockNs(CLOCK_MONOTONIC);
        longest = std::max(longest, now - m_last);
        m_last = now;
    }
    int64_t longest = 0;

private:
    QTimer m_timer;
    int64_t m_last = 0;
};

// Opens a field on a value in a shown 600 x 400 window and runs the event
// loop until the field is drawn (the iteration's time), then until every
// misspelled word of the value ("teh") is underlined (`checked_ms`, the
// field editor only), then until the window is quiet (as ShowIdle has it).
// `stall_ms` is the longest the window could not answer from the drawn
// field to the quiet window, while the rest of the value is checked. `open` lays the editor over the window and gives it the
// value; it runs on the window's thread, as the day does.
template <typename Open>
void MeasureOpen(benchmark::State& state, const QString& value, Open open) {
    int64_t longestStall = 0;
    int64_t checked = 0;
    const qsizetype misspelled = value.count(QStringLiteral("teh"));
    for (auto _ : state) {
        QWidget window;
        window.resize(kWindowWidth, kWindowHeight);
        ShowIdle(window);
        PaintCount count;
        StallWatch stalls;
        const int64_t start = ClockNs(CLOCK_MONOTONIC);
        QWidget* field = open(window, value);
        field->installEventFilter(&count);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
            area->viewport()->installEventFilter(&count);
        stalls.start(start);
        while (count.paints == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int64_t drawn = ClockNs(CLOCK_MONOTONIC);
        state.SetIterationTime(double(drawn - start) / 1e9);
        stalls.start(drawn);
        if (auto* editor = qobject_cast<MKCompletionFieldEditor*>(field)) {
            while (editor->misspelledRanges().size() < misspelled) {
                QEventLoop slice;
                QTimer::singleShot(10, &slice, &QEventLoop::quit);
                slice.exec();
            }
            checked = std::max(checked, ClockNs(CLOCK_MONOTONIC) - start);
        }
        ShowIdle(window);
        stalls.tick();
        longestStall = std::max(longestStall, stalls.longest);
        if (qobject_cast<MKCompletionFieldEditor*>(field))
            MKCompletionFieldEditor::releaseCompletionFieldEditorForWindow(&window);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["stall_ms"] = double(longestStall) / 1e6;
    if (checked > 0)
        state.counters["checked_ms"] = double(checked) / 1e6;
}

QString OpenedValue(const benchmark::State& state) {
    return state.range(0) == 0 ? QStringLiteral("A short line")
                               : ArticleValue(state.range(0) << 20, state.range(1) != 0);
}

// The window's field editor opened as a day opens a wrapping field: laid
// over the field's cell (at most 8,192 points high, as a day shows a long
// value), spelling checked as the person types, its marks coloured, the
// value given, the keyboard taken.
void BM_OpenField(benchmark::State& state) {
    OpenNow().reset();
    MeasureOpen(state, OpenedValue(state), [](QWidget& window, const QString& value) {
        MKCompletionFieldEditor* editor =
            MKCompletionFieldEditor::completionFieldEditorForWindow(&window);
        editor->setGeometry(0, 0, kWindowWidth - 20, 8192);
        editor->setContinuousSpellChecking(true);
        editor->setWrapsLines(true);
        editor->setText(value);
        editor->setMarks([](const QString& text) {
            // Runs of capitals, as a day colours its acronyms.
            QList<MKTextMark> marks;
            for (qsizetype i = 0; i < text.size(); ++i) {
                qsizetype end = i;
                while (end < text.size() && text[end].isUpper())
                    ++end;
                if (end - i > 1)
                    marks.append({i, end - i, Qt::darkGreen});
                i = end;
            }
            return marks;
        });
        editor->show();
        editor->setFocus(Qt::OtherFocusReason);
        editor->document()->clearUndoRedoStacks();
        return static_cast<QWidget*>(editor);
    });
}
BENCHMARK(BM_OpenField)
    ->ArgNames({"MB", "lines"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The yardsticks: Qt's own text edits given the same text, of the same size
// in the same window, with no spelling, marks or kept characters.
template <typename Edit> void BM_OpenQtEdit(benchmark::State& state) {
    OpenNow().reset();
    MeasureOpen(state, OpenedValue(state), [](QWidget& window, const QString& value) {
        auto* edit = new Edit(&window);
        edit->setGeometry(0, 0, kWindowWidth - 20, 8192);
        edit->setPlainText(value);
        edit->show();
        edit->setFocus(Qt::OtherFocusReason);
        return static_cast<QWidget*>(edit);
    });
}
BENCHMARK(BM_OpenQtEdit<QTextEdit>)
    ->Name("BM_OpenTextEdit")
    ->ArgNames({"MB", "lines"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 5, 20}, {1}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQtEdit<QPlainTextEdit>)
    ->Name("BM_OpenPlainTextEdit")
    ->ArgNames({"MB", "lines"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 5, 20}, {1}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dictionary is read at its first use, once for the program.
    SpellChecker::sharedInstance().isCorrect(QStringLiteral("word"));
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
    const QString open = QStringLiteral("%1/MB:%2/lines:%3/iterations:2/manual_time");
    for (const char* size : {"0", "1", "5", "20"}) {
        for (const char* edit : {"BM_OpenTextEdit", "BM_OpenPlainTextEdit"})
            reporter.printRatio(open.arg(QStringLiteral("BM_OpenField"), size, "1"),
                                open.arg(QString::fromLatin1(edit), size, "1"));
    }
    benchmark::Shutdown();
    return 0;
}
