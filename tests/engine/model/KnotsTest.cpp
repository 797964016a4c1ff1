/*
 * Tests knot lookup: FetchKnot, KnotLimitCp and NextKnotCp on a new document's chapter skeleton
 * and on MakeDocument texts, the limit on markers one record can hold, knots missing their last
 * markers, SetPropsOnKink clearing the table cache, and the live-range registry.
 */
#include "text/Knots.h"
#include "text/EditPieces.h"
#include "EngineDocs.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"

#include <gtest/gtest.h>

namespace {

// Copies the record's marker cps so they can be compared as a vector.
std::vector<uint32_t> markersOf(const KnotRecord& record) {
    return {record.markers, record.markers + record.markerCount};
}

// A knot of type 12 (its markers need no particular count) at kMainStart
// with `markers` markers and one unit of text before each marker after the first.
KorvelDocPtr documentWithKnotOf(uint32_t markers) {
    // Marker i sits at 14 + 2i with an "x" before each marker after the first. For 3 markers the
    // text is \0 x \1 x \1 \n with markers at 14, 16 and 18 and the limit at 19, that is 14 + 2·3
    // - 1.
    QString text(QChar(0x0000));
    std::vector<TestMarker> entries{{kMainStart, kRowKnot, kFirstKink}};
    for (uint32_t i = 1; i < markers; ++i) {
        text += QChar(u'x');
        entries.push_back({kMainStart + static_cast<uint32_t>(text.size()), kRowKnot,
                           i + 1 == markers ? kLastKink : kMiddleKink});
        text += QChar(0x0001);
    }
    text += QStringLiteral("\n");
    return MakeDocument(text, entries);
}

} // namespace

TEST(KnotsTest, ChapterKnotOfANewDocument) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    const std::vector<uint32_t> chapterMarkers{0, 1, 3, 5, 7, 9, 11, 13};
    const struct {
        uint32_t cp;
        uint32_t part;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {5, 3}, {6, 3}, {12, 6}, {13, 7}};
    for (const auto& c : cases) {
        KnotRecord knot;
        FetchKnot(doc.get(), c.cp, &knot, 0);
        ASSERT_TRUE(KnotFound(knot)) << c.cp;
        EXPECT_EQ(knot.range.start, 0u) << c.cp;
        EXPECT_EQ(knot.range.limit, 14u) << c.cp;
        EXPECT_EQ(knot.entry.type, kChapterKnot);
        EXPECT_EQ(knot.tableIndex, 0u);
        EXPECT_EQ(knot.shape, kRangeShape);
        EXPECT_EQ(markersOf(knot), chapterMarkers) << c.cp;
        EXPECT_EQ(knot.part, c.part) << c.cp;
    }
    // From 14 on, including 1000 past the text's end, no knot is found.
    for (const uint32_t cp : {14u, 15u, 16u, 1000u}) {
        KnotRecord knot;
        FetchKnot(doc.get(), cp, &knot, 0);
        EXPECT_FALSE(KnotFound(knot)) << cp;
    }
    KnotRecord otherType;
    FetchKnot(doc.get(), 5, &otherType, kLinkKnot);
    EXPECT_FALSE(KnotFound(otherType));

    // A limit is answered only at the knot's first marker; at 5, 6 and 13 it is kNone. NextKnotCp
    // from 0 finds the start at 0, but from 1 there is no later knot.
    EXPECT_EQ(KnotLimitCp(doc.get(), 0), 14u);
    EXPECT_EQ(KnotLimitCp(doc.get(), 5), kNone);
    EXPECT_EQ(KnotLimitCp(doc.get(), 13), kNone);
    EXPECT_EQ(KnotLimitCp(doc.get(), 6), kNone);
    EXPECT_EQ(FirstVisibleCp(doc.get()), 14u);
    EXPECT_EQ(NextKnotCp(doc.get(), 0), 0u);
    EXPECT_EQ(NextKnotCp(doc.get(), 1), kNone);
}

TEST(KnotsTest, LinkInsideMainText) {
    // "a" link[ "url" | "shown" ] "b\n"
    const QString text =
        QStringLiteral("a") + QChar(0) + "url" + QChar(0) + "shown" + QChar(0) + "b\n";
    KorvelDocPtr doc = MakeDocument(
        text,
        {{15, kLinkKnot, kFirstKink}, {19, kLinkKnot, kMiddleKink}, {25, kLinkKnot, kLastKink}});
    ASSERT_TRUE(doc);
    KnotRecord link;
    FetchKnot(doc.get(), 21, &link, 0);
    ASSERT_TRUE(KnotFound(link));
    EXPECT_EQ(link.range.start, 15u);
    EXPECT_EQ(link.range.limit, 26u);
    EXPECT_EQ(markersOf(link), (std::vector<uint32_t>{15, 19, 25}));
    // 21 lies after the middle marker at 19, so it is in part 1.
    EXPECT_EQ(link.part, 1u);
    EXPECT_EQ(KnotLimitCp(doc.get(), 15), 26u);
    EXPECT_EQ(NextKnotCp(doc.get(), 14), 15u);
    EXPECT_EQ(NextKnotCp(doc.get(), 16), kNone);
    DocRange within;
    EXPECT_TRUE(CpIsWithinKnot(doc.get(), 21, kLinkKnot, &within));
    EXPECT_EQ(within.start, 15u);
    EXPECT_EQ(within.limit, 26u);
    // 26 is the link's limit and so lies outside it.
    EXPECT_FALSE(CpIsWithinKnot(doc.get(), 26, kLinkKnot, nullptr));
    DocRange outer;
    EXPECT_FALSE(FindOuterKnot(link.range, &outer));
}

TEST(KnotsTest, KnotsLargerThanTheRecordAreNotFound) {
    // The knot is found exactly when its marker count fits kMaxKnotMarkers, whether it is looked
    // up at its second cp or at its last marker.
    for (const uint32_t markers : {2u, 101u, 102u}) {
        KorvelDocPtr doc = documentWithKnotOf(markers);
        ASSERT_TRUE(doc);
        KnotRecord knot;
        FetchKnot(doc.get(), kMainStart + 1, &knot, 0);
        EXPECT_EQ(KnotFound(knot), markers <= kMaxKnotMarkers) << markers;
        if (KnotFound(knot)) {
            EXPECT_EQ(knot.markerCount, markers);
            EXPECT_EQ(knot.range.limit, kMainStart + 2 * markers - 1);
        }
        KnotRecord atLast;
        FetchKnot(doc.get(), kMainStart + 2 * markers - 2, &atLast, 0);
        EXPECT_EQ(KnotFound(atLast), markers <= kMaxKnotMarkers) << markers;
    }
}

TEST(KnotsTest, WalksOverAnUnclosedKnotAnswerNotFound) {
    // A list and a link whose last markers are missing, the link inside the list.
    const QString text = QChar(0) + QStringLiteral("ab") + QChar(0) + "cd" + QChar(0) + "ef\n";
    KorvelDocPtr doc = MakeDocument(
        text,
        {{14, kListKnot, kFirstKink}, {17, kLinkKnot, kFirstKink}, {20, kLinkKnot, kMiddleKink}});
    ASSERT_TRUE(doc);
    KorvelDoc* d = doc.get();
    // No cp finds the list or the link, because neither knot has a last marker.
    for (uint32_t cp = kMainStart; cp < static_cast<uint32_t>(d->totalLength); ++cp) {
        KnotRecord knot;
        FetchKnot(d, cp, &knot, 0);
        EXPECT_FALSE(KnotFound(knot)) << cp;
        EXPECT_FALSE(CpIsWithinKnot(d, cp, kListKnot, nullptr)) << cp;
        EXPECT_FALSE(CpIsWithinKnot(d, cp, kLinkKnot, nullptr)) << cp;
    }
    EXPECT_EQ(KnotLimitCp(d, 14), kNone);
    EXPECT_EQ(KnotLimitCp(d, 17), kNone);
    DocRange outer;
    EXPECT_FALSE(FindOuterKnot({d, 17, 21}, &outer));
    // Walks over the text end; pieces never leave it.
    DocRange work{d, kMainStart, static_cast<uint32_t>(d->userLength)};
    DocRange piece;
    int pieces = 0;
    // Even with unclosed knots, splitting must end within 100 pieces and keep every piece inside
    // the text.
    while (NextEditRange(&work, &piece, nullptr, kDeletePieces, nullptr) && pieces < 100) {
        EXPECT_LE(piece.limit, static_cast<uint32_t>(d->totalLength));
        ++pieces;
    }
    EXPECT_LT(pieces, 100);
    const uint32_t visible = VisibleCpCore(d, nullptr, kMainStart, true, false);
    EXPECT_LT(visible, static_cast<uint32_t>(d->userLength));
}

TEST(KnotsTest, SettingPropsOnATableEmptiesTheTableCaches) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    doc->tableCache->range = {doc.get(), 3, 9};
    doc->tableCache->tableIndex = 0;
    // Entry 0 is the chapter's first marker: its propIndex changes, and the table cache is left
    // alone.
    SetPropsOnKink(doc.get(), 0, 7);
    EXPECT_EQ(KnotEntryAt(doc.get(), 0).propIndex, 7u);
    EXPECT_EQ(doc->tableCache->tableIndex, 0u);
    const KnotEntry table{kTableKnot, kFirstKink, kNone, 0, 0, 0, 0};
    doc->knots->replaceEntryAtIndex(1, &table);
    // Once entry 1 is a table's first marker, setting its props empties the cache's table index
    // and range.
    SetPropsOnKink(doc.get(), 1, 8);
    EXPECT_EQ(doc->tableCache->tableIndex, kNone);
    EXPECT_EQ(doc->tableCache->range.start, kNone);
    // Index 99 is past the knot entries; the test only requires that the call returns.
    SetPropsOnKink(doc.get(), 99, 8);
}

TEST(LiveRangesTest, EveryRegisteredRangeStaysRegistered) {
    ResetLiveRanges();
    DocRange ranges[9];
    // All nine registrations must succeed and be listed, and unregistering each one must leave no
    // slots behind.
    for (DocRange& r : ranges)
        ASSERT_TRUE(RegisterLiveRange(&r, 0));
    EXPECT_EQ(LiveRangeSlots().size(), 9u);
    for (const DocRange& r : ranges)
        EXPECT_TRUE(IsLiveRangeRegistered(&r));
    for (const DocRange& r : ranges)
        UnregisterLiveRange(&r);
    EXPECT_TRUE(LiveRangeSlots().empty());
}
