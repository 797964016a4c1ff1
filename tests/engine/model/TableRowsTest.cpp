// The walk over a table's rows: each row once, first to last, ending on the
// table's closing marker, or early where no row starts.
#include "text/TableRows.h"
#include "EngineDocs.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

class TableRowsWalk : public EngineFixture {};

struct Marker {
    uint32_t at; // from the cp where the main text's table begins
    uint32_t type;
    uint32_t kink;
};

// A row of two cells, "ab" and "cd", whose first marker is at `at`.
std::vector<Marker> rowAt(uint32_t at) {
    return {
        {at, kRowKnot, kFirstKink}, {at + 3, kRowKnot, kMiddleKink}, {at + 6, kRowKnot, kLastKink}};
}

TEST_F(TableRowsWalk, GivesEachRowOnceAndEndsOnTheClosingMarkerOrWhereNoRowStarts) {
    using namespace std::string_view_literals;
    const std::u16string_view twoRows = u"\0\0ab\1cd\1\0ab\1cd\1\1after\n"sv;
    const std::u16string_view gap = u"\0\0ab\1cd\1x\0ab\1cd\1\1after\n"sv;
    const std::u16string_view nested = u"\0\0ab\1\0\0ab\1cd\1\1\1\0ab\1cd\1\1after\n"sv;
    std::vector<Marker> twoRowMarkers{{0, kTableKnot, kFirstKink}, {15, kTableKnot, kLastKink}};
    for (const uint32_t at : {1u, 8u})
        for (const Marker& m : rowAt(at))
            twoRowMarkers.push_back(m);
    std::vector<Marker> gapMarkers{{0, kTableKnot, kFirstKink}, {16, kTableKnot, kLastKink}};
    for (const uint32_t at : {1u, 9u})
        for (const Marker& m : rowAt(at))
            gapMarkers.push_back(m);
    // ab | (a table of one row ab|cd), then a row ab|cd.
    const std::vector<Marker> nestedMarkers{
        {0, kTableKnot, kFirstKink}, {1, kRowKnot, kFirstKink},   {4, kRowKnot, kMiddleKink},
        {5, kTableKnot, kFirstKink}, {6, kRowKnot, kFirstKink},   {9, kRowKnot, kMiddleKink},
        {12, kRowKnot, kLastKink},   {13, kTableKnot, kLastKink}, {14, kRowKnot, kLastKink},
        {15, kRowKnot, kFirstKink},  {18, kRowKnot, kMiddleKink}, {21, kRowKnot, kLastKink},
        {22, kTableKnot, kLastKink}};
    // ab | (a table of two rows ab|cd with an x between them).
    const std::u16string_view nestedGap = u"\0\0ab\1\0\0ab\1cd\1x\0ab\1cd\1\1\1\1after\n"sv;
    std::vector<Marker> nestedGapMarkers{{0, kTableKnot, kFirstKink},
                                         {1, kRowKnot, kFirstKink},
                                         {4, kRowKnot, kMiddleKink},
                                         {5, kTableKnot, kFirstKink}};
    for (const uint32_t at : {6u, 14u})
        for (const Marker& m : rowAt(at))
            nestedGapMarkers.push_back(m);
    nestedGapMarkers.insert(
        nestedGapMarkers.end(),
        {{21, kTableKnot, kLastKink}, {22, kRowKnot, kLastKink}, {23, kTableKnot, kLastKink}});
    const struct {
        const char* name;
        std::u16string_view text;
        std::vector<Marker> markers;
        uint32_t tableStart, tableLimit;
        uint32_t from; // 0: from the first row
        std::vector<uint32_t> rows;
        uint32_t end;
    } cases[] = {
        {"every row", twoRows, twoRowMarkers, 0, 16, 0, {1, 8}, 15},
        {"from the second row", twoRows, twoRowMarkers, 0, 16, 8, {8}, 15},
        // A cp inside a row starts no row.
        {"from inside a row", twoRows, twoRowMarkers, 0, 16, 2, {}, 2},
        {"text between rows", gap, gapMarkers, 0, 17, 0, {1}, 8},
        {"the outer table", nested, nestedMarkers, 0, 23, 0, {1, 15}, 22},
        {"the inner table", nested, nestedMarkers, 5, 14, 0, {6}, 13},
        // The cp after the inner table's first row lies in the outer row,
        // which is no row of the inner table.
        {"a gap in a nested table", nestedGap, nestedGapMarkers, 5, 22, 0, {6}, 13},
    };
    for (const auto& c : cases) {
        const uint32_t t = kMainStart + 7;
        std::vector<TestMarker> markers;
        for (const Marker& m : c.markers)
            markers.push_back({t + m.at, m.type, m.kink});
        KorvelDocPtr doc = MakeDocument(
            QStringLiteral("Before\n") +
                QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size())),
            markers);
        ASSERT_TRUE(doc) << c.name;
        const DocRange table{doc.get(), t + c.tableStart, t + c.tableLimit};
        TableRows walk = c.from ? TableRows(table, t + c.from) : TableRows(table);
        std::vector<uint32_t> starts;
        for (KnotRecord row; walk.next(&row);)
            starts.push_back(row.range.start - t);
        EXPECT_EQ(starts, c.rows) << c.name;
        EXPECT_EQ(walk.cp(), t + c.end) << c.name;
        KnotRecord row;
        EXPECT_FALSE(walk.next(&row)) << c.name;
        EXPECT_EQ(walk.cp(), t + c.end) << c.name;
    }
}

} // namespace
