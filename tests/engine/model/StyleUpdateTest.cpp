/*
 * Checks that changing, remapping, importing or copying a style carries its new definition into
 * the paragraphs and runs that use it, while each keeps its own differences from the style. Small
 * helpers read the paragraph or character record in force at a cp, or a style's own and character
 * records. They also make styles and formatting through CreateStyle and ApplyPropsToRange. Each
 * test changes a style and then reads the records back. Some also check that the pane switches and
 * the deferral level end as they started, and that DocumentFault reports nothing.
 */
#include "properties/StyleUpdate.h"
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "MKArray.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "properties/StyleText.h"
#include "properties/Styles.h"

#include <gtest/gtest.h>

namespace {

// Starts from a zero record, then takes the properties in force for the paragraph that holds cp;
// charAt does the same for the run at cp.
PropertyRecord paraAt(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record{};
    FetchParaProps(doc, nullptr, cp, nullptr, &record);
    return record;
}

PropertyRecord charAt(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record{};
    FetchCharProps(doc, cp, nullptr, &record);
    return record;
}

// Reads the record that style `style`'s ownProps refers to, through RecordOrEmpty; textOf does the
// same for its charProps.
PropertyRecord ownOf(KorvelDoc* doc, uint32_t style) {
    return RecordOrEmpty(doc, StyleEntryAt(doc, style).ownProps);
}

PropertyRecord textOf(KorvelDoc* doc, uint32_t style) {
    return RecordOrEmpty(doc, StyleEntryAt(doc, style).charProps);
}

// A user paragraph style based on `basedOn`: its records are Normal's with
// the left indent given.
uint32_t paraStyle(KorvelDoc* doc, const QString& name, uint32_t basedOn, int32_t indentl) {
    // Starting from Normal's (index 0) records makes the new style differ from them only in
    // indentl. Alerts are off, so a refused creation just returns kNone, which callers check with
    // IsNone.
    PropertyRecord own = ownOf(doc, 0);
    own.body.para.indentl = indentl;
    return CreateStyle(doc, name, kUserStyleId, basedOn, kNoStyle, own, textOf(doc, 0), false);
}

// Gives the paragraph at cp its own record of style `style` with `align`.
void styleParagraph(KorvelDoc* doc, uint32_t cp, uint32_t style, uint32_t align) {
    // A style's own record carries that style's index in para.style, as CreateStyle's tests show.
    // Applying it over one cp gives the paragraph that style together with the given alignment.
    PropertyRecord record = ownOf(doc, style);
    record.body.para.align = align;
    // ASSERT_TRUE in a void helper ends only this helper on failure; the calling test carries on.
    ASSERT_TRUE(ApplyPropsToRange({doc, cp, cp + 1}, record));
}

void makeBold(KorvelDoc* doc, uint32_t start, uint32_t limit) {
    // Taking start's character record means the whole range ends with that one run's properties
    // plus bold, not with each unit's own.
    PropertyRecord record = charAt(doc, start);
    record.body.chr.bold = 1;
    ASSERT_TRUE(ApplyPropsToRange({doc, start, limit}, record));
}

// Changes paragraph style `index` to `own` and `chr`, keeping its entry.
bool changeParaStyle(KorvelDoc* doc, uint32_t index, const PropertyRecord& own,
                     const PropertyRecord& chr) {
    // The current entry goes into both entry arguments of UpdateStyle, so only the own and
    // character records differ from what the style had.
    const StyleEntry entry = StyleEntryAt(doc, index);
    return UpdateStyle(doc, index, kParaGroup, entry, entry, own, chr);
}

class StyleUpdate : public EngineFixture {};

} // namespace

// Normal's character size goes from 48 to 56 quarter points. The plain run at kMainStart and the
// run "bold" at units 6..10 must both take 56, while only the second keeps bold. Emphasis, based
// on Normal, must keep its italic.
TEST_F(StyleUpdate, ChangingNormalsSizeKeepsEachRunsAndDerivedStylesOwnDifferences) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("plain bold\n"));
    makeBold(doc.get(), kMainStart + 6, kMainStart + 10);
    PropertyRecord italic = textOf(doc.get(), 0);
    italic.body.chr.italic = 1;
    const uint32_t emphasis = CreateStyle(doc.get(), QStringLiteral("Emphasis"), kUserStyleId, 0,
                                          kNoStyle, italic, PropertyRecord{}, false);
    ASSERT_FALSE(IsNone(emphasis));
    ASSERT_EQ(charAt(doc.get(), kMainStart).body.chr.size, 48);

    PropertyRecord larger = textOf(doc.get(), 0);
    larger.body.chr.size = 56;
    // Set before the change so the test can see that the remap puts it back rather than clearing
    // it.
    CurrentPane(doc.get())->markersOnly = 1;
    ASSERT_TRUE(changeParaStyle(doc.get(), 0, ownOf(doc.get(), 0), larger));

    const struct {
        uint32_t cp;
        uint8_t bold;
    } runs[] = {{kMainStart, 0}, {kMainStart + 6, 1}};
    for (const auto& run : runs) {
        const PropertyRecord record = charAt(doc.get(), run.cp);
        EXPECT_EQ(record.body.chr.size, 56) << run.cp;
        EXPECT_EQ(record.body.chr.bold, run.bold) << run.cp;
    }
    // Emphasis's own record follows Normal's new size but keeps its italic and its own index in
    // chr.style.
    const PropertyRecord derived = ownOf(doc.get(), emphasis);
    EXPECT_EQ(derived.body.chr.size, 56);
    EXPECT_EQ(derived.body.chr.italic, 1);
    EXPECT_EQ(derived.body.chr.style, emphasis);
    // The remap's switches are back as they were.
    EXPECT_EQ(CurrentPane(doc.get())->showHidden, 0);
    EXPECT_EQ(CurrentPane(doc.get())->markersOnly, 1);
    EXPECT_EQ(doc->wholeTextPanes, 0);
    EXPECT_EQ(DeferralLevel(), 0u);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

// "derived\n" is 8 units, so the second paragraph starts at kMainStart + 8. Base changes to
// indentl 500 and align 2. Derived differs from Base only in its indent of 1000, so it keeps 1000
// and takes align 2.
TEST_F(StyleUpdate, ADerivedStyleKeepsItsOwnIndentAndFollowsItsBasesAlignment) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("derived\nbase\n"));
    const uint32_t base = paraStyle(doc.get(), QStringLiteral("Base"), 0, 0);
    const uint32_t derived = paraStyle(doc.get(), QStringLiteral("Derived"), base, 1000);
    ASSERT_FALSE(IsNone(base) || IsNone(derived));
    styleParagraph(doc.get(), kMainStart, derived, 0);
    styleParagraph(doc.get(), kMainStart + 8, base, 0);

    PropertyRecord changed = ownOf(doc.get(), base);
    changed.body.para.indentl = 500;
    changed.body.para.align = 2;
    ASSERT_TRUE(changeParaStyle(doc.get(), base, changed, textOf(doc.get(), base)));

    const struct {
        const char* what;
        PropertyRecord record;
        int32_t indentl;
    } cases[] = {
        {"derived style", ownOf(doc.get(), derived), 1000},
        {"derived paragraph", paraAt(doc.get(), kMainStart), 1000},
        {"base paragraph", paraAt(doc.get(), kMainStart + 8), 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.body.para.indentl, c.indentl) << c.what;
        EXPECT_EQ(c.record.body.para.align, 2u) << c.what;
    }
    // The paragraph still names Derived, not Base, after the remap.
    EXPECT_EQ(paraAt(doc.get(), kMainStart).body.para.style, derived);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

// An entry whose ownProps is kNone makes RemapStyle fail. Even so, showHidden, markersOnly,
// wholeTextPanes and the deferral level must be back at their starting values.
TEST_F(StyleUpdate, AFailedRemapRestoresTheWholeTextSwitches) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("text\n"));
    Pane* pane = CurrentPane(doc.get());
    pane->markersOnly = 1;
    StyleEntry broken = StyleEntryAt(doc.get(), 0);
    broken.ownProps = kNone;
    EXPECT_FALSE(RemapStyle(doc.get(), 0, kParaGroup, broken, kNone));
    EXPECT_EQ(pane->showHidden, 0);
    EXPECT_EQ(pane->markersOnly, 1);
    EXPECT_EQ(doc->wholeTextPanes, 0);
    EXPECT_EQ(DeferralLevel(), 0u);
}

// Alignment 1 and bold on the first two units belong to the paragraph and the run. Moving into a
// list gives the paragraph the first list style and its indentl of 914400, the built-in list 1
// value, while both stay. Unit 3 was never bold.
TEST_F(StyleUpdate, MovingAParagraphIntoAListKeepsItsOwnAlignmentAndBold) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("entry\n"));
    styleParagraph(doc.get(), kMainStart, 0, 1);
    makeBold(doc.get(), kMainStart, kMainStart + 2);

    uint32_t cp = kMainStart;
    // The limit kMainStart + 6 is just past "entry\n"; passing true with kAnyListLevel is what
    // moves the paragraph into a list here.
    ChangeIndent(doc.get(), &cp, kMainStart + 6, kMainStart + 6, true, kAnyListLevel);

    const PropertyRecord para = paraAt(doc.get(), kMainStart);
    EXPECT_EQ(StyleEntryAt(doc.get(), para.body.para.style).id, kFirstListStyleId);
    EXPECT_EQ(para.body.para.indentl, 914400);
    EXPECT_EQ(para.body.para.align, 1u);
    EXPECT_EQ(charAt(doc.get(), kMainStart).body.chr.bold, 1);
    EXPECT_EQ(charAt(doc.get(), kMainStart + 3).body.chr.bold, 0);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

// Both documents have a style named Quote, with indents 100 and 900. After "quoted\n" (7 units) is
// copied across, the paragraph must name the destination's Quote by its index and take indent 900.
// Its own alignment of 2 comes along.
TEST_F(StyleUpdate, CopiedParagraphsTakeTheDestinationsDefinitionOfTheirStyle) {
    KorvelDocPtr source = MakeDocument(QStringLiteral("quoted\n"));
    KorvelDocPtr destination = MakeDocument(QStringLiteral("x\n"));
    const uint32_t sourceQuote = paraStyle(source.get(), QStringLiteral("Quote"), 0, 100);
    const uint32_t destinationQuote = paraStyle(destination.get(), QStringLiteral("Quote"), 0, 900);
    styleParagraph(source.get(), kMainStart, sourceQuote, 2);

    DocRange target{destination.get(), kMainStart, kMainStart};
    const DocRange copied{source.get(), kMainStart, kMainStart + 7};
    ASSERT_TRUE(ReplaceRangeCore(&target, &copied, false));

    const PropertyRecord para = paraAt(destination.get(), kMainStart);
    EXPECT_EQ(para.body.para.style, destinationQuote);
    EXPECT_EQ(para.body.para.indentl, 900);
    EXPECT_EQ(para.body.para.align, 2u);
    EXPECT_EQ(DocumentFault(destination.get()), "");
}

// The source document has no text, only a Body style with indentl 700. Importing it returns the
// destination's existing Body index. The destination paragraph keeps Body and its own align 1 but
// takes the new indent of 700.
TEST_F(StyleUpdate, ImportingReplacesTheDefinitionOfASameNamedStyle) {
    KorvelDocPtr source = NewKorvelDoc(kPrefDoc);
    KorvelDocPtr destination = MakeDocument(QStringLiteral("body\n"));
    const uint32_t sourceBody = paraStyle(source.get(), QStringLiteral("Body"), 0, 700);
    const uint32_t body = paraStyle(destination.get(), QStringLiteral("Body"), 0, 0);
    styleParagraph(destination.get(), kMainStart, body, 1);

    // Holds one uint32_t per source style, each starting as kNone, for ImportStyle to use.
    auto map = MKArray::create(sizeof(uint32_t), source->styles->count());
    const uint32_t none = kNone;
    for (uint64_t i = 0; i < source->styles->count(); ++i)
        map->addEntry(&none);
    EXPECT_EQ(ImportStyle(destination.get(), source.get(), sourceBody, map.get()), body);

    EXPECT_EQ(ownOf(destination.get(), body).body.para.indentl, 700);
    const PropertyRecord para = paraAt(destination.get(), kMainStart);
    EXPECT_EQ(para.body.para.style, body);
    EXPECT_EQ(para.body.para.indentl, 700);
    EXPECT_EQ(para.body.para.align, 1u);
    EXPECT_EQ(DocumentFault(destination.get()), "");
}

// The run "one" (units 0..3) gets Emphasis plus its own bold. Adding underline to Emphasis must
// keep that bold and Emphasis's italic, and must leave "two" at kMainStart + 4 without underline.
TEST_F(StyleUpdate, ChangingACharacterStyleKeepsItsRunsOwnBold) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("one two\n"));
    PropertyRecord italic = textOf(doc.get(), 0);
    italic.body.chr.italic = 1;
    const uint32_t emphasis = CreateStyle(doc.get(), QStringLiteral("Emphasis"), kUserStyleId, 0,
                                          kNoStyle, italic, PropertyRecord{}, false);
    ASSERT_FALSE(IsNone(emphasis));
    PropertyRecord run = ownOf(doc.get(), emphasis);
    run.body.chr.bold = 1;
    // `run` starts from Emphasis's own record, whose chr.style is Emphasis's index, so the range
    // takes the style as well as bold.
    ASSERT_TRUE(ApplyPropsToRange({doc.get(), kMainStart, kMainStart + 3}, run));

    PropertyRecord underlined = ownOf(doc.get(), emphasis);
    underlined.body.chr.underline = 1;
    const StyleEntry entry = StyleEntryAt(doc.get(), emphasis);
    ASSERT_TRUE(
        UpdateStyle(doc.get(), emphasis, kCharGroup, entry, entry, underlined, PropertyRecord{}));

    const PropertyRecord styled = charAt(doc.get(), kMainStart + 1);
    EXPECT_EQ(styled.body.chr.style, emphasis);
    EXPECT_EQ(styled.body.chr.bold, 1);
    EXPECT_EQ(styled.body.chr.italic, 1);
    EXPECT_EQ(styled.body.chr.underline, 1u);
    EXPECT_EQ(charAt(doc.get(), kMainStart + 4).body.chr.underline, 0u);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}
