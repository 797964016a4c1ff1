// Feeds arbitrary bytes to the journal reader as a journal document, then
// checks that what was read saves and reads back without damage, and that
// from the second save on the text no longer changes. (The first save may
// differ: the writer blanks characters XML cannot carry, which can reorder
// keys that held them.)
#include "JournalFile.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKXmlDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void StartFresh() {
    ResetJournalState();
    g_databasePath = QStringLiteral("/nonexistent/Duderud.REvudorer/Duderud.xml");
    g_picturesPath = QStringLiteral("/nonexistent/Duderud.REvudorer/Pictures");
}

// Reads a saved text again and saves it; aborts when the saved text was damaged.
QString ReadAndSave(const QString& saved) {
    StartFresh();
    const auto decoder = MKXmlDecoder::create(saved);
    if (!decoder || !ReadJournalXml(*decoder) || g_journalDamaged)
        std::abort();
    return JournalXml().value_or(QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLogSink([](const QString&) {});
    StartFresh();
    const auto decoder = MKXmlDecoder::createWithStringOrData(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoder || !ReadJournalXml(*decoder))
        return 0;
    const QString second = ReadAndSave(JournalXml().value_or(QString()));
    if (ReadAndSave(second) != second)
        std::abort();
    return 0;
}
