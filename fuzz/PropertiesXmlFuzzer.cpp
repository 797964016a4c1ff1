// Feeds arbitrary bytes to the property-record reader as one property
// element of the group the first byte picks, and checks that the counts the
// record carries stay within their arrays.
#include "document/DocumentVocabulary.h"
#include "MKXmlDecoder.h"
#include "reading/PropertiesXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        RegisterDocumentVocabulary();
        return true;
    }();
    if (!registered || size == 0)
        return 0;
    const uint32_t group = data[0] % 10;
    const auto decoder = MKXmlDecoder::createWithStringOrData(
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (!decoder)
        return 0;
    decoder->setKeyDecoder(g_documentKeyDecoder);
    if (!decoder->getNextTag())
        return 0;
    PropertyRecord record;
    ReadPropsFromXml(*decoder, &record, group);
    if (group == kParaGroup &&
        (record.body.para.tabCount > kMaxTabs || record.body.para.prefix.count > 4 ||
         record.body.para.suffix.count > 4))
        std::abort();
    while (decoder->getNextTag()) {
    }
    return 0;
}
