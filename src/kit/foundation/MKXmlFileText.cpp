#include "MKXmlFileText.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The first Latin-1 letter: below it, from 0x80, are control characters,
// which a stray byte there hardly meant.
constexpr unsigned char kFirstLatin1Letter = 0xa0;

std::optional<QStringConverter::Encoding> encodingNamed(const QString& name) {
    const QString lower = name.toLower();
    if (lower == u"utf-8" || lower == u"utf8" || lower == u"us-ascii" || lower == u"ascii")
        return QStringConverter::Utf8;
    if (lower == u"iso-8859-1" || lower == u"iso_8859-1" || lower == u"iso8859-1" ||
        lower == u"latin1" || lower == u"latin-1" || lower == u"l1")
        return QStringConverter::Latin1;
    // The byte-order mark decides which UTF-16; one declared without it is
    // taken as big-endian, as the XML rules say.
    if (lower == u"utf-16" || lower == u"utf-16be")
        return QStringConverter::Utf16BE;
    if (lower == u"utf-16le")
        return QStringConverter::Utf16LE;
    return std::nullopt;
}

// The encoding the XML declaration at the start of `text` names, the text
// being in `encoding`: the declaration runs from "<?xml" and a blank to the
// first "?>", however far that is. None when the text begins with no
// declaration, or it names no encoding.
std::optional<QString> declaredEncoding(QByteArrayView text, QStringConverter::Encoding encoding) {
    QStringEncoder encode(encoding);
    const QByteArray open = encode(u"<?xml");
    const QByteArray close = encode(u"?>");
    const qsizetype unit = open.size() / 5;
    if (!text.startsWith(open))
        return std::nullopt;
    qsizetype end = text.indexOf(close, open.size());
    while (end >= 0 && end % unit != 0)
        end = text.indexOf(close, end + 1);
    if (end < 0)
        return std::nullopt;
    QStringDecoder decode(encoding);
    const QString declaration = decode(text.first(end));
    // "<?xml" and a blank: an instruction whose target only begins with
    // "xml" ("<?xml-stylesheet", say) declares nothing.
    if (declaration.size() < 6 || !QStringView(u" \t\r\n").contains(declaration[5]))
        return std::nullopt;
    static const QRegularExpression name(
        QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = name.match(declaration);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Whether any byte is beyond ASCII.
bool beyondAscii(QByteArrayView bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

QString encodingName(QStringConverter::Encoding encoding) {
    switch (encoding) {
    case QStringConverter::Latin1:
        return QStringLiteral("ISO-8859-1");
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf16LE:
        return QStringLiteral("UTF-16");
    case QStringConverter::Utf32BE:
    case QStringConverter::Utf32LE:
        return QStringLiteral("UTF-32");
    default:
        return QStringLiteral("UTF-8");
    }
}

// UTF-16 or UTF-32 read unit by unit: each unit that is no character (half
// a surrogate pair, a value beyond Unicode) and bytes left over at the end
// become U+FFFD with their place noted. A byte-order mark at the start is
// left out. (Qt's decoder passes a lone surrogate through as it is.)
void decodeWideUnits(QStringConverter::Encoding encoding, QByteArrayView bytes,
                     XmlFileText& decoded) {
    const bool wide = encoding == QStringConverter::Utf32BE || encoding == QStringConverter::Utf32LE;
    const bool big = encoding == QStringConverter::Utf16BE || encoding == QStringConverter::Utf32BE;
    const qsizetype unitSize = wide ? 4 : 2;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype units = bytes.size() / unitSize;
    const auto unitAt = [&](qsizetype index) {
        const unsigned char* at = data + index * unitSize;
        char32_t value = 0;
        for (qsizetype i = 0; i < unitSize; ++i)
            value = (value << 8) | at[big ? i : unitSize - 1 - i];
        return value;
    };
    // At most two UTF-16 units for each unit read, and one for the end.
    decoded.text.resize(units * (wide ? 2 : 1) + 1);
    char16_t* const out = reinterpret_cast<char16_t*>(decoded.text.data());
    qsizetype length = 0;
    const auto stray = [&] {
        decoded.strayBytes.append(length);
        out[length++] = QChar::ReplacementCharacter;
    };
    qsizetype index = units > 0 && unitAt(0) == 0xfeff ? 1 : 0;
    for (; index < units; ++index) {
        const char32_t unit = unitAt(index);
        if (unit >= 0xd800 && unit <= 0xdbff && !wide && index + 1 < units &&
            QChar::isLowSurrogate(unitAt(index + 1))) {
            out[length++] = char16_t(unit);
            out[length++] = char16_t(unitAt(++index));
        } else if (unit > 0x10ffff || (unit >= 0xd800 && unit <= 0xdfff)) {
            stray();
        } else if (unit > 0xffff) {
            out[length++] = QChar::highSurrogate(unit);
            out[length++] = QChar::lowSurrogate(unit);
        } else {
            out[length++] = char16_t(unit);
        }
    }
    if (bytes.size() % unitSize != 0)
        stray();
    decoded.text.truncate(length);
}

} // namespace

bool IsWholeUtf8Xml(QByteArrayView bytes, const XmlEncoding& encoding) {
    if (encoding.encoding != QStringConverter::Utf8)
        return false;
    if (encoding.name == u"US-ASCII")
        return !beyondAscii(bytes);
    return ValidUtf8Length(bytes) == bytes.size();
}

QString Utf8Characters(QByteArrayView utf8) {
    if (!utf8.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

qsizetype ValidUtf8Length(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        // Eight letters of ASCII at a time: most of a journal.
        if (size - at >= 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, data + at, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = data[at];
        int length = 0;
        char32_t least = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2, least = 0x80, value = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3, least = 0x800, value = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4, least = 0x10000, value = lead & 0x07;
        } else {
            return at;
        }
        if (size - at < length)
            return at;
        for (int i = 1; i < length; ++i) {
            if ((data[at + i] & 0xc0) != 0x80)
                return at;
            value = (value << 6) | (data[at + i] & 0x3f);
        }
        if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return at;
        at += length;
    }
    return at;
}

XmlEncoding XmlFileEncoding(QByteArrayView bytes) {
    XmlEncoding decided;
    // "<?xm" in EBCDIC, whose code pages this reader does not know.
    if (bytes.startsWith("\x4c\x6f\xa7\x94")) {
        decided.name = QStringLiteral("EBCDIC");
        return decided;
    }
    // The byte-order marks, and the first characters of a declaration in an
    // encoding without one; UTF-32 first, whose little-endian mark begins as
    // UTF-16's does.
    static const struct {
        QByteArrayView start;
        QStringConverter::Encoding encoding;
        bool mark;
    } starts[] = {
        {QByteArrayView("\0\0\xfe\xff", 4), QStringConverter::Utf32BE, true},
        {QByteArrayView("\0\0\0<", 4), QStringConverter::Utf32BE, false},
        {QByteArrayView("\xff\xfe\0\0", 4), QStringConverter::Utf32LE, true},
        {QByteArrayView("<\0\0\0", 4), QStringConverter::Utf32LE, false},
        {QByteArrayView("\xfe\xff", 2), QStringConverter::Utf16BE, true},
        {QByteArrayView("\0<\0?", 4), QStringConverter::Utf16BE, false},
        {QByteArrayView("\xff\xfe", 2), QStringConverter::Utf16LE, true},
        {QByteArrayView("<\0?\0", 4), QStringConverter::Utf16LE, false},
        {QByteArrayView("\xef\xbb\xbf", 3), QStringConverter::Utf8, true},
    };
    for (const auto& [start, encoding, mark] : starts) {
        if (!bytes.startsWith(start))
            continue;
        decided.encoding = encoding;
        decided.name = encodingName(encoding);
        const std::optional<QString> declared =
            mark ? declaredEncoding(bytes.sliced(start.size()), encoding) : std::nullopt;
        if (!declared)
            return decided;
        const QString lower = declared->toLower();
        // "utf-16le" agrees with either mark of UTF-16; "utf8" with UTF-8's.
        const bool agrees = encoding == QStringConverter::Utf8
                                ? encodingNamed(lower) == QStringConverter::Utf8 &&
                                      lower.startsWith(u"utf")
                                : lower.startsWith(decided.name.toLower());
        if (!agrees) {
            decided.conflict =
                QStringLiteral("the file declares the encoding \"%1\" but begins with the "
                               "byte-order mark of %2")
                    .arg(*declared, decided.name);
            decided.encoding.reset();
            decided.name = *declared;
        }
        return decided;
    }
    const std::optional<QString> declared = declaredEncoding(bytes, QStringConverter::Latin1);
    decided.encoding = declared ? encodingNamed(*declared) : QStringConverter::Utf8;
    if (!decided.encoding)
        decided.name = *declared;
    else if (declared && (declared->toLower() == u"us-ascii" || declared->toLower() == u"ascii"))
        decided.name = QStringLiteral("US-ASCII");
    else
        decided.name = encodingName(*decided.encoding);
    return decided;
}

std::optional<XmlFileText> DecodeXmlFile(const QByteArray& bytes, const XmlEncoding& encoding) {
    if (!encoding.encoding)
        return std::nullopt;
    XmlFileText decoded;
    decoded.encoding = encoding.name;
    if (*encoding.encoding == QStringConverter::Latin1) {
        decoded.text = QString::fromLatin1(bytes);
        return decoded;
    }
    if (*encoding.encoding != QStringConverter::Utf8) {
        decodeWideUnits(*encoding.encoding, bytes, decoded);
        return decoded;
    }
    const qsizetype bom = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    const QByteArrayView rest(bytes.constData() + bom, bytes.size() - bom);
    const bool ascii = encoding.name == u"US-ASCII";
    decoded.text.reserve(rest.size());
    qsizetype at = 0;
    while (at < rest.size()) {
        const qsizetype valid = ValidUtf8Length(rest.sliced(at));
        const qsizetype from = decoded.text.size();
        // After a stray byte, a U+FEFF is a character of the text.
        decoded.text += Utf8Characters(rest.sliced(at, valid));
        // In US-ASCII each character beyond it is noted where it begins.
        for (qsizetype i = from; ascii && i < decoded.text.size(); ++i) {
            if (decoded.text[i].unicode() >= 0x80 && !decoded.text[i].isLowSurrogate())
                decoded.strayBytes.append(i);
        }
        at += valid;
        if (at == rest.size())
            break;
        const auto stray = static_cast<unsigned char>(rest[at]);
        decoded.strayBytes.append(decoded.text.size());
        decoded.text +=
            stray >= kFirstLatin1Letter ? QChar(stray) : QChar(QChar::ReplacementCharacter);
        ++at;
    }
    return decoded;
}
