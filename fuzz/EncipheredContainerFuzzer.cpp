// Feeds arbitrary bytes to the readers of an enciphered journal file: the
// split into its three parts, the Base64 reader and the decipherer of the
// first and last part. Checks that the parts join back into the text, and
// that whatever deciphers, as bytes or as text, enciphers back to the same.
#include "EncipheredJournal.h"
#include "MKEncryption.h"
#include "MKMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckPart(const QString& part, const QString& key) {
    const std::optional<QByteArray> data = NewDataFromBase64String(part);
    if (data && NewDataFromBase64String(Base64WithLineFeeds(*data)) != data)
        std::abort();
    SetEncryptionPassword(key);
    // Whatever bytes a part deciphers to, in any encoding, encipher back to them.
    if (const std::optional<QByteArray> bytes = UnencryptBytes(part)) {
        const std::optional<QString> again = EncryptBytes(*bytes);
        if (!again || UnencryptBytes(*again) != bytes)
            std::abort();
    }
    const std::optional<QString> text = UnencryptString(part);
    if (!text)
        return;
    const std::optional<QString> again = EncryptString(*text);
    if (!again || UnencryptString(*again) != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLogSink([](const QString&) {});
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<JournalContainer> container = SplitJournalContainer(text);
    if (!container) {
        CheckPart(text, QStringLiteral("Q7#Km4x"));
        return 0;
    }
    if (container->firstPart + u',' + container->hint + u',' + container->thirdPart != text)
        std::abort();
    CheckPart(container->firstPart, QStringLiteral("Q7#Km4x"));
    CheckPart(container->thirdPart, QStringLiteral("TM8H1o2mz0w"));
    return 0;
}
