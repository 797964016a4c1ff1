/*
 * Tests the property-record store of a document. Equal records are interned to one index, with
 * one-entry caches in front of the search. Runs of the wrong group are repaired on fetch,
 * character sizes out of range are read as a default, and markers are handled during character and
 * paragraph fetches. Also covered are paragraph range caching on panes, font-size stepping,
 * chapter and default records, and the tab stops added to header paragraphs. Documents come from
 * NewKorvelDoc or MakeDocument. In the latter, the expected ranges show the text starting at
 * offset 14.
 */
#include "properties/Properties.h"
#include "EngineDocs.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <gtest/gtest.h>

namespace {

// Builds a paragraph record from the group's base properties with a left indent of 720 * 12700 /
// 72 = 127000. At 12700 units per point, that is 10 points.
PropertyRecord paraRecord() {
    PropertyRecord record;
    SetBaseProperties(kParaGroup, &record);
    record.body.para.indentl = 720 * 12700 / 72;
    return record;
}

} // namespace

// IndexForProperties returns the index of an equal record already stored, and adds a new one only
// when none matches.
TEST(PropertiesTest, EqualRecordsInternToTheEarlierIndex) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    const uint64_t before = doc->properties->count();
    PropertyRecord first = paraRecord();
    const uint32_t index = IndexForProperties(doc.get(), first);
    EXPECT_EQ(doc->properties->count(), before + 1);
    EXPECT_EQ(PropertiesAt(doc.get(), index)->ownIndex, index);

    // Another record in between empties the one-entry cache.
    PropertyRecord other = paraRecord();
    other.body.para.align = 2;
    const uint32_t otherIndex = IndexForProperties(doc.get(), other);
    EXPECT_NE(otherIndex, index);

    PropertyRecord again = paraRecord();
    // ownIndex and reserved are changed here, yet the record still maps to the first index, so
    // these two fields are not part of the comparison. Only two records are added in all.
    again.ownIndex = 77;
    again.reserved = 5;
    EXPECT_EQ(IndexForProperties(doc.get(), again), index);
    EXPECT_EQ(IndexForProperties(doc.get(), first), index);
    EXPECT_EQ(doc->properties->count(), before + 2);

    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    chr.body.chr.bold = 1;
    const uint32_t charIndex = IndexForProperties(doc.get(), chr);
    EXPECT_EQ(IndexForProperties(doc.get(), chr), charIndex);
    // The character group keeps its own cache of the last index that was looked up.
    EXPECT_EQ(doc->charPropsCache.index, charIndex);
}

// With the border type left at its base value, the border colours and width are normalised when
// the record is stored. That is why a and b, with different colours, share one index, and why the
// stored colour is kBlackKolor.
TEST(PropertiesTest, BordersOfKindZeroInternAsOne) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    PropertyRecord a = paraRecord();
    a.body.para.border.color = 0x64112233;
    a.body.para.border.incolor = 0x64445566;
    a.body.para.border.bwidth = 12700;
    PropertyRecord b = paraRecord();
    b.body.para.border.color = 0x64778899;
    const uint32_t index = IndexForProperties(doc.get(), a);
    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    // Interning a character record between a and b leaves b to be matched by the search rather
    // than by a paragraph cache hit.
    IndexForProperties(doc.get(), chr);
    EXPECT_EQ(IndexForProperties(doc.get(), b), index);
    EXPECT_EQ(PropertiesAt(doc.get(), index)->body.para.border.color, kBlackKolor);

    // The back colour applies even without a border.
    PropertyRecord c = paraRecord();
    c.body.para.border.back = 0x64FFFFFF;
    EXPECT_NE(IndexForProperties(doc.get(), c), index);
    // A border that is drawn keeps its colours.
    PropertyRecord d = paraRecord();
    d.body.para.border.btype = 1;
    d.body.para.border.color = 0x64112233;
    const uint32_t drawn = IndexForProperties(doc.get(), d);
    EXPECT_EQ(PropertiesAt(doc.get(), drawn)->body.para.border.color, 0x64112233u);
}

TEST(PropertiesTest, CharacterSizesOutsideTheRangeReadAsTwelvePoints) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdef\n"));
    ASSERT_TRUE(doc);
    const struct {
        uint16_t stored;
        uint16_t fetched;
    } cases[] = {{0, 48}, {15, 48}, {16, 16}, {49, 49}, {8000, 8000}, {8001, 48}};
    for (const auto& c : cases) {
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.size = c.stored;
        const uint32_t index = IndexForProperties(doc.get(), chr);
        // Replacing the single run entry gives the whole document this record, so the fetched run
        // spans 0 to totalLength.
        doc->charRuns->replaceEntryAtIndex(0, &index);
        PropertyRecord fetched;
        DocRange run;
        FetchCharProps(doc.get(), 16, &run, &fetched);
        EXPECT_EQ(fetched.body.chr.size, c.fetched) << c.stored;
        EXPECT_EQ(PropertiesAt(doc.get(), index)->body.chr.size, c.stored);
        EXPECT_EQ(run.start, 0u);
        EXPECT_EQ(run.limit, static_cast<uint32_t>(doc->totalLength));
    }
}

TEST(PropertiesTest, RunsOfTheWrongGroupAreRepaired) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    const StyleEntry normal = StyleEntryAt(doc.get(), 0);
    // The normal table record is deliberately placed in both the character and paragraph runs.
    const uint32_t wrong = doc->normalTableProps;
    doc->charRuns->replaceEntryAtIndex(0, &wrong);
    doc->paraRuns->replaceEntryAtIndex(0, &wrong);
    PropertyRecord record;
    // The fetch returns a record of the requested group and also rewrites the run entry. Character
    // runs get style 0's character record, and paragraph runs get style 0's own record.
    FetchCharProps(doc.get(), 14, nullptr, &record);
    EXPECT_EQ(record.group, kCharGroup);
    EXPECT_EQ(*static_cast<uint32_t*>(doc->charRuns->entryAtIndex(0)), normal.charProps);
    FetchParaProps(doc.get(), nullptr, 14, nullptr, &record);
    EXPECT_EQ(record.group, kParaGroup);
    EXPECT_EQ(*static_cast<uint32_t*>(doc->paraRuns->entryAtIndex(0)), normal.ownProps);
}

TEST(PropertiesTest, FetchCharPropsStepsOverLinkMarkersButNotBookmarks) {
    // link[ "u" | "s" ] bookmark[ "g" | "t" ]
    const QString text = QChar(0) + QStringLiteral("u") + QChar(0) + "s" + QChar(0) + QChar(0) +
                         "g" + QChar(0) + "t" + QChar(0) + "\n";
    // Marker offsets follow the text. There are link markers at 14, 16 and 18 around "u" at 15 and
    // "s" at 17. There are bookmark markers at 19, 21 and 23 around "g" at 20 and "t" at 22, and
    // the line feed is at 24.
    KorvelDocPtr doc = MakeDocument(text, {{14, kLinkKnot, kFirstKink},
                                           {16, kLinkKnot, kMiddleKink},
                                           {18, kLinkKnot, kLastKink},
                                           {19, kBookmarkKnot, kFirstKink},
                                           {21, kBookmarkKnot, kMiddleKink},
                                           {23, kBookmarkKnot, kLastKink}});
    ASSERT_TRUE(doc);
    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    // Gives every offset from 14 to 24 its own run, with size 100 + cp, so the fetched size shows
    // which offset's run was used.
    for (uint32_t cp = 14; cp < 25; ++cp) {
        chr.body.chr.size = static_cast<uint16_t>(100 + cp);
        const uint32_t index = IndexForProperties(doc.get(), chr);
        const uint32_t normal = StyleEntryAt(doc.get(), 0).charProps;
        doc->charRuns->insertEntry(&index, doc->charRuns->count(), static_cast<int32_t>(cp));
        (void)normal;
    }
    const struct {
        uint32_t cp;
        uint16_t size;
    } cases[] = {{14, 115}, {16, 117}, {18, 117}, {19, 119}, {21, 122}, {15, 115}};
    for (const auto& c : cases) {
        PropertyRecord fetched;
        FetchCharProps(doc.get(), c.cp, nullptr, &fetched);
        EXPECT_EQ(fetched.body.chr.size, c.size) << c.cp;
    }
    PropertyRecord withRange;
    DocRange run;
    // When a run range is asked for, the marker at 14 reports its own run, 14..15, and its own
    // size, 114.
    FetchCharProps(doc.get(), 14, &run, &withRange);
    EXPECT_EQ(withRange.body.chr.size, 114);
    EXPECT_EQ(run.start, 14u);
    EXPECT_EQ(run.limit, 15u);
}

TEST(PropertiesTest, ParagraphScanLeavesUnownedMarkersInTheText) {
    // Marker units 0 and 1 are placed at 16 and 19 with no knot entries. The first paragraph spans
    // 14..23 and "xy\n" spans 23..26.
    const QString text = QStringLiteral("ab") + QChar(0) + "cd" + QChar(1) + "ef\nxy\n";
    KorvelDocPtr doc = MakeDocument(text);
    ASSERT_TRUE(doc);
    const QString before = DocumentText(doc.get());
    DocRange para;
    PropertyRecord record;
    for (const uint32_t cp : {15u, 19u, 21u}) {
        Pane* pane = CurrentPane(doc.get());
        // Clearing the pane's paragraph cache forces each fetch to scan the text rather than reuse
        // the previous range.
        pane->paraCacheStart = pane->paraCacheLimit = -1;
        FetchParaProps(doc.get(), nullptr, cp, &para, &record);
        EXPECT_EQ(DocumentText(doc.get()), before);
        EXPECT_EQ(para.start, 14u) << cp;
        EXPECT_EQ(para.limit, 23u) << cp;
        EXPECT_EQ(record.group, kParaGroup);
    }
    FetchParaProps(doc.get(), nullptr, 24, &para, nullptr);
    EXPECT_EQ(para.start, 23u);
    EXPECT_EQ(para.limit, 26u);
}

TEST(PropertiesTest, ParagraphsOfTheMainTextAndTheirCache) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("first\nsecond\n"));
    ASSERT_TRUE(doc);
    Pane* pane = CurrentPane(doc.get());
    DocRange para;
    // "first\n" spans 14..20 and "second\n" spans 20..27. Fetching at 16 stores 14..20 in the
    // pane's cache.
    FetchParaProps(doc.get(), pane, 16, &para, nullptr);
    EXPECT_EQ(para.start, 14u);
    EXPECT_EQ(para.limit, 20u);
    EXPECT_EQ(pane->paraCacheStart, 14);
    EXPECT_EQ(pane->paraCacheLimit, 20);
    FetchParaProps(doc.get(), pane, 22, &para, nullptr);
    EXPECT_EQ(para.start, 20u);
    EXPECT_EQ(para.limit, 27u);

    // A main-text pane never caches a paragraph that starts its chapter.
    Pane main{};
    main.paneType = kMainPane;
    main.storyIndex = kNone;
    main.paraCacheStart = main.paraCacheLimit = -1;
    EXPECT_FALSE(SetParaRange(doc.get(), &main, 2, &para));
    EXPECT_TRUE(SetParaRange(doc.get(), &main, 16, &para));
}

TEST(PropertiesTest, FontSizeSteps) {
    const struct {
        int32_t points;
        // The cases trace a ladder of sizes, seen here as 4, 9, 10, 14, 24, 36. A step of zero
        // moves 13 up to 14, a step of -1 below the bottom gives 4, and 2000 does not move.
        int32_t steps;
        int32_t result;
    } cases[] = {{12, 1, 14},     {12, 3, 14},  {13, 1, 14}, {9, 1, 10},   {24, 1, 36},
                 {30, 1, 36},     {12, -1, 10}, {10, -1, 9}, {36, -1, 24}, {3, -1, 4},
                 {2000, 1, 2000}, {12, 0, 12},  {13, 0, 14}, {48, -2, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(StepOffsetFontSize(c.points, c.steps), c.result) << c.points << " " << c.steps;
}

TEST(PropertiesTest, ChaptersAndTheirNames) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(ChapterName(doc.get(), 0), QString());
    EXPECT_EQ(ChapterName(doc.get(), 1), QString());
    DocRange range;
    PropertyRecord chapter;
    // On a new document, the chapter at offset 20 starts at 0. The call is expected to return 16,
    // and the record has one column and a gap of 457200, which is half of 914400.
    EXPECT_EQ(FetchChapterProps(doc.get(), 20, &range, &chapter), 16u);
    EXPECT_EQ(range.start, 0u);
    EXPECT_EQ(chapter.group, kChapterGroup);
    EXPECT_EQ(chapter.body.chapter.cols, 1);
    EXPECT_EQ(chapter.body.chapter.between, 457200);
}

TEST(PropertiesTest, DefaultRecordsOfEachGroup) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    PropertyRecord record;
    // The same record is reused for each group, so these checks also show that every call resets
    // the group and body.
    SetDefaultProperties(doc.get(), kTableGroup, &record);
    EXPECT_EQ(record.body.table.cleft, 25400);
    EXPECT_EQ(record.body.table.stripecolor, kNoKolor);
    SetDefaultProperties(doc.get(), kDocGroup, &record);
    EXPECT_EQ(record.group, kDocGroup);
    EXPECT_EQ(record.body.doc.deftab, 457200);
    EXPECT_EQ(record.body.doc.widow, 1);
    SetDefaultProperties(doc.get(), kBorderGroup, &record);
    EXPECT_EQ(record.body.border.color, kBlackKolor);
    EXPECT_EQ(record.body.border.incolor, kNoKolor);
    SetDefaultProperties(doc.get(), kCharGroup, &record);
    EXPECT_EQ(record.group, kCharGroup);
    EXPECT_EQ(record.body.chr.size, 48);
}

TEST(PropertiesTest, HeaderTabsCentreAndRightOfTheTextWidth) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    // 8.5 inches of paper less margins of 1.25 inches: 6 inches of text.
    doc->paperWidth = 612;
    doc->docProps.left = doc->docProps.right = 1143000;
    constexpr uint32_t kInch = 914400;
    // Alignment codes sit at bit 29 and above, and positions sit below them.
    constexpr uint32_t kCentre = 1u << 29;
    constexpr uint32_t kRight = 2u << 29;
    const auto stops = [](const ParaBody& p) {
        return std::vector<uint32_t>(p.tabs, p.tabs + p.tabCount);
    };
    const HeaderTabsContext context{doc.get(), {}};

    ParaBody plain{};
    AddHeaderTabs(context, &plain);
    // With no stops present, a centre stop is added at half the text width and a right stop at the
    // full width.
    EXPECT_EQ(stops(plain), (std::vector<uint32_t>{3 * kInch | kCentre, 6 * kInch | kRight}));

    ParaBody beyondCentre{};
    beyondCentre.tabCount = 1;
    beyondCentre.tabs[0] = 4 * kInch;
    AddHeaderTabs(context, &beyondCentre);
    // A stop already beyond the centre keeps the centre stop from being added. A stop beyond the
    // right edge keeps both from being added.
    EXPECT_EQ(stops(beyondCentre), (std::vector<uint32_t>{4 * kInch, 6 * kInch | kRight}));

    ParaBody beyondRight{};
    beyondRight.tabCount = 1;
    beyondRight.tabs[0] = 7 * kInch;
    AddHeaderTabs(context, &beyondRight);
    EXPECT_EQ(stops(beyondRight), (std::vector<uint32_t>{7 * kInch}));

    ParaBody full{};
    full.tabCount = kMaxTabs;
    AddHeaderTabs(context, &full);
    // A full tab array stays at kMaxTabs, with nothing added.
    EXPECT_EQ(full.tabCount, kMaxTabs);

    // A document that wraps to its window asks for the draft width.
    doc->docProps.ignorem = 1;
    ParaBody wrapped{};
    // The callback returns 2 inches as the width, so the stops fall at 1 and 2 inches.
    AddHeaderTabs({doc.get(), [] { return int32_t(2 * kInch); }}, &wrapped);
    EXPECT_EQ(stops(wrapped), (std::vector<uint32_t>{kInch | kCentre, 2 * kInch | kRight}));
}
