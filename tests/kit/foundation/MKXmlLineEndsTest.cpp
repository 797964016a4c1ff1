// Line ends and white space written so that any XML reader reads what the
// program wrote, and the program's own round trip stays exact.
#include "MKXmlDecoder.h"
#include "MKXmlEncoder.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The note attribute and the text of the element named item, as one reader saw them.
struct Read {
    QString attribute;
    QString text;
};

// What a strict XML reader reads from a document of one element.
Read readStrictly(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    Read read;
    while (!reader.atEnd()) {
        // readElementText consumes the element through its end tag, so the loop resumes after it.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"item") {
            read.attribute = reader.attributes().value(QStringLiteral("note")).toString();
            read.text = reader.readElementText();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return read;
}

// What this program's reader reads from it.
Read readOurselves(const QString& xml) {
    // If create gives null, the loop's check leaves an empty Read, which then fails the
    // comparisons.
    const std::unique_ptr<MKXmlDecoder> decoder = MKXmlDecoder::create(xml);
    Read read;
    while (decoder && decoder->getNextTag()) {
        if (decoder->startTag() && decoder->xmlTag() == u"item") {
            read.attribute =
                decoder->stringAttributeForTag(QStringLiteral("note")).value_or(QString());
            read.text = decoder->value();
        }
    }
    return read;
}

} // namespace

TEST(XmlLineEnds, EveryReaderReadsWhatWasWritten) {
    // Carriage returns bare and in pairs, tabs and line feeds: XML readers fold raw line ends to a
    // line feed and turn white space in attributes into spaces, so each of these must be escaped
    // to survive.
    const QString values[] = {
        QStringLiteral("one\r\ntwo"),       QStringLiteral("one\rtwo"), QStringLiteral("one\ntwo"),
        QStringLiteral("tab\tand\nline\r"), QStringLiteral("\r\n\r\n"),
    };
    for (const QString& value : values) {
        MKXmlEncoder writer;
        writer.openTag(QStringLiteral("list"));
        writer.addAttribute(QStringLiteral("note"), value);
        writer.addTag(QStringLiteral("item"), std::optional<QString>(value));
        writer.closeTag(QStringLiteral("list"));
        const QByteArray xml = writer.utf8();
        // No raw carriage return may appear, since a reader would fold it away.
        EXPECT_FALSE(xml.contains('\r')) << xml.toStdString();
        const Read strict = readStrictly(xml);
        EXPECT_EQ(strict.attribute, value) << xml.toStdString();
        EXPECT_EQ(strict.text, value) << xml.toStdString();
        const Read own = readOurselves(QString::fromUtf8(xml));
        EXPECT_EQ(own.attribute, value) << xml.toStdString();
        EXPECT_EQ(own.text, value) << xml.toStdString();
    }
}

TEST(XmlLineEnds, LinesEndInALineFeedAsTheyDoForAnyReader) {
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n<list>\r\n<item note=\"a\">one\r\ntwo\rthree&#13;</item>\r\n"
        "</list>\r\n");
    // Raw CR LF and a lone CR in text both become LF, while the reference &#13; survives as a
    // carriage return.
    EXPECT_EQ(readOurselves(xml).text, QStringLiteral("one\ntwo\nthree\r"));
    EXPECT_EQ(readOurselves(xml).text, readStrictly(xml.toUtf8()).text);
}
