/*
 * Tests ReplaceRangeSimple and the insert helper over it. The cases cover how inserted text fills
 * storage blocks and pieces, which ranges and sizes are refused, and that a failed allocation
 * changes nothing. They also check quote straightening, bookmark GUID renumbering on deletion, and
 * how character runs, registered live ranges and display deferral follow an edit. Each test checks
 * the document state directly after its calls.
 */
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "document/FindState.h"
#include "text/LiveRanges.h"
#include "text/Replace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReplaceSimple : public EngineFixture {};

// An empty range at cp makes the replacement a pure insertion of text.
bool insert(KorvelDoc* doc, uint32_t cp, const QString& text) {
    return ReplaceRangeSimpleWithString({doc, cp, cp}, nullptr, text);
}

} // namespace

TEST_F(ReplaceSimple, TextFillsTheNewestBlockThenAFittedNewBlock) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_EQ(doc->lastBlockFree, 4080u);
    // 3980 units fit into the newest block's 4080 free units, leaving exactly 100.
    ASSERT_TRUE(insert(doc.get(), kMainStart, QString(3980, u'a')));
    ASSERT_EQ(doc->lastBlockFree, 100u);
    ASSERT_EQ(doc->blocks.size(), 1u);

    // The 5000 units exceed the 100 left, so the 100 fill the old block. A new block is sized for
    // the other 4900 and left with no free units.
    ASSERT_TRUE(insert(doc.get(), kMainStart + 10, QString(5000, u'b')));
    EXPECT_EQ(doc->blocks.size(), 2u);
    EXPECT_EQ(doc->lastBlockCapacity, 4900u);
    EXPECT_EQ(doc->lastBlockFree, 0u);
    const QString text = DocumentText(doc.get());
    EXPECT_EQ(text.mid(kMainStart, 10), QString(10, u'a'));
    EXPECT_EQ(text.mid(kMainStart + 10, 5000), QString(5000, u'b'));
    // The insertion at +10 splits the original 3980 a's into 10 before and 3970 after the b's.
    EXPECT_EQ(text.mid(kMainStart + 5010, 3970), QString(3970, u'a'));
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(ReplaceSimple, TypingAtTheEndOfTheNewestTextGrowsItsPiece) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(insert(doc.get(), kMainStart, QStringLiteral("ab")));
    const uint64_t pieces = doc->pieces->count();
    ASSERT_TRUE(insert(doc.get(), kMainStart + 2, QStringLiteral("c")));
    // Appending right after the newest inserted text extends its piece instead of adding one.
    EXPECT_EQ(doc->pieces->count(), pieces);
    EXPECT_EQ(DocumentText(doc.get()).mid(kMainStart, 4), QStringLiteral("abc\n"));
}

TEST_F(ReplaceSimple, CpZeroNeedsForce) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    // An edit at cp 0 is refused without forceEdit and leaves totalLength unchanged.
    EXPECT_FALSE(insert(doc.get(), 0, QStringLiteral("x")));
    EXPECT_EQ(doc->totalLength, 16);
    {
        ScopedEditFlag force(&EditingState::forceEdit);
        EXPECT_TRUE(insert(doc.get(), 0, QStringLiteral("x")));
    }
    EXPECT_FALSE(CurrentEditingState().forceEdit);
    EXPECT_EQ(doc->totalLength, 17);
    EXPECT_EQ(DocumentText(doc.get()).at(0), u'x');
    // Only checks that no knot-entry fault appears; other faults from the edit at cp 0 are not
    // tested here.
    EXPECT_EQ(DocumentFault(doc.get()).find("knot entry"), std::string::npos);
}

TEST_F(ReplaceSimple, RangesOutsideTheTextAndOversizedResultsAreRefused) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abc\n"));
    const auto total = static_cast<uint32_t>(doc->totalLength);
    const char16_t unit = u'x';
    const struct {
        uint32_t start;
        uint32_t limit;
        uint32_t count;
        bool sizeLimit;
    } cases[] = {
        {total, total, 1, false},                   // start at the end
        {kMainStart + 2, kMainStart + 1, 1, false}, // reversed
        {kMainStart, total + 5, 1, false},          // limit past the end
        // userLength + count wraps to a small number in 32 bits
        {kMainStart, kMainStart, 0xFFFFFFF0u, true},
        {kMainStart, kMainStart, static_cast<uint32_t>(kMaxUserLength - doc->userLength + 1), true},
    };
    for (const auto& c : cases) {
        // Reset for each case, because only the two size cases may set it.
        doc->sizeLimitHit = 0;
        EXPECT_FALSE(ReplaceRangeSimple({doc.get(), c.start, c.limit}, nullptr, &unit, c.count))
            << c.start << " " << c.limit << " " << c.count;
        EXPECT_EQ(doc->sizeLimitHit, c.sizeLimit ? 1 : 0) << c.count;
        EXPECT_EQ(DocumentText(doc.get()).mid(kMainStart), QStringLiteral("abc\n\n"));
    }
}

TEST_F(ReplaceSimple, AFailedBlockLeavesTheTextAsItWas) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdef\n"));
    const QString before = DocumentText(doc.get());
    // The next block allocation fails, so the insertion must be undone and the text left
    // byte-for-byte as before.
    detail::FailNextBlockAllocation();
    EXPECT_FALSE(ReplaceRangeSimpleWithString({doc.get(), kMainStart + 1, kMainStart + 3}, nullptr,
                                              QStringLiteral("xyz")));
    EXPECT_EQ(DocumentText(doc.get()), before);
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(ReplaceSimple, NoQuotesStraightensCurlyQuotesOnly) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    doc->docProps.noquotes = 1;
    const QString curly = QString::fromUtf16(u"\u2018a\u2019 \u201Cb\u201D \u201A\u201B");
    ASSERT_TRUE(insert(doc.get(), kMainStart, curly));
    EXPECT_EQ(DocumentText(doc.get()).mid(kMainStart, curly.size()),
              QString::fromUtf16(u"'a' \"b\" \u201A\u201B"));
    doc->docProps.noquotes = 0;
    ASSERT_TRUE(insert(doc.get(), kMainStart, QString::fromUtf16(u"\u2019")));
    // With noquotes cleared, a curly quote is stored unchanged.
    EXPECT_EQ(DocumentText(doc.get()).at(kMainStart), QChar(0x2019));
}

TEST_F(ReplaceSimple, DeletingABookmarkForgetsItsGuidAndRenumbersLaterOnes) {
    // Three bookmarks: [14,19) [19,24) [24,29), each \0 g \0 t \0.
    QString text;
    std::vector<TestMarker> markers;
    for (uint32_t b = 0; b < 3; ++b) {
        const uint32_t at = kMainStart + 5 * b;
        text += QString::fromUtf16(u"\u0000g\u0000t\u0000", 5);
        markers.push_back({at, kBookmarkKnot, kFirstKink});
        markers.push_back({at + 2, kBookmarkKnot, kMiddleKink});
        markers.push_back({at + 4, kBookmarkKnot, kLastKink});
    }
    text += QStringLiteral("\n");
    KorvelDocPtr doc = MakeDocument(text, markers);
    // GUID entries: bookmark 2, bookmark 0, a mark of bookmark 2, bookmark 1, none.
    for (const uint32_t value : {2u, 0u, static_cast<uint32_t>(-2 - 2), 1u, kNone})
        doc->bookmarkGuids->addEntry(&value, QStringLiteral("g"));
    CurrentFindState().findType = 1;

    // Deletes the first marker and "g" of bookmark 1, so that bookmark disappears.
    ASSERT_TRUE(
        ReplaceRangeSimple({doc.get(), kMainStart + 5, kMainStart + 7}, nullptr, nullptr, 0));
    std::vector<uint32_t> values;
    for (uint64_t i = 0; i < doc->bookmarkGuids->count(); ++i) {
        uint32_t value = 0;
        doc->bookmarkGuids->getEntry(&value, i);
        values.push_back(value);
    }
    // Bookmark 2 becomes 1 and its mark becomes -2 - 1. Bookmark 0 stays, and bookmark 1's entry
    // becomes kNone.
    EXPECT_EQ(values, (std::vector<uint32_t>{1u, 0u, static_cast<uint32_t>(-2 - 1), kNone, kNone}));
    EXPECT_EQ(CurrentFindState().findType, 0u);
    // The deletion resets findType to 0 and leaves knotIndex set.
    EXPECT_TRUE(CurrentFindState().knotIndex);
    EXPECT_EQ(doc->bookmarkStarts->count(), 2u);
    // Bookmark 2 opened at +10 and moves back by the two deleted units.
    EXPECT_EQ(doc->bookmarkStarts->cpAtIndex(1), static_cast<int32_t>(kMainStart + 8));
}

TEST_F(ReplaceSimple, RunsKeepCoveringTheText) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("aaaabbbbcccc\n"));
    const uint32_t a = 100, b = 200, c = 300;
    MKArrayCP& runs = *doc->charRuns;
    runs.deleteAllEntries();
    runs.insertEntry(&a, 0, 0);
    runs.insertEntry(&b, 1, kMainStart + 4);
    runs.insertEntry(&c, 2, kMainStart + 8);
    auto runList = [&] {
        std::vector<std::pair<int32_t, uint32_t>> list;
        for (uint64_t i = 0; i < runs.count(); ++i) {
            uint32_t v = 0;
            runs.getEntry(&v, i);
            list.emplace_back(runs.cpAtIndex(i), v);
        }
        return list;
    };
    // Text inserted at the start of a run takes the run before it.
    ASSERT_TRUE(insert(doc.get(), kMainStart + 4, QStringLiteral("xx")));
    // b's run moves from +4 to +6 and c's from +8 to +10, while a's run absorbs the "xx".
    EXPECT_EQ(runList(), (std::vector<std::pair<int32_t, uint32_t>>{
                             {0, a}, {kMainStart + 6, b}, {kMainStart + 10, c}}));
    // Deleting across a run boundary drops the runs that began inside.
    ASSERT_TRUE(
        ReplaceRangeSimple({doc.get(), kMainStart + 2, kMainStart + 11}, nullptr, nullptr, 0));
    // b's run lay wholly inside [+2, +11) and is dropped. c's run began inside but reaches past
    // the limit, so it now starts at +2.
    EXPECT_EQ(runList(), (std::vector<std::pair<int32_t, uint32_t>>{{0, a}, {kMainStart + 2, c}}));
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(ReplaceSimple, EmptyRangeAtTheInsertionPointFollowsOnlyWithFlag4) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdef\n"));
    const uint32_t at = kMainStart + 2;
    DocRange plain{doc.get(), at, at};
    DocRange follows{doc.get(), at, at};
    DocRange before{doc.get(), kMainStart, at}; // limit at a deleted range's start
    DocRange after{doc.get(), at + 3, at + 4};
    RegisterLiveRange(&plain, 0);
    RegisterLiveRange(&follows, kLiveRangeStartFollowsInsert);
    RegisterLiveRange(&before, 0);
    ASSERT_TRUE(insert(doc.get(), at, QStringLiteral("XYZ")));
    // A plain empty range at the insertion point grows to cover the three inserted units, whereas
    // the flagged one moves past them.
    EXPECT_EQ(plain.start, at);
    EXPECT_EQ(plain.limit, at + 3);
    EXPECT_EQ(follows.start, at + 3);
    EXPECT_EQ(follows.limit, at + 3);
    EXPECT_EQ(before.limit, at + 3); // a pure insertion at its limit lands inside it

    RegisterLiveRange(&after, 0);
    // The same registered object is reset, so the deletion below moves it.
    before = {doc.get(), kMainStart, at};
    ASSERT_TRUE(ReplaceRangeSimple({doc.get(), at, at + 3}, nullptr, nullptr, 0));
    EXPECT_EQ(before.limit, at); // unchanged: its limit is the deleted range's start
    EXPECT_EQ(after.start, at);  // its start was the deleted range's limit
    // after shifts back by the three deleted units, keeping its length of 1.
    EXPECT_EQ(after.limit, at + 1);
}

TEST_F(ReplaceSimple, EveryRegisteredRangeMovesHoweverMany) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdefghijklmnop\n"));
    std::vector<DocRange> nested(9);
    for (uint32_t i = 0; i < nested.size(); ++i) {
        nested[i] = {doc.get(), kMainStart + 1 + i, kMainStart + 16 - i};
        RegisterLiveRange(&nested[i], 0);
    }
    ASSERT_TRUE(insert(doc.get(), kMainStart, QStringLiteral("12345")));
    for (uint32_t i = 0; i < nested.size(); ++i) {
        // All nine nested ranges move by the five inserted units.
        EXPECT_EQ(nested[i].start, kMainStart + 6 + i) << i;
        EXPECT_EQ(nested[i].limit, kMainStart + 21 - i) << i;
    }
}

TEST_F(ReplaceSimple, NestedDeferralReleasesOnceAtTheLastClose) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdef\n"));
    QObject window;
    doc->window = &window;
    OpenDeferral();
    OpenDeferral();
    OpenDeferral();
    ASSERT_TRUE(insert(doc.get(), kMainStart, QStringLiteral("x")));
    // The insertion under deferral accumulates its changed range here, registered as a live range
    // while deferral is open.
    const DocRange* accumulated = &DeferredRange();
    ASSERT_EQ(accumulated->doc, doc.get());
    ASSERT_TRUE(IsLiveRangeRegistered(accumulated));
    UndeferDisplay();
    UndeferDisplay();
    EXPECT_TRUE(IsLiveRangeRegistered(accumulated));
    EXPECT_EQ(DeferralLevel(), 1u);
    // Only the third close matches the three opens and releases the accumulated range.
    UndeferDisplay();
    EXPECT_FALSE(IsLiveRangeRegistered(accumulated));
    EXPECT_EQ(DeferralLevel(), 0u);
    // An extra close leaves the level at 0 instead of going below it.
    UndeferDisplay();
    EXPECT_EQ(DeferralLevel(), 0u);
    doc->window = nullptr;
}
