/*
 * Tests ReadPropsFromXml, which fills a PropertyRecord from one property element for a given
 * group. The fixture registers the document vocabulary around each test. read() wraps the element
 * in a document and moves the decoder onto the element before reading. Afterwards it checks that
 * the decoder stopped on the element's end, so the following sibling comes next. The cases cover
 * base records, keys that are skipped, keyword matching, tab stops, affixes, integer widths,
 * column keys and list markers.
 */
#include "reading/PropertiesXml.h"
#include "document/DocumentVocabulary.h"
#include "MKXmlDecoder.h"
#include "properties/Properties.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class PropertiesXml : public ::testing::Test {
protected:
    void SetUp() override { RegisterDocumentVocabulary(); }
    void TearDown() override { ResetDocumentVocabulary(); }

    // The record read from one property element of `group`.
    static PropertyRecord read(const QString& element, uint32_t group) {
        const auto decoder =
            MKXmlDecoder::create(QStringLiteral("<?xml version=\"1.0\"?><properties>") + element +
                                 QStringLiteral("<after/></properties>"));
        decoder->setKeyDecoder(g_documentKeyDecoder);
        PropertyRecord record;
        // Filling the record with 0xAB bytes first means any field the reader does not set shows
        // up in a comparison with the base record.
        std::memset(&record, 0xAB, sizeof(record));
        // The first tag is the properties element and the second is the element under test. If
        // either is missing, the 0xAB-filled record is returned.
        if (!decoder->getNextTag() || !decoder->getNextTag())
            return record;
        ReadPropsFromXml(*decoder, &record, group);
        // The decoder is left on the element's end: the next tag is its sibling.
        EXPECT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->xmlTag(), QStringLiteral("after"));
        return record;
    }
    static PropertyRecord para(const QString& children) {
        return read(QStringLiteral("<prop type=\"para\">") + children + QStringLiteral("</prop>"),
                    kParaGroup);
    }
    static PropertyRecord base(uint32_t group) {
        PropertyRecord record;
        SetBaseProperties(group, &record);
        return record;
    }
};

bool SameBody(const PropertyRecord& a, const PropertyRecord& b) {
    // Compares only the group and the body bytes, so fields outside the body, such as ownIndex, do
    // not affect the result.
    return a.group == b.group && std::memcmp(&a.body, &b.body, sizeof(a.body)) == 0;
}

// Base64 of UTF-16 text, little-endian.
QString Utf16Base64(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return QString::fromLatin1(bytes.toBase64());
}

TEST_F(PropertiesXml, AnElementWithoutChildrenIsTheBaseRecord) {
    for (const uint32_t group : {kCharGroup, kParaGroup, kTableGroup, kDocGroup}) {
        EXPECT_TRUE(SameBody(read(QStringLiteral("<prop type=\"x\"/>"), group), base(group)))
            << group;
    }
}

TEST_F(PropertiesXml, NamesOfOtherGroupsAndUnreadNamesAreReadPast) {
    // In a paragraph element, character keys such as bold, unknown names, and the nested tb
    // element with its child are all read past without changing the record.
    EXPECT_TRUE(SameBody(para(QStringLiteral("<bold>1</bold><endch>3</endch><res>7</res>"
                                             "<tb><x>1</x></tb><cols>4</cols>")),
                         base(kParaGroup)));
    EXPECT_TRUE(SameBody(read(QStringLiteral("<p><bold>1</bold></p>"), kNoGroup), base(kNoGroup)));
}

TEST_F(PropertiesXml, KeywordsAreMatchedWithoutCase) {
    const struct {
        const char* word;
        uint32_t stored;
    } cases[] = {{"CENTER", 1}, {"justify", 2}, {"Right", 3}, {"middle", 0}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(
            para(QStringLiteral("<align>%1</align>").arg(QLatin1String(c.word))).body.para.align,
            c.stored)
            << c.word;
    }
    EXPECT_EQ(para(QStringLiteral("<bline>dots</bline>")).body.para.border.bline, 2u);
}

TEST_F(PropertiesXml, TabStopsTakeTheirWordsAsStoredCodes) {
    const PropertyRecord record = para(
        QStringLiteral("<tab x=\"914400\" align=\"right\" lead=\"Dots\"/>"
                       "<tabdel x=\"100\" align=\"center\"/><tab x=\"%1\" lead=\"Thick line\"/>")
            .arg(0x3FFFFFF));
    ASSERT_EQ(record.body.para.tabCount, 3u);
    // Stored codes combine the position in the low bits, a leader code at bit 26 and an alignment
    // code at bit 29. 0x3FFFFFF keeps only its low 25 bits, giving 0x1FFFFFF.
    EXPECT_EQ(record.body.para.tabs[0], 914400u | 1u << 26 | 1u << 29);
    EXPECT_EQ(record.body.para.tabs[1], 100u | 2u << 29);
    EXPECT_EQ(record.body.para.tabs[2], 0x1FFFFFFu | 5u << 26);
}

TEST_F(PropertiesXml, ThirtyTabStopsKeepTheFirst25) {
    QString tabs;
    // Thirty stops are written at positions 1 through 30. Only 25 are kept, so the last one kept
    // is at position 25.
    for (int i = 1; i <= 30; ++i)
        tabs += QStringLiteral("<tab x=\"%1\"/>").arg(i);
    const PropertyRecord record = para(tabs);
    EXPECT_EQ(record.body.para.tabCount, 25u);
    EXPECT_EQ(record.body.para.tabs[24], 25u);
}

TEST_F(PropertiesXml, AffixesKeepFourLittleEndianUnits) {
    PropertyRecord record = para(
        QStringLiteral("<prefix>%1</prefix><suffix>%2</suffix>")
            .arg(Utf16Base64(QStringLiteral("ab\u2022def")), Utf16Base64(QStringLiteral("z"))));
    // Five decoded units are cut to the first four. A single unit is kept with a count of 1.
    EXPECT_EQ(record.body.para.prefix.count, 4u);
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(record.body.para.prefix.units), 4),
        QStringLiteral("ab\u2022d"));
    EXPECT_EQ(record.body.para.suffix.count, 1u);
    EXPECT_EQ(record.body.para.suffix.units[0], u'z');
    // Text that is not valid base64, or an empty element, leaves a count of 0.
    record = para(QStringLiteral("<prefix>!!not base64</prefix><suffix></suffix>"));
    EXPECT_EQ(record.body.para.prefix.count, 0u);
    EXPECT_EQ(record.body.para.suffix.count, 0u);
}

TEST_F(PropertiesXml, TheFirstLineAttributeTakesDisplayWords) {
    const struct {
        const char* children;
        uint8_t stored;
    } cases[] = {{"<format1>Italic</format1>", 4},
                 {"<format1>underline</format1>", 5},
                 {"<format1>no leading</format1>", 21},
                 {"<format1>bold</format1><format1>heavy</format1>", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(para(QLatin1String(c.children)).body.para.format1, c.stored) << c.children;
}

TEST_F(PropertiesXml, IntegersAreStoredInTheirFieldsWidth) {
    const PropertyRecord chr =
        read(QStringLiteral("<prop><size>70000</size><bold>257</bold><expand>-5</expand>"
                            "<color>{1, 2, 3}</color><back>{1, 2</back></prop>"),
             kCharGroup);
    // 70000 wraps into 16 bits, and 257 is stored as 1. The negative expand value stays signed. A
    // colour list with only two parts leaves kNoKolor.
    EXPECT_EQ(chr.body.chr.size, uint16_t(70000));
    EXPECT_EQ(chr.body.chr.bold, 1u);
    EXPECT_EQ(chr.body.chr.expand, -5);
    EXPECT_EQ(chr.body.chr.color, MakeKolor(1, 2, 3));
    EXPECT_EQ(chr.body.chr.back, kNoKolor);
    const PropertyRecord table =
        read(QStringLiteral("<prop><cols>300</cols><c25>7</c25></prop>"), kTableGroup);
    // 300 keeps only its low byte, which is 44.
    EXPECT_EQ(table.body.table.cols, 300 & 0xFF);
    EXPECT_EQ(table.body.table.widths[24], 7);
}

TEST_F(PropertiesXml, ColumnKeysNameSuccessiveWidthsUpToTheGroupsLastKey) {
    const PropertyRecord table =
        read(QStringLiteral("<prop><c1>1</c1><c10>10</c10><c11>11</c11><c25>25</c25>"
                            "<color>{1, 2, 3}</color></prop>"),
             kTableGroup);
    PropertyRecord expected = base(kTableGroup);
    for (const int column : {1, 10, 11, 25})
        expected.body.table.widths[column - 1] = column;
    expected.body.table.border.color = MakeKolor(1, 2, 3);
    EXPECT_TRUE(SameBody(table, expected));

    const PropertyRecord chapter =
        read(QStringLiteral("<prop><c1>1</c1><c10>10</c10><c11>11</c11><c25>25</c25></prop>"),
             kChapterGroup);
    // The chapter group stores only c1 and c10. c11 and c25 lie past its last key and leave the
    // record unchanged.
    expected = base(kChapterGroup);
    expected.body.chapter.c[0] = 1;
    expected.body.chapter.c[9] = 10;
    EXPECT_TRUE(SameBody(chapter, expected));
}

TEST_F(PropertiesXml, ListMarkersFillTheFirstSlotWithoutAType) {
    const PropertyRecord list = read(
        QStringLiteral("<prop><mark type=\"bullet\" prefix=\"%1\"/><mark type=\"#\" nof=\"RU\" "
                       "suffix=\"%2\"/><mark nof=\"al\"/><mark type=\"pic\"/></prop>")
            .arg(Utf16Base64(QStringLiteral("\u2022x")), Utf16Base64(QStringLiteral(")"))),
        kListGroup);
    // A marker with no type gets 4. The "pic" marker is expected to have type 0, "bullet" gives 1
    // and "#" gives 3. A prefix keeps its first unit, here 0x2022.
    EXPECT_EQ(list.body.list.mark[0].type, 1u);
    EXPECT_EQ(list.body.list.mark[0].prefix, 0x2022);
    EXPECT_EQ(list.body.list.mark[1].type, 3u);
    EXPECT_EQ(list.body.list.mark[1].nof, 1u);
    EXPECT_EQ(list.body.list.mark[1].suffix, u')');
    EXPECT_EQ(list.body.list.mark[2].type, 4u);
    EXPECT_EQ(list.body.list.mark[2].nof, 4u);
    EXPECT_EQ(list.body.list.mark[3].type, 0u);
}

} // namespace
