// Feeds arbitrary bytes to MKXmlDecoder, as UTF-8 or as raw UTF-16 units, drives
// every navigation call, and checks that every value read survives a write and a
// second read unchanged.
#include "MKXmlDecoder.h"
#include "MKXmlEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Whether every unit is one XML 1.0 can carry; the writer blanks the others.
bool WriterKeeps(const QString& text) {
    // Walks UTF-16 units: controls other than tab, LF and CR, U+FFFE and U+FFFF, a high surrogate
    // without a following low one, and a lone low surrogate all return false.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            // The low half was checked just above, so it is skipped.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Writes each value as a "v" element inside "r" and reads it back: every "v" must come as one tag
// that is also its end, with the same value, at level 1, then "r" closes at level 0 with nothing
// after it and no error.
void CheckRoundTrip(const QStringList& values) {
    // An empty list has nothing to write.
    if (values.isEmpty())
        return;
    MKXmlEncoder writer;
    writer.openTag(QStringLiteral("r"));
    for (const QString& value : values)
        writer.addTag(QStringLiteral("v"), value);
    writer.closeTag(QStringLiteral("r"));
    const auto reader = MKXmlDecoder::create(writer.xml());
    if (!reader || !reader->getNextTag())
        std::abort();
    for (const QString& value : values) {
        if (!reader->getNextTag() || reader->value() != value || !reader->endTag() ||
            reader->level() != 1)
            std::abort();
    }
    if (!reader->getNextTag() || reader->level() != 0 || reader->getNextTag() ||
        !reader->error().isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The flags are taken from the last byte, so an empty input must return first.
    if (size == 0)
        return 0;
    // The last byte chooses the options, so that valid files serve as seeds as they are.
    const uint8_t flags = data[size - 1];
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // In UTF-16 form, size/2 drops an odd trailing byte.
    std::unique_ptr<MKXmlDecoder> reader =
        (flags & 1) ? MKXmlDecoder::create(QString::fromUtf16(
                          reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2))
                    : MKXmlDecoder::createWithStringOrData(bytes);
    if (!reader)
        return 0;
    // Made once per process; "a" and "b" share key 3, so two names decode to one key.
    static const auto keys = std::make_shared<const MKXmlKeyTable>(
        MKXmlKeyTable{{"journal", 1}, {"entry", 2}, {"a", 3}, {"b", 3}, {"p", 4}, {"g", 5}});
    reader->setKeyDecoder(keys);
    reader->setAllowNumericTags(flags & 2);
    reader->setAllowSpaceInAttr(flags & 4);
    QStringList values;
    bool skipped = false;
    // The step cap ends the loop even if the reader never stops returning tags.
    for (int step = 0; step < 100000 && reader->getNextTag(); ++step) {
        // Coalescing is tried only on a start tag that is not also its end, on every third step.
        if ((flags & 8) && reader->startTag() && !reader->endTag() && step % 3 == 1)
            reader->coalesceMixedContent();
        if (flags & 16) {
            QHash<QString, QString> attributes;
            QString value;
            reader->followingTagWithAttributes(&attributes, &value);
        }
        if ((flags & 32) && step % 5 == 2)
            reader->extractTag();
        // The skipped flag allows one skip per input; with bit 128 the reader is then returned to
        // the mark.
        if ((flags & 64) && !skipped && reader->startTag() && !reader->endTag()) {
            skipped = true;
            const MKXmlSkipMark mark = reader->skipTag();
            if (flags & 128)
                reader->unskipTag(mark);
        }
        // Bit 128 also drives a skip to the current tag's own name at step 4.
        if ((flags & 128) && step == 4)
            reader->skipToTag(reader->xmlTag());
        const QString& value = reader->value();
        // Only text the writer keeps whole is collected, so the round trip can require equal
        // values.
        if (WriterKeeps(value))
            values << value;
        for (auto it = reader->attributes().cbegin(); it != reader->attributes().cend(); ++it) {
            if (WriterKeeps(it.value()))
                values << it.value();
        }
        (void)reader->integerValue();
        (void)reader->longValue();
        (void)reader->decodeValue();
        (void)reader->isDone();
    }
    // Every collected value, from elements and attributes alike, goes through one write-and-read
    // check at the end.
    CheckRoundTrip(values);
    return 0;
}
