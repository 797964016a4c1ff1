#include "MKXmlEncoder.h"

#include "MKXmlDecoder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kSvgNamespace = " xmlns=\"http://www.w3.org/2000/svg\"";

// Whether XML 1.0 can carry the unit at `i` (surrogates only as a pair).
bool IsXmlChar(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
    return c != 0xFFFE && c != 0xFFFF;
}

// A unit that is written as it is: the text of nearly every value.
inline bool IsPlain(char16_t c) {
    return c >= 0x20 && c < 0xD800 && c != '&' && c != '<' && c != '>' && c != '"';
}

// How many units from the start are plain.
qsizetype PlainRun(const char16_t* units, qsizetype size) {
    qsizetype run = 0;
    while (run < size && IsPlain(units[run]))
        ++run;
    return run;
}

// How much longer escaping makes the text; none when it leaves the text as it is.
std::optional<qsizetype> EscapingGrowth(QStringView text) {
    const char16_t* const units = text.utf16();
    qsizetype growth = 0;
    bool changes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        i += PlainRun(units + i, text.size() - i);
        if (i == text.size())
            break;
        const char16_t c = units[i];
        if (c == '&') {
            growth += 4;
            changes = true;
        } else if (c == '<' || c == '>') {
            growth += 3;
            changes = true;
        } else if (c == '"') {
            growth += 5;
            changes = true;
        } else if (!IsXmlChar(text, i)) {
            changes = true;
        }
    }
    if (!changes)
        return std::nullopt;
    return growth;
}

char16_t* PutUnits(char16_t* out, QStringView text) {
    return std::copy(text.utf16(), text.utf16() + text.size(), out);
}

// Writes the escaped text, EscapingGrowth() units longer than the text.
char16_t* PutEscapedUnits(char16_t* out, QStringView text) {
    const char16_t* const units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype run = PlainRun(units + i, text.size() - i);
        out = std::copy(units + i, units + i + run, out);
        i += run;
        if (i == text.size())
            break;
        const char16_t c = units[i];
        if (!IsXmlChar(text, i))
            *out++ = u' ';
        else if (c == '&')
            out = PutUnits(out, u"&amp;");
        else if (c == '>')
            out = PutUnits(out, u"&gt;");
        else if (c == '<')
            out = PutUnits(out, u"&lt;");
        else if (c == '"')
            out = PutUnits(out, u"&quot;");
        else
            *out++ = c;
    }
    return out;
}

// Room for at most `count` more bytes at the end of the text; Finish() then
// cuts the text back to what was written.
char* Extend(QByteArray& bytes, qsizetype count) {
    const qsizetype size = bytes.size();
    bytes.resize(size + count);
    return bytes.data() + size;
}

void Finish(QByteArray& bytes, const char* end) {
    bytes.resize(end - bytes.constData());
}

char* Put(char* out, std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
}

// The most bytes one unit of text can take escaped in UTF-8 ("&quot;").
constexpr qsizetype kMostEscapedBytes = 6;
// The most bytes one unit of text can take in UTF-8.
constexpr qsizetype kMostBytes = 3;

// Writes the printable ASCII units other than the markup characters from the
// start as bytes and answers how many units that was. Reads and writes eight
// units at a time where the processor allows (the last eight of a text
// overlapping those before them), and may write up to eight bytes past the
// run, within the bytes its units would take.
[[gnu::always_inline]] inline qsizetype PutAsciiRun(char* out, const char16_t* units,
                                                    qsizetype size) {
#ifdef __SSE2__
    if (size >= 8) {
        const __m128i belowSpace = _mm_set1_epi16(0x1F);
        const __m128i pastAscii = _mm_set1_epi16(0x80);
        for (qsizetype run = 0;;) {
            const qsizetype at = std::min(run, size - 8);
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            // Signed comparisons: units from U+8000 on are negative and fail the first.
            const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi16(block, belowSpace),
                                                _mm_cmplt_epi16(block, pastAscii));
            const __m128i markup =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'&')),
                                          _mm_cmpeq_epi16(block, _mm_set1_epi16(u'<'))),
                             _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'>')),
                                          _mm_cmpeq_epi16(block, _mm_set1_epi16(u'"'))));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(block, block));
            const auto bits = uint32_t(_mm_movemask_epi8(_mm_andnot_si128(markup, ascii)));
            if (bits != 0xFFFF)
                return at + std::countr_one(bits) / 2;
            run = at + 8;
            if (run == size)
                return size;
        }
    }
#endif
    qsizetype run = 0;
    for (; run < size; ++run) {
        const char16_t c = units[run];
        if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"')
            break;
        out[run] = char(c);
    }
    return run;
}

// Writes the text as UTF-8, as QString::toUtf8() does; at most kMostBytes
// bytes a unit.
char* PutText(char* out, QStringView text) {
    const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype run = PutAsciiRun(out, units, text.size());
    if (run == text.size())
        return out + run;
    const QByteArray rest = text.mid(run).toUtf8();
    return std::copy(rest.begin(), rest.end(), out + run);
}

// How a text is written where a reader would change its white space: a
// reader turns a carriage return (and a CR LF) into a line feed anywhere,
// and a tab or line feed in an attribute into a space; character references
// keep them as they are.
enum class Place { Element, Attribute };

// Writes the text escaped (see createEscapedStringForHtml) as UTF-8; at most
// kMostEscapedBytes bytes a unit.
char* PutEscaped(char* out, QStringView text, Place place = Place::Element) {
    const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype run = PutAsciiRun(out, units + i, size - i);
        out += run;
        i += run;
        if (i == size)
            break;
        const char16_t c = units[i];
        if (c == '&') {
            out = Put(out, "&amp;");
        } else if (c == '<') {
            out = Put(out, "&lt;");
        } else if (c == '>') {
            out = Put(out, "&gt;");
        } else if (c == '"') {
            out = Put(out, "&quot;");
        } else if (c == '\r') {
            out = Put(out, "&#13;");
        } else if ((c == '\t' || c == '\n') && place == Place::Attribute) {
            out = Put(out, c == '\t' ? "&#9;" : "&#10;");
        } else if (c < 0x20) {
            *out++ = c == '\t' || c == '\n' ? char(c) : ' ';
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, units[++i]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            // A low surrogate here has no high one before it: that would have
            // been written with it as a pair.
            *out++ = ' ';
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The most bytes a number takes in decimal digits.
constexpr qsizetype kMostDigits = 20;

// Writes a number's decimal digits, as QString::number does.
char* PutNumber(char* out, int64_t number) {
    return std::to_chars(out, out + kMostDigits, number).ptr;
}

// A name as the caller gives it, or made into UTF-8 beforehand.
qsizetype NameRoom(QStringView name) {
    return name.size() * kMostBytes;
}

qsizetype NameRoom(std::string_view name) {
    return qsizetype(name.size());
}

char* PutName(char* out, QStringView name) {
    return PutText(out, name);
}

char* PutName(char* out, std::string_view name) {
    return Put(out, name);
}

// Copies `size` bytes 16 at a time from where at least that many more can be
// read: up to 15 bytes past them are written too, which the caller's room
// covers and the next writes overwrite. Tags are short, and this spares a
// call for each.
constexpr qsizetype kCopyBlock = 16;

char* PutInBlocks(char* out, const char* bytes, qsizetype size) {
    for (qsizetype i = 0; i < size; i += kCopyBlock)
        std::memcpy(out + i, bytes + i, kCopyBlock);
    return out + size;
}

char* PutIndent(char* out, uint64_t level) {
    static constexpr char kTabs[kCopyBlock] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                               '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    if (level > uint64_t(kCopyBlock))
        return std::fill_n(out, level, '\t');
    std::memcpy(out, kTabs, kCopyBlock);
    return out + level;
}

} // namespace

QString createEscapedStringForHtml(const QString& text) {
    const std::optional<qsizetype> growth = EscapingGrowth(text);
    if (!growth)
        return text;
    QString out(text.size() + *growth, Qt::Uninitialized);
    PutEscapedUnits(reinterpret_cast<char16_t*>(out.data()), text);
    return out;
}

QString stringWithXmlCharactersOnly(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && IsXmlChar(text, i))
        ++i;
    if (i == text.size())
        return text;
    QString kept = text.left(i);
    for (; i < text.size(); ++i) {
        if (IsXmlChar(text, i))
            kept += text[i];
    }
    return kept;
}

QString createUnescapedStringForHtml(const QString& text) {
    QString copy = text;
    unescapeForHtml(copy);
    return copy;
}

MKXmlEncoder::MKXmlEncoder(uint64_t capacity) {
    if (capacity > 0)
        m_xml.reserve(qsizetype(capacity));
    m_xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

MKXmlEncoder MKXmlEncoder::createForSvg() {
    MKXmlEncoder writer;
    writer.m_xml.clear();
    writer.m_svg = true;
    return writer;
}

MKXmlEncoder MKXmlEncoder::createForChildren(uint64_t capacity) const {
    MKXmlEncoder writer(capacity);
    // Without the declaration, keeping the room reserved.
    writer.m_xml.truncate(0);
    writer.m_level = m_level;
    writer.m_empty = false;
    return writer;
}

void MKXmlEncoder::addAttribute(const QString& name, int32_t number) {
    writeNumberAttribute(QStringView(name), number);
}

void MKXmlEncoder::addAttribute(const MKXmlName& name, int32_t number) {
    writeNumberAttribute(name.utf8(), number);
}

template <typename Name> void MKXmlEncoder::writeNumberAttribute(Name name, int32_t number) {
    char* out = Extend(m_attributes, NameRoom(name) + kMostDigits + 4);
    *out++ = ' ';
    out = PutName(out, name);
    out = Put(out, "=\"");
    out = PutNumber(out, number);
    *out++ = '"';
    Finish(m_attributes, out);
}

void MKXmlEncoder::addEmptyAttribute(const QString& name) {
    char* out = Extend(m_attributes, name.size() * kMostBytes + 4);
    *out++ = ' ';
    out = PutText(out, name);
    out = Put(out, "=\"\"");
    Finish(m_attributes, out);
}

void MKXmlEncoder::addAttribute(const QString& name, const QString& string) {
    if (string.isEmpty())
        return;
    char* out =
        Extend(m_attributes, name.size() * kMostBytes + string.size() * kMostEscapedBytes + 4);
    *out++ = ' ';
    out = PutText(out, name);
    out = Put(out, "=\"");
    out = PutEscaped(out, string, Place::Attribute);
    *out++ = '"';
    Finish(m_attributes, out);
}

void MKXmlEncoder::openTag(const QString& tag) {
    writeElement(QStringView(tag), std::nullopt, false);
    m_pendingChild = true;
}

void MKXmlEncoder::openTag(const MKXmlName& tag) {
    writeElement(tag.utf8(), std::nullopt, false);
    m_pendingChild = true;
}

void MKXmlEncoder::openTag(const QString& tag, const std::optional<QString>& value,
                           bool safeValue) {
    if (value)
        writeElement(QStringView(tag), *value, !safeValue);
    else
        writeElement(QStringView(tag), std::nullopt, false);
}

template <typename Name> char* MKXmlEncoder::startElement(Name tag, qsizetype valueRoom) {
    // Room for the longest form the element can take is made first, and the
    // element is written into it in one piece.
    const bool namespaced = m_svg && m_empty;
    char* out =
        Extend(m_xml, qsizetype(m_level) + 2 * NameRoom(tag) + m_attributes.size() +
                          (namespaced ? qsizetype(kSvgNamespace.size()) : 0) + valueRoom + 6);
    out = std::fill_n(out, m_level, '\t');
    *out++ = '<';
    out = PutName(out, tag);
    if (namespaced)
        out = Put(out, kSvgNamespace);
    if (!m_attributes.isEmpty()) {
        out = std::copy(m_attributes.cbegin(), m_attributes.cend(), out);
        m_attributes.truncate(0);
    }
    m_pendingChild = false;
    m_empty = false;
    return out;
}

template <typename Name>
void MKXmlEncoder::writeElement(Name tag, std::optional<QStringView> value, bool escape) {
    const qsizetype valueRoom =
        value ? value->size() * (escape ? kMostEscapedBytes : kMostBytes) : 0;
    char* out = startElement(tag, valueRoom);
    if (!value) {
        out = Put(out, ">\n");
        ++m_level;
    } else if (value->isEmpty()) {
        out = Put(out, "/>\n");
    } else {
        *out++ = '>';
        out = escape ? PutEscaped(out, *value) : PutText(out, *value);
        out = Put(out, "</");
        out = PutName(out, tag);
        out = Put(out, ">\n");
    }
    Finish(m_xml, out);
}

template <typename Name> void MKXmlEncoder::writeNumberElement(Name tag, int64_t number) {
    char* out = startElement(tag, kMostDigits);
    *out++ = '>';
    out = PutNumber(out, number);
    out = Put(out, "</");
    out = PutName(out, tag);
    out = Put(out, ">\n");
    Finish(m_xml, out);
}

void MKXmlEncoder::openAndCloseTag(const QString& tag) {
    writeElement(QStringView(tag), QStringView(u""), false);
}

void MKXmlEncoder::addTag(const QString& tag, int32_t number) {
    writeNumberElement(QStringView(tag), number);
}

void MKXmlEncoder::addTag(const QString& tag, int64_t number) {
    writeNumberElement(QStringView(tag), number);
}

void MKXmlEncoder::addTag(const MKXmlName& tag, int64_t number) {
    writeNumberElement(tag.utf8(), number);
}

void MKXmlEncoder::addTag(const QString& tag, const std::optional<QString>& string) {
    if (string)
        writeElement(QStringView(tag), *string, true);
}

void MKXmlEncoder::addTag(const MKXmlName& tag, QStringView string) {
    writeElement(tag.utf8(), string, true);
}

MKXmlName::MKXmlName(const QString& name) : m_tags(name.toUtf8()), m_size(size_t(m_tags.size())) {
    m_tags = '<' + m_tags + "></" + m_tags + ">\n";
    m_tags.append(kCopyBlock, '\0');
}

void MKXmlEncoder::addTags(std::span<const MKXmlLeaf> leaves) {
    // Queued attributes and the namespace go into the first element, written
    // as any other.
    if (!leaves.empty() && (!m_attributes.isEmpty() || (m_svg && m_empty))) {
        addTag(*leaves.front().tag, leaves.front().value);
        leaves = leaves.subspan(1);
    }
    if (leaves.empty())
        return;
    qsizetype room = kCopyBlock;
    for (const MKXmlLeaf& leaf : leaves)
        room += qsizetype(m_level) + 2 * qsizetype(leaf.tag->m_size) +
                leaf.value.size() * kMostEscapedBytes + 6;
    char* out = Extend(m_xml, room);
    for (const MKXmlLeaf& leaf : leaves) {
        const MKXmlName& tag = *leaf.tag;
        const auto size = qsizetype(tag.m_size);
        const char* const tags = tag.m_tags.constData();
        out = PutIndent(out, m_level);
        if (leaf.value.isEmpty()) {
            out = PutInBlocks(out, tags, size + 1);
            out = Put(out, "/>\n");
            continue;
        }
        out = PutInBlocks(out, tags, size + 2);
        out = PutEscaped(out, leaf.value);
        out = PutInBlocks(out, tags + size + 2, size + 4);
    }
    Finish(m_xml, out);
    m_pendingChild = false;
    m_empty = false;
}

void MKXmlEncoder::closeTag(const QString& tag) {
    writeEndTag(QStringView(tag));
}

void MKXmlEncoder::closeTag(const MKXmlName& tag) {
    writeEndTag(tag.utf8());
}

template <typename Name> void MKXmlEncoder::writeEndTag(Name tag) {
    // Closing more elements than were opened keeps the level at 0 rather than
    // wrapping it round to an indentation of billions of tabs.
    if (m_level > 0)
        --m_level;
    const bool sameLine = m_pendingChild && m_xml.endsWith('\n');
    m_pendingChild = false;
    char* out = Extend(m_xml, qsizetype(m_level) + NameRoom(tag) + 4);
    if (sameLine)
        --out;
    else
        out = std::fill_n(out, m_level, '\t');
    out = Put(out, "</");
    out = PutName(out, tag);
    out = Put(out, ">\n");
    Finish(m_xml, out);
}

void MKXmlEncoder::appendChildren(QByteArray&& text) {
    if (text.isEmpty())
        return;
    // Taken over whole when nothing waits before it, as after drain().
    if (m_xml.isEmpty())
        m_xml = std::move(text);
    else
        m_xml += text;
    m_pendingChild = false;
    m_empty = false;
}

void MKXmlEncoder::addElementSource(QStringView source) {
    const QByteArray utf8 = source.toUtf8();
    char* out = Extend(m_xml, qsizetype(m_level) + utf8.size() + 1);
    out = std::fill_n(out, m_level, '\t');
    out = std::copy(utf8.cbegin(), utf8.cend(), out);
    *out++ = '\n';
    Finish(m_xml, out);
    m_pendingChild = false;
    m_empty = false;
}

void MKXmlEncoder::drain(const std::function<void(const char* data, size_t size)>& sink) {
    if (!m_insertionStack.isEmpty() || m_savedLevel)
        return;
    // An element opened last keeps its line end, which closing it at once
    // takes back to put the end tag on the same line.
    const bool keepLineEnd = m_pendingChild && m_xml.endsWith('\n');
    sink(m_xml.constData(), size_t(m_xml.size() - (keepLineEnd ? 1 : 0)));
    m_xml.resize(0);
    if (keepLineEnd)
        m_xml.append('\n');
}

QString MKXmlEncoder::xml() const {
    return QString::fromUtf8(m_xml);
}
void MKXmlEncoder::saveInsertionPoint() {
    m_insertionStack.append({m_level, uint64_t(m_xml.size())});
}

void MKXmlEncoder::beginInsertion() {
    if (m_savedLevel || m_insertionStack.isEmpty())
        return;
    const InsertionPoint point = m_insertionStack.last();
    if (point.position < uint64_t(m_xml.size())) {
        m_savedTail = m_xml.mid(qsizetype(point.position));
        m_xml.truncate(qsizetype(point.position));
    }
    m_savedLevel = m_level;
    m_level = point.level;
}

void MKXmlEncoder::endInsertion() {
    if (!m_savedLevel)
        return;
    m_level = *m_savedLevel;
    m_savedLevel.reset();
    cancelInsertion();
    m_xml += m_savedTail;
    m_savedTail.clear();
}

void MKXmlEncoder::cancelInsertion() {
    if (!m_insertionStack.isEmpty())
        m_insertionStack.removeLast();
}
