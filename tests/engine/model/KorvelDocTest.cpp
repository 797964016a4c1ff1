/*
 * Checks what NewKorvelDoc builds for the two document kinds, and how it cleans up. A preference
 * document gets a fixed skeleton text with its knots, one Normal style with one character run and
 * one paragraph run, five property records, one pane and default document properties. A view
 * document gets no pane and a style list, and it copies Normal's paragraph record from the global
 * g_prefDoc when one is set. A failure injected at each of steps 1 to 10 must leave either null or
 * a whole document, and DestroyDocument releases both.
 */
#include "document/KorvelDoc.h"
#include "EngineDocs.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <gtest/gtest.h>

namespace {

// Gathers each knot's cp in index order, so a whole knot layout compares as one vector.
std::vector<uint32_t> knotCps(const KorvelDoc* doc) {
    std::vector<uint32_t> cps;
    for (uint64_t i = 0; i < doc->knots->count(); ++i)
        cps.push_back(KnotCpAt(doc, i));
    return cps;
}

// Reads each style list entry as a 32-bit value, in index order.
std::vector<uint32_t> styleList(const KorvelDoc* doc) {
    std::vector<uint32_t> values;
    for (uint64_t i = 0; i < doc->styleList->count(); ++i)
        values.push_back(*static_cast<const uint32_t*>(doc->styleList->entryAtIndex(i)));
    return values;
}

} // namespace

TEST(KorvelDocTest, NewPreferenceDocumentHoldsTheSkeleton) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->totalLength, 16);
    EXPECT_EQ(doc->userLength, 15);
    EXPECT_EQ(doc->pieces->count(), 1u);
    EXPECT_EQ(doc->blocks.size(), 1u);
    EXPECT_EQ(doc->lastBlockCapacity, 4096u);
    // 4096 minus 4080 leaves 16 used, the same as totalLength, so the single block holds the whole
    // skeleton.
    EXPECT_EQ(doc->lastBlockFree, 4080u);
    const char16_t skeleton[] = u"\u0000\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\n";
    EXPECT_EQ(DocumentText(doc.get()), QString(reinterpret_cast<const QChar*>(skeleton), 16));
    // One knot sits on the skeleton's leading 0 unit and one on each of its seven 1 units, at cps
    // 1, 3, 5 and on to 13.
    EXPECT_EQ(knotCps(doc.get()), (std::vector<uint32_t>{0, 1, 3, 5, 7, 9, 11, 13}));
    EXPECT_EQ(KnotEntryAt(doc.get(), 0).propIndex, doc->normalChapterProps);
    ASSERT_EQ(doc->chapterStarts->count(), 1u);
    EXPECT_EQ(doc->chapterStarts->cpAtIndex(0), 0);

    ASSERT_EQ(doc->styles->count(), 1u);
    EXPECT_EQ(doc->styles->stringAtIndex(0), QStringLiteral("Normal"));
    const StyleEntry normal = StyleEntryAt(doc.get(), 0);
    ASSERT_EQ(doc->charRuns->count(), 1u);
    ASSERT_EQ(doc->paraRuns->count(), 1u);
    EXPECT_EQ(doc->charRuns->cpAtIndex(0), 0);
    EXPECT_EQ(doc->paraRuns->cpAtIndex(0), 0);
    // The single character run and the single paragraph run both start at cp 0 and hold Normal's
    // character and own record indexes.
    EXPECT_EQ(*static_cast<uint32_t*>(doc->charRuns->entryAtIndex(0)), normal.charProps);
    EXPECT_EQ(*static_cast<uint32_t*>(doc->paraRuns->entryAtIndex(0)), normal.ownProps);

    // Chapter, Normal paragraph, Normal character and table records, then the list record.
    ASSERT_EQ(doc->properties->count(), 5u);
    const uint32_t groups[] = {kChapterGroup, kParaGroup, kCharGroup, kTableGroup, kListGroup};
    // Besides the group order, each record's ownIndex must equal its position in the table.
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(PropertiesAt(doc.get(), i)->group, groups[i]) << i;
        EXPECT_EQ(PropertiesAt(doc.get(), i)->ownIndex, i) << i;
    }
    EXPECT_EQ(doc->normalChapterProps, 0u);
    EXPECT_EQ(normal.ownProps, 1u);
    EXPECT_EQ(normal.charProps, 2u);
    EXPECT_EQ(doc->normalTableProps, 3u);
    EXPECT_EQ(doc->normalListProps, 4u);
    // 48 quarter points, which is 12 pt.
    EXPECT_EQ(PropertiesAt(doc.get(), 2)->body.chr.size, 48);
    EXPECT_EQ(PropertiesAt(doc.get(), 4)->body.list.mark[0].prefix, 0x2022);

    ASSERT_EQ(doc->paneCount, 1u);
    EXPECT_EQ(doc->panes[0].paneType, kDefaultPane);
    EXPECT_EQ(doc->panes[0].selectedObject, kNone);
    EXPECT_EQ(doc->panes[0].insertionProps.size, 48);
    EXPECT_EQ(doc->docProps.deftab, 457200);
    EXPECT_EQ(doc->docProps.left, 914400);
    EXPECT_EQ(doc->docProps.scale, 1000u);
    EXPECT_EQ(doc->tableCache->tableIndex, kNone);
    EXPECT_EQ(doc->rowCache->range.start, kNone);
}

TEST(KorvelDocTest, NewViewDocumentHasNoPaneAndTheHeadersOnly) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->paneCount, 0u);
    EXPECT_EQ(styleList(doc.get()), (std::vector<uint32_t>{5000, 5001, 5002, 5004, 5005}));
}

TEST(KorvelDocTest, ViewDocumentTakesNormalFromThePreferenceDocument) {
    KorvelDocPtr pref = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(pref);
    auto* prefPara = static_cast<PropertyRecord*>(
        pref->properties->entryAtIndex(StyleEntryAt(pref.get(), 0).ownProps));
    prefPara->body.para.indentl = 12345;
    // NewKorvelDoc reads g_prefDoc while it builds a view document. The global is cleared straight
    // after, so no later test finds a pointer to this document, which is freed when the test ends.
    g_prefDoc = pref.get();
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    g_prefDoc = nullptr;
    ASSERT_TRUE(doc);
    EXPECT_EQ(PropertiesAt(doc.get(), StyleEntryAt(doc.get(), 0).ownProps)->body.para.indentl,
              12345);
    // Normal's next style is Normal itself, index 0.
    EXPECT_EQ(StyleEntryAt(doc.get(), 0).next, 0u);
}

TEST(KorvelDocTest, CreationThatFailsHalfwayReleasesWhatItMade) {
    // Every step of the creation in turn; the sanitizer run shows that
    // nothing made before the failure is left behind, and that what the
    // creation answers, null or a whole document, is released alike.
    for (int step = 1; step <= 10; ++step) {
        for (const int32_t kind : {kPrefDoc, kViewDoc}) {
            detail::FailNextDocumentCreationAtStep(step);
            // Every combination expects null except a preference document at step 10, a step that
            // kind's creation does not reach.
            const bool reached = !(kind != kViewDoc && step == 10);
            KorvelDocPtr doc = NewKorvelDoc(kind);
            EXPECT_EQ(doc == nullptr, reached) << "step " << step << " kind " << kind;
            // Disarms the injection, which is still pending when the creation never reached the
            // step.
            detail::FailNextDocumentCreationAtStep(0);
            // DestroyDocument gets whatever came back, null included.
            DestroyDocument(doc.release());
        }
    }
    // With the injection off, a plain creation succeeds again.
    EXPECT_TRUE(NewKorvelDoc(kPrefDoc));
}
