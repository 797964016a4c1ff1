#include "MKXmlEncoder.h"

#include "MKXmlDecoder.h"

#include <algorithm>
#include <bit>
#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr QStringView kSvgNamespace = u" xmlns=\"http://www.w3.org/2000/svg\"";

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

// How many units from the start are plain. Values are most of a file, so
// this runs eight units at a time where the processor allows.
qsizetype PlainRun(const char16_t* units, qsizetype size) {
    qsizetype run = 0;
#ifdef __SSE2__
    const __m128i belowSpace = _mm_set1_epi16(0x1F);
    const __m128i belowSurrogates = _mm_set1_epi16(short(0xD7FF));
    const __m128i zero = _mm_setzero_si128();
    for (; size - run >= 8; run += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + run));
        // Saturating subtraction leaves 0 exactly for units up to the bound.
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(block, belowSpace), zero);
        const __m128i ordinary = _mm_cmpeq_epi16(_mm_subs_epu16(block, belowSurrogates), zero);
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'&')),
                                      _mm_cmpeq_epi16(block, _mm_set1_epi16(u'<'))),
                         _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'>')),
                                      _mm_cmpeq_epi16(block, _mm_set1_epi16(u'"'))));
        // Units from U+D800 on (surrogates, U+FFFE, U+FFFF) are looked at one by one.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(control, markup), _mm_andnot_si128(ordinary, _mm_cmpeq_epi16(zero, zero)));
        const auto bits = uint32_t(_mm_movemask_epi8(special));
        if (bits != 0)
            return run + std::countr_zero(bits) / 2;
    }
#endif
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

char16_t* Put(char16_t* out, QStringView text) {
    return std::copy(text.utf16(), text.utf16() + text.size(), out);
}

// Writes the escaped text, EscapingGrowth() units longer than the text.
char16_t* PutEscaped(char16_t* out, QStringView text) {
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
            out = Put(out, u"&amp;");
        else if (c == '>')
            out = Put(out, u"&gt;");
        else if (c == '<')
            out = Put(out, u"&lt;");
        else if (c == '"')
            out = Put(out, u"&quot;");
        else
            *out++ = c;
    }
    return out;
}

// Room for `count` more units at the end of the string, for writing at once.
char16_t* Extend(QString& text, qsizetype count) {
    const qsizetype size = text.size();
    text.resize(size + count);
    return reinterpret_cast<char16_t*>(text.data()) + size;
}

// A number's decimal digits, as QString::number writes them.
class Digits {
public:
    explicit Digits(int64_t number) {
        char digits[24];
        const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        m_size = std::copy(static_cast<const char*>(digits), end, m_units) - m_units;
    }
    QStringView view() const { return QStringView(m_units, m_size); }

private:
    char16_t m_units[24];
    qsizetype m_size = 0;
};

} // namespace

QString createEscapedStringForHtml(const QString& text) {
    const std::optional<qsizetype> growth = EscapingGrowth(text);
    if (!growth)
        return text;
    QString out(text.size() + *growth, Qt::Uninitialized);
    PutEscaped(reinterpret_cast<char16_t*>(out.data()), text);
    return out;
}

QString createUnescapedStringForHtml(const QString& text) {
    QString copy = text;
    unescapeForHtml(copy);
    return copy;
}

MKXmlEncoder::MKXmlEncoder(uint64_t capacity) {
    if (capacity > 0)
        m_xml.reserve(qsizetype(capacity));
    m_xml += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

MKXmlEncoder MKXmlEncoder::createForSvg() {
    MKXmlEncoder writer;
    writer.m_xml.clear();
    writer.m_svg = true;
    return writer;
}

void MKXmlEncoder::addAttribute(const QString& name, int32_t number) {
    const Digits digits(number);
    char16_t* out = Extend(m_attributes, name.size() + digits.view().size() + 4);
    *out++ = u' ';
    out = Put(out, name);
    out = Put(out, u"=\"");
    out = Put(out, digits.view());
    *out = u'"';
}

void MKXmlEncoder::addAttribute(const QString& name, const QString& string) {
    if (string.isEmpty())
        return;
    const std::optional<qsizetype> growth = EscapingGrowth(string);
    char16_t* out = Extend(m_attributes, name.size() + string.size() + growth.value_or(0) + 4);
    *out++ = u' ';
    out = Put(out, name);
    out = Put(out, u"=\"");
    out = growth ? PutEscaped(out, string) : Put(out, string);
    *out = u'"';
}

void MKXmlEncoder::appendIndent() {
    std::fill_n(Extend(m_xml, qsizetype(m_level)), m_level, u'\t');
}

void MKXmlEncoder::openTag(const QString& tag) {
    writeElement(tag, std::nullopt, false);
    m_pendingChild = true;
}

void MKXmlEncoder::openTag(const QString& tag, const std::optional<QString>& value,
                           bool safeValue) {
    if (value)
        writeElement(tag, *value, !safeValue);
    else
        writeElement(tag, std::nullopt, false);
}

void MKXmlEncoder::writeElement(QStringView tag, std::optional<QStringView> value, bool escape) {
    // The whole element is measured first and then written in one piece.
    const std::optional<qsizetype> growth =
        value && escape ? EscapingGrowth(*value) : std::optional<qsizetype>();
    const bool namespaced = m_svg && m_empty;
    qsizetype count = qsizetype(m_level) + 1 + tag.size() + m_attributes.size() +
                      (namespaced ? kSvgNamespace.size() : 0);
    if (!value)
        count += 2;
    else if (value->isEmpty())
        count += 3;
    else
        count += value->size() + growth.value_or(0) + tag.size() + 5;
    char16_t* out = Extend(m_xml, count);
    out = std::fill_n(out, m_level, u'\t');
    *out++ = u'<';
    out = Put(out, tag);
    if (namespaced)
        out = Put(out, kSvgNamespace);
    out = Put(out, m_attributes);
    m_attributes.truncate(0);
    if (!value) {
        Put(out, u">\n");
        ++m_level;
    } else if (value->isEmpty()) {
        Put(out, u"/>\n");
    } else {
        *out++ = u'>';
        out = growth ? PutEscaped(out, *value) : Put(out, *value);
        out = Put(out, u"</");
        out = Put(out, tag);
        Put(out, u">\n");
    }
    m_pendingChild = false;
    m_empty = false;
}

void MKXmlEncoder::openAndCloseTag(const QString& tag) {
    writeElement(tag, QStringView(u""), false);
}

void MKXmlEncoder::addTag(const QString& tag, int32_t number) {
    writeElement(tag, Digits(number).view(), false);
}

void MKXmlEncoder::addTag(const QString& tag, int64_t number) {
    writeElement(tag, Digits(number).view(), false);
}

void MKXmlEncoder::addTag(const QString& tag, const std::optional<QString>& string) {
    if (string)
        writeElement(tag, *string, true);
}

void MKXmlEncoder::closeTag(const QString& tag) {
    // Closing more elements than were opened keeps the level at 0 rather than
    // wrapping it round to an indentation of billions of tabs.
    if (m_level > 0)
        --m_level;
    if (m_pendingChild && m_xml.endsWith(u'\n')) {
        m_xml.chop(1);
    } else {
        appendIndent();
    }
    m_pendingChild = false;
    char16_t* out = Extend(m_xml, tag.size() + 4);
    out = Put(out, u"</");
    out = Put(out, tag);
    Put(out, u">\n");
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
