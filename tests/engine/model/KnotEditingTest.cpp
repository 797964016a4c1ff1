/*
 * Tests knot editing through the engine: wrapping a range in a link and deleting it, where a knot
 * inserted inside a link lands, bookmark GUID entries shifting, storing and inserting pictures,
 * loading image files and deleting a table. After each edit the document is checked with
 * DocumentFault. EngineFixture clears process-wide editing state after each test; the table test
 * uses a plain TEST.
 */
#include "text/KnotEditing.h"
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/Knots.h"
#include "text/LiveRanges.h"
#include "MKImage.h"
#include "document/Pictures.h"
#include "text/Replace.h"
#include "text/TextStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class KnotEditing : public EngineFixture {};

} // namespace

TEST_F(KnotEditing, WrappingTextInALinkAndTakingItOut) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("see here now\n"));
    const KnotValues values[3] = {{7, 0, 0, 0}};
    DocRange link;
    // Wrapping "here" at [18,22) adds three markers, so the link is [18,25). The one value given
    // shows up as the knot's a field.
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart + 4, kMainStart + 8}, kLinkKnot, 0, 0,
                               nullptr, 1, values, kWrapRange, &link));
    EXPECT_EQ(link.start, kMainStart + 4);
    EXPECT_EQ(link.limit, kMainStart + 11);
    EXPECT_EQ(DocumentFault(doc.get()), "");
    KnotRecord record;
    FetchKnot(doc.get(), kMainStart + 6, &record, kLinkKnot);
    ASSERT_TRUE(KnotFound(record));
    EXPECT_EQ(record.markerCount, 3u);
    EXPECT_EQ(record.entry.a, 7);
    // A finished insert must leave no knot-editing flag set and no display deferral pending.
    EXPECT_FALSE(CurrentEditingState().knotEditing);
    EXPECT_EQ(DeferralLevel(), 0u);

    // Deleting takes the markers out again: the range is back to [18,22), and the remaining 8 knot
    // entries are the chapter's markers.
    DeleteKnot(&record);
    EXPECT_EQ(record.range.limit, kMainStart + 8);
    EXPECT_EQ(DocumentText(doc.get()).mid(kMainStart), QStringLiteral("see here now\n\n"));
    EXPECT_EQ(doc->knots->count(), 8u);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(KnotEditing, AKnotInsertedInsideALinkGoesBeforeOrAfterIt) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("ab\ncd\n"));
    DocRange link;
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart, kMainStart + 2}, kLinkKnot, 0, 0, nullptr, 0,
                               nullptr, kWrapRange, &link));
    // The link is \0 a b \0 \0 at [14, 19): "ab" is its target here.
    DocRange picture;
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart + 2, kMainStart + 2}, kPictureKnot, 0, 0,
                               nullptr, 0, nullptr, kInsertAtPoint, &picture));
    // A picture asked for at 16, inside the link, goes in front of it at 14, which moves the link
    // to [15,20).
    EXPECT_EQ(picture.start, kMainStart);
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart + 5, kMainStart + 5}, kPictureKnot, 0, 0,
                               nullptr, 0, nullptr, kInsertAtPoint, &picture));
    // The second request, at 19, is again inside the moved link, so the picture goes after it at
    // 20.
    EXPECT_EQ(picture.start, kMainStart + 6);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(KnotEditing, ANewBookmarkMovesTheGuidEntriesOfLaterOnes) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("one two\n"));
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart + 4, kMainStart + 7}, kBookmarkKnot, 0, 0,
                               nullptr, 0, nullptr, kWrapRange));
    const uint32_t zero = 0;
    // The GUID entry holds 0, the index of the only bookmark start so far, the one over "two".
    doc->bookmarkGuids->addEntry(&zero, QString());
    ASSERT_TRUE(InsertKnotCore({doc.get(), kMainStart, kMainStart + 3}, kBookmarkKnot, 0, 0,
                               nullptr, 0, nullptr, kWrapRange));
    uint32_t value = kNone;
    doc->bookmarkGuids->getEntry(&value, 0);
    // A bookmark inserted earlier in the text makes the first one index 1, and its GUID entry is
    // moved with it.
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(doc->bookmarkStarts->count(), 2u);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(KnotEditing, PicturesAreStoredAndInsertedFittedToTheLine) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("text\n"));
    const uint32_t first = StorePicture(doc.get(), QImage(4, 4, QImage::Format_ARGB32), QString());
    const uint32_t second = StorePicture(doc.get(), QImage(), QString());
    const uint32_t named = StorePicture(doc.get(), QImage(), QStringLiteral("G"));
    // Pictures stored without a GUID get generated, distinct ones with guidGiven 0; a given GUID
    // is kept with guidGiven 1.
    EXPECT_EQ(doc->pictures[first].guidGiven, 0);
    EXPECT_NE(doc->pictures[first].guid, doc->pictures[second].guid);
    EXPECT_EQ(doc->pictures[named].guid, QStringLiteral("G"));
    EXPECT_EQ(doc->pictures[named].guidGiven, 1);

    Pane* pane = CurrentPane(doc.get());
    // An empty selection at 16, between "te" and "xt".
    pane->selStart = pane->selLimit = kMainStart + 2;
    ASSERT_TRUE(InsertPictureWithIndex(doc.get(), first));
    const KnotEntry& inserted = KnotEntryAt(doc.get(), KnotIndexAtCp(doc.get(), kMainStart + 2));
    EXPECT_EQ(inserted.type, kPictureKnot);
    EXPECT_EQ(inserted.a, static_cast<int32_t>(first));
    EXPECT_EQ(inserted.c, kFittedPictureZoom);
    EXPECT_EQ(inserted.b, 3);
    // The caret ends up after the new marker unit, at 17.
    EXPECT_EQ(pane->selStart, static_cast<int32_t>(kMainStart + 3));

    // Replacing the selected picture keeps its alignment and zoom.
    auto* entry =
        static_cast<KnotEntry*>(doc->knots->entryAtIndex(KnotIndexAtCp(doc.get(), kMainStart + 2)));
    entry->b = 1;
    entry->c = 500;
    // Selecting exactly the picture's marker makes the insert replace that picture instead of
    // adding another.
    pane->selStart = kMainStart + 2;
    pane->selLimit = kMainStart + 3;
    ASSERT_TRUE(InsertPictureWithIndex(doc.get(), second));
    const KnotEntry& replaced = KnotEntryAt(doc.get(), KnotIndexAtCp(doc.get(), kMainStart + 2));
    EXPECT_EQ(replaced.a, static_cast<int32_t>(second));
    EXPECT_EQ(replaced.b, 1);
    EXPECT_EQ(replaced.c, 500);
    // The text holds one marker unit between "te" and "xt", so replacing added no second marker.
    EXPECT_EQ(DocumentText(doc.get()).mid(kMainStart), QString::fromUtf16(u"te\u0000xt\n\n", 7));
    EXPECT_EQ(DocumentFault(doc.get()), "");

    // With granularity 1 the insert is refused.
    pane->granularity = 1;
    EXPECT_FALSE(InsertPictureWithIndex(doc.get(), first));
}

TEST_F(KnotEditing, ImageFilesLoadOrAreRefused) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // A 3×2 PNG loads as a 3×2 image; a missing file and an empty path both give null.
    const auto loaded = CreateImageFromFile(png, QStringLiteral("p"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSizeF(3, 2));
    EXPECT_FALSE(
        CreateImageFromFile(dir.filePath(QStringLiteral("missing.png")), QStringLiteral("m")));
    EXPECT_FALSE(CreateImageFromFile(QString(), QStringLiteral("none")));
}

TEST(KnotEditingTables, DeletingATableTakesItsRowsMarkersAlong) {
    // Cps: table first 14, row first 15, "ab" 16–17, row middle 18, "cd" 19–20, row last 21, table
    // last 22, "after\n" from 23.
    const QString text = QString(2, QChar(0)) + QStringLiteral("ab") + QChar(1) +
                         QStringLiteral("cd") + QChar(1) + QChar(1) + QStringLiteral("after\n");
    const uint32_t t = kMainStart;
    KorvelDocPtr doc = MakeDocument(text, {{t, kTableKnot, kFirstKink},
                                           {t + 1, kRowKnot, kFirstKink},
                                           {t + 4, kRowKnot, kMiddleKink},
                                           {t + 7, kRowKnot, kLastKink},
                                           {t + 8, kTableKnot, kLastKink}});
    ASSERT_EQ(DocumentFault(doc.get()), "");
    KnotRecord table;
    FetchKnot(doc.get(), t, &table, kTableKnot);
    ASSERT_TRUE(KnotFound(table));
    DeleteKnot(&table);
    EXPECT_EQ(DocumentFault(doc.get()), "");
    // All five marker units go with the table, leaving only the cell text and what follows it.
    EXPECT_EQ(RawTextString(doc.get(), kMainStart, uint32_t(doc->userLength)).value_or(QString()),
              QStringLiteral("abcdafter\n"));
}
