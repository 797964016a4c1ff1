/*
 * Tests how an encoding is chosen for an XML file's bytes from a byte-order mark or the
 * declaration's encoding attribute, and how the bytes are then decoded with it. Decoding gives the
 * text, the positions in that text of characters the chosen encoding did not allow (strayBytes),
 * and the encoding's name. The helper below runs the two steps in the order callers need: choice
 * first, then decoding. The last tests cover Utf8Characters and IsWholeUtf8Xml.
 */
#include "MKXmlFileText.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// The bytes decoded in the encoding decided for them.
std::optional<XmlFileText> decode(const QByteArray& bytes) {
    // DecodeXmlFile takes the choice XmlFileEncoding made for these same bytes, so each test below
    // goes through both steps in that order.
    return DecodeXmlFile(bytes, XmlFileEncoding(bytes));
}

} // namespace

TEST(XmlFileText, TheMarkOrTheDeclarationGivesTheEncoding) {
    using E = QStringConverter::Encoding;
    // Each case pairs a file's first bytes with the encoding expected. US-ASCII maps to UTF-8, and
    // UTF-16 with no mark maps to Utf16LE. A name with no matching converter, such as KOI8-R,
    // gives nullopt, and so does a UTF-16 mark before a declaration naming another encoding.
    const struct {
        QByteArray start;
        std::optional<E> encoding;
    } cases[] = {
        {"<journal/>", E::Utf8},
        {"<?xml version=\"1.0\"?><journal/>", E::Utf8},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>", E::Utf8},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>", E::Latin1},
        {"<?xml version=\"1.0\" encoding = \"latin1\" ?>", E::Latin1},
        {"\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf8\"?>", E::Utf8},
        // A mark and a declaration that name two encodings are read in neither.
        {"\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", std::nullopt},
        {QByteArray("\xff\xfe<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0\x38\0'\0?\0>\0", 50),
         std::nullopt},
        {QByteArray("\xff\xfe<\0?\0", 6), E::Utf16LE},
        {QByteArray("\xfe\xff\0<\0?", 6), E::Utf16BE},
        {QByteArray("<\0?\0x\0m\0l\0", 10), E::Utf16LE},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", std::nullopt},
        // A declaration's word elsewhere in the text names nothing.
        {"<?xml version=\"1.0\"?><a encoding=\"KOI8-R\"/>", E::Utf8},
    };
    for (const auto& test : cases)
        EXPECT_EQ(XmlFileEncoding(test.start).encoding, test.encoding) << test.start.toStdString();
    // Even when no converter encoding matches, the declared name is kept as written.
    EXPECT_EQ(XmlFileEncoding("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>").name,
              QStringLiteral("KOI8-R"));
}

TEST(XmlFileText, EachEncodingDecodesToTheSameText) {
    const QString body = QStringLiteral("<a>Caf\u00e9 \u00e0 la cr\u00e8me</a>");
    for (const auto& [declared, encoding, mark] :
         {std::tuple{"UTF-8", QStringConverter::Utf8, QByteArray("\xef\xbb\xbf")},
          std::tuple{"ISO-8859-1", QStringConverter::Latin1, QByteArray()},
          std::tuple{"UTF-16", QStringConverter::Utf16LE, QByteArray("\xff\xfe")},
          std::tuple{"UTF-16", QStringConverter::Utf16BE, QByteArray("\xfe\xff")}}) {
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(declared)) +
            body;
        QStringEncoder encode(encoding);
        // The mark is put in front of the bytes but is absent from the expected text, so decoding
        // must drop it. Latin-1 has no mark and relies on the declaration alone.
        const std::optional<XmlFileText> decoded = decode(mark + QByteArray(encode(text)));
        ASSERT_TRUE(decoded) << declared;
        EXPECT_EQ(decoded->text, text) << declared;
        EXPECT_TRUE(decoded->strayBytes.isEmpty()) << declared;
    }
}

// Positions in strayBytes count UTF-16 units of the decoded text. Trace: 0xE9 becomes é at 6, and
// 0x85 becomes U+FFFD at 14. The pair 0xC3 0xA9 is valid, so é at 15 is not noted. The lone 0xC3
// before '<' becomes Ã at 16.
TEST(XmlFileText, StrayBytesInUtf8AreReadAsLatin1AndNoted) {
    const std::optional<XmlFileText> decoded =
        decode("<a>Caf\xe9</a><b>\x85\xc3\xa9\xc3</b>");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, QStringLiteral("<a>Caf\u00e9</a><b>\ufffd\u00e9\u00c3</b>"));
    EXPECT_EQ(decoded->strayBytes, (QList<qsizetype>{6, 14, 16}));
}

// A unit of UTF-16 or UTF-32 that is no character is read as U+FFFD and its
// place noted; every character around it is kept.
TEST(XmlFileText, UnitsThatAreNoCharacterInUtf16AndUtf32AreNoted) {
    const QByteArray utf16le("\xff\xfe<\0a\0>\0", 8);
    const QByteArray utf16be("\xfe\xff\0<\0a\0>", 8);
    // This mark begins with the same two bytes as the UTF-16LE mark, and the UTF-32 cases expect
    // the four-byte mark to win.
    const QByteArray utf32le("\xff\xfe\0\0<\0\0\0a\0\0\0>\0\0\0", 16);
    const QByteArray utf32be("\0\0\xfe\xff\0\0\0<\0\0\0a\0\0\0>", 16);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        QList<qsizetype> strayBytes;
        QString encoding;
    };
    const QString ok = QStringLiteral("<a>");
    // Each body follows "<a>", which fills positions 0 to 2, so the first bad unit lands at 3. A
    // valid pair after two lone high surrogates adds nothing past 4. The name is expected without
    // byte order.
    const Case cases[] = {
        {"lone high surrogate", utf16le + QByteArray("\x30\xd9x\0", 4), ok + QString::fromUtf16(u"\ufffdx"), {3}, "UTF-16"},
        {"lone low surrogate", utf16be + QByteArray("\xdc\x00\0x", 4), ok + QString::fromUtf16(u"\ufffdx"), {3}, "UTF-16"},
        {"high surrogate at the end", utf16le + QByteArray("\x30\xd9", 2), ok + QString::fromUtf16(u"\ufffd"), {3}, "UTF-16"},
        {"two high surrogates, then a pair",
         utf16le + QByteArray("\x30\xd9\x30\xd9\x3d\xd8\x00\xde", 8), ok + QString::fromUtf16(u"\ufffd\ufffd\U0001f600"),
         {3, 4}, "UTF-16"},
        {"odd byte left over", utf16be + QByteArray("\0x\0", 3), ok + QString::fromUtf16(u"x\ufffd"), {4}, "UTF-16"},
        {"beyond Unicode", utf32le + QByteArray("\0\0\x11\0x\0\0\0", 8), ok + QString::fromUtf16(u"\ufffdx"), {3}, "UTF-32"},
        {"a surrogate in UTF-32", utf32be + QByteArray("\0\0\xd8\0\0\0\0x", 8), ok + QString::fromUtf16(u"\ufffdx"), {3}, "UTF-32"},
        {"bytes left over in UTF-32", utf32le + QByteArray("x\0\0\0\0\0", 6), ok + QString::fromUtf16(u"x\ufffd"), {4}, "UTF-32"},
        {"a whole UTF-32 text", utf32be + QByteArray("\0\x01\xf6\0", 4), ok + QString::fromUtf16(u"\U0001f600"), {}, "UTF-32"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<XmlFileText> decoded = decode(test.bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->text, test.text);
        EXPECT_EQ(decoded->strayBytes, test.strayBytes);
        EXPECT_EQ(decoded->encoding, test.encoding);
    }
}

// U+FEFF that begins a text, or follows a stray byte, is a character of it.
TEST(XmlFileText, AFeffThatBeginsATextIsKept) {
    // Unlike the mark that decode drops, Utf8Characters keeps a leading EF BB BF as U+FEFF.
    EXPECT_EQ(Utf8Characters("\xef\xbb\xbf" "a"), QStringLiteral("\ufeffa"));
    EXPECT_EQ(Utf8Characters("a\xef\xbb\xbf"), QStringLiteral("a\ufeff"));
    EXPECT_EQ(Utf8Characters(""), QString());
    // 0xE9 is a stray byte, and the FEFF after it stays in the text.
    const std::optional<XmlFileText> decoded = decode("<a>\xe9\xef\xbb\xbf</a>");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, QStringLiteral("<a>\u00e9\ufeff</a>"));
}

// A file declared US-ASCII is read as UTF-8, each character beyond ASCII
// noted; only a file whose bytes are read as they are is whole UTF-8.
TEST(XmlFileText, AsciiDeclaredIsReadAsUtf8WithEachCharacterBeyondItNoted) {
    const QByteArray declared = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>";
    const std::optional<XmlFileText> decoded =
        decode(declared + "<a>Caf\xc3\xa9 \xf0\x9f\x98\x80 \xe9</a>");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, QString::fromUtf8(declared) + QStringLiteral("<a>Caf\u00e9 \U0001f600 \u00e9</a>"));
    // Counted in UTF-16 units after the ASCII declaration: é is at 6 and is noted though valid
    // UTF-8. The emoji at 8 takes two units, so the lone 0xE9 lands at 11, which is at + 5.
    const qsizetype at = declared.size() + 6;
    EXPECT_EQ(decoded->strayBytes, (QList<qsizetype>{at, at + 2, at + 5}));
    EXPECT_EQ(decoded->encoding, u"US-ASCII");

    // whole holds only for valid UTF-8 with no declaration, a UTF-8 one, or a US-ASCII one over
    // all-ASCII bytes. In these cases a Latin-1 declaration or UTF-16 bytes make it false even for
    // ASCII text.
    const struct {
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {declared + "<a>Cafe</a>", true},
        {declared + "<a>Caf\xc3\xa9</a>", false},
        {"<?xml version='1.0' encoding='ascii'?><a>\xc3\xa9</a>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Caf\xc3\xa9</a>", true},
        {"<a>Caf\xc3\xa9</a>", true},
        {"<a>Caf\xe9</a>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Cafe</a>", false},
        {QByteArray("\xff\xfe<\0a\0>\0", 8), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWholeUtf8Xml(c.bytes, XmlFileEncoding(c.bytes)), c.whole) << c.bytes.toStdString();
}
