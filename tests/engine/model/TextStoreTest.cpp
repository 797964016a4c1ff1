/*
 * Checks how document text is read: raw pointers into the storage blocks, bounded fetches with and
 * without a pane, clamping of out-of-range cps, and the forward and backward visible walks that
 * hand the text to a callback one piece at a time. Each test builds a document with NewKorvelDoc
 * or MakeDocument, reads it back and compares units, counts or pieces. The visible walks pass each
 * piece together with the knot record that came with it, if any. They also register their range in
 * the live-range list only while they run.
 */
#include "text/TextStore.h"
#include "EngineDocs.h"
#include "text/LiveRanges.h"

#include <gtest/gtest.h>

TEST(TextStoreTest, PointersAtTheEndsOfANewDocument) {
    // A new document from kPrefDoc has a first piece of 16 units: a zero unit first and a newline
    // as its last unit, index 15.
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    uint32_t pieceEnd = 0;
    const char16_t* first = DocumentTextPtr(doc.get(), 0, &pieceEnd);
    EXPECT_EQ(*first, 0x0000);
    EXPECT_EQ(pieceEnd, 16u);
    EXPECT_EQ(first, doc->blocks[0].get());
    // Asking for cp 16, the piece's end, gives first + 15, the piece's last unit, rather than a
    // pointer one past it.
    const char16_t* past = DocumentTextPtr(doc.get(), 16, &pieceEnd);
    EXPECT_EQ(past, first + 15);
    EXPECT_EQ(*past, 0x000A);
    // pieceStart is seeded with 99 so that the check proves the backward call writes it; cp 7 lies
    // in the first piece, so the start is 0 and the pointer is first + 7.
    uint32_t pieceStart = 99;
    EXPECT_EQ(DocumentTextPtrBackward(doc.get(), 7, &pieceStart), first + 7);
    EXPECT_EQ(pieceStart, 0u);
}

TEST(TextStoreTest, FetchTextWithAPaneStopsAtTheParagraphEnd) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("abcdefghi\nnext one\n"));
    ASSERT_TRUE(doc);
    char16_t buffer[100] = {};
    uint32_t count = 100;
    // count is in and out: the buffer's capacity goes in and the units written come out. With a
    // pane the fetch stops after the paragraph's newline, so 9 letters plus the newline give 10,
    // though the buffer holds 100.
    FetchText(doc.get(), CurrentPane(doc.get()), kMainStart, kNone, buffer, &count);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(buffer), count),
              QStringLiteral("abcdefghi\n"));
    count = 100;
    // With no pane and kNone as the limit, the fetch runs on to the end of the whole text,
    // totalLength - kMainStart units.
    FetchText(doc.get(), nullptr, kMainStart, kNone, buffer, &count);
    EXPECT_EQ(count, static_cast<uint32_t>(doc->totalLength) - kMainStart);
}

TEST(TextStoreTest, ReadsClampTheirCpsToTheText) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("hello\n"));
    ASSERT_TRUE(doc);
    const auto total = static_cast<uint32_t>(doc->totalLength);
    // Reversed or empty ranges give an empty string, and a limit past the end is cut back. From
    // the 'o' to 100000 gives the 'o', its newline and one more newline that the document holds
    // after the text. A start at or past the end, or kNone, also gives an empty string; each
    // result is present and non-null.
    const struct {
        uint32_t start;
        uint32_t limit;
        const char* text;
    } cases[] = {
        {kMainStart, kMainStart, ""},
        {kMainStart + 3, kMainStart, ""},
        {kMainStart, kMainStart + 5, "hello"},
        {kMainStart + 4, 100000, "o\n\n"},
        {total, total + 10, ""},
        {kNone, 3, ""},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = RawTextString(doc.get(), c.start, c.limit);
        ASSERT_TRUE(text.has_value()) << c.start << " " << c.limit;
        EXPECT_FALSE(text->isNull()) << c.start << " " << c.limit;
        EXPECT_EQ(*text, QString::fromLatin1(c.text)) << c.start << " " << c.limit;
    }
    // A fetch that starts past the end of the text writes nothing and sets count to 0.
    char16_t buffer[8] = {};
    uint32_t count = 8;
    FetchText(doc.get(), nullptr, total + 5, total + 50, buffer, &count);
    EXPECT_EQ(count, 0u);
}

namespace {

// One piece handed over by the visible walk: its text and the type of the knot delivered with it.
struct Delivered {
    QString text;
    uint32_t knotType; // 0 for plain text
};

std::vector<Delivered> visiblePieces(KorvelDoc* doc, DocRange range) {
    std::vector<Delivered> pieces;
    FetchVisibleText(range, CurrentPane(doc),
                     [&](const DocRange& piece, Pane*, const KnotRecord* knot) {
                         // value() is used unchecked because every delivered piece lies inside the
                         // text; returning true keeps the walk going.
                         pieces.push_back({RawTextString(doc, piece.start, piece.limit).value(),
                                           knot ? knot->entry.type : 0u});
                         return true;
                     });
    return pieces;
}

} // namespace

// The picture marker sits on the zero unit, so the walk splits the text around it: "ab", the lone
// zero with kPictureKnot, then "cd\n". The range 1 to 3 delivers no piece at all.
TEST(TextStoreTest, VisibleWalkDeliversAPictureAsItsOwnPiece) {
    const QString text = QStringLiteral("ab") + QChar(0) + "cd\n";
    KorvelDocPtr doc = MakeDocument(text, {{16, kPictureKnot, kSingleKink}});
    ASSERT_TRUE(doc);
    const std::vector<Delivered> pieces =
        visiblePieces(doc.get(), {doc.get(), 0, static_cast<uint32_t>(doc->userLength)});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text, QStringLiteral("ab"));
    EXPECT_EQ(pieces[0].knotType, 0u);
    EXPECT_EQ(pieces[1].text, QString(QChar(0)));
    EXPECT_EQ(pieces[1].knotType, kPictureKnot);
    EXPECT_EQ(pieces[2].text, QStringLiteral("cd\n"));
    EXPECT_TRUE(visiblePieces(doc.get(), {doc.get(), 1, 3}).empty());
}

TEST(TextStoreTest, VisibleWalksRegisterTheirRangeWhileTheyRun) {
    // The registry is emptied first so that the largest slot count seen inside the callback
    // belongs to this walk alone. Each walk, forward and backward, shows exactly one slot, and
    // none is left afterwards.
    ResetLiveRanges();
    KorvelDocPtr doc = MakeDocument(QStringLiteral("one\ntwo\n"));
    ASSERT_TRUE(doc);
    size_t registered = 0;
    const auto count = [&](const DocRange&, Pane*, const KnotRecord*) {
        registered = std::max(registered, LiveRangeSlots().size());
        return true;
    };
    FetchVisibleText({doc.get(), kMainStart, static_cast<uint32_t>(doc->userLength)},
                     CurrentPane(doc.get()), count);
    EXPECT_EQ(registered, 1u);
    registered = 0;
    FetchVisibleTextBackward({doc.get(), kMainStart, static_cast<uint32_t>(doc->userLength)},
                             count);
    EXPECT_EQ(registered, 1u);
    EXPECT_TRUE(LiveRangeSlots().empty());
}

// Pieces come last to first. A picture is still a piece of its own, and a link's first, middle and
// last markers make its whole run, from the first zero to the closing unit, a single piece between
// "a" and "b\n".
TEST(TextStoreTest, BackwardWalkDeliversPiecesFromTheEnd) {
    const QString link =
        QChar(0) + QStringLiteral("target") + QChar(0) + QStringLiteral("shown") + QChar(1);
    const struct {
        QString text;
        std::vector<TestMarker> markers;
        std::vector<QString> pieces;
    } cases[] = {
        {QStringLiteral("ab") + QChar(0) + "cd\nef\n",
         {{16, kPictureKnot, kSingleKink}},
         {QStringLiteral("ef\n"), QStringLiteral("cd\n"), QString(QChar(0)), QStringLiteral("ab")}},
        {QStringLiteral("a") + link + "b\n",
         {{15, kLinkKnot, kFirstKink}, {22, kLinkKnot, kMiddleKink}, {28, kLinkKnot, kLastKink}},
         {QStringLiteral("b\n"), link, QStringLiteral("a")}},
    };
    for (const auto& c : cases) {
        KorvelDocPtr doc = MakeDocument(c.text, c.markers);
        ASSERT_TRUE(doc);
        std::vector<QString> pieces;
        FetchVisibleTextBackward(
            {doc.get(), kMainStart, static_cast<uint32_t>(doc->userLength)},
            [&](const DocRange& piece, Pane*, const KnotRecord*) {
                pieces.push_back(RawTextString(doc.get(), piece.start, piece.limit).value());
                return true;
            });
        EXPECT_EQ(pieces, c.pieces) << c.text.size();
    }
}
