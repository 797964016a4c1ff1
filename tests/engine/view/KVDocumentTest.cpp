/*
 * Tests single KVDocument features: page and paper size, changing the Normal font, default list
 * properties, inserting and removing a list, the picture table, and the closing notification.
 * documentWithText creates a document and inserts text at the main story's start. charPropsAt
 * reads the character properties at an offset from kMainStart. Each test builds its own document,
 * so no state carries between tests.
 */
#include "KVDocument.h"

#include "EngineDocs.h"
#include "properties/FontNames.h"
#include "KVDraftScrollView.h"
#include "text/Knots.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<KVDocument> documentWithText(const QString& text) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    // Text is inserted only when create succeeded, so the caller's ASSERT_TRUE still sees a null
    // document. The insertion's own result is not checked.
    if (document)
        ReplaceRangeSimpleWithString({document->korvelDoc(), kMainStart, kMainStart}, nullptr,
                                     text);
    return document;
}

PropertyRecord charPropsAt(KVDocument& document, uint32_t offset) {
    DocRange range;
    PropertyRecord record{};
    FetchCharProps(document.korvelDoc(), kMainStart + offset, &range, &record);
    return record;
}

TEST(KVDocumentTest, PageSizeIsThePaperInsideTheMargins) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    ASSERT_TRUE(document);
    KorvelDoc* doc = document->korvelDoc();
    doc->paperWidth = 612;
    doc->paperHeight = 792;
    // 914400 units make one inch. Paper of 612 by 792 points is 8.5 by 11 inches, so one-inch
    // margins leave 6.5 by 9 inches.
    doc->docProps.left = doc->docProps.right = doc->docProps.top = doc->docProps.bottom = 914400;
    EXPECT_EQ(document->pageSize().width, 5943600);  // 6.5 inches
    EXPECT_EQ(document->pageSize().height, 8229600); // 9 inches
    EXPECT_EQ(document->paperSize(), QSizeF(612, 792));
    // In points the same margins are 72 each, so the widest draft is 612 - 144 = 468.
    EXPECT_EQ(document->maxDraftWidth(nullptr), 612.0f - 144.0f);
}

TEST(KVDocumentTest, NormalFontReachesTheRunsInTheOldNormalFontOrAllWithForce) {
    // Index 0 is the Normal font's; the others come after it.
    ResetFontNames();
    // The empty name is the Normal font's, so index 0 stands for "the Normal font" in a run.
    ASSERT_EQ(IndexOfFont(QString()), 0u);
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        std::unique_ptr<KVDocument> document = documentWithText(QStringLiteral("aaa bbb ccc\n"));
        ASSERT_TRUE(document);
        KorvelDoc* doc = document->korvelDoc();
        const PropertyRecord normal = charPropsAt(*document, 0);
        // "bbb" in another font, "ccc" in another size.
        PropertyRecord other = normal;
        other.body.chr.font = uint16_t(IndexOfFont(QStringLiteral("DejaVu Sans Mono")));
        ASSERT_TRUE(ApplyPropsToRange({doc, kMainStart + 4, kMainStart + 7}, other));
        PropertyRecord bigger = normal;
        bigger.body.chr.size = 80;
        ASSERT_TRUE(ApplyPropsToRange({doc, kMainStart + 8, kMainStart + 11}, bigger));

        // A 14-point font reads back as size 56, and the 80 set above is kept only where the force
        // flag is off.
        QFont serif(QStringLiteral("DejaVu Serif"));
        serif.setPointSizeF(14);
        document->setNormalFont(serif, force);
        const uint16_t serifIndex = uint16_t(IndexOfFont(QStringLiteral("DejaVu Serif")));
        const struct {
            uint32_t offset;
            uint16_t font;
            uint16_t size;
        } expected[] = {{1, serifIndex, 56},
                        {5, force ? serifIndex : other.body.chr.font, 56},
                        {9, serifIndex, uint16_t(force ? 56 : 80)}};
        for (const auto& e : expected) {
            const PropertyRecord record = charPropsAt(*document, e.offset);
            EXPECT_EQ(record.body.chr.font, e.font) << e.offset;
            EXPECT_EQ(record.body.chr.size, e.size) << e.offset;
        }
    }
}

TEST(KVDocumentTest, ListTypesGiveTheirFirstLevelMarker) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    ASSERT_TRUE(document);
    const struct {
        char16_t type;
        uint32_t marker;
        uint16_t prefix, suffix;
    } cases[] = {{u'#', 2, 0, 0}, {u'*', 1, 0x2022, 0}, {u'-', 1, u'-', 0}, {u'1', 3, 0, u'.'}};
    for (const auto& c : cases) {
        const PropertyRecord record = document->defaultPropsForListType(c.type);
        EXPECT_EQ(record.group, kListGroup) << char(c.type);
        EXPECT_EQ(record.body.list.mark[0].type, c.marker) << char(c.type);
        EXPECT_EQ(record.body.list.mark[0].prefix, c.prefix) << char(c.type);
        EXPECT_EQ(record.body.list.mark[0].suffix, c.suffix) << char(c.type);
    }
    // An unknown type character gives an empty record rather than a list.
    EXPECT_EQ(document->defaultPropsForListType(u'x').group, kEmptyRecordGroup);
}

TEST(KVDocumentTest, ListsComeAndGoAtTheSelection) {
    std::unique_ptr<KVDocument> document = documentWithText(QStringLiteral("One\nTwo\nThree\n"));
    ASSERT_TRUE(document);
    Pane* pane = document->currentPane();
    // Offset 5 is inside "Two", the second paragraph, since "One\n" takes offsets 0 to 3.
    pane->selStart = pane->selLimit = int32_t(kMainStart + 5);
    const PropertyRecord bullets = document->defaultPropsForListType(u'*');
    document->insertList(&bullets);
    // Inserting a list counts as an edit.
    EXPECT_TRUE(document->everEdited());
    DocRange list{};
    ASSERT_TRUE(CpIsWithinKnot(document->korvelDoc(), kMainStart + 6, kListKnot, &list));
    document->convertList();
    EXPECT_FALSE(CpIsWithinKnot(document->korvelDoc(), kMainStart + 6, kListKnot, nullptr));
}

TEST(KVDocumentTest, PicturesListEveryEntryWithNullWhereOneDidNotLoad) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    ASSERT_TRUE(document);
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    EXPECT_EQ(document->addPicture(red), 0u);
    // A null image still takes an index, so indices stay in step with the document's picture
    // entries.
    EXPECT_EQ(document->addPicture(QImage()), 1u);
    EXPECT_EQ(document->pictureCount(), 2u);
    const QList<QImage> images = document->pictures();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0], red);
    EXPECT_TRUE(images[1].isNull());
    // An index past the last entry gives a null image.
    EXPECT_TRUE(document->pictureForIndex(2).isNull());
    // Each added picture gets its own guid, even the one that did not load.
    EXPECT_NE(document->korvelDoc()->pictures[0].guid, document->korvelDoc()->pictures[1].guid);
}

TEST(KVDocumentTest, ClosingAnnouncesItselfOnce) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    ASSERT_TRUE(document);
    const void* object = document.get();
    int closings = 0;
    QObject listener;
    NotificationCenter::defaultCenter().addObserver(
        &listener, QString::fromLatin1(kDocClosingNotification), [&](const Notification& note) {
            EXPECT_EQ(note.object, object);
            ++closings;
        });
    // documentWillClose frees every pane and marks the document closing. Destroying it afterwards
    // must not post the notification a second time.
    document->documentWillClose();
    EXPECT_TRUE(document->isClosing());
    EXPECT_EQ(document->korvelDoc()->paneCount, 0u);
    document.reset();
    EXPECT_EQ(closings, 1);
}

} // namespace
