// The journal list on generated journals. The running program, with its
// event loop, on 1, 10, 40 and 100 years: start-up to the painted, idle
// window beside a program showing an empty Qt window of the same size, and
// "--version" beside a Qt program that only prints; view-mode switches,
// quick finds with about 10, 1,000 and 13,000 matches, and Page Down with
// those days shown, each to the repainted window beside one full render of
// it. Then laying out and drawing day views alone. Prints the memory the
// broad find adds to a new process and the ratios.
#include "ChildFigures.h"
#include "DateEntryList.h"
#include "Defaults.h"
#include "IdleWindow.h"
#include "JournalFile.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "RatioReporter.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimPrefWindow.h"
#include "list/PimDayListSource.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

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
    void addEntryForDay(int32_t) override {}
    void gotoDay() override {}
    QString viewModeString() const override { return QString(); }
    // The benchmark draws and lays out only; nothing is edited.
    MKCompletionFieldEditor* fieldEditor() override { return nullptr; }
    void setDayIndex(int32_t) override {}
    void updateDayIndex(int32_t, int32_t) override {}
    void noteEntryMoved(int32_t) override {}
    void noteEditDiscarded(int32_t, const QString&, bool) override {}

    QList<int32_t> days;
    std::optional<QString> find = QStringLiteral("the");
};

// The program's own data folder, where each journal size is saved once.
QString journalFolder() {
    return QDir::homePath() + QStringLiteral("/data/TesslyWren/Duderud.REvudorer");
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    NotificationQueue::defaultQueue().flush();
}

// Waits until the window is on the screen, painted and the loop is idle.
void showPainted(QWidget& window) {
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
    settle();
}

long residentKiB() {
    // /proc files report no size, so they are read as a stream.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The running program on a journal of some years; one at a time.
class RunningJournal {
public:
    static RunningJournal& shared() {
        static RunningJournal running;
        return running;
    }
    // Saves the journal of `years` years unless that is the one saved last.
    void save(int years) {
        if (years == m_savedYears)
            return;
        stop();
        ResetJournalState();
        QDir().mkpath(journalFolder() + QStringLiteral("/Pictures"));
        g_databasePath = journalFolder() + QStringLiteral("/Duderud.xml");
        g_picturesPath = journalFolder() + QStringLiteral("/Pictures");
        GenerateJournal(years, 1);
        SaveJournal();
        ResetJournalState();
        m_savedYears = years;
    }
    // Starts the program on the saved journal and shows its window.
    void start() {
        PimAppController& app = PimAppController::sharedInstance();
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        showPainted(*controller().window());
        m_running = true;
    }
    void stop() {
        if (!m_running)
            return;
        PimAppController::sharedInstance().applicationWillTerminate();
        ResetAppController();
        ResetPrefWindow();
        ResetPrefController();
        ResetJournalState();
        ResetKernel();
        NotificationQueue::defaultQueue().flush();
        Defaults::resetDomains();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        m_running = false;
    }
    // The program running on `years` years, in view mode 3.
    PimWindowController& running(int years) {
        if (years != m_savedYears || !m_running) {
            save(years);
            stop();
            start();
        }
        return controller();
    }
    static PimWindowController& controller() {
        return PimAppController::sharedInstance().windowController();
    }

private:
    int m_savedYears = 0;
    bool m_running = false;
};

void repaint(PimWindowController& controller) {
    controller.window()->repaint();
    settle();
}

// A word of the journal found in about `target` days: the candidate whose
// number of days is nearest.
QString wordForMatches(int target, int* matches) {
    static const QStringList candidates{QStringLiteral("a"),
                                        QStringLiteral("the"),
                                        QStringLiteral("walked"),
                                        QStringLiteral("pizza"),
                                        QStringLiteral("curry"),
                                        QStringLiteral("vertigo"),
                                        QStringLiteral("hamsun"),
                                        QStringLiteral("ferrante"),
                                        QStringLiteral("(1931)"),
                                        QStringLiteral("of the storm"),
                                        QStringLiteral("mirror river"),
                                        QStringLiteral("quiche, kale & lemon"),
                                        QStringLiteral("sushi 🍣, olives")};
    const QList<int32_t> all = AllDays(dateEntries(), true);
    QString best;
    int bestCount = -1;
    for (const QString& word : candidates) {
        const int count =
            int(FindMatchingDays(dateEntries(), all, word, PimPrefController::kFindAllFields, true)
                    .size());
        if (bestCount < 0 || std::abs(count - target) < std::abs(bestCount - target)) {
            best = word;
            bestCount = count;
        }
    }
    *matches = bestCount;
    return best;
}

// Start-up is measured as the user meets it: a new process from its exec to
// its painted, idle window (IdleWindow.h), beside the yardstick, a program of
// ten lines that shows an empty QMainWindow of the same size. Both are
// programs of their own beside this one (startup_journal links what the
// program links, startup_empty_window Qt Widgets alone). Run under a real X
// server (QT_QPA_PLATFORM=xcb on an Xvfb display) for the figures; the
// offscreen platform draws nothing asynchronously. Each child prints the
// moment its window went idle and its peak memory in KiB.
void runChild(const char* program, benchmark::State& state) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(program));
    double peak = 0;
    for (auto _ : state) {
        const int64_t start = ClockNs(CLOCK_MONOTONIC);
        std::array<QByteArray, 2> figures;
        if (!RunChildForFigures(child, state, "the child did not start", figures))
            return;
        state.SetIterationTime(double(figures[0].toLongLong() - start) / 1e9);
        peak = figures[1].toDouble();
    }
    state.counters["peak_MB"] = peak / 1024;
}

void BM_EmptyWindow(benchmark::State& state) {
    runChild("startup_empty_window", state);
}
BENCHMARK(BM_EmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) {
    RunningJournal::shared().save(int(state.range(0)));
    RunningJournal::shared().stop();
    runChild("startup_journal", state);
}
BENCHMARK(BM_StartUp)->Arg(1)->Arg(40)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// A program asked for its version, from its start to its end.
void runToEnd(const QString& program, benchmark::State& state) {
    QProcess child;
    child.setProgram(program);
    child.setArguments({QStringLiteral("--version")});
    for (auto _ : state) {
        const int64_t start = ClockNs(CLOCK_MONOTONIC);
        child.start();
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the program did not answer");
            return;
        }
        state.SetIterationTime(double(ClockNs(CLOCK_MONOTONIC) - start) / 1e9);
        child.readAllStandardOutput();
    }
}

// "duderud --version", beside a Qt program that prints its version and ends.
void BM_Version(benchmark::State& state) {
    runToEnd(QStringLiteral(DUDERUD_BINARY), state);
}
BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QtNoOp(benchmark::State& state) {
    runToEnd(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_empty_window"),
             state);
}
BENCHMARK(BM_QtNoOp)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's side of the broad find's memory, on the journal saved by the
// parent.
int childMain(const QString& what) {
    if (what == QLatin1String("--find-memory")) {
        // Resident memory at the painted window, before the run's first
        // find, then after the broad find is drawn; both in KiB.
        RunningJournal::shared().start();
        PimWindowController& controller = RunningJournal::controller();
        controller.setView(kViewSameDay);
        repaint(controller);
        const long before = residentKiB();
        // As a person does it: the word typed into the search field and
        // Return, then the loop run past the field's wait.
        QLineEdit* field = controller.window()->searchField();
        field->setFocus();
        field->setText(QCoreApplication::arguments().value(3));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QEventLoop wait;
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
        repaint(controller);
        if (controller.dayIndexes().size() < 1000)
            std::_Exit(1);
        std::printf("%ld %ld\n", before, residentKiB());
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

// One full render of the window, every widget drawn into a new pixmap.
void BM_RenderWindow(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.window()->grab());
}
BENCHMARK(BM_RenderWindow)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ViewModeSwitch(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    bool weekday = false;
    for (auto _ : state) {
        weekday = !weekday;
        controller.setView(weekday ? kViewWeekday : kViewSameDay);
        repaint(controller);
    }
    state.counters["days"] = double(controller.dayIndexes().size());
}
BENCHMARK(BM_ViewModeSwitch)->Arg(1)->Arg(10)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

// Into the month view of every month with entries, a jump to the middle
// column, back to the first and out to the same-date view again.
void BM_MonthViews(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    PimScrollView* list = controller.window()->scrollView();
    for (auto _ : state) {
        controller.setView(kViewAllMonths);
        repaint(controller);
        list->scrollTo(int64_t(list->scrollLimit(false) / 2), false);
        repaint(controller);
        list->scrollTo(0, false);
        repaint(controller);
        state.counters["months"] = double(controller.dayIndexes().size());
        controller.setView(kViewSameDay);
        repaint(controller);
    }
}
BENCHMARK(BM_MonthViews)->Arg(1)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_QuickFind(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    int matches = 0;
    const QString word = wordForMatches(int(state.range(1)), &matches);
    controller.setView(kViewSameDay);
    repaint(controller);
    for (auto _ : state) {
        controller.findQuick(word);
        repaint(controller);
        state.PauseTiming();
        controller.findQuick(QString());
        repaint(controller);
        state.ResumeTiming();
    }
    controller.findQuick(word);
    repaint(controller);
    state.counters["matches"] = matches;
    state.counters["rss_MB"] = double(residentKiB()) / 1024;
    controller.findQuick(QString());
}
BENCHMARK(BM_QuickFind)
    ->ArgsProduct({{1, 10, 40, 100}, {10, 1000, 13000}})
    ->Unit(benchmark::kMillisecond);

// The resident memory the broad quick find adds, as the user meets it: a new
// process on the journal, sampled at its painted window before any find has
// run in it and again after the find of about 13,000 days is drawn. The word
// is chosen here, in this process, so that the child runs no find before.
void BM_QuickFindMemory(benchmark::State& state) {
    const int years = int(state.range(0));
    RunningJournal::shared().running(years);
    int matches = 0;
    const QString word = wordForMatches(13000, &matches);
    RunningJournal::shared().stop();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--find-memory"), QString::number(years), word});
    std::array<QByteArray, 2> figures;
    for (auto _ : state) {
        if (!RunChildForFigures(child, state, "the child did not run its find", figures))
            return;
    }
    state.counters["before_MB"] = figures[0].toDouble() / 1024;
    state.counters["memory_MB"] = (figures[1].toDouble() - figures[0].toDouble()) / 1024;
    state.counters["matches"] = matches;
}
BENCHMARK(BM_QuickFindMemory)->Arg(40)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// A six-letter word typed into the search field, then Return: each key is
// work for the field alone; the search runs once, for the whole word.
void BM_TypeWord(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    QLineEdit* field = controller.window()->searchField();
    field->setFocus();
    const QString word = QStringLiteral("walked");
    for (auto _ : state) {
        for (const QChar letter : word) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier,
                            QString(letter));
            QApplication::sendEvent(field, &press);
            settle();
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        repaint(controller);
        state.PauseTiming();
        field->clear();
        controller.findQuick(QString());
        repaint(controller);
        state.ResumeTiming();
    }
    state.counters["matches"] = double(controller.dayIndexes().size());
}
BENCHMARK(BM_TypeWord)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state) {
    PimWindowController& controller = RunningJournal::shared().running(int(state.range(0)));
    int matches = 0;
    controller.findQuick(wordForMatches(int(state.range(1)), &matches));
    repaint(controller);
    PimScrollView* list = controller.window()->scrollView();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        repaint(controller);
        if (list->lastVisible(true) + 1 >= int64_t(list->scrollLimit(true))) {
            state.PauseTiming();
            list->scrollToBeginningOfDocument();
            state.ResumeTiming();
        }
    }
    state.counters["matches"] = matches;
    controller.findQuick(QString());
}
BENCHMARK(BM_PageDown)
    ->ArgsProduct({{1, 10, 40, 100}, {10, 1000, 13000}})
    ->Unit(benchmark::kMillisecond);

// Finding every day that holds a common word, beside memmem over the same
// text: every field value of the journal, one after the other.
void BM_FindAllDays(benchmark::State& state) {
    RunningJournal::shared().running(int(state.range(0)));
    int matches = 0;
    const QString word = wordForMatches(13000, &matches);
    const QList<int32_t> all = AllDays(dateEntries(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FindMatchingDays(dateEntries(), all, word, PimPrefController::kFindAllFields, true));
    state.counters["matches"] = matches;
}
BENCHMARK(BM_FindAllDays)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_Memmem(benchmark::State& state) {
    RunningJournal::shared().running(int(state.range(0)));
    int matches = 0;
    const QByteArray word = wordForMatches(13000, &matches).toUtf8();
    QByteArray text;
    for (const auto& entry : dateEntries()) {
        for (int field = 0; field < kJournalFieldCount; ++field) {
            if (const std::optional<QString> value = entry->fieldValue(field))
                text += value->toUtf8() + '\0';
        }
    }
    for (auto _ : state) {
        int64_t found = 0;
        const char* at = text.constData();
        const char* end = at + text.size();
        while (const void* hit = memmem(at, size_t(end - at), word.constData(), word.size())) {
            ++found;
            at = static_cast<const char*>(hit) + word.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_Memmem)->Arg(40)->Unit(benchmark::kMillisecond);

// The day-view benchmarks below work on three years from 2000 with no
// program running.
void useSmallJournal() {
    RunningJournal::shared().stop();
    ResetJournalState();
    GenerateJournal(3, 11, 2000);
}

void BM_LayoutYearOfDays(benchmark::State& state) {
    useSmallJournal();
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
    useSmallJournal();
    const PimDateEntry& entry = *dateEntries().findDay(20010615);
    PimDayLayoutParams params = CurrentDayLayoutParams(1000, false, false);
    params.showField = [](int) { return true; };
    params.findText = QStringLiteral("the");
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutDayFields(entry, params));
}
BENCHMARK(BM_LayoutOneDay)->Unit(benchmark::kMicrosecond);

void BM_DrawOneDay(benchmark::State& state) {
    useSmallJournal();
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
    // The settings store, and the program's data, in folders of their own;
    // a child started for a start-up measure uses its parent's.
    QTemporaryDir home;
    if (argc < 2 || QByteArray(argv[1]).contains('_')) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    }
    QApplication app(argc, argv);
    Defaults::resetDomains();
    if (argc > 1 && QByteArray(argv[1]).startsWith("--") && !QByteArray(argv[1]).contains('_'))
        return childMain(QString::fromLatin1(argv[1]));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    RunningJournal::shared().stop();
    for (const char* years : {"1", "40", "100"})
        reporter.printRatio(QStringLiteral("BM_StartUp/%1/manual_time").arg(years),
                            QStringLiteral("BM_EmptyWindow/manual_time"));
    reporter.printRatio(QStringLiteral("BM_Version/manual_time"),
                        QStringLiteral("BM_QtNoOp/manual_time"));
    reporter.printRatio(QStringLiteral("BM_FindAllDays/40"), QStringLiteral("BM_Memmem/40"));
    const QString render = QStringLiteral("BM_RenderWindow/40");
    for (const char* years : {"1", "10", "40", "100"}) {
        reporter.printRatio(QStringLiteral("BM_ViewModeSwitch/%1").arg(years), render);
        for (const char* matches : {"10", "1000", "13000"}) {
            reporter.printRatio(QStringLiteral("BM_QuickFind/%1/%2").arg(years, matches), render);
            reporter.printRatio(QStringLiteral("BM_PageDown/%1/%2").arg(years, matches), render);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    benchmark::Shutdown();
    return 0;
}
