// Reading a 40-year journal with MKXmlDecoder (UTF-8 decoding included) against
// pugixml parsing the same bytes; both visit every element, attribute and value.
#include "JournalFile.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "MKXmlDecoder.h"
#include "PimFields.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>

namespace {

// The static lambda generates the journal once per process, so generation stays out of every timed
// loop and both benchmarks parse identical bytes; if JournalUtf8 gives nothing, value_or leaves
// empty bytes.
const QByteArray& Journal() {
    static const QByteArray bytes = [] {
        ResetJournalState();
        g_picturesPath = QStringLiteral("/journal/Pictures");
        GenerateJournal(40, 1);
        return JournalUtf8().value_or(QByteArray());
    }();
    return bytes;
}

// Every element name of the journal, each with its own key.
std::shared_ptr<const MKXmlKeyTable> JournalKeys() {
    // Keys count up from 1 in insertion order: "journal" gets 1 and "entry" 14, so the first
    // non-empty field key gets 15.
    static const auto keys = [] {
        auto made = std::make_shared<MKXmlKeyTable>();
        for (const char* name :
             {"journal", "fix", "date", "view", "anniversaries", "anniversary", "names", "name",
              "configurations", "configuration", "acronyms", "acronym", "entries", "entry"})
            made->insert(QString::fromLatin1(name), int32_t(made->size() + 1));
        // Fields with an empty key get no entry.
        for (const FieldInfo& info : g_fieldInfo) {
            if (!info.key.isEmpty())
                made->insert(info.key.toString(), int32_t(made->size() + 1));
        }
        // The table becomes const and shared, so every iteration hands the decoder the same table
        // without rebuilding it.
        return std::shared_ptr<const MKXmlKeyTable>(std::move(made));
    }();
    return keys;
}

void BM_MKXmlDecoder(benchmark::State& state) {
    const QByteArray& bytes = Journal();
    const QString day = QStringLiteral("date");
    for (auto _ : state) {
        // The decoder is made inside the loop, so each pass converts the UTF-8 afresh and the
        // conversion is part of the timing.
        QStringDecoder toUtf16(QStringConverter::Utf8);
        const auto reader = MKXmlDecoder::create(toUtf16(bytes));
        reader->setKeyDecoder(JournalKeys());
        int64_t sum = 0;
        while (reader->getNextTag()) {
            // Key, value length and the "date" attribute all feed the sum, so every value the
            // reader produces is used and cannot be optimized away.
            sum += reader->key() + reader->value().size() + reader->integerAttributeForTag(day);
        }
        // getNextTag returns false both at the end and on a failure, so the error text is what
        // tells them apart.
        if (!reader->error().isEmpty())
            state.SkipWithError(reader->error().toUtf8().constData());
        benchmark::DoNotOptimize(sum);
    }
    // Iterations times input size lets both benchmarks report throughput over the same byte count.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Sums the name length, each attribute read as an integer and the text length; only element
// children recurse, since child_value already covers the text below this node.
int64_t Visit(const pugi::xml_node& node) {
    int64_t sum = int64_t(std::char_traits<char>::length(node.name()));
    for (const pugi::xml_attribute& attribute : node.attributes())
        sum += attribute.as_int();
    sum += int64_t(std::char_traits<char>::length(node.child_value()));
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            sum += Visit(child);
    }
    return sum;
}

void BM_Pugixml(benchmark::State& state) {
    const QByteArray& bytes = Journal();
    for (auto _ : state) {
        pugi::xml_document document;
        // Naming UTF-8 explicitly spares pugixml its encoding detection, matching the UTF-8
        // decoding done for MKXmlDecoder.
        const pugi::xml_parse_result result = document.load_buffer(
            bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
        if (!result)
            state.SkipWithError(result.description());
        benchmark::DoNotOptimize(Visit(document.document_element()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

} // namespace

BENCHMARK(BM_MKXmlDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

// BENCHMARK_MAIN supplies main(), which runs both benchmarks registered above.
BENCHMARK_MAIN();
