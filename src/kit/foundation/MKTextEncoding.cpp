/*
 * Turns character-set names into StringEncoding values and decodes bytes of unknown encoding.
 * createWithDataInUnknownFormat tries, in order, UTF-16 marked by a byte-order mark, strict UTF-8,
 * and finally Mac OS Roman. It reports through an optional out-parameter which encoding won. Every
 * decoder is created per call, so no conversion state carries over between inputs. The C-string
 * helpers accept plain 7-bit ASCII or Mac OS Roman.
 */
#include "MKTextEncoding.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace {

struct NamedEncoding {
    const char* name;
    StringEncoding encoding;
};

// In the order they are searched.
constexpr std::array<NamedEncoding, 18> kCharacterSets = {{
    {"utf-8", StringEncoding::UTF8},
    {"utf-16", StringEncoding::UTF16},
    {"iso-8859-1", StringEncoding::ISOLatin1},
    {"windows-1252", StringEncoding::Windows1252},
    {"us-ascii", StringEncoding::ASCII},
    {"utf-16be", StringEncoding::UTF16BigEndian},
    {"utf-16le", StringEncoding::UTF16LittleEndian},
    {"iso-8859-2", StringEncoding::ISOLatin2},
    {"iso-2022-jp", StringEncoding::ISO2022JP},
    {"euc-jp", StringEncoding::JapaneseEUC},
    {"shift_jis", StringEncoding::ShiftJIS},
    {"utf-32", StringEncoding::UTF32},
    {"utf-32be", StringEncoding::UTF32BigEndian},
    {"utf-32le", StringEncoding::UTF32LittleEndian},
    {"windows-1250", StringEncoding::Windows1250},
    {"windows-1251", StringEncoding::Windows1251},
    {"windows-1253", StringEncoding::Windows1253},
    {"windows-1254", StringEncoding::Windows1254},
}};

// Decodes all of `bytes`, or nothing when the decoder met an invalid sequence.
std::optional<QString> decodeStrictly(QStringDecoder decoder, QByteArrayView bytes) {
    // The decoder is taken by value, so hasError reflects only this one decode, and any invalid
    // sequence rejects the whole input.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeMacRoman(QByteArrayView bytes) {
    // Qt reaches Mac OS Roman through ICU, which is part of Debian's Qt.
    QStringDecoder decoder("macintosh", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

// Names are compared without regard to case and the first equal entry wins, so "UTF-8" gives UTF8.
// A name that is not in the table gives None.
StringEncoding identifyStringEncoding(const QString& characterSet) {
    for (const NamedEncoding& entry : kCharacterSets) {
        if (characterSet.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.encoding;
    }
    return StringEncoding::None;
}

std::optional<QString> createWithDataInUnknownFormat(const QByteArray& data,
                                                     StringEncoding* encoding) {
    const auto report = [&](StringEncoding used) {
        if (encoding)
            *encoding = used;
    };
    const auto startsWith = [&](uint8_t first, uint8_t second) {
        return data.size() >= 2 && static_cast<uint8_t>(data[0]) == first &&
               static_cast<uint8_t>(data[1]) == second;
    };
    // FF FE means little-endian and FE FF big-endian. Only the bytes after the mark are decoded:
    // FF FE 41 00 gives "A", while five bytes such as FF FE 41 00 42 give nothing.
    if (startsWith(0xFF, 0xFE) || startsWith(0xFE, 0xFF)) {
        const bool little = startsWith(0xFF, 0xFE);
        // A dangling last byte is half a unit; the decoder would drop it unnoticed.
        const std::optional<QString> text =
            data.size() % 2 != 0 ? std::nullopt
                                 : decodeStrictly(QStringDecoder(little ? QStringConverter::Utf16LE
                                                                        : QStringConverter::Utf16BE,
                                                                 QStringConverter::Flag::Stateless),
                                                  QByteArrayView(data).sliced(2));
        // A failed UTF-16 decode reports None. This branch is the only one that returns nothing,
        // because the Mac OS Roman fallback always returns a string.
        report(text ? (little ? StringEncoding::UTF16LittleEndian : StringEncoding::UTF16BigEndian)
                    : StringEncoding::None);
        return text;
    }
    // Empty data decodes as UTF-8 without error, so it gives an empty text reported as UTF8.
    if (std::optional<QString> text = decodeStrictly(
            QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless), data)) {
        report(StringEncoding::UTF8);
        return text;
    }
    report(StringEncoding::MacOSRoman);
    return decodeMacRoman(data);
}

std::optional<QString> stringWithASCIIString(const char* bytes) {
    if (!bytes)
        return std::nullopt;
    const QByteArrayView view(bytes, static_cast<qsizetype>(std::strlen(bytes)));
    for (const char byte : view) {
        // Any byte above 127 rejects the whole string, so reading the remainder as Latin-1 gives
        // exactly the ASCII text.
        if (static_cast<uint8_t>(byte) > 127)
            return std::nullopt;
    }
    return QString::fromLatin1(view);
}

std::optional<QString> stringWithMacString(const char* bytes) {
    if (!bytes)
        return std::nullopt;
    // Unlike the ASCII form, no byte is rejected here; the bytes up to the first NUL go to the
    // decoder as they are.
    return decodeMacRoman(QByteArrayView(bytes, static_cast<qsizetype>(std::strlen(bytes))));
}
