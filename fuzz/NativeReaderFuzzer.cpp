// Feeds arbitrary bytes to the native document reader, in the one-file form
// or (first byte odd) as a package whose three files are the input's parts
// between "\xff\xfe\xfd" separators; a document reported as read is then
// walked cp by cp as the line formatter and the views walk it.
#include "document/EngineSetUp.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKMemory.h"
#include "reading/NativeReader.h"
#include "properties/Properties.h"
#include "text/TextStore.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborts on a failed open or short write, since a partly written file would test the reader on
// bytes other than the input.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Yields exactly three parts: once two are taken, the rest stays whole in the third, separators
// included; "a\xff\xfe\xfdb" gives "a", "b" and an empty third.
QByteArrayList Split(const QByteArray& bytes) {
    QByteArrayList parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf("\xff\xfe\xfd", from);
        if (at < 0 || parts.size() == 2)
            break;
        parts << bytes.mid(from, at - from);
        // Skips the three separator bytes.
        from = at + 3;
    }
    parts << bytes.mid(from);
    while (parts.size() < 3)
        parts << QByteArray();
    return parts;
}

void Walk(KorvelDoc* doc) {
    const auto total = uint32_t(doc->totalLength);
    // The raw text must have exactly totalLength units, or the document's own length disagrees
    // with its text.
    if (RawTextString(doc, 0, total).value_or(QString()).size() != qsizetype(total))
        std::abort();
    // Keeps the probes to about 3000: a total of 10000 gives a step of 4, so 2500 positions; the
    // +1 keeps the step at least 1 for short documents, and a total of 0 skips the loop.
    const uint32_t step = total / 3000 + 1;
    for (uint32_t cp = 0; cp < total; cp += step) {
        KnotRecord knot;
        // The results are discarded; each fetch is made only to exercise the reader's structures
        // at that cp.
        FetchKnot(doc, cp, &knot, 0);
        DocRange range;
        PropertyRecord record;
        FetchCharProps(doc, cp, &range, &record);
        FetchParaProps(doc, nullptr, cp, &range, &record);
        FetchChapterProps(doc, cp, &range, &record);
        (void)NextKnotCp(doc, cp);
        (void)KnotLimitCp(doc, cp);
    }
    // Chapter names are capped at 50 so a document with many chapter starts stays quick.
    for (uint32_t n = 0; n < doc->chapterStarts->count() && n < 50; ++n)
        (void)ChapterName(doc, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The folder and engine set-up are made once per process; the log sink is silenced before
    // SetUpEngine, so its output is dropped too.
    static QTemporaryDir folder;
    static const bool setUp = [] {
        SetLogSink([](const QString&) {});
        return SetUpEngine();
    }();
    // Without a working set-up or folder no input could be read, so the run stops at once.
    if (!setUp || !folder.isValid())
        std::abort();
    // data[0] is read next, so an empty input must return here.
    if (size == 0)
        return 0;
    // The first byte only picks the form; the file content starts after it.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString path;
    if (data[0] & 1) {
        path = folder.path() + QStringLiteral("/doc.TWwrite");
        // The package is a folder holding the three files and an Images folder.
        QDir().mkpath(path + QStringLiteral("/Images"));
        const QByteArrayList parts = Split(bytes);
        WriteFile(path + QStringLiteral("/structure.xml"), parts[0]);
        WriteFile(path + QStringLiteral("/format.xml"), parts[1]);
        WriteFile(path + QStringLiteral("/document.txt"), parts[2]);
    } else {
        path = folder.path() + QStringLiteral("/doc.xml");
        // Every input reuses the same path, and Truncate replaces the previous input's bytes.
        WriteFile(path, bytes);
    }
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    if (!doc)
        std::abort();
    // Only a document reported as read is walked.
    if (ReadNativeDocument(path, doc.get()).ok)
        Walk(doc.get());
    return 0;
}
