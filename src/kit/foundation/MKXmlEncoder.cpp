#include "MKXmlEncoder.h"

#include "MKXmlDecoder.h"

namespace {

// Whether XML 1.0 can carry the unit at `i` (surrogates only as a pair).
bool IsXmlChar(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
    return c != 0xFFFE && c != 0xFFFF;
}

bool NeedsEscaping(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '&' || c == '<' || c == '>' || c == '"' || !IsXmlChar(text, i))
            return true;
    }
    return false;
}

} // namespace

QString createEscapedStringForHtml(const QString& text) {
    if (!NeedsEscaping(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsXmlChar(text, i))
            out += u' ';
        else if (c == u'&')
            out += u"&amp;";
        else if (c == u'>')
            out += u"&gt;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'"')
            out += u"&quot;";
        else
            out += c;
    }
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
    m_attributes << name << QString::number(number);
}

void MKXmlEncoder::addAttribute(const QString& name, const QString& string) {
    if (!string.isEmpty())
        m_attributes << name << createEscapedStringForHtml(string);
}

void MKXmlEncoder::appendIndent() {
    for (uint64_t i = 0; i < m_level; ++i)
        m_xml += u'\t';
}

void MKXmlEncoder::openTag(const QString& tag) {
    openTag(tag, std::nullopt, false);
    m_pendingChild = true;
}

void MKXmlEncoder::openTag(const QString& tag, const std::optional<QString>& value,
                           bool safeValue) {
    appendIndent();
    m_xml += u'<';
    m_xml += tag;
    if (m_svg && m_empty)
        m_xml += u" xmlns=\"http://www.w3.org/2000/svg\"";
    for (qsizetype i = 0; i + 1 < m_attributes.size(); i += 2) {
        m_xml += u' ';
        m_xml += m_attributes[i];
        m_xml += u"=\"";
        m_xml += m_attributes[i + 1];
        m_xml += u'"';
    }
    m_attributes.clear();
    if (!value) {
        m_xml += u">\n";
        ++m_level;
    } else if (value->isEmpty()) {
        m_xml += u"/>\n";
    } else {
        m_xml += u'>';
        m_xml += safeValue ? *value : createEscapedStringForHtml(*value);
        m_xml += u"</";
        m_xml += tag;
        m_xml += u">\n";
    }
    m_pendingChild = false;
    m_empty = false;
}

void MKXmlEncoder::openAndCloseTag(const QString& tag) {
    openTag(tag, QString(), false);
}

void MKXmlEncoder::addTag(const QString& tag, int32_t number) {
    openTag(tag, QString::number(number), true);
}

void MKXmlEncoder::addTag(const QString& tag, int64_t number) {
    openTag(tag, QString::number(number), true);
}

void MKXmlEncoder::addTag(const QString& tag, const std::optional<QString>& string) {
    if (string)
        openTag(tag, *string, false);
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
    m_xml += u"</";
    m_xml += tag;
    m_xml += u">\n";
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
