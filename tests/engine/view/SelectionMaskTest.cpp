/*
 * Checks the bitmask and record slots that KVDocument reports for the current selection. Builders
 * make small documents with a knot around "inside", a list around a link, an inserted picture or a
 * one-row table. Each case builds a fresh document and first checks that while it loads, the mask
 * is 0 and every slot is -1. It then clears loading, writes the selection ends and granularity
 * straight into the pane, and compares both selectionMask and selectionMaskCore with the expected
 * mask and slots.
 */
#include "KVDocument.h"

#include "EngineDocs.h"
#include "TableDocs.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "select/Selection.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// "Before " then a knot of `type` around "inside", then " after".
std::unique_ptr<KVDocument> DocumentWithKnot(uint32_t type) {
    // Text starts at kMainStart; "Before " takes 7 units, so the opening mark is at +7, "inside"
    // at +8 to +13 and the closing mark at +14, which is first + 7.
    const QString text = QStringLiteral("Before ") + QChar(0) + QStringLiteral("inside") +
                         QChar(1) + QStringLiteral(" after\n");
    const uint32_t first = kMainStart + 7;
    return KVDocument::create(
        MakeDocument(text, {{first, type, kFirstKink}, {first + 7, type, kLastKink}}));
}

// The first cp of the knot DocumentWithKnot makes, and one inside it.
constexpr int32_t kKnotStart = int32_t(kMainStart) + 7;
// kInKnot is kMainStart + 9, on the second letter of "inside"; kPlain is kMainStart + 1, inside
// "Before".
constexpr int32_t kInKnot = kKnotStart + 2;
constexpr int32_t kPlain = int32_t(kMainStart) + 1;

// "Before " then a list around "in", a link around "link" and "side", then
// " after"; the list has its own record.
std::unique_ptr<KVDocument> ListAroundALink() {
    // Units from kMainStart: list mark at 7, "in" at 8 and 9, link mark at 10 (first + 3), "link"
    // at 11 to 14, link close at 15 (first + 8), "side" at 16 to 19 and list close at 20 (first +
    // 13).
    const QString text = QStringLiteral("Before ") + QChar(0) + QStringLiteral("in") + QChar(0) +
                         QStringLiteral("link") + QChar(1) + QStringLiteral("side") + QChar(1) +
                         QStringLiteral(" after\n");
    const uint32_t first = kMainStart + 7;
    std::unique_ptr<KVDocument> document = KVDocument::create(
        MakeDocument(text, {{first, kListKnot, kFirstKink},
                            {first + 3, kLinkKnot, kFirstKink},
                            {first + 8, kLinkKnot, kLastKink},
                            {first + 13, kListKnot, kLastKink}}));
    KorvelDoc* doc = document ? document->korvelDoc() : nullptr;
    // Null is returned when the document or the list record cannot be made; the test asserts on
    // that.
    if (!doc || !SetNormalListProps(doc))
        return nullptr;
    // Giving the list's opening kink the Normal list record is what puts 5 in the list slot.
    SetPropsOnKink(doc, KnotIndexAtCp(doc, first), doc->normalListProps);
    return document;
}
// kMainStart + 12, the second letter of "link", inside both the link and the list.
constexpr int32_t kInLinkInList = kKnotStart + 5;

// A new document's records: 0 the chapter's, 1 Normal's paragraph, 2 Normal's
// characters, 3 the default table's, 4 the default list's; a list given a
// record of its own here gets 5. Slots 3 and 6-8 are never filled.
using Slots = KVDocument::SelectionSlots;
// kNoSlots is what every case must report while loading; the others differ only in the table slot
// (3) and the list slot (5).
constexpr Slots kNoSlots = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr Slots kTextSlots = {2, 1, 0, -1, -1, -1, -1, -1, -1};
constexpr Slots kListSlots = {2, 1, 0, -1, -1, 5, -1, -1, -1};
constexpr Slots kTableSlots = {2, 1, 0, -1, 3, -1, -1, -1, -1};

// One row of the table: a document builder, the selection's start and limit, the pane's
// granularity, and the expected mask and slots.
struct MaskCase {
    const char* name;
    std::function<std::unique_ptr<KVDocument>()> make;
    int32_t start;
    int32_t limit;
    int32_t granularity;
    uint32_t mask;
    Slots slots;
};

TEST(SelectionMask, EachKindOfSelectionGivesItsBitsAndSlots) {
    // Each builder makes a new document, so no case sees another case's changes.
    const auto plain = [] { return DocumentWithKnot(kBookmarkKnot); };
    const auto fieldMode = [] {
        auto document = DocumentWithKnot(kBookmarkKnot);
        document->korvelDoc()->fieldMode = 1;
        return document;
    };
    const auto list = [] {
        auto document = DocumentWithKnot(kListKnot);
        KorvelDoc* doc = document->korvelDoc();
        if (!SetNormalListProps(doc))
            return std::unique_ptr<KVDocument>();
        SetPropsOnKink(doc, KnotIndexAtCp(doc, kKnotStart), doc->normalListProps);
        return document;
    };
    const auto picture = [] {
        auto document = DocumentWithKnot(kBookmarkKnot);
        // The caret is put at kPlain before the picture is inserted, and the cases treat the
        // picture as taking the single unit at kPlain.
        SelectCpsCore(document->korvelDoc(), kPlain, kPlain, false, false);
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        document->addAndInsertPicture(red);
        return document;
    };
    const auto table = [] {
        // A one-row table of cells "a" and "b", given table properties with an unchanged body.
        TableDoc t = MakeTableDoc({{QStringLiteral("a"), QStringLiteral("b")}});
        SetTableProps(t, [](TableBody&) {});
        return KVDocument::create(std::move(t.doc));
    };
    // kMainStart + 2, which the table cases take as a position inside the table.
    const int32_t inTable = int32_t(kMainStart) + 2;

    // A bookmark selection that starts inside the knot gets a different mask from one that only
    // ends in it, and a caret in a link gets the same mask as a caret in plain text.
    const MaskCase cases[] = {
        {"caret in text", plain, kPlain, kPlain, 0, 0x101, kTextSlots},
        {"text selected", plain, kPlain, kPlain + 3, 0, 0x201, kTextSlots},
        {"caret in a field-mode document", fieldMode, kPlain, kPlain, 0, 0x4101, kTextSlots},
        {"text selected from a bookmark", plain, kInKnot, kInKnot + 2, 0, 0x281, kTextSlots},
        {"text selected before a bookmark", plain, kPlain, kInKnot, 0, 0x201, kTextSlots},
        {"tag", [] { return DocumentWithKnot(kTagKnot); }, kInKnot, kInKnot + 1, 0, 0x281,
         kTextSlots},
        {"text selected in a link", [] { return DocumentWithKnot(kLinkKnot); }, kInKnot,
         kInKnot + 2, 0, 0x8201, kTextSlots},
        {"caret in a link", [] { return DocumentWithKnot(kLinkKnot); }, kInKnot, kInKnot, 0, 0x101,
         kTextSlots},
        {"caret in a list", list, kInKnot, kInKnot, 0, 0x2101, kListSlots},
        {"text selected in a list", list, kInKnot, kInKnot + 3, 0, 0x2201, kListSlots},
        {"text selected in a link in a list", ListAroundALink, kInLinkInList, kInLinkInList + 2, 0,
         0xa201, kListSlots},
        {"a lone picture", picture, kPlain, kPlain + 1, 0, 0x601, kTextSlots},
        {"a picture and a letter", picture, kPlain, kPlain + 2, 0, 0x201, kTextSlots},
        {"caret in a table", table, inTable, inTable, 0, 0x901, kTableSlots},
        {"columns of a table", table, inTable, inTable + 1, 1, 0x1a01, kTableSlots},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KVDocument> document = c.make();
        ASSERT_TRUE(document);
        Pane* pane = CurrentPane(document->korvelDoc());

        // While the document loads, nothing is offered and every slot is empty.
        Slots slots;
        // Filling with 7 first proves that selectionMaskCore writes -1 into every slot rather than
        // leaving them as they are.
        slots.fill(7);
        EXPECT_EQ(document->selectionMaskCore(&slots), 0u);
        EXPECT_EQ(slots, kNoSlots);

        // Loading is cleared before the selection is set; the pane fields are written directly
        // instead of going through SelectCpsCore, and only the table-columns case uses granularity
        // 1.
        document->setLoading(false);
        pane->selStart = c.start;
        pane->selLimit = c.limit;
        pane->granularity = c.granularity;
        // On failure the actual mask is printed in hex for comparison with the table.
        EXPECT_EQ(document->selectionMask(), c.mask) << std::hex << document->selectionMask();
        // The form without slots and the form with them must report the same mask.
        EXPECT_EQ(document->selectionMaskCore(&slots), c.mask);
        EXPECT_EQ(slots, c.slots);
    }
}

} // namespace
