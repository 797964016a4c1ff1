// Deleting, copying over and unwrapping ranges that cut a table: the
// document keeps its tables whole (rows inside tables, every table with a
// row) and the text outside the edited range stays as it was.
#include "DocInvariants.h"
#include "document/DocumentValidation.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "text/TextStore.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

class TableEdits : public EngineFixture {};

// "Before\n", then a table of two columns with the rows ab|cd and ef|gh
// (with `oneRow`, only the first), then "after".
struct TableDoc {
    KorvelDocPtr doc;
    uint32_t t = 0; // the table's first cp
};

TableDoc tableDoc(bool oneRow = false) {
    using namespace std::string_view_literals;
    const std::u16string_view rows = oneRow ? u"\u0000\u0000ab\u0001cd\u0001\u0001after"sv
                                            : u"\u0000\u0000ab\u0001cd\u0001\u0000ef\u0001gh"
                                              u"\u0001\u0001after"sv;
    const QString text = QStringLiteral("Before\n") +
                         QString::fromUtf16(rows.data(), static_cast<qsizetype>(rows.size()));
    const uint32_t t = kMainStart + 7;
    std::vector<TestMarker> markers{{t, kTableKnot, kFirstKink}};
    for (uint32_t row = 0; row < (oneRow ? 1u : 2u); ++row) {
        markers.push_back({t + 1 + 7 * row, kRowKnot, kFirstKink});
        markers.push_back({t + 4 + 7 * row, kRowKnot, kMiddleKink});
        markers.push_back({t + 7 + 7 * row, kRowKnot, kLastKink});
    }
    markers.push_back({t + (oneRow ? 8u : 15u), kTableKnot, kLastKink});
    TableDoc made{MakeDocument(text, markers), t};
    PropertyRecord record;
    SetBaseProperties(kTableGroup, &record);
    record.body.table.cols = 2;
    SetPropsOnKink(made.doc.get(), KnotIndexAtCp(made.doc.get(), t),
                   IndexForProperties(made.doc.get(), record));
    return made;
}

// "Before\n", then a table of two columns whose rows read ab|(a table of
// one row xy|zw) and ef|gh, then "after".
TableDoc nestedTableDoc() {
    using namespace std::string_view_literals;
    const std::u16string_view rows = u"\u0000\u0000ab\u0001\u0000\u0000xy\u0001zw\u0001\u0001"
                                     u"\u0001\u0000ef\u0001gh\u0001\u0001after"sv;
    const QString text = QStringLiteral("Before\n") +
                         QString::fromUtf16(rows.data(), static_cast<qsizetype>(rows.size()));
    const uint32_t t = kMainStart + 7;
    const std::vector<TestMarker> markers{
        {t, kTableKnot, kFirstKink},       {t + 1, kRowKnot, kFirstKink},
        {t + 4, kRowKnot, kMiddleKink},    {t + 5, kTableKnot, kFirstKink},
        {t + 6, kRowKnot, kFirstKink},     {t + 9, kRowKnot, kMiddleKink},
        {t + 12, kRowKnot, kLastKink},     {t + 13, kTableKnot, kLastKink},
        {t + 14, kRowKnot, kLastKink},     {t + 15, kRowKnot, kFirstKink},
        {t + 18, kRowKnot, kMiddleKink},   {t + 21, kRowKnot, kLastKink},
        {t + 22, kTableKnot, kLastKink}};
    TableDoc made{MakeDocument(text, markers), t};
    PropertyRecord record;
    SetBaseProperties(kTableGroup, &record);
    record.body.table.cols = 2;
    const uint32_t index = IndexForProperties(made.doc.get(), record);
    for (const uint32_t table : {t, t + 5})
        SetPropsOnKink(made.doc.get(), KnotIndexAtCp(made.doc.get(), table), index);
    return made;
}

// "Before\n", then `shape` with { } for a table's markers (of two columns),
// [ | ] for a row's, < for a lone first marker of a link (what an edit of
// the raw text may leave), then "after".
TableDoc shapedDoc(std::string_view shape) {
    QString text = QStringLiteral("Before\n");
    const uint32_t t = kMainStart + 7;
    std::vector<TestMarker> markers;
    std::vector<uint32_t> tables;
    for (size_t i = 0; i < shape.size(); ++i) {
        const uint32_t cp = t + uint32_t(i);
        const char c = shape[i];
        const bool first = c == '{' || c == '[' || c == '<';
        text += first ? QChar(0x0000) : std::string_view("}|]").find(c) != std::string_view::npos
                                            ? QChar(0x0001)
                                            : QChar(c);
        switch (c) {
        case '{': markers.push_back({cp, kTableKnot, kFirstKink}), tables.push_back(cp); break;
        case '}': markers.push_back({cp, kTableKnot, kLastKink}); break;
        case '[': markers.push_back({cp, kRowKnot, kFirstKink}); break;
        case '|': markers.push_back({cp, kRowKnot, kMiddleKink}); break;
        case ']': markers.push_back({cp, kRowKnot, kLastKink}); break;
        case '<': markers.push_back({cp, kLinkKnot, kFirstKink}); break;
        default: break;
        }
    }
    text += QStringLiteral("after");
    TableDoc made{MakeDocument(text, markers), t};
    PropertyRecord record;
    SetBaseProperties(kTableGroup, &record);
    record.body.table.cols = 2;
    const uint32_t index = IndexForProperties(made.doc.get(), record);
    for (const uint32_t table : tables)
        SetPropsOnKink(made.doc.get(), KnotIndexAtCp(made.doc.get(), table), index);
    return made;
}

// The main text with the table's and rows' markers shown as [ | ] and the
// table's as { }.
std::string shown(KorvelDoc* doc) {
    std::string out;
    const QString text = DocumentText(doc);
    for (uint32_t cp = kMainStart; cp + 1 < uint32_t(text.size()); ++cp) {
        const uint32_t index = KnotIndexAtCp(doc, cp);
        if (IsNone(index)) {
            out += text.at(cp) == QChar(0x000A) ? '/' : char(text.at(cp).unicode());
            continue;
        }
        const KnotEntry& entry = KnotEntryAt(doc, index);
        if (entry.type == kTableKnot)
            out += entry.kink == kFirstKink ? '{' : '}';
        else if (entry.type == kRowKnot)
            out += entry.kink == kFirstKink ? '[' : entry.kink == kMiddleKink ? '|' : ']';
        else if (entry.type == kLinkKnot && entry.kink == kFirstKink)
            out += '<';
        else
            out += '?';
    }
    return out;
}

} // namespace

// Before the fix a deletion from the text before a table into its first
// cell took the table's and the row's first markers and left the rows
// outside any table; one from the last cell into the text after took the
// table's end marker.
TEST_F(TableEdits, DeletingARangeThatCutsATableEmptiesTheCellsItCoversAndKeepsTheTable) {
    struct Case {
        uint32_t from; // relative to the table's first cp
        uint32_t to;
        const char* result;
    };
    // The table reads {[ab|cd][ef|gh]}; a cell's last unit and the line feed
    // before the table stay, as for any deletion that ends at a row's or a
    // table's marker.
    const Case cases[] = {
        {uint32_t(-3), 3, "Befo/{[b|cd][ef|gh]}after"},   // into the first cell
        {uint32_t(-1), 6, "Before/{[b|d][ef|gh]}after"},  // over the first cell's end
        {13, 18, "Before/{[ab|cd][ef|gh]}ter"},           // from the last cell out
        {6, 10, "Before/{[ab|cd][f|gh]}after"},           // from one row into the next
        {10, 15, "Before/{[ab|cd][ef|h]}after"},          // up to the table's end marker
        {uint32_t(-2), 19, "Beforer"},                    // around all of it: the table goes
    };
    for (const Case& c : cases) {
        TableDoc made = tableDoc();
        KorvelDoc* doc = made.doc.get();
        const QString before = DocumentText(doc);
        DocRange range{doc, made.t + c.from, made.t + c.to};
        ReplaceRangeCore(&range, nullptr, false);
        const std::string at = std::to_string(int(c.from)) + ".." + std::to_string(c.to);
        EXPECT_EQ(DocumentFault(doc), "") << at;
        EXPECT_TRUE(DocumentIsSound(doc)) << at;
        EXPECT_EQ(shown(doc), c.result) << at;
        const QString after = DocumentText(doc);
        EXPECT_EQ(after.left(made.t + c.from), before.left(made.t + c.from)) << at;
        EXPECT_EQ(after.right(before.size() - (made.t + c.to)),
                  before.right(before.size() - (made.t + c.to)))
            << at;
    }
}

// Before the fix a copy of the same document's text whose source or target
// cut a table's markers left rows outside tables or a table end that closed
// nothing.
TEST_F(TableEdits, CopyingWithinADocumentOverPartsOfATableKeepsTablesWhole) {
    struct Case {
        uint32_t sourceFrom; // relative to the table's first cp
        uint32_t sourceTo;
        uint32_t targetFrom;
        uint32_t targetTo;
    };
    const Case cases[] = {
        {uint32_t(-4), 3, 20, 20}, // the table's start into the text after it
        {13, 20, 2, 2},            // the table's end into a cell
        {5, 12, uint32_t(-1), 1},  // cells over the table's first markers
        {0, 16, 14, 17},           // the whole table over its own end
        {2, 5, 15, 16},            // a cell over the table's end marker
    };
    for (const Case& c : cases) {
        TableDoc made = tableDoc();
        KorvelDoc* doc = made.doc.get();
        const DocRange source{doc, made.t + c.sourceFrom, made.t + c.sourceTo};
        DocRange target{doc, made.t + c.targetFrom, made.t + c.targetTo};
        ReplaceRangeCore(&target, &source, false);
        EXPECT_EQ(DocumentFault(doc), "")
            << c.sourceFrom << ".." << c.sourceTo << " to " << c.targetFrom << ": " << shown(doc);
        EXPECT_TRUE(DocumentIsSound(doc)) << shown(doc);
        EXPECT_GE(doc->tableStarts->count(), 1u) << shown(doc);
    }
}

// Before the fix unwrapping a row left its text directly in the table, or a
// table without rows.
TEST_F(TableEdits, UnwrappingARowJoinsItsTextToTheNextRowOrTheOneBefore) {
    struct Case {
        int shape; // 0 two rows, 1 one row, 2 a table of one row in a cell
        uint32_t at; // a cp inside the row, relative to the table's first cp
        const char* result;
    };
    const Case cases[] = {
        {0, 2, "Before/{[abcdef|gh]}after"},
        {0, 9, "Before/{[ab|cdefgh]}after"},
        {1, 2, "Before/abcdafter"},
        {2, 7, "Before/{[ab|xyzw][ef|gh]}after"},
    };
    for (const Case& c : cases) {
        TableDoc made = c.shape == 2 ? nestedTableDoc() : tableDoc(c.shape == 1);
        KorvelDoc* doc = made.doc.get();
        KnotRecord row;
        FetchKnot(doc, made.t + c.at, &row, kRowKnot);
        ASSERT_TRUE(KnotFound(row));
        DeleteKnot(&row);
        EXPECT_EQ(DocumentFault(doc), "") << c.at;
        EXPECT_TRUE(DocumentIsSound(doc)) << c.at;
        EXPECT_EQ(shown(doc), c.result) << c.at;
    }
}

// Before the fix a link wrapped around a range from the text before a table
// into a cell (or from a cell out of the table) had its end marker inside
// the cell and its first outside it.
TEST_F(TableEdits, AKnotWrappedAcrossATableEdgeEndsBeforeIt) {
    struct Case {
        uint32_t from; // relative to the table's first cp
        uint32_t to;
        const char* result;
    };
    const Case cases[] = {
        {uint32_t(-3), 3, "Befo<re/>{[ab|cd][ef|gh]}after"},  // into the first cell
        {2, 6, "Before/{[<ab>|cd][ef|gh]}after"},             // over a cell's edge
        {12, 19, "Before/{[ab|cd][ef|<gh>]}after"},           // from the last cell out
        {uint32_t(-2), 19, "Befor<e/{[ab|cd][ef|gh]}aft>er"}, // around the whole table
    };
    for (const Case& c : cases) {
        TableDoc made = tableDoc();
        KorvelDoc* doc = made.doc.get();
        ASSERT_TRUE(InsertKnotCore({doc, made.t + c.from, made.t + c.to}, kLinkKnot, 0, 0, nullptr,
                                   0, nullptr, kWrapRange));
        std::string text = shown(doc);
        // The link shows as < and > around its text; its middle marker goes.
        const size_t open = text.find('<');
        const size_t middle = text.find('?', open + 1);
        const size_t close = text.find('?', middle + 1);
        ASSERT_NE(close, std::string::npos) << text;
        text[close] = '>';
        text.erase(middle, 1);
        EXPECT_EQ(text, c.result) << int(c.from) << ".." << c.to;
        EXPECT_EQ(DocumentFault(doc), "");
        EXPECT_TRUE(DocumentIsSound(doc));
    }
}

// Documents that earlier edits left in odd but sound shapes (text directly
// in a table, a link's lone first marker in a row): before the fix
// deleting the rows and the table's end, or copying a row's end and the
// table's, left a table open or markers that closed nothing.
TEST_F(TableEdits, EditsOfOddlyShapedTablesKeepThemWhole) {
    struct Case {
        const char* shape;
        uint32_t sourceFrom; // relative to the table's first cp; a deletion without a source
        uint32_t sourceTo;
        uint32_t targetFrom;
        uint32_t targetTo;
        const char* result;
    };
    const Case cases[] = {
        {"{ b[][]}", 0, 0, 3, 8, "Before/{ b[]}after"},
        {"{<[]}", 3, 5, 3, 3, "Before/{<[/]}after"},
    };
    for (const Case& c : cases) {
        TableDoc made = shapedDoc(c.shape);
        KorvelDoc* doc = made.doc.get();
        ASSERT_EQ(DocumentFault(doc), "") << c.shape;
        DocRange target{doc, made.t + c.targetFrom, made.t + c.targetTo};
        if (c.sourceTo > c.sourceFrom) {
            const DocRange source{doc, made.t + c.sourceFrom, made.t + c.sourceTo};
            ReplaceRangeCore(&target, &source, false);
        } else {
            ReplaceRangeCore(&target, nullptr, false);
        }
        EXPECT_EQ(DocumentFault(doc), "") << c.shape;
        EXPECT_TRUE(DocumentIsSound(doc)) << c.shape;
        EXPECT_EQ(shown(doc), c.result) << c.shape;
    }
}
