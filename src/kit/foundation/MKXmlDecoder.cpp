#include "MKXmlDecoder.h"

#include "LeadingInteger.h"
#include "MKMemory.h"
#include "SkipXmlMarkup.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

std::shared_ptr<MKXmlKeyTable>& SharedTable() {
    static std::shared_ptr<MKXmlKeyTable> table;
    return table;
}

// The white-space-and-newline set: separators, tab to carriage return and U+0085.
inline bool IsSpace(char16_t c) {
    if (c < 128)
        return c == ' ' || (c >= 9 && c <= 13);
    return QChar::isSpace(char32_t(c));
}

// Upper-case (with title-case) and lower-case letters; other letters do not count.
inline bool IsLetter(char16_t c) {
    if (c < 128)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return QChar::isLower(char32_t(c)) || QChar::isUpper(char32_t(c)) ||
           QChar::isTitleCase(char32_t(c));
}

inline bool IsDigit(char16_t c) {
    if (c < 128)
        return c >= '0' && c <= '9';
    return QChar::isDigit(char32_t(c));
}

enum SkipResult { kSkipText = 0, kSkipTag = 1, kSkipTextNode = 23 };

// Passes white space, comments, declarations, processing instructions (unless
// `instructions` is false, for the declaration "<?xml" itself to be found) and
// entity references between tags. Answers kSkipTag at a "<" or the end of the
// text, kSkipText at text or at an unterminated comment or instruction
// (position at its "<"), kSkipTextNode at text while coalescing. A
// declaration is read by XML's rules.
int SkipXmlComments(QStringView text, uint64_t& position, bool coalescing,
                    bool instructions = true) {
    const char16_t* data = text.utf16();
    const uint64_t size = uint64_t(text.size());
    uint64_t p = position;
    for (;;) {
        if (p >= size) {
            position = p;
            return kSkipTag;
        }
        const char16_t c = data[p];
        if (IsSpace(c)) {
            ++p;
        } else if (c == '<') {
            if (instructions && p + 1 < size && data[p + 1] == '?') {
                const qsizetype close = text.indexOf(u"?>", qsizetype(p + 2));
                if (close < 0) {
                    position = p;
                    return kSkipText;
                }
                p = uint64_t(close) + 2;
                continue;
            }
            if (size - p < 7 || data[p + 1] != '!') {
                position = p;
                return kSkipTag;
            }
            if (data[p + 2] == '-' && data[p + 3] == '-') {
                const qsizetype close = text.indexOf(u"-->", qsizetype(p + 4));
                if (close < 0) {
                    position = p;
                    return kSkipText;
                }
                p = uint64_t(close) + 3;
            } else {
                const std::optional<qsizetype> end = XmlDeclarationEnd(text, qsizetype(p));
                if (!end) {
                    position = size;
                    return kSkipTag;
                }
                p = uint64_t(*end);
            }
        } else if (c == '&' && p + 1 < size && data[p + 1] != '<' && !IsSpace(data[p + 1])) {
            const qsizetype semicolon = text.indexOf(u';', qsizetype(p + 1));
            p = semicolon < 0 ? size : uint64_t(semicolon) + 1;
        } else {
            position = p;
            return coalescing ? kSkipTextNode : kSkipText;
        }
    }
}

char16_t* WriteCodePoint(char16_t* out, uint32_t codePoint) {
    if (codePoint == 0 || codePoint > 0x10FFFF) {
        *out++ = QChar::ReplacementCharacter;
    } else if (codePoint > 0xFFFF) {
        *out++ = QChar::highSurrogate(codePoint);
        *out++ = QChar::lowSurrogate(codePoint);
    } else {
        *out++ = char16_t(codePoint);
    }
    return out;
}

// A character reference from `digits` up to the next ";" or blank, written at
// `out`. Answers the position after the terminator, or -1 when there is none.
qsizetype DecodeNumericReference(QStringView text, qsizetype digits, int base, char16_t*& out) {
    uint32_t codePoint = 0;
    bool valid = true;
    qsizetype i = digits;
    for (; i < text.size() && text[i] != u';' && text[i] != u' '; ++i) {
        const char16_t c = text[i].unicode();
        int digit = base;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        if (digit >= base)
            valid = false;
        else if (codePoint <= 0x10FFFF)
            codePoint = codePoint * uint32_t(base) + uint32_t(digit);
    }
    if (i >= text.size())
        return -1;
    out = WriteCodePoint(out, valid && i > digits ? codePoint : 0);
    return i + 1;
}

// The replacement of a named entity, given the name between "&" and ";"; nothing
// for an unknown name, which is thereby deleted.
QStringView NamedEntity(QStringView name) {
    static constexpr struct {
        QStringView name;
        QStringView text;
    } kEntities[] = {{u"quot", u"\""}, {u"lt", u"<"},   {u"gt", u">"},
                     {u"apos", u"'"},  {u"nbsp", u" "}, {u"amp", u"&"}};
    for (const auto& entity : kEntities) {
        if (name == entity.name)
            return entity.text;
    }
    return {};
}

// One pass from left to right, so that a character produced by a reference is
// never read as the start of another one.
// A named reference this reader does not know is deleted; `unknown`, when
// given and still empty, gets the first one as written.
QString Unescape(QStringView text, bool numeric, QString* unknown = nullptr) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    // No reference is shorter than what it stands for (a character beyond
    // U+FFFF takes at least five digits), so the result fits in the text's length.
    QString out(text.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* write = begin;
    const char16_t* const data = text.utf16();
    const auto copyTo = [&](qsizetype from, qsizetype to) {
        write = std::copy(data + from, data + to, write);
    };
    qsizetype copied = 0;
    const qsizetype size = text.size();
    // Once a reference ran to the end without a terminator, every later one does too;
    // remembering that keeps a text full of "&#" linear.
    qsizetype unterminatedFrom = size;
    while (amp >= 0) {
        qsizetype next = amp + 1;
        if (numeric && amp + 1 < size && data[amp + 1] == u'#') {
            const bool hex = amp + 2 < size && data[amp + 2] == u'x';
            const qsizetype digits = amp + (hex ? 3 : 2);
            copyTo(copied, amp);
            const qsizetype after =
                digits >= unterminatedFrom
                    ? -1
                    : DecodeNumericReference(text, digits, hex ? 16 : 10, write);
            if (after < 0)
                unterminatedFrom = digits;
            // An unterminated reference loses only its "&#" or "&#x".
            copied = after < 0 ? digits : after;
            next = copied;
        } else {
            qsizetype i = amp + 1;
            while (i < size && i - amp <= 13 && data[i] != u';' && data[i] != u'<' &&
                   data[i] != u'>' && !IsSpace(data[i]))
                ++i;
            if (i < size && i - amp <= 13 && data[i] == u';') {
                copyTo(copied, amp);
                const QStringView entity = NamedEntity(text.mid(amp + 1, i - amp - 1));
                if (entity.isEmpty() && unknown && unknown->isEmpty())
                    *unknown = text.mid(amp, i + 1 - amp).toString();
                write = std::copy(entity.utf16(), entity.utf16() + entity.size(), write);
                copied = i + 1;
                next = copied;
            }
        }
        amp = next < size ? text.indexOf(u'&', next) : -1;
    }
    copyTo(copied, size);
    out.truncate(write - begin);
    return out;
}

// The first "<" from `from` on, or `limit` when there is none before it; sets
// `references` when a "&" comes first. Element text is most of a file, so
// this runs eight units at a time where the processor allows.
const char16_t* FindTagOpen(const char16_t* from, const char16_t* limit, bool& references) {
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi16(u'<');
    const __m128i ampersand = _mm_set1_epi16(u'&');
    while (limit - from >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        // Two mask bits per unit.
        const auto openBits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(units, open)));
        const auto ampersandBits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(units, ampersand)));
        if (openBits != 0) {
            const int byte = std::countr_zero(openBits);
            references |= (ampersandBits & ((1u << byte) - 1)) != 0;
            return from + byte / 2;
        }
        references |= ampersandBits != 0;
        from += 8;
    }
#endif
    for (; from < limit && *from != u'<'; ++from)
        references |= *from == u'&';
    return from;
}

// Equality written out here, where the compiler can inline it: names are
// compared at every end tag.
bool SameText(QStringView a, QStringView b) {
    return a.size() == b.size() && std::equal(a.utf16(), a.utf16() + a.size(), b.utf16());
}

// "</name>", the text an element's end tag is searched by.
QString EndTagText(QStringView name) {
    QString text;
    text.reserve(name.size() + 3);
    text += u"</";
    text += name;
    text += u'>';
    return text;
}

const QString& EmptyString() {
    static const QString empty = QStringLiteral("");
    return empty;
}

} // namespace

void unescapeForHtml(QString& text) {
    if (text.contains(u'&'))
        text = Unescape(text, false);
}

MKXmlDecoder::MKXmlDecoder(QString text)
    : m_xml(std::move(text)), m_data(reinterpret_cast<const char16_t*>(m_xml.utf16())),
      m_size(uint64_t(m_xml.size())) {}

std::unique_ptr<MKXmlDecoder> MKXmlDecoder::create(const QString& text) {
    uint64_t start = 0;
    if (SkipXmlComments(text, start, false, false) != kSkipTag || start >= uint64_t(text.size()))
        return nullptr;
    QString body = start > 0 ? text.mid(qsizetype(start)) : text;
    // A line ends in a line feed, whatever ended it in the file (CR LF, CR),
    // as in any XML reader; a character reference keeps a carriage return.
    if (body.contains(u'\r'))
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const bool svg = body.startsWith(u"<svg");
    if (!svg && !body.startsWith(u"<?xml"))
        return nullptr;
    std::unique_ptr<MKXmlDecoder> reader(new MKXmlDecoder(body));
    if (svg) {
        reader->m_svg = true;
        reader->m_tag = u"svg";
    }
    return reader;
}

std::unique_ptr<MKXmlDecoder> MKXmlDecoder::createWithFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    // Decoded as it is read, a piece at a time, straight into the text: the
    // file's bytes are never held whole beside it. A UTF-8 file never
    // decodes to more UTF-16 units than it has bytes.
    constexpr qint64 kPieceSize = 64 * 1024;
    QStringDecoder decoder(QStringConverter::Utf8);
    // One unit more than the bytes: the decoder asks for room beyond the
    // piece, and the whole file then fits without growing the text.
    QString text(qsizetype(std::max<qint64>(file.size(), 0)) + 1, Qt::Uninitialized);
    AdviseLargePages(text.data(), size_t(text.size()) * sizeof(QChar));
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        const qint64 count = file.read(piece.data(), kPieceSize);
        if (count < 0) {
            if (error)
                *error = file.errorString();
            return nullptr;
        }
        if (count == 0)
            break;
        // A file that grew since its size was taken widens the text.
        if (text.size() - used < count + 1)
            text.resize(used + qsizetype(count) + 1 + text.size() / 2);
        const QChar* end =
            decoder.appendToBuffer(text.data() + used, QByteArrayView(piece.constData(), count));
        used = end - text.constData();
    }
    text.truncate(used);
    piece = QByteArray();
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("The file is not valid UTF-8.");
        return nullptr;
    }
    std::unique_ptr<MKXmlDecoder> reader = create(text);
    if (!reader && error && error->isEmpty())
        *error = QStringLiteral("I don't understand the file format");
    return reader;
}

std::unique_ptr<MKXmlDecoder> MKXmlDecoder::createWithStringOrData(const QByteArray& utf8) {
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(utf8);
    if (decoder.hasError())
        return nullptr;
    return create(text);
}

std::unique_ptr<MKXmlDecoder> MKXmlDecoder::createWithStringOrData(const QString& text) {
    return create(text);
}

void MKXmlDecoder::setKeyDecoder(std::shared_ptr<const MKXmlKeyTable> table) {
    m_keyDecoder = std::move(table);
}

std::shared_ptr<MKXmlKeyTable> MKXmlDecoder::sharedKeyDecoder() {
    return SharedTable();
}

void MKXmlDecoder::setSharedKeyDecoder(std::shared_ptr<MKXmlKeyTable> table) {
    SharedTable() = std::move(table);
}

void MKXmlDecoder::addDecoderKey(uint32_t key, const QString& name) {
    if (SharedTable())
        SharedTable()->insert(name, int32_t(key));
}

QString MKXmlDecoder::decodeEscapes(QStringView text) {
    return Unescape(text, true);
}

QString MKXmlDecoder::decodeTagEscapes(QStringView text) {
    return Unescape(text, true, &m_unknownReference);
}

uint64_t MKXmlDecoder::decodeValue(const QString& string, const QStringList& values,
                                   uint64_t count) {
    if (string.isEmpty())
        return 0;
    const uint64_t limit = std::min<uint64_t>(count, uint64_t(values.size()));
    for (uint64_t i = 0; i < limit; ++i) {
        if (string.compare(values[qsizetype(i)], Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

int32_t MKXmlDecoder::keyFor(QStringView name) const {
    const MKXmlKeyTable* table = m_keyDecoder ? m_keyDecoder.get() : SharedTable().get();
    if (!table || table->isEmpty())
        return 0;
    // The same few names come back at every element, so a small cache answers
    // most of them without hashing. It holds a shallow copy of the table it
    // was filled from: any change to that table detaches the table from the
    // copy, which empties the cache at the next look-up.
    if (!m_cachedKeyTable.isSharedWith(*table)) {
        m_cachedKeyTable = *table;
        m_keyCache.fill({});
    }
    const QString key =
        QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size());
    const qsizetype size = name.size();
    if (size == 0)
        return table->value(key, 0);
    CachedKey& cached = m_keyCache[(uint64_t(size) * 7 + name[0].unicode() * 3 +
                                    name[size - 1].unicode() + name[size / 2].unicode()) %
                                   m_keyCache.size()];
    if (!cached.name.isNull() && cached.name == name)
        return cached.key;
    const auto found = table->constFind(key);
    cached = found == table->cend() ? CachedKey{name.toString(), 0}
                                    : CachedKey{found.key(), found.value()};
    return cached.key;
}

bool MKXmlDecoder::isDone() const {
    return (m_started && m_charIndex >= m_length) || !m_error.isEmpty();
}

void MKXmlDecoder::forceDone() {
    m_started = true;
    m_length = m_size - 1;
    m_charIndex = m_length;
}

std::pair<int64_t, int64_t> MKXmlDecoder::lineAndColumn(uint64_t index) const {
    index = std::min(index, m_size);
    while (index < m_size && IsSpace(m_data[index]))
        ++index;
    const QStringView before(m_data, qsizetype(index));
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    return {int64_t(before.count(u'\n')) + 1, int64_t(index) - int64_t(lineStart) + 1};
}

bool MKXmlDecoder::fail() {
    if (m_error.isEmpty())
        m_error =
            QString::asprintf("this is not a valid XML file (offset 0x%x)", uint32_t(m_charIndex));
    return false;
}

void MKXmlDecoder::clearTagState() {
    m_value = QString();
    m_unknownReference = QString();
    m_attributes.clear();
    m_attributeTableCurrent = false;
    if (!m_orderedAttributes.isEmpty())
        m_orderedAttributes.clear();
}

MKXmlDecoder::TagScan MKXmlDecoder::scanTag(uint64_t from) const {
    TagScan scan;
    uint64_t p = from;
    const int skipped = SkipXmlComments(m_xml, p, m_coalescing);
    scan.stop = p;
    if (skipped == kSkipTextNode) {
        scan.found = scan.textNode = true;
        scan.name = u"?";
        return scan;
    }
    if (skipped == kSkipText)
        return scan;
    scan.reachedEnd = p >= m_size;
    uint64_t nameStart = p + 1;
    if (nameStart >= m_length)
        return scan;
    if (m_data[nameStart] == '/') {
        scan.endTag = true;
        if (++nameStart >= m_length)
            return scan;
    }
    const char16_t first = m_data[nameStart];
    if (!IsLetter(first) && first != '_' && first != ':' && !(m_allowNumericTags && IsDigit(first)))
        return scan;
    uint64_t nameEnd = nameStart + 1;
    while (nameEnd < m_length) {
        const char16_t c = m_data[nameEnd];
        if (!IsLetter(c) && !IsDigit(c) && c != '_' && c != ':' && c != '-' && c != '.')
            break;
        ++nameEnd;
    }
    scan.found = true;
    scan.stop = nameEnd;
    scan.name = QStringView(m_data + nameStart, qsizetype(nameEnd - nameStart));
    return scan;
}

bool MKXmlDecoder::getNextTag() {
    if (!m_started) {
        m_started = true;
        m_length = m_size - 1;
        if (!m_svg) {
            const qsizetype declarationEnd = m_xml.indexOf(u"?>");
            if (declarationEnd < 0)
                return fail();
            m_charIndex = uint64_t(declarationEnd) + 2;
        }
    } else if (m_charIndex >= m_length) {
        return false;
    }

    m_tagStartIndex = m_charIndex;
    const TagScan scan = scanTag(m_charIndex);
    m_charIndex = scan.stop;
    m_tag = scan.name;
    m_startTag = scan.found && !scan.textNode && !scan.endTag;
    m_endTag = scan.found && scan.endTag;
    clearTagState();
    if (!scan.found) {
        m_key = 0;
        // Only white space, comments or declarations after the root: the end of the file.
        if (scan.reachedEnd && m_haveRoot && m_level <= 0) {
            m_charIndex = m_length;
            return false;
        }
        return fail();
    }
    if (scan.textNode) {
        m_key = kTextNodeKey;
        return readValue() != Content::Failed || fail();
    }
    m_key = keyFor(m_tag);

    if (!m_haveRoot) {
        m_haveRoot = true;
        if (m_tag == u"svg")
            m_svg = true;
    }
    if (m_endTag) {
        // The ">" is stepped over (at the scan limit nothing) without a look.
        if (m_charIndex < m_length)
            ++m_charIndex;
        --m_level;
        return true;
    }
    if (m_charIndex >= m_length)
        return true;

    while (m_charIndex < m_length && IsSpace(m_data[m_charIndex]))
        ++m_charIndex;
    if (m_charIndex >= m_length)
        return fail();
    const char16_t c = m_data[m_charIndex];
    if (c == '/') {
        if (m_data[m_charIndex + 1] != '>')
            return fail();
        m_charIndex += 2;
        m_endTag = true;
        return true;
    }
    if (c == '>') {
        ++m_charIndex;
    } else if (IsLetter(c)) {
        if (!readAttributes())
            return fail();
        if (m_endTag)
            return true;
    } else {
        return fail();
    }

    switch (readValue()) {
    case Content::Failed:
        return fail();
    case Content::Closed:
        m_endTag = true;
        return true;
    case Content::Open:
        ++m_level;
        return true;
    }
    return true;
}

bool MKXmlDecoder::readAttributes() {
    uint64_t& p = m_charIndex;
    for (;;) {
        while (p < m_length && IsSpace(m_data[p]))
            ++p;
        if (p >= m_length)
            return false;
        const uint64_t nameStart = p;
        if (m_allowSpaceInAttr) {
            while (p < m_length && m_data[p] != '/' && m_data[p] != '=' && m_data[p] != '>')
                ++p;
        } else {
            while (p < m_length && (IsLetter(m_data[p]) || IsDigit(m_data[p]) || m_data[p] == '-' ||
                                    m_data[p] == ':' || m_data[p] == '_'))
                ++p;
        }
        if (p == nameStart)
            break;
        if (m_data[p] != '=' || m_length - p < 5)
            return false;
        const char16_t quote = m_data[p + 1];
        if (quote != '"' && quote != '\'')
            return false;
        const uint64_t valueStart = p + 2;
        const qsizetype close = m_xml.indexOf(QChar(quote), qsizetype(valueStart));
        if (close < 0 || uint64_t(close) >= m_length) {
            p = m_length;
            return false;
        }
        const uint64_t nameLength = p - nameStart;
        p = uint64_t(close) + 1;
        if (p >= m_length)
            return false;
        const QStringView raw(m_data + valueStart, qsizetype(uint64_t(close) - valueStart));
        // Decoded references make a short-lived string: only the packed one stays.
        QString value = raw.isEmpty() ? EmptyString()
                        : raw.contains(u'&')
                            ? m_packer.pack(decodeTagEscapes(raw), qsizetype(m_length - p))
                            : m_packer.pack(raw, qsizetype(m_length - p));
        if (m_svg) {
            m_orderedAttributes << QString(reinterpret_cast<const QChar*>(m_data + nameStart),
                                           qsizetype(nameLength))
                                << value;
        }
        m_attributes.push_back({nameStart, nameLength, std::move(value)});
    }
    if (m_data[p] == '>') {
        ++p;
        return true;
    }
    if (m_data[p] == '/' && m_data[p + 1] == '>') {
        p += 2;
        m_endTag = true;
        return true;
    }
    return false;
}

MKXmlDecoder::Content MKXmlDecoder::readValue() {
    static constexpr QStringView kCDataOpen = u"<![CDATA[";
    uint64_t p = m_charIndex;
    while (p < m_length && IsSpace(m_data[p]))
        ++p;
    if (p >= m_length) {
        m_charIndex = p;
        return Content::Failed;
    }
    // In SVG mode white space alone before a child is not a value.
    uint64_t segment = (m_svg && m_data[p] == '<') ? p : m_charIndex;
    QString value;
    for (;;) {
        // One pass finds the next "<" and whether the text before it holds a
        // reference (the white space passed above holds none).
        bool references = false;
        const char16_t* const limit = m_data + m_length;
        const char16_t* const scan = FindTagOpen(m_data + p, limit, references);
        if (scan == limit) {
            m_charIndex = m_length;
            return Content::Failed;
        }
        const uint64_t open = uint64_t(scan - m_data);
        if (open > segment) {
            const QStringView text(m_data + segment, qsizetype(open - segment));
            if (value.isNull())
                value = references
                            ? m_packer.pack(decodeTagEscapes(text), qsizetype(m_length - segment))
                            : m_packer.pack(text, qsizetype(m_length - segment));
            else
                value += references ? decodeTagEscapes(text) : text.toString();
        }
        if (m_length - open >= 13 && m_data[open + 1] == '!' &&
            QStringView(m_data + open, kCDataOpen.size()) == kCDataOpen) {
            const uint64_t contentStart = open + uint64_t(kCDataOpen.size());
            const qsizetype close = m_xml.indexOf(u"]]>", qsizetype(contentStart));
            if (close < 0 || uint64_t(close) + 3 > m_length) {
                m_charIndex = open;
                if (m_error.isEmpty())
                    m_error = QString::asprintf("malformed CDATA at offset 0x%x", uint32_t(open));
                return Content::Failed;
            }
            const QStringView content(m_data + contentStart,
                                      qsizetype(uint64_t(close) - contentStart));
            if (value.isNull())
                value = content.isEmpty() ? EmptyString() : content.toString();
            else
                value += content;
            p = segment = uint64_t(close) + 3;
            continue;
        }
        // A comment or a processing instruction in the text is read past: the
        // text goes on after it. (In SVG mode they stay between children.)
        if (!m_svg && m_length - open >= 4 &&
            ((m_data[open + 1] == '!' && m_data[open + 2] == '-' && m_data[open + 3] == '-') ||
             m_data[open + 1] == '?')) {
            const bool comment = m_data[open + 1] == '!';
            const qsizetype close =
                m_xml.indexOf(comment ? u"-->" : u"?>", qsizetype(open + (comment ? 4 : 2)));
            const qsizetype end = close < 0 ? -1 : close + (comment ? 3 : 2);
            if (end < 0 || uint64_t(end) > m_length) {
                m_charIndex = open;
                return Content::Failed;
            }
            p = segment = uint64_t(end);
            continue;
        }
        m_charIndex = open;
        m_value = std::move(value);
        break;
    }
    // The element's own end tag is recognised by its key, so two names without a key
    // count as the same.
    const TagScan next = scanTag(m_charIndex);
    if (next.found && next.endTag && (SameText(next.name, m_tag) || keyFor(next.name) == m_key)) {
        m_charIndex = next.stop + 1;
        return Content::Closed;
    }
    return Content::Open;
}

int32_t MKXmlDecoder::integerValue() const {
    return LeadingInt32Value(m_value);
}

int64_t MKXmlDecoder::longValue() const {
    return LeadingIntegerValue(m_value);
}

int32_t MKXmlDecoder::decodeValue() const {
    return m_value.isEmpty() ? 0 : keyFor(m_value);
}

uint64_t MKXmlDecoder::decodeValueFromValues(const QStringList& values, uint64_t count) const {
    return decodeValue(m_value, values, count);
}

QStringView MKXmlDecoder::attributeName(const Attribute& attribute) const {
    return QStringView(m_data + attribute.nameStart, qsizetype(attribute.nameLength));
}

const MKXmlDecoder::Attribute* MKXmlDecoder::findAttribute(QStringView name) const {
    // From the end, so that a repeated name answers its last value.
    for (auto attribute = m_attributes.crbegin(); attribute != m_attributes.crend(); ++attribute) {
        if (SameText(attributeName(*attribute), name))
            return &*attribute;
    }
    return nullptr;
}

const QHash<QString, QString>& MKXmlDecoder::attributes() const {
    if (!m_attributeTableCurrent) {
        m_attributeTable.clear();
        for (const Attribute& attribute : m_attributes)
            m_attributeTable.insert(attributeName(attribute).toString(), attribute.value);
        m_attributeTableCurrent = true;
    }
    return m_attributeTable;
}

std::optional<QString> MKXmlDecoder::stringAttributeForTag(const QString& name) const {
    const Attribute* const attribute = findAttribute(name);
    if (!attribute)
        return std::nullopt;
    return attribute->value;
}

int32_t MKXmlDecoder::integerAttributeForTag(const QString& name) const {
    const Attribute* const attribute = findAttribute(name);
    return attribute ? LeadingInt32Value(attribute->value) : 0;
}

uint64_t MKXmlDecoder::decodeAttribute(const QString& name, const QStringList& values,
                                       uint64_t count) const {
    const Attribute* const attribute = findAttribute(name);
    return attribute ? decodeValue(attribute->value, values, count) : 0;
}

bool MKXmlDecoder::skipToTag(const QString& name) {
    if (!m_started || m_charIndex >= m_length)
        return false;
    const QString needle = QLatin1Char('<') + name + QLatin1Char('>');
    const qsizetype found = m_xml.indexOf(needle, qsizetype(m_charIndex));
    if (found < 0)
        return false;
    m_charIndex = uint64_t(found + needle.size());
    m_level = 2;
    m_tag = QStringView(m_data + found + 1, name.size());
    m_key = keyFor(m_tag);
    m_startTag = true;
    m_endTag = false;
    clearTagState();
    return true;
}

MKXmlSkipMark MKXmlDecoder::skipTag() {
    const MKXmlSkipMark mark{m_charIndex, m_level};
    const QString needle = EndTagText(m_tag);
    qsizetype found = -1;
    if (m_charIndex < m_length) {
        const QStringView rest(m_data + m_charIndex, qsizetype(m_length - m_charIndex));
        found = rest.lastIndexOf(needle);
    }
    if (found >= 0) {
        m_charIndex += uint64_t(found);
        getNextTag();
    } else {
        m_charIndex = m_length;
    }
    return mark;
}

void MKXmlDecoder::unskipTag(const MKXmlSkipMark& mark) {
    m_charIndex = mark.index;
    m_level = mark.level;
}

std::optional<QString> MKXmlDecoder::followingTagWithAttributes(QHash<QString, QString>* attributes,
                                                                QString* value) {
    const QStringView tag = m_tag;
    const QString savedValue = m_value;
    const std::vector<Attribute> savedAttributes = m_attributes;
    const QStringList savedOrdered = m_orderedAttributes;
    const int32_t key = m_key;
    const bool startTag = m_startTag;
    const bool endTag = m_endTag;
    const uint64_t charIndex = m_charIndex;
    const uint64_t tagStartIndex = m_tagStartIndex;
    const int64_t level = m_level;
    const bool started = m_started;
    const bool haveRoot = m_haveRoot;
    const bool svg = m_svg;

    std::optional<QString> name;
    if (getNextTag()) {
        name = m_tag.toString();
        if (attributes)
            *attributes = this->attributes();
        if (value)
            *value = m_value;
    }
    m_tag = tag;
    m_value = savedValue;
    m_attributes = savedAttributes;
    m_attributeTableCurrent = false;
    m_orderedAttributes = savedOrdered;
    m_key = key;
    m_startTag = startTag;
    m_endTag = endTag;
    m_charIndex = charIndex;
    m_tagStartIndex = tagStartIndex;
    m_level = level;
    m_started = started;
    m_haveRoot = haveRoot;
    m_svg = svg;
    return name;
}

std::optional<QString> MKXmlDecoder::extractTag() {
    if (m_endTag)
        return std::nullopt;
    const QString needle = EndTagText(m_tag);
    const qsizetype found = m_xml.indexOf(needle, qsizetype(m_charIndex));
    if (found < 0)
        return std::nullopt;
    m_charIndex = uint64_t(found + needle.size());
    --m_level;
    return m_xml.mid(qsizetype(m_tagStartIndex), qsizetype(m_charIndex - m_tagStartIndex));
}

void MKXmlDecoder::coalesceMixedContent() {
    if (m_endTag)
        return;
    const int64_t level = m_level;
    QString result = m_value.isNull() ? EmptyString() : m_value;
    const QStringView tag = m_tag;
    const int32_t key = m_key;
    const std::vector<Attribute> attributes = m_attributes;
    const QStringList ordered = m_orderedAttributes;
    m_coalescing = true;
    while (getNextTag() && m_level >= level) {
        if (m_value.isEmpty())
            continue;
        if (!result.isEmpty() && !IsSpace(result.back().unicode()) &&
            !IsSpace(m_value.front().unicode()))
            result += u' ';
        result += m_value;
    }
    m_coalescing = false;
    m_tag = tag;
    m_key = key;
    m_attributes = attributes;
    m_attributeTableCurrent = false;
    m_orderedAttributes = ordered;
    m_startTag = true;
    m_endTag = true;
    m_value = result;
}
