// Reading a journal into the model and saving it, at 40 and 100 years, each
// beside a yardstick that does the same work with the plainest means: pugixml
// parsing the same file, walking every node and making one UTF-16 string of
// every value, its document freed in the loop as the model is (and, in a new
// process, keeping every string as the model does, or dropping each); and the
// same system calls as the journal's atomic replace (backup link, temporary
// file, write, flush, rename, folder flush) with the same bytes. A figure and
// its yardstick take turns (random interleaving). Prints the ratios and the
// peak memory.
#include "ChildFigures.h"
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "MKXmlDecoder.h"
#include "PimFields.h"
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct JournalFiles {
    JournalFiles() { QDir().mkpath(picturesPath); }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-journal-XXXXXX")};
    QString databasePath = dir.path() + QStringLiteral("/Duderud.REvudorer/Duderud.xml");
    QString picturesPath = dir.path() + QStringLiteral("/Duderud.REvudorer/Pictures");
    QByteArray bytes;
};

// The argument that stands for a journal near the largest file the start
// reads, in MB: a generated hundred-year journal whose every day's Events
// are padded until the file is within a few hundred KB of the limit.
constexpr int kNearTheLimit = 256;
constexpr qint64 kLimitBytes = qint64(256) * 1024 * 1024;

// Pads the Events of every entry so that the saved file holds `target`
// bytes, give or take an entry's count of bytes; a day's text grows by a
// byte a letter (the padding needs no escapes).
void padJournalTo(qint64 target) {
    const QString words = QStringLiteral("walked by the river and wrote letters to old friends; ");
    for (int pass = 0; pass < 2; ++pass) {
        SaveJournal();
        const qint64 size = QFileInfo(g_databasePath).size();
        const qint64 more = (target - size) / qint64(dateEntries().count());
        for (auto& entry : dateEntries()) {
            QString events = entry->fieldValue(kFieldEvents).value_or(QString());
            const qsizetype length = std::max<qsizetype>(0, events.size() + more);
            if (events.size() > length) {
                events.truncate(length);
            } else {
                while (events.size() < length)
                    events += words.left(length - events.size());
            }
            entry->setValue(events, kFieldEvents);
        }
    }
}

// The generated journal of some years, saved once; the benchmarks share it.
JournalFiles& journalFiles(int years = 40) {
    static std::map<int, std::unique_ptr<JournalFiles>> saved;
    std::unique_ptr<JournalFiles>& files = saved[years];
    if (!files) {
        files = std::make_unique<JournalFiles>();
        ResetJournalState();
        g_databasePath = files->databasePath;
        g_picturesPath = files->picturesPath;
        if (years == kNearTheLimit) {
            GenerateJournal(100, 1);
            padJournalTo(kLimitBytes - 512 * 1024);
        } else {
            GenerateJournal(years, 1);
        }
        SaveJournal();
        QFile file(files->databasePath);
        file.open(QIODevice::ReadOnly);
        files->bytes = file.readAll();
    }
    return *files;
}

void useJournal(int years = 40) {
    const JournalFiles& files = journalFiles(years);
    g_databasePath = files.databasePath;
    g_picturesPath = files.picturesPath;
}

void BM_ReadJournal(benchmark::State& state) {
    const int years = int(state.range(0));
    const JournalFiles& files = journalFiles(years);
    for (auto _ : state) {
        // Freeing the model read last is part of the work, as pugixml's
        // document is freed in its loop.
        ResetJournalState();
        useJournal(years);
        if (!ReadCurrentFile())
            state.SkipWithError("the journal could not be read");
    }
    state.counters["entries"] = double(dateEntries().count());
    state.counters["MB"] = double(files.bytes.size()) / (1024 * 1024);
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes.size());
}

// The share of the read spent in the decoder alone.
void BM_DecoderSteps(benchmark::State& state) {
    const JournalFiles& files = journalFiles();
    for (auto _ : state) {
        auto decoder = MKXmlDecoder::createWithFile(files.databasePath);
        int64_t steps = 0;
        while (decoder->getNextTag())
            ++steps;
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_DecoderSteps)->Unit(benchmark::kMillisecond);

// Visits every node below `node`, making a string of each value as the
// model keeps them.
void walk(const pugi::xml_node& node, int64_t& values) {
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        const QString value = QString::fromUtf8(attribute.value());
        values += value.size();
    }
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            const QString value = QString::fromUtf8(child.value());
            values += value.size();
        } else {
            walk(child, values);
        }
    }
}

// As walk(), keeping every value as one string the way the model keeps them.
void keep(const pugi::xml_node& node, std::vector<QString>& values) {
    for (const pugi::xml_attribute& attribute : node.attributes())
        values.push_back(QString::fromUtf8(attribute.value()));
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            values.push_back(QString::fromUtf8(child.value()));
        else
            keep(child, values);
    }
}

void BM_PugixmlParse(benchmark::State& state) {
    const JournalFiles& files = journalFiles();
    const QByteArray path = QFile::encodeName(files.databasePath);
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_file(path.constData()))
            state.SkipWithError("pugixml could not parse the journal");
        int64_t values = 0;
        walk(document, values);
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes.size());
}

void BM_SaveJournal(benchmark::State& state) {
    const int years = int(state.range(0));
    const JournalFiles& files = journalFiles(years);
    ResetJournalState();
    useJournal(years);
    ReadCurrentFile();
    for (auto _ : state) {
        if (!SaveJournal())
            state.SkipWithError("the journal could not be saved");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes.size());
}

// The share of the save spent building the text.
void BM_JournalUtf8(benchmark::State& state) {
    ResetJournalState();
    useJournal();
    ReadCurrentFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(JournalUtf8());
}
BENCHMARK(BM_JournalUtf8)->Unit(benchmark::kMillisecond);

// Reading as the user meets it: a new process, its heap untouched, reads the
// file once. The child times its own read and prints it with its peak
// memory; the process's start and end are left out, as they are the same
// for every reader.
//
// The child is this program, or the one DUDERUD_BENCH_READER names: another
// build's bench_journal, so that its reading of the same files stands beside
// this one's in the same minutes.
//
// A child that saves (`--read-save-model`) writes over a copy of the
// journal, made again before each run; the size of the file it saved is
// reported as `saved_MB`.
void runReadChild(const char* what, const JournalFiles& files, benchmark::State& state) {
    QProcess child;
    const QString reader = qEnvironmentVariable("DUDERUD_BENCH_READER");
    const bool saves = std::string_view(what) == "--read-save-model";
    const QString path =
        saves ? QFileInfo(files.databasePath).absolutePath() + QStringLiteral("/Saved.xml")
              : files.databasePath;
    child.setProgram(reader.isEmpty() ? QCoreApplication::applicationFilePath() : reader);
    child.setArguments({QString::fromLatin1(what), path});
    double peak = 0;
    for (auto _ : state) {
        if (saves) {
            QFile::remove(path);
            QFile::copy(files.databasePath, path);
        }
        std::array<QByteArray, 2> figures;
        if (!RunChildForFigures(child, state, "the child did not read the journal", figures))
            return;
        state.SetIterationTime(figures[0].toDouble() / 1e9);
        peak = figures[1].toDouble();
    }
    state.counters["peak_MB"] = peak / 1024;
    state.counters["MB"] = double(files.bytes.size()) / (1024 * 1024);
    if (saves)
        state.counters["saved_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes.size());
}

void runReadChild(const char* what, benchmark::State& state) {
    runReadChild(what, journalFiles(int(state.range(0))), state);
}

// The journal read into the model in a new process.
void BM_ReadNewProcess(benchmark::State& state) {
    runReadChild("--read-model", state);
}

// Journals of a shape another program or a fault may leave, each beside a
// generated 40-year journal padded to as many bytes: one day written
// 200,000 times, its Lunch another each time (well-formed; the days are
// joined); another program's element in a day nested a million levels deep
// (met as damage where it passes the reader's limit); the generated
// 40-year journal with every day written twice; and 200,000 short days of
// two fields, the list of them written twice.
enum Shape : int { kRepeatedDay, kDeepNesting, kEveryDayTwice, kShortDaysTwice };

// The text's entries written twice, the second time after the first.
QByteArray entriesTwice(const QByteArray& once) {
    const qsizetype from = once.indexOf("<entries>") + 9;
    const qsizetype to = once.indexOf("</entries>");
    return once.left(to) + once.mid(from, to - from) + once.mid(to);
}

QByteArray shapeText(Shape shape) {
    if (shape == kEveryDayTwice)
        return entriesTwice(journalFiles(40).bytes);
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">"
                      "<entries>\n";
    if (shape == kShortDaysTwice) {
        constexpr int kDays = 200000;
        const QDate first(1500, 1, 1);
        for (int day = 0; day < kDays; ++day)
            text += "<entry date=\"" + first.addDays(day).toString(u"yyyyMMdd").toLatin1() +
                    "\"><lunch>Soup " + QByteArray::number(day % 97) + "</lunch><dinner>Bread " +
                    QByteArray::number(day) + "</dinner></entry>\n";
        return entriesTwice(text + "</entries></journal>\n");
    }
    if (shape == kRepeatedDay) {
        constexpr int kRepeats = 200000;
        for (int repeat = 1; repeat <= kRepeats; ++repeat)
            text += "<entry date=\"20200101\"><lunch>x" + QByteArray::number(repeat) +
                    "</lunch></entry>\n";
    } else {
        constexpr int kLevels = 1000000;
        text += "<entry date=\"20200101\"><lunch>Soup</lunch><deep>";
        text += QByteArray("<a>").repeated(kLevels) + QByteArray("</a>").repeated(kLevels);
        text += "</deep></entry>\n";
    }
    return text + "</entries></journal>\n";
}

// The journal of the shape, or with `yardstick` the generated one of as
// many bytes; made once.
JournalFiles& shapeFiles(Shape shape, bool yardstick) {
    static std::map<std::pair<int, bool>, std::unique_ptr<JournalFiles>> saved;
    std::unique_ptr<JournalFiles>& files = saved[{shape, yardstick}];
    if (!files) {
        files = std::make_unique<JournalFiles>();
        const QByteArray text = shapeText(shape);
        if (yardstick) {
            ResetJournalState();
            g_databasePath = files->databasePath;
            g_picturesPath = files->picturesPath;
            GenerateJournal(40, 1);
            padJournalTo(text.size());
            SaveJournal();
        } else {
            QFile file(files->databasePath);
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        QFile file(files->databasePath);
        file.open(QIODevice::ReadOnly);
        files->bytes = file.readAll();
    }
    return *files;
}

void BM_ReadShapeNewProcess(benchmark::State& state) {
    runReadChild("--read-model", shapeFiles(Shape(state.range(0)), false), state);
}

void BM_ReadPaddedNewProcess(benchmark::State& state) {
    runReadChild("--read-model", shapeFiles(Shape(state.range(0)), true), state);
}

// One entry carrying many attributes of another program's (a1="1",
// a2="1", …): alone in a journal small enough to be read in one part; in the
// generated 40-year journal, its day in the middle, read in parts; or there
// and written again at the end, so that the day is joined across the parts.
enum AttributesJournal : int { kOnePart, kInParts, kInPartsTwice };

QByteArray attributesText(int attributes, AttributesJournal journal) {
    const QByteArray date = "<entry date=\"20060101\"";
    QByteArray list;
    list.reserve(qsizetype(attributes) * 12);
    for (int attribute = 1; attribute <= attributes; ++attribute)
        list += " a" + QByteArray::number(attribute) + "=\"1\"";
    const QByteArray entry = date + list + "><lunch>Soup</lunch></entry>\n";
    if (journal == kOnePart)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"><entries>\n" +
               entry + "</entries></journal>\n";
    QByteArray text = journalFiles(40).bytes;
    text.insert(text.indexOf(date) + date.size(), list);
    if (journal == kInPartsTwice)
        text.insert(text.indexOf("</entries>"), entry);
    return text;
}

// Reads in a new process the journal whose text `text` makes of the
// benchmark's two arguments, written once for them (each benchmark that
// calls this keeps its own); with `what`, as that child does.
template <typename Text>
void readTextNewProcess(benchmark::State& state, Text&& text, const char* what = "--read-model") {
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<JournalFiles>> saved;
    std::unique_ptr<JournalFiles>& files = saved[{state.range(0), state.range(1)}];
    if (!files) {
        files = std::make_unique<JournalFiles>();
        files->bytes = text(state.range(0), state.range(1));
        QFile file(files->databasePath);
        file.open(QIODevice::WriteOnly);
        file.write(files->bytes);
    }
    runReadChild(what, *files, state);
}

void BM_ReadAttributesNewProcess(benchmark::State& state) {
    readTextNewProcess(state, [](int64_t attributes, int64_t journal) {
        return attributesText(int(attributes), AttributesJournal(journal));
    });
}

// Days whose joining took a time that grew with the square of their size,
// each read at a size and at eight times it: one entry naming n pictures;
// one day written n times, each entry naming a picture of its own; a later
// entry of a day that binds the n prefixes the first entry binds to other
// namespaces, and holds n elements, each using one; a later entry of n
// attributes whose prefixes the day binds to other namespaces (and binds
// another prefix to each of theirs); and one day written n times, each entry
// with one of seven attributes, a Lunch and an element of another program's
// of its own that declares its namespace; n lists of entries, each with an
// attribute of its own and one day; a journal binding n prefixes, a first
// list binding n others to other namespaces and a second list binding those
// to the journal's namespaces, with an attribute of each; and a second list
// that binds 400 prefixes of the journal's otherwise, over n entries of
// fields alone; and a journal binding n prefixes, each to a namespace of
// its own, over n days written twice, the later entry's attribute taking
// one of them, as its prefix names another namespace on the day; and the
// same with each day in a list of its own that declares a prefix of its own;
// and one day written n times, each later entry binding the prefix the first
// binds to a namespace of its own and naming it in an attribute's value, for
// which the day makes a prefix of its own.
enum JoinShape : int {
    kPictures,
    kDayPictures,
    kRebound,
    kRenamedAttributes,
    kRepeatedParts,
    kLists,
    kListsRebound,
    kListRebindsPlainEntries,
    kDaysRenamedByJournal,
    kListsDeclaringRenamed,
    kValuesRenamed
};

// The prefixes the list of kListRebindsPlainEntries binds otherwise.
constexpr int kReboundPrefixes = 400;

// The day k days after the first of January of `year`, as an entry's date.
QByteArray dateAfter(int year, const QByteArray& k) {
    return QDate(year, 1, 1).addDays(k.toInt()).toString(u"yyyyMMdd").toLatin1();
}

QByteArray joinShapeText(JoinShape shape, int n) {
    QByteArray entries;
    const auto each = [n](const auto& part) {
        QByteArray text;
        for (int k = 0; k < n; ++k)
            text += part(QByteArray::number(k));
        return text;
    };
    const QByteArray day = "<entry date=\"20200101\"";
    const QByteArray journal = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"";
    switch (shape) {
    case kPictures:
        entries = day + "><lunch>Soup</lunch>" +
                  each([](const QByteArray& k) { return "<image>p" + k + ".jpg</image>"; }) +
                  "</entry>\n";
        break;
    case kDayPictures:
        entries = each(
            [&](const QByteArray& k) { return day + "><image>p" + k + ".jpg</image></entry>\n"; });
        break;
    case kRebound:
        entries = day +
                  each([](const QByteArray& k) { return " xmlns:p" + k + "=\"urn:a" + k + '"'; }) +
                  "><lunch>Soup</lunch></entry>\n" + day +
                  each([](const QByteArray& k) { return " xmlns:p" + k + "=\"urn:b" + k + '"'; }) +
                  '>' + each([](const QByteArray& k) { return "<p" + k + ":x/>"; }) + "</entry>\n";
        break;
    case kRenamedAttributes:
        entries =
            day + each([](const QByteArray& k) {
                return " xmlns:p" + k + "=\"urn:d" + k + "\" xmlns:o" + k + "=\"urn:e" + k + '"';
            }) +
            "><lunch>Soup</lunch></entry>\n" + day + each([](const QByteArray& k) {
                return " xmlns:p" + k + "=\"urn:e" + k + "\" p" + k + ":a=\"1\"";
            }) +
            "><dinner>Stew</dinner></entry>\n";
        break;
    case kRepeatedParts:
        entries = each([&](const QByteArray& k) {
            return day + " s" + QByteArray::number(k.toInt() % 7) +
                   "=\"v\"><lunch>Soup</lunch><ext:p xmlns:ext=\"urn:ext\" n=\"" + k +
                   "\">x</ext:p>" + "</entry>\n";
        });
        break;
    case kLists:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n" +
               each([](const QByteArray& k) {
                   return "<entries a" + k + "=\"v\"><entry date=\"" + dateAfter(2000, k) +
                          "\"><lunch>Soup</lunch></entry></entries>\n";
               }) +
               "</journal>\n";
    case kListsRebound:
        return journal +
               each([](const QByteArray& k) { return " xmlns:a" + k + "=\"urn:" + k + '"'; }) +
               ">\n<entries" +
               each([](const QByteArray& k) { return " xmlns:p" + k + "=\"urn:x" + k + '"'; }) +
               ">" + day + "><lunch>Soup</lunch></entry></entries>\n<entries" +
               each([](const QByteArray& k) {
                   return " xmlns:p" + k + "=\"urn:" + k + "\" p" + k + ":v=\"1\"";
               }) +
               "><entry date=\"20200102\"><lunch>Stew</lunch></entry></entries>\n</journal>\n";
    case kListRebindsPlainEntries: {
        QByteArray journalBinds;
        QByteArray listBinds;
        for (int k = 0; k < kReboundPrefixes; ++k) {
            journalBinds +=
                " xmlns:p" + QByteArray::number(k) + "=\"urn:a" + QByteArray::number(k) + '"';
            listBinds +=
                " xmlns:p" + QByteArray::number(k) + "=\"urn:b" + QByteArray::number(k) + '"';
        }
        return journal + journalBinds + ">\n<entries>" + day +
               "><lunch>Soup</lunch></entry></entries>\n<entries" + listBinds + ">\n" +
               each([](const QByteArray& k) {
                   return "<entry date=\"" + dateAfter(1980, k) + "\"><lunch>Soup " +
                          QByteArray::number(k.toInt() % 97) + "</lunch></entry>\n";
               }) +
               "</entries>\n</journal>\n";
    }
    case kDaysRenamedByJournal:
        return journal +
               each([](const QByteArray& k) { return " xmlns:a" + k + "=\"urn:" + k + '"'; }) +
               ">\n<entries>\n" + each([](const QByteArray& k) {
                   const QByteArray date = "<entry date=\"" + dateAfter(1900, k) + '"';
                   return date + " xmlns:p=\"urn:x\"><lunch>Soup</lunch></entry>\n" + date +
                          " xmlns:p=\"urn:" + k + "\" p:v=\"1\"><dinner>Stew</dinner></entry>\n";
               }) +
               "</entries>\n</journal>\n";
    case kListsDeclaringRenamed:
        return journal +
               each([](const QByteArray& k) { return " xmlns:a" + k + "=\"urn:" + k + '"'; }) +
               ">\n" + each([](const QByteArray& k) {
                   const QByteArray date = "<entry date=\"" + dateAfter(1900, k) + '"';
                   return "<entries xmlns:l" + k + "=\"urn:l" + k + "\">\n" + date +
                          " xmlns:p=\"urn:x\"><lunch>Soup</lunch></entry>\n" + date +
                          " xmlns:p=\"urn:" + k +
                          "\" p:v=\"1\"><dinner>Stew</dinner></entry>\n</entries>\n";
               }) +
               "</journal>\n";
    case kValuesRenamed:
        entries = day + " xmlns:p=\"urn:x\"><lunch>Soup</lunch></entry>\n" +
                  each([&](const QByteArray& k) {
                      return day + " xmlns:p=\"urn:" + k + "\" xmlns:o=\"urn:o\" o:r" + k +
                             "=\"p:X\"><dinner>Stew</dinner></entry>\n";
                  });
        break;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"><entries>\n" +
           entries + "</entries></journal>\n";
}

void BM_ReadJoinShapeNewProcess(benchmark::State& state) {
    readTextNewProcess(
        state, [](int64_t shape, int64_t n) { return joinShapeText(JoinShape(shape), int(n)); });
}

// The same, read and then saved twice, as a start and two saves of the
// running program: the time of the three, the peak memory and the size of
// the file saved.
void BM_ReadSaveJoinShapeNewProcess(benchmark::State& state) {
    readTextNewProcess(
        state, [](int64_t shape, int64_t n) { return joinShapeText(JoinShape(shape), int(n)); },
        "--read-save-model");
}

// pugixml in a new process, one string kept for every value.
void BM_PugixmlKeepNewProcess(benchmark::State& state) {
    runReadChild("--read-pugixml-keep", state);
}

// pugixml in a new process, each value's string made and dropped.
void BM_PugixmlNewProcess(benchmark::State& state) {
    runReadChild("--read-pugixml", state);
}

// The child's side of the three above.
int readChild(const QString& what, const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<QString> values;
    int64_t sizes = 0;
    bool read = true;
    if (what == QLatin1String("--read-model") || what == QLatin1String("--read-save-model")) {
        g_databasePath = path;
        g_picturesPath = QFileInfo(path).absolutePath() + QStringLiteral("/Pictures");
        read = ReadCurrentFile();
        if (read && what == QLatin1String("--read-save-model"))
            read = SaveJournal() && SaveJournal();
    } else {
        pugi::xml_document document;
        read = bool(document.load_file(QFile::encodeName(path).constData()));
        if (what == QLatin1String("--read-pugixml-keep"))
            keep(document, values);
        else
            walk(document, sizes);
    }
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(sizes);
    std::printf("%lld %ld\n", static_cast<long long>(nanoseconds), PeakKiB());
    std::fflush(stdout);
    std::_Exit(read ? 0 : 1);
}

// The journal's atomic replace by hand: the old file linked as the backup, a
// new temporary file written and flushed, renamed over the old one, the
// folder flushed.
void BM_PlainReplace(benchmark::State& state) {
    const JournalFiles& files = journalFiles(int(state.range(0)));
    const QString base = files.databasePath + QStringLiteral(".plain");
    const QByteArray path = QFile::encodeName(base);
    const QByteArray backup = QFile::encodeName(base + QStringLiteral(".backup"));
    const QByteArray temporary = QFile::encodeName(base + QStringLiteral(".saving"));
    const QByteArray folder = QFile::encodeName(QFileInfo(base).absolutePath());
    QFile::copy(files.databasePath, base);
    for (auto _ : state) {
        struct stat status {};
        bool done = ::stat(path.constData(), &status) == 0;
        ::unlink(backup.constData());
        done = done && ::link(path.constData(), backup.constData()) == 0;
        ::unlink(temporary.constData());
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        done = done && fd >= 0 &&
               ::write(fd, files.bytes.constData(), size_t(files.bytes.size())) ==
                   files.bytes.size() &&
               ::fsync(fd) == 0;
        if (fd >= 0)
            done = ::close(fd) == 0 && done;
        done = done && ::rename(temporary.constData(), path.constData()) == 0;
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        done = done && dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        if (!done)
            state.SkipWithError("the plain replace failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes.size());
}

BENCHMARK(BM_ReadJournal)->Arg(40)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJournal)->Arg(40)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReplace)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);
// At 256, the start's read of a journal near the largest file it reads.
BENCHMARK(BM_ReadNewProcess)
    ->Arg(40)
    ->Arg(100)
    ->Arg(kNearTheLimit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlKeepNewProcess)
    ->Arg(40)
    ->Arg(100)
    ->Arg(kNearTheLimit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlNewProcess)->Arg(40)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
// 0: one day written 200,000 times; 1: a million levels of another
// program's element; 2: 40 years, every day written twice; 3: 200,000
// short days, each written twice; each beside a 40-year journal of as many
// bytes.
BENCHMARK(BM_ReadShapeNewProcess)
    ->Arg(kRepeatedDay)
    ->Arg(kDeepNesting)
    ->Arg(kEveryDayTwice)
    ->Arg(kShortDaysTwice)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPaddedNewProcess)
    ->Arg(kRepeatedDay)
    ->Arg(kDeepNesting)
    ->Arg(kEveryDayTwice)
    ->Arg(kShortDaysTwice)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The number of attributes of the one entry, and the journal it stands in
// (0: read in one part; 1: the 40-year journal, read in parts; 2: the same,
// the entry written again at the end).
BENCHMARK(BM_ReadAttributesNewProcess)
    ->ArgsProduct({{0, 20000, 40000, 80000}, {kOnePart, kInParts, kInPartsTwice}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The shape, and n: 2,500 and eight times as many for the first four, the
// lists, the lists rebinding the journal's prefixes and the days renamed by
// them; 50,000 and 400,000
// for the day written with its attributes and elements; 14,609 entries (the
// generated 40 years') and eight times as many under the list rebinding 400
// prefixes; 1,000 to 8,000 lists, each declaring a prefix, of the days
// renamed by the journal's prefixes; 2,500 and eight times as many for the
// day whose values take prefixes made for them.
BENCHMARK(BM_ReadJoinShapeNewProcess)
    ->ArgsProduct({{kPictures, kDayPictures, kRebound, kRenamedAttributes, kLists, kListsRebound,
                    kDaysRenamedByJournal, kValuesRenamed},
                   {2500, 20000}})
    ->Args({kRepeatedParts, 50000})
    ->Args({kRepeatedParts, 400000})
    ->Args({kListRebindsPlainEntries, 14609})
    ->Args({kListRebindsPlainEntries, 116872})
    ->ArgsProduct({{kListsDeclaringRenamed}, {1000, 2000, 4000, 8000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSaveJoinShapeNewProcess)
    ->Args({kListsRebound, 2500})
    ->Args({kListsRebound, 20000})
    ->Args({kListRebindsPlainEntries, 14609})
    ->Args({kListRebindsPlainEntries, 116872})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]).startsWith("--read-"))
        return readChild(QString::fromLatin1(argv[1]), QString::fromLocal8Bit(argv[2]));
    // A figure and its yardstick take turns, so that both meet the same load
    // of the machine; a flag given on the command line still wins.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    argc = int(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    std::printf("journal: %lld bytes\n", static_cast<long long>(journalFiles().bytes.size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(QStringLiteral("BM_ReadJournal/40"), QStringLiteral("BM_PugixmlParse"));
    for (const char* years : {"40", "100"}) {
        reporter.printRatio(QStringLiteral("BM_SaveJournal/%1").arg(years),
                            QStringLiteral("BM_PlainReplace/%1").arg(years));
        reporter.printRatio(QStringLiteral("BM_ReadNewProcess/%1/manual_time").arg(years),
                            QStringLiteral("BM_PugixmlKeepNewProcess/%1/manual_time").arg(years));
        reporter.printRatio(QStringLiteral("BM_ReadNewProcess/%1/manual_time").arg(years),
                            QStringLiteral("BM_PugixmlNewProcess/%1/manual_time").arg(years));
    }
    reporter.printRatio(
        QStringLiteral("BM_ReadNewProcess/%1/manual_time").arg(kNearTheLimit),
        QStringLiteral("BM_PugixmlKeepNewProcess/%1/manual_time").arg(kNearTheLimit));
    for (const Shape shape : {kRepeatedDay, kDeepNesting, kEveryDayTwice, kShortDaysTwice})
        reporter.printRatio(QStringLiteral("BM_ReadShapeNewProcess/%1/manual_time").arg(shape),
                            QStringLiteral("BM_ReadPaddedNewProcess/%1/manual_time").arg(shape));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    benchmark::Shutdown();
    return 0;
}
