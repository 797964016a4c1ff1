#include "Styles.h"
#include "KorvelDoc.h"
#include "Properties.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> styleList(const KorvelDoc* doc) {
    std::vector<uint32_t> values;
    for (uint64_t i = 0; i < doc->styleList->count(); ++i)
        values.push_back(*static_cast<const uint32_t*>(doc->styleList->entryAtIndex(i)));
    return values;
}

void addStyle(KorvelDoc* doc, const QString& name, uint32_t kind, uint32_t id = kUserStyleId) {
    const StyleEntry entry{id, kind, 0, kNoStyle, kNoStyle, kNone, kNone};
    doc->styles->addEntry(&entry, name);
}

} // namespace

TEST(StylesTest, TheStyleListSortsByGroupThenName) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    addStyle(doc.get(), QStringLiteral("Beta"), kParaGroup);     // 1
    addStyle(doc.get(), QStringLiteral("alpha"), kParaGroup);    // 2
    addStyle(doc.get(), QStringLiteral("emphasis"), kCharGroup); // 3
    addStyle(doc.get(), QStringLiteral("gone"), kDeletedStyle);  // 4
    addStyle(doc.get(), QStringLiteral("grid"), kTableGroup);    // 5
    addStyle(doc.get(), QString(), kParaGroup);                  // 6
    ASSERT_TRUE(RebuildStyleList(doc.get()));
    EXPECT_EQ(styleList(doc.get()),
              (std::vector<uint32_t>{5000, 3, 5001, 6, 2, 1, 5002, 5004, 5, 5005}));
}

TEST(StylesTest, BuiltinValuesCompareByTheirGroupAndName) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    addStyle(doc.get(), QStringLiteral("Zebra"), kCharGroup);
    EXPECT_TRUE(CompareStyles(1, 4006, doc.get())); // "Zebra" after "link"
    EXPECT_FALSE(CompareStyles(4006, 1, doc.get()));
    EXPECT_TRUE(CompareStyles(4007, 1, doc.get())); // paragraph after character
    EXPECT_TRUE(CompareStyles(1, 5000, doc.get())); // the header first
    EXPECT_TRUE(CompareStyles(4021, 0, doc.get())); // Normal first in its group
}

TEST(StylesTest, BuiltinDefinitionsWithoutAPreferenceSource) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    StyleEntry entry;
    PropertyRecord own;
    PropertyRecord chr;
    GetBuiltinStyleDef(doc.get(), kParaGroup, 0, &entry, &own, &chr);
    EXPECT_EQ(entry.basedOn, kNoStyle);
    EXPECT_EQ(entry.next, 0u);
    EXPECT_EQ(own.group, kParaGroup);
    EXPECT_EQ(own.body.para.border.color, kBlackKolor);
    EXPECT_EQ(chr.group, kCharGroup);
    EXPECT_EQ(chr.body.chr.size, 48);
    EXPECT_EQ(chr.body.chr.font, 0);
    EXPECT_EQ(chr.body.chr.color, kBlackKolor);
    EXPECT_EQ(chr.body.chr.back, kNoKolor);

    const struct {
        uint32_t id;
        int32_t indentl;
    } lists[] = {{21, 914400}, {29, 4572000}};
    for (const auto& l : lists) {
        GetBuiltinStyleDef(doc.get(), kParaGroup, l.id, &entry, &own, &chr);
        EXPECT_EQ(entry.basedOn, 0u);
        EXPECT_EQ(own.body.para.indentl, l.indentl) << l.id;
        EXPECT_EQ(own.body.para.indent1, -457200) << l.id;
        EXPECT_EQ(chr.group, kCharGroup);
    }
    GetBuiltinStyleDef(doc.get(), kCharGroup, kLinkStyleId, &entry, &own, &chr);
    EXPECT_EQ(own.group, kCharGroup);
    EXPECT_EQ(own.body.chr.color, 0x64D92B27u);
    EXPECT_EQ(own.body.chr.underline, 1u);
    EXPECT_EQ(chr.group, kEmptyRecordGroup);
}
