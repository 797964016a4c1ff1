/*
 * Tests NextEditRange, which splits a range into edit pieces that never cut through a knot, plus
 * the visible-cp functions and ShouldShowKnot, around a link and the chapter skeleton of a new
 * document. MakeDocument places the main text at cp 14, right after the chapter knot, which is
 * what the tests expect.
 */
#include "text/EditPieces.h"
#include "EngineDocs.h"
#include "text/TextStore.h"

#include <gtest/gtest.h>

namespace {

// NextEditRange advances work.start past each piece and reports whether more remain. The piece
// from the final call is kept too, and the guard of 100 calls ends the loop if a step ever stops
// advancing.
std::vector<std::pair<uint32_t, uint32_t>> piecesOf(DocRange work, uint32_t mode) {
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    DocRange piece;
    for (int guard = 0; guard < 100 && work.start < work.limit; ++guard) {
        const bool more = NextEditRange(&work, &piece, nullptr, mode, nullptr);
        pieces.emplace_back(piece.start, piece.limit);
        if (!more)
            break;
    }
    return pieces;
}

// "a" link[ "url" | "shown" ] "b\n"
KorvelDocPtr documentWithLink() {
    // Resulting cps: "a" 14, first marker 15, "url" 16–18, middle marker 19, "shown" 20–24, last
    // marker 25, "b" 26, "\n" 27, final mark 28.
    const QString text =
        QStringLiteral("a") + QChar(0) + "url" + QChar(0) + "shown" + QChar(0) + "b\n";
    return MakeDocument(
        text,
        {{15, kLinkKnot, kFirstKink}, {19, kLinkKnot, kMiddleKink}, {25, kLinkKnot, kLastKink}});
}

} // namespace

// For "\n" the text is 16 units and userLength is 15, so the piece is the empty range [14,14). For
// "abc\n", userLength is 18 and the piece ends at 17, so the paragraph mark at 17 stays.
TEST(EditPiecesTest, DeletingTheMainTextKeepsItsLastParagraphMark) {
    for (const QString& main : {QStringLiteral("\n"), QStringLiteral("abc\n")}) {
        KorvelDocPtr doc = MakeDocument(main);
        ASSERT_TRUE(doc);
        const auto userLength = static_cast<uint32_t>(doc->userLength);
        DocRange work{doc.get(), kMainStart, userLength};
        DocRange piece;
        NextEditRange(&work, &piece, nullptr, kDeletePieces, nullptr);
        EXPECT_EQ(piece.start, kMainStart);
        EXPECT_EQ(piece.limit, userLength - 1) << main.size();
    }
}

TEST(EditPiecesTest, ARangeFromALinksFirstMarkerTakesTheWholeLink) {
    KorvelDocPtr doc = documentWithLink();
    ASSERT_TRUE(doc);
    for (const uint32_t mode : {kReplaceAfterFirstPiece, kReadForCopy, kDeletePieces}) {
        // The range starts on the link's first marker but ends inside it at 22. In every mode the
        // piece is widened to the link's limit 26, and work resumes there.
        DocRange work{doc.get(), 15, 22};
        DocRange piece;
        EXPECT_TRUE(NextEditRange(&work, &piece, nullptr, mode, nullptr));
        EXPECT_EQ(piece.start, 15u) << mode;
        EXPECT_EQ(piece.limit, 26u) << mode;
        EXPECT_EQ(work.start, 26u) << mode;
    }
}

TEST(EditPiecesTest, PiecesOutsideKnotsEndAtTheNextKnot) {
    KorvelDocPtr doc = documentWithLink();
    ASSERT_TRUE(doc);
    // [14,15) is "a", [15,26) is the whole link, and [26,28) is "b\n" up to the final mark.
    EXPECT_EQ(piecesOf({doc.get(), 14, 28}, kReadForCopy),
              (std::vector<std::pair<uint32_t, uint32_t>>{{14, 15}, {15, 26}, {26, 28}}));
}

TEST(EditPiecesTest, VisiblePiecesOfANewDocumentSkipTheChapter) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    // The chapter knot covers [0,14), so every non-empty visible piece starts at 14 or later, and
    // the last piece is the final mark [14,15).
    const auto pieces = piecesOf({doc.get(), 0, 15}, kVisiblePieces);
    ASSERT_FALSE(pieces.empty());
    for (const auto& [start, limit] : pieces) {
        if (start < limit) {
            EXPECT_GE(start, 14u) << start << " " << limit;
        }
    }
    EXPECT_EQ(pieces.back(), (std::pair<uint32_t, uint32_t>{14, 15}));
}

TEST(EditPiecesTest, CaretPositionsAroundALink) {
    KorvelDocPtr doc = documentWithLink();
    ASSERT_TRUE(doc);
    const struct {
        uint32_t cp;
        bool forward;
        uint32_t result;
    } cases[] = {{0, true, 14},   {15, true, 15}, {17, true, 26}, {22, false, 14}, {19, false, 15},
                 {25, false, 15}, {26, true, 26}, {27, true, 27}, {28, true, 27},  {3, false, 0}};
    Pane main{};
    main.paneType = kMainPane;
    main.storyIndex = kNone;
    for (const auto& c : cases)
        EXPECT_EQ(VisibleCpCore(doc.get(), &main, c.cp, c.forward, false), c.result)
            << c.cp << " " << c.forward;
}

TEST(EditPiecesTest, FirstVisibleCpStepsOverTheChapter) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    Pane main{};
    main.paneType = kMainPane;
    main.storyIndex = kNone;
    EXPECT_EQ(FirstVisibleCpInPara(doc.get(), &main, 0), 14u);
    EXPECT_EQ(FirstVisibleCpInPara(doc.get(), &main, 14), 14u);
    // With hidden content shown, the chapter's own cp 0 becomes the first visible one.
    main.showHidden = 1;
    EXPECT_EQ(FirstVisibleCpInPara(doc.get(), &main, 0), 0u);
}

TEST(EditPiecesTest, ChaptersAreHiddenWholeAndLinksShowTheirFirstCp) {
    KorvelDocPtr doc = documentWithLink();
    ASSERT_TRUE(doc);
    Pane pane{};
    pane.paneType = kMainPane;
    KnotRecord chapter;
    // Cp 3 lies inside the new document's chapter knot, which is still there in front of the main
    // text.
    FetchKnot(doc.get(), 3, &chapter, 0);
    DocRange out;
    // A hidden chapter reports its whole range [0,14) in out.
    EXPECT_FALSE(ShouldShowKnot(chapter, 3, pane, &out));
    EXPECT_EQ(out.start, 0u);
    EXPECT_EQ(out.limit, 14u);
    KnotRecord link;
    FetchKnot(doc.get(), 15, &link, 0);
    // At the link's first cp the knot shows up to 16; at 21, in the shown text, it reports hidden
    // from 16; at 26, its limit, it is not shown.
    EXPECT_TRUE(ShouldShowKnot(link, 15, pane, &out));
    EXPECT_EQ(out.limit, 16u);
    EXPECT_FALSE(ShouldShowKnot(link, 21, pane, &out));
    EXPECT_EQ(out.start, 16u);
    EXPECT_FALSE(ShouldShowKnot(link, 26, pane, &out));
    pane.showHidden = 1;
    EXPECT_TRUE(ShouldShowKnot(chapter, 3, pane, &out));
}

TEST(EditPiecesTest, AParagraphInsideALinkOrTagHasItsFirstVisibleCpInsideItself) {
    // "a" link[ "u" | "x\ny\nz" ] "b\n", and the same with a tag around
    // "x\ny\nz": the paragraph "y\n" lies wholly inside the knot.
    struct Knot {
        QString text;
        std::vector<TestMarker> markers;
        uint32_t inner; // the paragraph inside the knot
        uint32_t last;  // the paragraph the knot ends in
        uint32_t after; // the knot's limit
    };
    const QString shown = QStringLiteral("x\ny\nz");
    // Link case: "u" 16, "x" 18, "y" 20, "z" 22, last marker 23, so inner 20, last 22, after 24.
    // Tag case: "x" 16, "y" 18, "z" 20, last marker 21, so inner 18, last 20, after 22.
    const Knot knots[] = {
        {QStringLiteral("a") + QChar(0) + "u" + QChar(0) + shown + QChar(0) + "b\n",
         {{15, kLinkKnot, kFirstKink}, {17, kLinkKnot, kMiddleKink}, {23, kLinkKnot, kLastKink}},
         20,
         22,
         24},
        {QStringLiteral("a") + QChar(0) + shown + QChar(0) + "b\n",
         {{15, kTagKnot, kFirstKink}, {21, kTagKnot, kLastKink}},
         18,
         20,
         22},
    };
    for (const Knot& k : knots) {
        KorvelDocPtr doc = MakeDocument(k.text, k.markers);
        ASSERT_TRUE(doc);
        for (const uint32_t type :
             {kPaneType0, kMainPane, kNotesPane, kPaneType3, kDefaultPane, kPaneType6}) {
            Pane pane{};
            pane.paneType = type;
            pane.storyIndex = kNone;
            EXPECT_EQ(FirstVisibleCpInPara(doc.get(), &pane, k.inner), k.inner) << type;
            // The paragraph the knot ends in shows from the knot's limit on.
            const uint32_t last = FirstVisibleCpInPara(doc.get(), &pane, k.last);
            // From kNotesPane on, the paragraph the knot ends in starts being visible at the
            // knot's limit; lower pane types see it from the paragraph's own start.
            EXPECT_EQ(last, type >= kNotesPane ? k.after : k.last) << type;
        }
    }
}
