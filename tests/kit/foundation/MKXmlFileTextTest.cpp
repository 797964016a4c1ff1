#include "MKXmlFileText.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

TEST(XmlFileText, TheMarkOrTheDeclarationGivesTheEncoding) {
    using E = QStringConverter::Encoding;
    const struct {
        QByteArray start;
        std::optional<E> encoding;
    } cases[] = {
        {"<journal/>", E::Utf8},
        {"<?xml version=\"1.0\"?><journal/>", E::Utf8},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>", E::Utf8},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>", E::Latin1},
        {"<?xml version=\"1.0\" encoding = \"latin1\" ?>", E::Latin1},
        {"\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", E::Utf8},
        {QByteArray("\xff\xfe<\0?\0", 6), E::Utf16LE},
        {QByteArray("\xfe\xff\0<\0?", 6), E::Utf16BE},
        {QByteArray("<\0?\0x\0m\0l\0", 10), E::Utf16LE},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", std::nullopt},
        // A declaration's word elsewhere in the text names nothing.
        {"<?xml version=\"1.0\"?><a encoding=\"KOI8-R\"/>", E::Utf8},
    };
    for (const auto& test : cases)
        EXPECT_EQ(XmlFileEncoding(test.start), test.encoding) << test.start.toStdString();
    QString name;
    XmlFileEncoding("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", &name);
    EXPECT_EQ(name, QStringLiteral("KOI8-R"));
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
        const std::optional<XmlFileText> decoded = DecodeXmlFile(mark + QByteArray(encode(text)));
        ASSERT_TRUE(decoded) << declared;
        EXPECT_EQ(decoded->text, text) << declared;
        EXPECT_TRUE(decoded->strayBytes.isEmpty()) << declared;
    }
}

TEST(XmlFileText, StrayBytesInUtf8AreReadAsLatin1AndNoted) {
    const std::optional<XmlFileText> decoded =
        DecodeXmlFile("<a>Caf\xe9</a><b>\x85\xc3\xa9\xc3</b>");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, QStringLiteral("<a>Caf\u00e9</a><b>\ufffd\u00e9\u00c3</b>"));
    EXPECT_EQ(decoded->strayBytes, (QList<qsizetype>{6, 14, 16}));
}
