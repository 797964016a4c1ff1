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
    const QString text = QStringLiteral("Before ") + QChar(0) + QStringLiteral("inside") +
                         QChar(1) + QStringLiteral(" after\n");
    const uint32_t first = kMainStart + 7;
    return KVDocument::create(
        MakeDocument(text, {{first, type, kFirstKink}, {first + 7, type, kLastKink}}));
}

// The first cp of the knot DocumentWithKnot makes, and one inside it.
constexpr int32_t kKnotStart = int32_t(kMainStart) + 7;
constexpr int32_t kInKnot = kKnotStart + 2;
constexpr int32_t kPlain = int32_t(kMainStart) + 1;

struct MaskCase {
    const char* name;
    std::function<std::unique_ptr<KVDocument>()> make;
    int32_t start;
    int32_t limit;
    int32_t granularity;
    uint32_t mask;
    bool tableSlot;
    bool listSlot;
};

TEST(SelectionMask, EachKindOfSelectionGivesItsBitsAndSlots) {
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
        SelectCpsCore(document->korvelDoc(), kPlain, kPlain, false, false);
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        document->addAndInsertPicture(red);
        return document;
    };
    const auto table = [] {
        TableDoc t = MakeTableDoc({{QStringLiteral("a"), QStringLiteral("b")}});
        SetTableProps(t, [](TableBody&) {});
        return KVDocument::create(std::move(t.doc));
    };
    const int32_t inTable = int32_t(kMainStart) + 2;

    const MaskCase cases[] = {
        {"caret in text", plain, kPlain, kPlain, 0, 0x101, false, false},
        {"text selected", plain, kPlain, kPlain + 3, 0, 0x201, false, false},
        {"caret in a field-mode document", fieldMode, kPlain, kPlain, 0, 0x4101, false, false},
        {"text selected from a bookmark", plain, kInKnot, kInKnot + 2, 0, 0x281, false, false},
        {"text selected before a bookmark", plain, kPlain, kInKnot, 0, 0x201, false, false},
        {"tag", [] { return DocumentWithKnot(kTagKnot); }, kInKnot, kInKnot + 1, 0, 0x281, false,
         false},
        {"text selected in a link", [] { return DocumentWithKnot(kLinkKnot); }, kInKnot,
         kInKnot + 2, 0, 0x8201, false, false},
        {"caret in a link", [] { return DocumentWithKnot(kLinkKnot); }, kInKnot, kInKnot, 0, 0x101,
         false, false},
        {"caret in a list", list, kInKnot, kInKnot, 0, 0x2101, false, true},
        {"text selected in a list", list, kInKnot, kInKnot + 3, 0, 0x2201, false, true},
        {"a lone picture", picture, kPlain, kPlain + 1, 0, 0x601, false, false},
        {"a picture and a letter", picture, kPlain, kPlain + 2, 0, 0x201, false, false},
        {"caret in a table", table, inTable, inTable, 0, 0x901, true, false},
        {"columns of a table", table, inTable, inTable + 1, 1, 0x1a01, true, false},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KVDocument> document = c.make();
        ASSERT_TRUE(document);
        KorvelDoc* doc = document->korvelDoc();
        Pane* pane = CurrentPane(doc);

        // While the document loads, nothing is offered and every slot is empty.
        KVDocument::SelectionSlots slots;
        slots.fill(7);
        EXPECT_EQ(document->selectionMaskCore(&slots), 0u);
        for (const int64_t slot : slots)
            EXPECT_EQ(slot, -1);

        document->setLoading(false);
        pane->selStart = c.start;
        pane->selLimit = c.limit;
        pane->granularity = c.granularity;
        EXPECT_EQ(document->selectionMask(), c.mask) << std::hex << document->selectionMask();
        EXPECT_EQ(document->selectionMaskCore(&slots), c.mask);

        const auto index = [](uint32_t i) { return IsNone(i) ? int64_t(-1) : int64_t(i); };
        PropertyRecord record;
        EXPECT_GE(slots[0], 0);
        EXPECT_EQ(PropertiesAt(doc, uint32_t(slots[0]))->group, uint32_t(kCharGroup));
        FetchParaProps(doc, pane, uint32_t(c.start), nullptr, &record);
        EXPECT_EQ(slots[1], index(record.ownIndex));
        FetchChapterProps(doc, uint32_t(c.start), nullptr, &record);
        EXPECT_EQ(slots[2], index(record.ownIndex));
        EXPECT_GE(slots[2], 0);
        KnotRecord knot;
        FetchKnot(doc, uint32_t(c.start), &knot, kTableKnot);
        EXPECT_EQ(slots[4], c.tableSlot ? index(knot.entry.propIndex) : -1);
        if (c.tableSlot) {
            EXPECT_GE(slots[4], 0);
        }
        EXPECT_EQ(slots[5], c.listSlot ? int64_t(doc->normalListProps) : -1);
        for (const size_t unused : {3, 6, 7, 8})
            EXPECT_EQ(slots[unused], -1);
    }
}

} // namespace
