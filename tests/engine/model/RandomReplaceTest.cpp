/*
 * Fuzzes the replace, knot-insertion, knot-deletion and property operations with seeded random
 * edits on small documents that hold a bookmark, a link, a list and a variable, and optionally a
 * table. documentWithKnots builds both the edited document and a second one that is only read as a
 * copy source. editAtRandom drives the mixed edits, and a third test copies table pieces between
 * the two documents. After every step, DocumentFault must report nothing and DocumentIsSound must
 * accept the document. Each test runs once per seed, so a failure is reproduced by its seed
 * together with the step printed in the message.
 */
#include "DocInvariants.h"
#include "document/DocumentValidation.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "text/LiveRanges.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

namespace {

// Main text with a bookmark, a link, a list of two paragraphs and a
// variable; with `table`, then a table of two rows of two cells.
KorvelDocPtr documentWithKnots(bool table = false) {
    using namespace std::string_view_literals;
    // Marker units must sit exactly at the code points pushed below. Changing any character before
    // a knot shifts b, l, list and every offset derived from them.
    constexpr std::u16string_view units = u"One two.\n\u0000g1\u0000mark\u0000 and "
                                          u"\u0000http\u0000link\u0000 end.\n"
                                          u"\u0000first\nsecond\n\u0001"
                                          u"var \u0000 here.\nLast line\n"sv;
    // Appended after "Last line\n" only when table is set. The table and row marker offsets below
    // are found from the position of "ab" in this text.
    constexpr std::u16string_view tableUnits =
        u"\u0000\u0000ab\u0001cd\u0001\u0000ef\u0001gh\u0001\u0001after\n"sv;
    QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    if (table)
        text += QString::fromUtf16(tableUnits.data(), static_cast<qsizetype>(tableUnits.size()));
    std::vector<TestMarker> markers;
    // "One two.\n" is 9 units, so the bookmark opens at kMainStart + 9. Its middle kink follows
    // "\0g1" at b + 3, and its last kink follows "mark" at b + 8.
    const uint32_t b = kMainStart + 9;
    markers.push_back({b, kBookmarkKnot, kFirstKink});
    markers.push_back({b + 3, kBookmarkKnot, kMiddleKink});
    markers.push_back({b + 8, kBookmarkKnot, kLastKink});
    // The bookmark spans 9 units and " and " adds 5, so the link opens at b + 14. Its middle kink
    // follows "\0http" at l + 5, and its last follows "link" at l + 10.
    const uint32_t l = b + 14;
    markers.push_back({l, kLinkKnot, kFirstKink});
    markers.push_back({l + 5, kLinkKnot, kMiddleKink});
    markers.push_back({l + 10, kLinkKnot, kLastKink});
    // The 11-unit link plus " end.\n" puts the list at l + 17. "\0first\nsecond\n" is 14 units, so
    // the list closes at list + 14. After "var " comes the variable at list + 19.
    const uint32_t list = l + 17;
    markers.push_back({list, kListKnot, kFirstKink});
    markers.push_back({list + 14, kListKnot, kLastKink});
    markers.push_back({list + 19, kVariableKnot, kSingleKink});
    if (table) {
        // The table's opening marker is two units before "ab", and the first row's marker sits at
        // t + 1. Each row takes 7 units ("\0ab\1cd\1"), so the second row opens at t + 8 and the
        // table closes at t + 15.
        const uint32_t t = kMainStart + uint32_t(text.indexOf(QStringLiteral("ab"))) - 2;
        markers.push_back({t, kTableKnot, kFirstKink});
        for (const uint32_t row : {t + 1, t + 8}) {
            markers.push_back({row, kRowKnot, kFirstKink});
            markers.push_back({row + 3, kRowKnot, kMiddleKink});
            markers.push_back({row + 6, kRowKnot, kLastKink});
        }
        markers.push_back({t + 15, kTableKnot, kLastKink});
    }
    KorvelDocPtr doc = MakeDocument(text, markers);
    const uint32_t zero = 0;
    // Guid entry value 0 ties GUID string "g1" to bookmark 0, the only bookmark in the text.
    doc->bookmarkGuids->addEntry(&zero, QStringLiteral("g1"));
    // The picture that picture knots inserted at random show.
    PictureEntry picture;
    // Picture knots are inserted with index 0 by the random edits, so this one entry must exist.
    picture.image = QImage(4, 4, QImage::Format_RGB32);
    doc->pictures.push_back(picture);
    if (table) {
        PropertyRecord record;
        // The table's first kink gets a record declaring two columns, matching the two cells in
        // each row; DocumentIsSound checks rows against this count.
        SetBaseProperties(kTableGroup, &record);
        record.body.table.cols = 2;
        const uint32_t index = IndexForProperties(doc.get(), record);
        SetPropsOnKink(doc.get(), KnotIndexAtCp(doc.get(), doc->tableStarts->cpAtIndex(0)), index);
    }
    return doc;
}

class RandomReplace : public EngineFixture {};

} // namespace

class RandomReplaceSeeds : public RandomReplace, public ::testing::WithParamInterface<uint32_t> {};

namespace {

// Thousands of random edits of every kind on a document (with `tables`,
// one holding a table, copying from another that holds one too); after
// each the document keeps every structural promise.
void editAtRandom(uint32_t seed, bool tables) {
    KorvelDocPtr doc = documentWithKnots(tables);
    KorvelDocPtr other = documentWithKnots(tables);
    ASSERT_EQ(DocumentFault(doc.get()), "");
    std::mt19937 random(seed);
    // Yields a value in [0, n); n == 0 returns 0 instead of taking a modulo by zero.
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    // start is drawn from [kMainStart, userLength) and limit is clamped to userLength. For
    // example, with userLength 60 and maxLength 3, start 59 can give limit 59 or 60 but never 62.
    auto someRange = [&](KorvelDoc* d, uint32_t maxLength) {
        const auto user = static_cast<uint32_t>(d->userLength);
        const uint32_t start = kMainStart + below(user - kMainStart);
        return DocRange{d, start, std::min(user, start + below(maxLength + 1))};
    };
    // The newline creates and merges paragraphs, and the curly quote exercises quote handling on
    // insertion.
    const QString alphabet = QStringLiteral("abc xyz\n.\u2019");
    int applied = 0;
    constexpr int kSteps = 4000;
    for (int step = 0; step < kSteps; ++step) {
        bool ok = false;
        // Nine operations: 0 and 1 both insert text, so typing is twice as likely as the others,
        // and 6 falls through to the paragraph-alignment default.
        const uint32_t operation = below(9);
        switch (operation) {
        case 7: {
            const uint32_t types[] = {kLinkKnot, kBookmarkKnot, kTagKnot, kPictureKnot};
            const DocRange range = someRange(doc.get(), 10);
            // A coin flip chooses between wrapping the whole range in the new knot and inserting
            // it at the range's start.
            ok = InsertKnotCore(range, types[below(4)], 0, 0, nullptr, 0, nullptr,
                                below(2) ? kWrapRange : kInsertAtPoint);
            break;
        }
        case 8: {
            KnotRecord record;
            // maxLength 0 makes the range empty, so only a random start cp is probed for a knot.
            FetchKnot(doc.get(), someRange(doc.get(), 0).start, &record, 0);
            // Chapter knots are never deleted, so each step leaves the chapter structure in place.
            if (KnotFound(record) && record.entry.type != kChapterKnot) {
                DeleteKnot(&record);
                ok = true;
            }
            break;
        }
        case 0:
        case 1: {
            QString text;
            for (uint32_t n = 1 + below(12); n > 0; --n)
                text += alphabet.at(below(static_cast<uint32_t>(alphabet.size())));
            // The simple replacement leaves knots to its callers, which never
            // hand it a table's or a row's marker.
            DocRange at = someRange(doc.get(), 3);
            // The limit is cut back to the first table or row marker inside the range, so the
            // range never covers one.
            for (uint32_t cp = at.start; cp < at.limit; ++cp) {
                const uint32_t index = KnotIndexAtCp(doc.get(), cp);
                const uint32_t type = IsNone(index) ? kNone : KnotEntryAt(doc.get(), index).type;
                if (type == kTableKnot || type == kRowKnot) {
                    at.limit = cp;
                    break;
                }
            }
            ok = ReplaceRangeSimpleWithString(at, nullptr, text);
            break;
        }
        case 2: {
            DocRange range = someRange(doc.get(), 30);
            ok = ReplaceRangeCore(&range, nullptr, false);
            break;
        }
        case 3: {
            const DocRange source = someRange(doc.get(), 40);
            DocRange target = someRange(doc.get(), 5);
            // Source and target lie in the same document, so the copy may overlap or land inside
            // its own source.
            ok = ReplaceRangeCore(&target, &source, false);
            break;
        }
        case 4: {
            const DocRange source = someRange(other.get(), 40);
            DocRange target = someRange(doc.get(), 5);
            ok = ReplaceRangeCore(&target, &source, false);
            break;
        }
        case 5: {
            PropertyRecord record{};
            // Starting from the record at kMainStart and changing only bold and italic keeps the
            // other character properties valid.
            FetchCharProps(doc.get(), kMainStart, nullptr, &record);
            record.body.chr.bold = static_cast<uint8_t>(below(2));
            record.body.chr.italic = static_cast<uint8_t>(below(2));
            ok = ApplyPropsToRange(someRange(doc.get(), 20), record);
            break;
        }
        default: {
            PropertyRecord record{};
            FetchParaProps(doc.get(), nullptr, kMainStart, nullptr, &record);
            record.body.para.align = below(3);
            ok = ApplyPropsToRange(someRange(doc.get(), 20), record);
            break;
        }
        }
        // Operations may refuse their input. Only successes are counted, and at least half of them
        // must succeed at the end.
        applied += ok ? 1 : 0;
        // Checked after every step, failed ones included: a refused edit must leave the document
        // as consistent as an applied one.
        const std::string fault = DocumentFault(doc.get());
        ASSERT_EQ(fault, "") << "after step " << step << ", operation " << operation;
        // The reader takes it back: no row has more cells than its table columns.
        ASSERT_TRUE(DocumentIsSound(doc.get())) << "after step " << step << ", operation "
                                                << operation;
        // other is only read as a copy source, so it must remain valid throughout.
        ASSERT_EQ(DocumentFault(other.get()), "");
        // Past 20000 units, everything from 2000 to one unit before userLength is deleted. This
        // keeps each step cheap while sparing the final unit.
        if (doc->userLength > 20000) {
            DocRange tail{doc.get(), 2000, static_cast<uint32_t>(doc->userLength) - 1};
            ASSERT_TRUE(ReplaceRangeCore(&tail, nullptr, false));
            ASSERT_EQ(DocumentFault(doc.get()), "");
        }
    }
    EXPECT_GT(applied, kSteps / 2);
    EXPECT_GT(doc->knots->count(), 20u);
    // Every live range registered during the edits must have been released, and no display
    // deferral may be left open.
    EXPECT_EQ(LiveRangeSlots().size(), 0u);
    EXPECT_EQ(DeferralLevel(), 0u);
}

} // namespace

TEST_P(RandomReplaceSeeds, EveryInvariantHoldsAfterEachOfThousandsOfEdits) {
    editAtRandom(GetParam(), false);
}

TEST_P(RandomReplaceSeeds, EveryInvariantHoldsAfterThousandsOfEditsOfDocumentsWithTables) {
    editAtRandom(GetParam(), true);
}

// Pieces of a document with a table (whole tables, whole rows, parts of
// rows and cells) copied into another at random points: rows only ever
// arrive inside a table.
TEST_P(RandomReplaceSeeds, CopiesOfTablePiecesKeepRowsInsideTables) {
    KorvelDocPtr doc = documentWithKnots(true);
    KorvelDocPtr other = documentWithKnots(true);
    ASSERT_EQ(DocumentFault(doc.get()), "");
    std::mt19937 random(GetParam());
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    // other holds exactly one table at this point, and later copies only go into doc, so this
    // start never moves.
    const auto tableStart = static_cast<uint32_t>(other->tableStarts->cpAtIndex(0));
    for (int step = 0; step < 1500; ++step) {
        // Mostly ranges around the table's rows, now and then anywhere.
        const uint32_t start =
            below(4) == 0 ? kMainStart + below(uint32_t(other->userLength) - kMainStart)
                          : tableStart - 2 + below(20);
        const DocRange source{other.get(), start,
                              std::min(uint32_t(other->userLength), start + below(24))};
        const uint32_t at = kMainStart + below(uint32_t(doc->userLength) - kMainStart);
        DocRange target{doc.get(), at, at};
        // The result is ignored: a copy may be refused, but either way doc must stay consistent.
        ReplaceRangeCore(&target, &source, false);
        ASSERT_EQ(DocumentFault(doc.get()), "")
            << "after step " << step << ": [" << source.start << ", " << source.limit
            << ") copied to " << at;
        ASSERT_TRUE(DocumentIsSound(doc.get())) << "after step " << step;
        if (doc->userLength > 20000) {
            DocRange tail{doc.get(), 2000, static_cast<uint32_t>(doc->userLength) - 1};
            ASSERT_TRUE(ReplaceRangeCore(&tail, nullptr, false));
        }
    }
    // At least one copy must have carried a whole table into doc.
    EXPECT_GT(doc->tableStarts->count(), 1u);
    EXPECT_EQ(LiveRangeSlots().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomReplaceSeeds,
                         ::testing::Values(20240105u, 7u, 1234567u, 8u, 51u));
