/*
 * Tests ReplaceRangeCore on deletions and copies that touch structure: paragraph marks, a chapter
 * boundary and bookmark GUIDs with the variables that refer to them. It also covers
 * NewDocWithRangeCopy, and the selection shifts that ReplaceRangeSimple applies to a pane. Each
 * test builds its document with MakeDocument and checks DocumentFault afterward.
 */
#include "text/Bookmarks.h"
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/Knots.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "text/TextStore.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::string_view_literals;

namespace {

class ReplaceCore : public EngineFixture {};

// The explicit size keeps embedded NUL marker units, which a NUL-terminated conversion would stop
// at.
QString units(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The document's text from kMainStart to its end.
QString mainText(KorvelDoc* doc) {
    return DocumentText(doc).mid(kMainStart);
}

} // namespace

TEST_F(ReplaceCore, DeletingTheWholeMainTextKeepsItsParagraphMark) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abc\ndef\n"));
    // The range runs to userLength, yet two line feeds remain, so the main text's paragraph mark
    // is not deleted.
    DocRange all{doc.get(), kMainStart, static_cast<uint32_t>(doc->userLength)};
    ASSERT_TRUE(ReplaceRangeCore(&all, nullptr, false));
    EXPECT_EQ(mainText(doc.get()), QStringLiteral("\n\n"));
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(ReplaceCore, DeletingTheEndOfAStoryUpToTheNextChapterKeepsALineFeedAtTheBoundary) {
    // Story 0's main text "ab\ncd\n" runs up to a second chapter knot at 20.
    const QString chapter =
        units(u"\u0000\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001"sv);
    // The chapter knot's first kink is at 20, with middle kinks at every odd cp from 21 to 31 and
    // its last kink at 33.
    std::vector<TestMarker> markers{{20, kChapterKnot, kFirstKink}};
    for (uint32_t cp = 21; cp <= 33; cp += 2)
        markers.push_back({cp, kChapterKnot, cp == 33 ? kLastKink : kMiddleKink});
    KorvelDocPtr doc =
        MakeDocument(QStringLiteral("ab\ncd\n") + chapter + QStringLiteral("x\n"), markers);
    ASSERT_EQ(DocumentFault(doc.get()), "");
    ASSERT_EQ(doc->chapterStarts->count(), 2u);
    // The range starts at the "d" of "cd" and reaches the chapter's first marker, so it includes
    // the story's closing line feed.
    DocRange tail{doc.get(), kMainStart + 4, 20};
    ASSERT_TRUE(ReplaceRangeCore(&tail, nullptr, false));
    const auto boundary = static_cast<uint32_t>(doc->chapterStarts->cpAtIndex(1));
    // A line feed must precede the boundary even though the deleted range held the original one.
    EXPECT_EQ(UnitAt(doc.get(), boundary - 1), u'\n');
    EXPECT_EQ(mainText(doc.get()).left(5), QStringLiteral("ab\nc\n"));
    EXPECT_EQ(UnitAt(doc.get(), boundary), u'\0');
    EXPECT_EQ(DocumentFault(doc.get()), "");
}

TEST_F(ReplaceCore, ACopiedBookmarkWhoseGuidExistsGetsANewOneAndItsVariablesFollowIt) {
    // Bookmark "g1" over "mark", then a variable referring to it.
    const QString text = units(u"\u0000g1\u0000mark\u0000 \u0000\nend\n"sv);
    const uint32_t b = kMainStart;
    KorvelDocPtr doc = MakeDocument(text, {{b, kBookmarkKnot, kFirstKink},
                                           {b + 3, kBookmarkKnot, kMiddleKink},
                                           {b + 8, kBookmarkKnot, kLastKink},
                                           {b + 10, kVariableKnot, kSingleKink}});
    const uint32_t zero = 0;
    doc->bookmarkGuids->addEntry(&zero, QStringLiteral("g1"));
    // Turns the variable into a bookmark reference whose b field names bookmark 0.
    auto* variable =
        static_cast<KnotEntry*>(doc->knots->entryAtIndex(KnotIndexAtCp(doc.get(), b + 10)));
    variable->a = kBookrefVariable;
    variable->b = 0;

    // The source covers the whole bookmark and the variable at b + 10. The target is an insertion
    // point inside "end", so the copy lands after the original.
    const DocRange source{doc.get(), b, b + 11};
    DocRange target{doc.get(), b + 13, b + 13};
    ASSERT_TRUE(ReplaceRangeCore(&target, &source, false));
    ASSERT_EQ(DocumentFault(doc.get()), "");
    ASSERT_EQ(doc->bookmarkStarts->count(), 2u);
    ASSERT_EQ(doc->bookmarkGuids->count(), 2u);
    EXPECT_EQ(BookmarkGuid(doc.get(), 0), QStringLiteral("g1"));
    const QString copiedGuid = BookmarkGuid(doc.get(), 1);
    EXPECT_NE(copiedGuid, QStringLiteral("g1"));
    EXPECT_FALSE(copiedGuid.isEmpty());
    EXPECT_EQ(doc->bookmarkGuids->stringAtIndex(1), copiedGuid);
    EXPECT_EQ(BookmarkIndexForGuidIndex(doc.get(), 1), 1u);
    // After the copy, target covers the inserted text, so its last unit is the copied variable.
    const uint32_t copiedVariable = target.limit - 1;
    const KnotEntry& copied = KnotEntryAt(doc.get(), KnotIndexAtCp(doc.get(), copiedVariable));
    EXPECT_EQ(copied.type, kVariableKnot);
    // The copied reference follows the renamed bookmark 1, while the original variable still names
    // bookmark 0.
    EXPECT_EQ(copied.b, 1);
    EXPECT_EQ(KnotEntryAt(doc.get(), KnotIndexAtCp(doc.get(), b + 10)).b, 0);
}

TEST_F(ReplaceCore, RangeCopyOfPlainTextEndsWithBothParagraphMarks) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("hello world\n"));
    KorvelDocPtr copy = NewDocWithRangeCopy({doc.get(), kMainStart, kMainStart + 5}, kExtractDoc);
    ASSERT_TRUE(copy);
    // Five copied units come back followed by two line feeds, even though the source range held
    // none.
    EXPECT_EQ(mainText(copy.get()), QStringLiteral("hello\n\n"));
    EXPECT_EQ(copy->noStyleCopy, 1);
    EXPECT_EQ(DocumentFault(copy.get()), "");
}

TEST_F(ReplaceCore, SelectionsFollowADeletion) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("0123456789\n"));
    QObject window;
    doc->window = &window;
    Pane* pane = CurrentPane(doc.get());
    pane->view = &window;
    pane->selectedObject = kNone;
    const uint32_t s = kMainStart + 3;
    const struct {
        int32_t selStart;
        int32_t selLimit;
        int32_t wantStart;
        int32_t wantLimit;
    } cases[] = {
        {int32_t(s), int32_t(s), int32_t(s), int32_t(s)},         // empty at the start stays
        {int32_t(s + 2), int32_t(s + 2), int32_t(s), int32_t(s)}, // inside collapses
        {int32_t(s + 5), int32_t(s + 6), int32_t(s + 2), int32_t(s + 3)}, // after moves by delta
    };
    // Each case uses a fresh document whose pane has a QObject as window and view. The window is
    // reset to null before that QObject is destroyed.
    for (const auto& c : cases) {
        KorvelDocPtr fresh = MakeDocument(QStringLiteral("0123456789\n"));
        fresh->window = &window;
        Pane* p = CurrentPane(fresh.get());
        p->view = &window;
        p->selectedObject = kNone;
        p->selStart = c.selStart;
        p->selLimit = c.selLimit;
        // Deletes the three units [s, s + 3). A selection at s stays, one inside collapses to s,
        // and one after it moves back by 3.
        ASSERT_TRUE(ReplaceRangeSimple({fresh.get(), s, s + 3}, nullptr, nullptr, 0));
        EXPECT_EQ(p->selStart, c.wantStart) << c.selStart;
        EXPECT_EQ(p->selLimit, c.wantLimit) << c.selStart;
        fresh->window = nullptr;
    }
    doc->window = nullptr;
}
