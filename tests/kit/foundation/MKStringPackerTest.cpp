/*
 * Tests MKStringPacker, which packs the text of many strings into shared storage and hands back
 * QStrings reading it, and the XML decoder's values, which are checked the same way. Each packed
 * string must read its text followed by a NUL, stay valid after the packer or decoder is
 * destroyed, and change on its own without disturbing the strings packed beside it, whether or not
 * the packer and those neighbours still exist.
 */
#include "MKStringPacker.h"

#include "MKXmlDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(StringPacker, PackedStringsHoldTheirTextEndedByANullAndOutliveThePacker) {
    std::vector<QString> packed;
    QStringList texts;
    {
        // Inner scope, so the packed strings are read after the packer is destroyed.
        MKStringPacker packer;
        // Enough to fill more than one block, and one text too long to pack.
        for (int i = 0; i < 20000; ++i)
            texts << QStringLiteral("value %1 é 🍣").arg(i);
        texts << QString(5000, u'x');
        for (const QString& text : texts)
            packed.push_back(packer.pack(text, 1000000));
    }
    for (size_t i = 0; i < packed.size(); ++i) {
        const QString& string = packed[i];
        ASSERT_EQ(string, texts[qsizetype(i)]);
        // Reading one past the size checks the NUL that must end a QString's utf16() buffer.
        EXPECT_EQ(string.utf16()[string.size()], u'\0') << i;
    }
}

TEST(StringPacker, ChangingAPackedStringLeavesTheOthersAlone) {
    // Each case changes the first of three neighbours, with or without the
    // packer and the other two still there.
    const struct {
        bool keepPacker;
        bool keepNeighbours;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        auto packer = std::make_unique<MKStringPacker>();
        // The three are packed in turn, so first has neighbours that growing it in place would run
        // into.
        QString first = packer->pack(u"one", 100);
        QString second = packer->pack(u"two", 100);
        QString third = packer->pack(u"three", 100);
        // copy shares second's data, so it checks that a copy survives as well.
        const QString copy = second;
        if (!c.keepPacker)
            packer.reset();
        if (!c.keepNeighbours) {
            second = QString();
            third = QString();
        }
        first += QStringLiteral(" and more than fits before the next");
        first[0] = u'O';
        EXPECT_EQ(first, QStringLiteral("One and more than fits before the next"));
        EXPECT_EQ(copy, QStringLiteral("two"));
        if (c.keepNeighbours) {
            EXPECT_EQ(second, QStringLiteral("two"));
            EXPECT_EQ(third, QStringLiteral("three"));
        }
        if (packer) {
            // A pack after the change must still give its own text and leave first's new text
            // alone.
            const QString later = packer->pack(u"four", 100);
            EXPECT_EQ(later, QStringLiteral("four"));
            EXPECT_EQ(first, QStringLiteral("One and more than fits before the next"));
        }
    }
}

TEST(StringPacker, ValuesReadFromADocumentStayTheirOwnAfterTheReader) {
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><list>");
    for (int i = 0; i < 3000; ++i)
        xml += QStringLiteral("<item name=\"n%1\">v%1 &amp; w</item><plain>p%1</plain>").arg(i);
    xml += QStringLiteral("</list>");
    QStringList values;
    QStringList names;
    {
        // Inner scope, so the values are used after the decoder is gone.
        const auto reader = MKXmlDecoder::create(xml);
        ASSERT_TRUE(reader);
        while (reader->getNextTag()) {
            // Each item tag gives one value and a name and each plain tag one value, so 3000 pairs
            // give 6000 values and 3000 names.
            if (!reader->value().isNull())
                values << reader->value();
            if (const auto name = reader->stringAttributeForTag(QStringLiteral("name")))
                names << *name;
        }
    }
    ASSERT_EQ(values.size(), 6000);
    ASSERT_EQ(names.size(), 3000);
    // Appending to the first value and name must leave the next ones, read just after them,
    // unchanged.
    values[0].append(QStringLiteral("!"));
    names[0].append(QStringLiteral("?"));
    EXPECT_EQ(values[0], QStringLiteral("v0 & w!"));
    EXPECT_EQ(values[1], QStringLiteral("p0"));
    EXPECT_EQ(names[0], QStringLiteral("n0?"));
    EXPECT_EQ(names[1], QStringLiteral("n1"));
    for (int i = 0; i < 3000; i += 500) {
        // Odd indexes hold the plain values; every 500th is checked for its text and its ending
        // NUL.
        EXPECT_EQ(values[2 * i + 1], QStringLiteral("p%1").arg(i));
        EXPECT_EQ(values[2 * i + 1].utf16()[values[2 * i + 1].size()], u'\0');
    }
}

} // namespace
