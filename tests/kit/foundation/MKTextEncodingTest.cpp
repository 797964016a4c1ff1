/*
 * Checks how MKTextEncoding turns bytes into text. createWithDataInUnknownFormat tries a
 * byte-order mark first, then UTF-8, then Mac OS Roman, and reports through an out-parameter which
 * one it used. Other tests map character-set names to StringEncoding values and read
 * zero-terminated ASCII and Mac OS Roman strings.
 */
#include "MKTextEncoding.h"

#include "QStringPrinter.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Builds a byte array from byte values written as numbers.
QByteArray bytes(std::initializer_list<uint8_t> list) {
    QByteArray result;
    for (const uint8_t byte : list)
        result.append(static_cast<char>(byte));
    return result;
}

} // namespace

TEST(TextEncoding, UnknownFormatIsReadByMarkThenUtf8ThenMacRoman) {
    // Accented letters and curly quotes make every encoding under test carry characters outside
    // ASCII.
    const QString sample = QStringLiteral("Caf\u00e9 \u201cna\u00efve\u201d");
    QStringEncoder littleEndian(QStringConverter::Utf16LE);
    QStringEncoder bigEndian(QStringConverter::Utf16BE);
    const struct {
        QByteArray data;
        QString expected;
        StringEncoding encoding;
        const char* what;
    } cases[] = {
        {sample.toUtf8(), sample, StringEncoding::UTF8, "UTF-8"},
        {bytes({0xEF, 0xBB, 0xBF}) + QByteArray("abc"), QStringLiteral("abc"), StringEncoding::UTF8,
         "UTF-8 with its mark"},
        {bytes({0xFF, 0xFE}) + QByteArray(littleEndian.encode(sample)), sample,
         StringEncoding::UTF16LittleEndian, "UTF-16 little-endian with mark"},
        {bytes({0xFE, 0xFF}) + QByteArray(bigEndian.encode(sample)), sample,
         StringEncoding::UTF16BigEndian, "UTF-16 big-endian with mark"},
        // Mac OS Roman: 0x43 0x61 0x66 0x8E is "Café", 0xD2/0xD3 are curly double quotes.
        {bytes({0x43, 0x61, 0x66, 0x8E, 0x20, 0xD2, 0x6E, 0x61, 0x95, 0x76, 0x65, 0xD3}), sample,
         StringEncoding::MacOSRoman, "Mac OS Roman"},
        {bytes({0xA5, 0xA8, 0xAA, 0xC9}), QStringLiteral("\u2022\u00ae\u2122\u2026"),
         StringEncoding::MacOSRoman, "Mac OS Roman symbols"},
        {bytes({0xFF}), QStringLiteral("\u02c7"), StringEncoding::MacOSRoman,
         "one byte has no byte-order mark"},
        {QByteArray(), QString(), StringEncoding::UTF8, "empty"},
    };
    // A mark is removed from the text it introduces. A single 0xFF is too short for a mark and is
    // not valid UTF-8, so it falls through to Mac OS Roman. Empty data gives an empty string
    // reported as UTF-8, not a failure.
    for (const auto& c : cases) {
        // Starts as None so each row proves the call wrote the encoding.
        StringEncoding used = StringEncoding::None;
        const std::optional<QString> text = createWithDataInUnknownFormat(c.data, &used);
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_EQ(*text, c.expected) << c.what;
        EXPECT_EQ(used, c.encoding) << c.what;
    }
}

TEST(TextEncoding, Utf16WithoutAMarkIsNotTakenForUtf16) {
    // Without a mark there is no sign of UTF-16: the zero bytes are valid UTF-8.
    QStringEncoder littleEndian(QStringConverter::Utf16LE);
    const QByteArray data = littleEndian.encode(QStringLiteral("ab"));
    StringEncoding used = StringEncoding::None;
    EXPECT_EQ(createWithDataInUnknownFormat(data, &used), QStringView(u"a\0b\0", 4).toString());
    EXPECT_EQ(used, StringEncoding::UTF8);
    // An odd number of bytes after a mark is not UTF-16.
    EXPECT_EQ(createWithDataInUnknownFormat(bytes({0xFF, 0xFE, 0x41}), &used), std::nullopt);
    // A failed read resets the out-parameter to None, though it held UTF8 from the call before.
    EXPECT_EQ(used, StringEncoding::None);
}

TEST(TextEncoding, CharacterSetNamesSelectEncodings) {
    const struct {
        const char* name;
        StringEncoding encoding;
    } cases[] = {
        {"utf-8", StringEncoding::UTF8},         {"UTF-8", StringEncoding::UTF8},
        {"utf-16", StringEncoding::UTF16},       {"ISO-8859-1", StringEncoding::ISOLatin1},
        {"Shift_JIS", StringEncoding::ShiftJIS}, {"windows-1254", StringEncoding::Windows1254},
        {"us-ascii", StringEncoding::ASCII},     {"utf-32le", StringEncoding::UTF32LittleEndian},
        {"koi8-r", StringEncoding::None},        {"", StringEncoding::None},
    };
    // Names match without regard to case; an unknown or empty name gives None.
    for (const auto& c : cases)
        EXPECT_EQ(identifyStringEncoding(QLatin1String(c.name)), c.encoding) << c.name;
}

TEST(TextEncoding, ZeroTerminatedAsciiAndMacBytes) {
    // The ASCII reader refuses any byte above 0x7F, and both readers give std::nullopt for a null
    // pointer.
    EXPECT_EQ(stringWithASCIIString("plain"), QStringLiteral("plain"));
    EXPECT_EQ(stringWithASCIIString("caf\xE9"), std::nullopt);
    EXPECT_EQ(stringWithASCIIString(nullptr), std::nullopt);
    EXPECT_EQ(stringWithMacString("caf\x8E"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(stringWithMacString(nullptr), std::nullopt);
}
