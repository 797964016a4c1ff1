// Feeds arbitrary bytes to the journal reader as a journal file, plain and
// enciphered, and holds its reading, for every input, against libxml2's (a
// conforming XML 1.0 parser of its own, tests/support/ReferenceJournal.h),
// so that no known text is moved or dropped without a word: the property
// of tests/support/JournalProperty.h, which the journal model's tests ask
// of every seed too. The files are written in a folder of the temporary
// folder ($TMPDIR: a folder in memory, /dev/shm, keeps the runs fast).
#include "JournalProperty.h"
#include "MKMemory.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLogSink([](const QString&) {});
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/duderud-fuzz-XXXXXX"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString failure =
        JournalPropertyFails(bytes, folder.path() + QStringLiteral("/Duderud.REvudorer"));
    if (!failure.isEmpty()) {
        std::cerr << "journal reader: " << failure.toStdString() << std::endl;
        std::abort();
    }
    return 0;
}
