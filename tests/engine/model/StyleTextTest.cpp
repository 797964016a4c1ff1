/*
 * Checks style handling when styles or styled text move between documents, and when a range is
 * forced to a built-in style. The helpers make default property records and user styles. emptyMap
 * builds the source-to-destination style map that ImportStyle fills as it goes, so a style
 * imported once is found again on the next call. Each test reads the result back through style
 * entries or fetched properties, and some also require DocumentFault to be empty.
 */
#include "properties/StyleText.h"
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "MKArray.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "properties/Styles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PropertyRecord defaults(KorvelDoc* doc, uint32_t group) {
    PropertyRecord record{};
    SetDefaultProperties(doc, group, &record);
    // The record's group is set to the requested group.
    record.group = group;
    return record;
}

uint32_t userStyle(KorvelDoc* doc, const QString& name, uint32_t group) {
    const PropertyRecord own = defaults(doc, group);
    const PropertyRecord chr = defaults(doc, kCharGroup);
    // A user style with no base, default own properties and default character properties; callers
    // check the result with IsNone.
    return CreateStyle(doc, name, kUserStyleId, 0, kNoStyle, own, chr, false);
}

std::unique_ptr<MKArray> emptyMap(KorvelDoc* source) {
    // One entry per source style, each kNone, meaning the style is not yet imported.
    auto map = MKArray::create(sizeof(uint32_t), source->styles->count());
    const uint32_t none = kNone;
    for (uint64_t i = 0; i < source->styles->count(); ++i)
        map->addEntry(&none);
    return map;
}

class StyleText : public EngineFixture {};

} // namespace

TEST_F(StyleText, ImportingRenamesAStyleWhoseNameIsTakenByAnotherKind) {
    const struct {
        const char* imported;
        std::vector<const char*> characterStyles;
        const char* expected;
    } cases[] = {
        {"Body", {"Body"}, "Body1"},
        {"Body", {"Body", "Body1"}, "Body2"},
        {"Body9", {"Body9"}, "Body91"},
        {"Body", {}, "Body"},
    };
    for (const auto& c : cases) {
        KorvelDocPtr source = NewKorvelDoc(kPrefDoc);
        KorvelDocPtr destination = NewKorvelDoc(kPrefDoc);
        const uint32_t body = userStyle(source.get(), QString::fromLatin1(c.imported), kParaGroup);
        ASSERT_FALSE(IsNone(body));
        for (const char* name : c.characterStyles)
            ASSERT_FALSE(
                IsNone(userStyle(destination.get(), QString::fromLatin1(name), kCharGroup)));
        auto map = emptyMap(source.get());
        const uint32_t imported = ImportStyle(destination.get(), source.get(), body, map.get());
        ASSERT_FALSE(IsNone(imported)) << c.imported;
        EXPECT_EQ(destination->styles->stringAtIndex(imported), QString::fromLatin1(c.expected));
        EXPECT_EQ(StyleEntryAt(destination.get(), imported).kind, kParaGroup);
        // The imported style's next style is itself.
        EXPECT_EQ(StyleEntryAt(destination.get(), imported).next, imported);
        // A second import finds it in the map.
        EXPECT_EQ(ImportStyle(destination.get(), source.get(), body, map.get()), imported);
    }
}

TEST_F(StyleText, TheLinkStyleKeepsEachRunsFont) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdef\n"));
    PropertyRecord second{};
    FetchCharProps(doc.get(), kMainStart, nullptr, &second);
    // Font 3 on the second half gives two runs with different fonts.
    second.body.chr.font = 3;
    ASSERT_TRUE(ApplyPropsToRange({doc.get(), kMainStart + 3, kMainStart + 6}, second));

    ASSERT_EQ(ForceRangeToStyleId({doc.get(), kMainStart, kMainStart + 6}, kLinkStyleId), 1u);
    for (const auto& [cp, font] : {std::pair{kMainStart, 0}, std::pair{kMainStart + 4, 3}}) {
        PropertyRecord record{};
        FetchCharProps(doc.get(), cp, nullptr, &record);
        EXPECT_EQ(record.body.chr.font, font) << cp;
        // Both runs take the link style's colour and underline while keeping their own font.
        EXPECT_EQ(record.body.chr.color, 0x64D92B27u) << cp;
        EXPECT_EQ(record.body.chr.underline, 1u) << cp;
        EXPECT_EQ(StyleEntryAt(doc.get(), record.body.chr.style).id, kLinkStyleId);
    }
    // Forcing the style leaves the pane's showHidden at 0.
    EXPECT_EQ(CurrentPane(doc.get())->showHidden, 0);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(StyleText, CopyingTextBringsItsStylesAlong) {
    KorvelDocPtr source = MakeDocument(QStringLiteral("quote here\nplain\n"));
    KorvelDocPtr destination = MakeDocument(QStringLiteral("x\n"));
    const uint32_t quote = userStyle(source.get(), QStringLiteral("Quote"), kParaGroup);
    const uint32_t follow = userStyle(source.get(), QStringLiteral("Follow"), kParaGroup);
    // Quote's next style is set to Follow, so copying Quote must bring Follow along too.
    reinterpret_cast<StyleEntry*>(source->styles->entryAtIndex(quote))->next = follow;
    PropertyRecord para = *PropertiesAt(source.get(), StyleEntryAt(source.get(), quote).ownProps);
    ASSERT_TRUE(ApplyPropsToRange({source.get(), kMainStart, kMainStart + 1}, para));

    DocRange target{destination.get(), kMainStart, kMainStart};
    // Eleven characters: "quote here" and its newline, the whole first paragraph.
    const DocRange copied{source.get(), kMainStart, kMainStart + 11};
    ASSERT_TRUE(ReplaceRangeCore(&target, &copied, false));
    PropertyRecord record{};
    FetchParaProps(destination.get(), nullptr, kMainStart, nullptr, &record);
    const uint32_t style = record.body.para.style;
    EXPECT_EQ(destination->styles->stringAtIndex(style), QStringLiteral("Quote"));
    const uint32_t next = StyleEntryAt(destination.get(), style).next;
    EXPECT_EQ(destination->styles->stringAtIndex(next), QStringLiteral("Follow"));
    // After the copy, the copied style's copyState is back at kNoStyle.
    EXPECT_EQ(StyleEntryAt(destination.get(), style).copyState, kNoStyle);
    EXPECT_EQ(DocumentFault(destination.get()), "");
}
