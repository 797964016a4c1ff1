/*
 * Tests the border geometry functions: SetBorderDisplay turns a row r of n and column c of m into
 * edge codes, ModifyBorderDisplayForKind adjusts those codes for a border kind, and
 * BorderThickness measures the room each side takes in points. Helpers build border properties and
 * edges so each table case runs the same chain, first edges, then room or display codes. The last
 * test checks the name tables indexed by the kind, line and underline constants.
 */
#include "layout/BorderGeometry.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kGeometryPoint = 12700;
// Any line colour other than kNoKolor; only the last room case swaps in kNoKolor.
constexpr Kolor kGeometryBlue = 0x64FF0000;

// Every border built here has kNoKolor as its inner colour and background, so the room measured
// comes from the line, its offset and its thickness.
BorderProps borderOf(uint32_t kind, uint32_t style, int32_t width, int32_t offset,
                     int32_t thick = 0, Kolor color = kGeometryBlue) {
    BorderProps border{};
    border.btype = kind;
    border.bline = style;
    border.bwidth = width;
    border.boff = offset;
    border.bthick = thick;
    border.color = color;
    border.incolor = kNoKolor;
    border.back = kNoKolor;
    return border;
}

// Position codes only, without any adjustment for the kind.
BorderEdges edgesOf(uint32_t kind, uint32_t r, uint32_t n, uint32_t c, uint32_t m) {
    BorderEdges edges{};
    SetBorderDisplay(kind, r, n, c, m, &edges);
    return edges;
}

// Position codes adjusted for the kind.
BorderEdges displayOf(uint32_t kind, uint32_t r, uint32_t n, uint32_t c, uint32_t m) {
    BorderEdges edges = edgesOf(kind, r, n, c, m);
    ModifyBorderDisplayForKind(kind, &edges);
    return edges;
}

} // namespace

TEST(BorderGeometryTest, RoomOfEachLineStyleOnADrawnSide) {
    // Expected rooms in points: the quarter-point single line with offset 2 gives 3, gradient
    // counts its 4-point thickness and not its 10-point width, serrated adds thickness to width (2
    // + 3 = 5), 1.5-point dots give 2, and with no line colour only the 1.5-point offset counts,
    // unrounded.
    const struct {
        const char* name;
        uint32_t style;
        int32_t width;
        int32_t offset;
        int32_t thick;
        Kolor color;
        float room;
    } cases[] = {
        {"single quarter point, offset 2", kBorderLineSingle, 3175, 2 * kGeometryPoint, 0, kGeometryBlue, 3},
        {"double 1.2 points, offset 1", kBorderLineDouble, 15240, kGeometryPoint, 0, kGeometryBlue, 7},
        {"double 1.2 points, offset 0.5", kBorderLineDouble, 15240, kGeometryPoint / 2, 0, kGeometryBlue, 7},
        {"gradient 4 points thick", kBorderLineGradient, 10 * kGeometryPoint, 0, 4 * kGeometryPoint, kGeometryBlue, 4},
        {"serrated adds its thickness", kBorderLineSerrated, 2 * kGeometryPoint, 0, 3 * kGeometryPoint, kGeometryBlue, 5},
        {"dots of 1.5 points round up", kBorderLineDots, 19050, 0, 0, kGeometryBlue, 2},
        {"no line colour: the offset only", kBorderLineSingle, 2 * kGeometryPoint, 19050, 0, kNoKolor,
         1.5f},
    };
    for (const auto& c : cases) {
        const BorderProps border =
            borderOf(kBorderBox, c.style, c.width, c.offset, c.thick, c.color);
        // A lone row and column makes all four sides outer edges, so each side must take the same
        // room.
        const BorderRoom room = BorderThickness(border, edgesOf(kBorderBox, 0, 1, 0, 1));
        EXPECT_FLOAT_EQ(room.left, c.room) << c.name;
        EXPECT_FLOAT_EQ(room.top, c.room) << c.name;
        EXPECT_FLOAT_EQ(room.right, c.room) << c.name;
        EXPECT_FLOAT_EQ(room.bottom, c.room) << c.name;
    }
}

TEST(BorderGeometryTest, SerratedTableBordersMeasureAsSingle) {
    const BorderProps border =
        borderOf(kBorderBoxBetween, kBorderLineSerrated, 2 * kGeometryPoint, 0, 3 * kGeometryPoint);
    // The serrated props that gave 5 under kBorderBox give only the 2-point width here: the
    // 3-point thickness is not added for this table kind.
    EXPECT_FLOAT_EQ(BorderThickness(border, edgesOf(kBorderBoxBetween, 0, 1, 0, 1)).left, 2);
}

TEST(BorderGeometryTest, SidesWithoutABorderTakeNoRoom) {
    // Paragraph kinds as the formatter places them: left and right only in
    // row 1 of 3, right in column 1 of 2, top and bottom in column 1 of 3.
    const struct {
        uint32_t kind;
        uint32_t r, n, c, m;
        BorderRoom room;
    } cases[] = {
        {kBorderRight, 1, 3, 1, 2, {0, 0, 3, 0}},
        {kBorderLeft, 1, 3, 0, 1, {3, 0, 2, 0}}, // the undrawn outer right keeps the offset
        {kBorderTop, 0, 2, 1, 3, {0, 3, 0, 0}},
        {kBorderBottom, 2, 3, 1, 3, {0, 0, 0, 3}},
        {kBorderTopBottom, 0, 1, 1, 3, {0, 3, 0, 3}},
        // A table cell of a box in neither the first nor last row or column.
        {kBorderBox, 2, 4, 2, 4, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The same quarter-point line with offset 2 in every case, so a drawn side expects 3 and
        // an undrawn outer side keeping only the offset expects 2.
        const BorderProps border = borderOf(c.kind, kBorderLineSingle, 3175, 2 * kGeometryPoint);
        const BorderRoom room = BorderThickness(border, edgesOf(c.kind, c.r, c.n, c.c, c.m));
        EXPECT_FLOAT_EQ(room.left, c.room.left) << c.kind;
        EXPECT_FLOAT_EQ(room.top, c.room.top) << c.kind;
        EXPECT_FLOAT_EQ(room.right, c.room.right) << c.kind;
        EXPECT_FLOAT_EQ(room.bottom, c.room.bottom) << c.kind;
    }
}

TEST(BorderGeometryTest, AnUndrawnOuterEdgeKeepsTheOffsetUnlessNoOffset) {
    const BorderProps border = borderOf(kBorderLeft, kBorderLineSingle, kGeometryPoint, 2 * kGeometryPoint);
    BorderEdges edges = edgesOf(kBorderLeft, 0, 1, 0, 1);
    BorderRoom room = BorderThickness(border, edges);
    // One-point line plus the 2-point offset.
    EXPECT_FLOAT_EQ(room.left, 3);
    EXPECT_FLOAT_EQ(room.right, 2);
    EXPECT_FLOAT_EQ(room.top, 2);
    // With noOffset set, top and bottom lose their offset, but the undrawn right still expects 2.
    edges.noOffset = 1;
    room = BorderThickness(border, edges);
    EXPECT_FLOAT_EQ(room.right, 2);
    EXPECT_FLOAT_EQ(room.top, 0);
    EXPECT_FLOAT_EQ(room.bottom, 0);
}

TEST(BorderGeometryTest, PositionCodesOfRowsAndColumns) {
    const struct {
        uint32_t kind;
        uint32_t r, n, c, m;
        // A lone row or column gives 2 on both sides; first, middle and last positions get other
        // codes, and these depend on the kind, as the Row1box+between cases show.
        uint32_t top, bottom, left, right;
    } cases[] = {
        {kBorderBox, 0, 1, 0, 1, 2, 2, 2, 2},
        {kBorderBox, 0, 2, 0, 3, 2, 4, 2, 5},
        {kBorderBox, 1, 3, 1, 3, 4, 3, 5, 3},
        {kBorderBox, 2, 3, 2, 3, 3, 2, 3, 2},
        {kBorderRow1BoxBetween, 0, 3, 0, 2, 2, 4, 2, 3},
        {kBorderRow1BoxBetween, 1, 3, 1, 2, 4, 3, 3, 6},
        {kBorderRow1BoxBetween, 2, 3, 0, 1, 3, 2, 6, 6},
    };
    for (const auto& c : cases) {
        BorderEdges edges{};
        // Preset to 1 so the last check shows SetBorderDisplay clears it.
        edges.noOffset = 1;
        // The return value is checked as the top code; the other sides are read back from edges.
        EXPECT_EQ(SetBorderDisplay(c.kind, c.r, c.n, c.c, c.m, &edges), c.top);
        EXPECT_EQ(edges.bottom, c.bottom) << c.kind << " row " << c.r;
        EXPECT_EQ(edges.left, c.left) << c.kind << " column " << c.c;
        EXPECT_EQ(edges.right, c.right) << c.kind << " column " << c.c;
        EXPECT_EQ(edges.rowCount, c.n);
        EXPECT_EQ(edges.columnCount, c.m);
        EXPECT_EQ(edges.noOffset, 0);
    }
}

TEST(BorderGeometryTest, DisplayCodesForEachKind) {
    const struct {
        uint32_t kind;
        uint32_t r, n, c, m;
        uint32_t top, bottom, left, right;
    } cases[] = {
        // Between: the first of a group draws nothing, the next its top.
        {kBorderBetween, 0, 1, 0, 1, 0, 0, 0, 0},
        {kBorderBetween, 1, 2, 0, 1, 3, 0, 0, 0},
        {kBorderBetween, 1, 3, 1, 3, 3, 1, 3, 1},
        {kBorderBoxBetween, 1, 3, 0, 2, 3, 1, 2, 1},
        {kBorderBoxBetween, 2, 3, 1, 2, 3, 2, 3, 2},
        {kBorderRow1BoxBetween, 0, 1, 0, 1, 2, 2, 2, 2},
        {kBorderRow1BoxBetween, 1, 3, 0, 1, 3, 1, 6, 6},
        {kBorderBoxRow1, 1, 2, 0, 1, 3, 2, 2, 2},
        {kBorderBoxRow1, 0, 2, 0, 1, 2, 1, 2, 2},
        {kBorderBoxRow1, 1, 3, 0, 1, 3, 0, 2, 2},
        {kBorderBoxColumn1, 0, 1, 1, 2, 2, 2, 3, 2},
        {kBorderBoxColumn1, 0, 1, 0, 2, 2, 2, 2, 1},
        {kBorderBoxRow1Column1, 1, 3, 1, 3, 3, 0, 3, 0},
        {kBorderRow1, 0, 1, 0, 1, 0, 2, 0, 0},
        {kBorderRow1, 0, 2, 0, 1, 0, 1, 0, 0},
        {kBorderRow1, 1, 2, 0, 1, 3, 0, 0, 0},
        {kBorderRow1Columns, 1, 3, 1, 3, 3, 0, 3, 0},
        {kBorderLeftRight, 1, 3, 0, 1, 0, 0, 2, 2},
        {kBorderNone, 0, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const BorderEdges edges = displayOf(c.kind, c.r, c.n, c.c, c.m);
        // The kind's name, indexed by its constant, labels each failure.
        const std::string where = borderKindStrings[c.kind].toStdString() + " row " +
                                  std::to_string(c.r) + " column " + std::to_string(c.c);
        EXPECT_EQ(edges.top, c.top) << where;
        EXPECT_EQ(edges.bottom, c.bottom) << where;
        EXPECT_EQ(edges.left, c.left) << where;
        EXPECT_EQ(edges.right, c.right) << where;
    }
    // Kind 16 has no case here; the outer top of a lone box is expected to stay kEdgeOuter.
    BorderEdges unknown = edgesOf(kBorderBox, 0, 1, 0, 1);
    ModifyBorderDisplayForKind(16, &unknown);
    EXPECT_EQ(unknown.top, kEdgeOuter);
}

TEST(BorderGeometryTest, NamesOfKindsStylesAndUnderlines) {
    EXPECT_EQ(borderKindStrings[kBorderRow1BoxBetween], QStringLiteral("Row1box+between"));
    EXPECT_EQ(borderLineStrings[kBorderLineGradient], QStringLiteral("Gradient"));
    EXPECT_EQ(underlineStrings[6], QStringLiteral("Thick"));
}
