/*
 * Lays a table row out as one formatted line. LayOutTableRow finds the row and its table through
 * FetchTable and numbers the row with ApproximateRowNumber. Unless the row has an exact height,
 * each cell is measured by formatting its lines into one scratch line at the text width
 * GetCellRects gives, and the tallest cell sets the content height; cell spacing, outer insets and
 * border room are added to it. A second GetCellRects call at the final height then places the row
 * horizontally.
 */
#include "layout/TableRowLayout.h"

#include "EngineTypes.h"
#include "layout/BorderGeometry.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"

#include <algorithm>
#include <array>

namespace {

// The total height of a cell's lines.
float cellHeight(FormattedLine* scratch, const DocRange& cell, int32_t width) {
    float total = 0;
    int32_t cp = int32_t(cell.start);
    while (cp < int32_t(cell.limit)) {
        FormatLine(cp, width, scratch);
        total += scratch->height;
        // A line that does not move the cp forward would loop for ever, so the height summed so
        // far is kept.
        if (scratch->nextCp <= cp) {
            break;
        }
        cp = scratch->nextCp;
    }
    return total;
}

} // namespace

TableRowLayout LayOutTableRow(KorvelDoc* doc, Pane* pane, const KnotRecord& knot, int32_t widthEMU,
                              int32_t paneStart, int32_t paneLimit) {
    TableRowLayout layout;
    KnotRecord row;
    if (knot.entry.type == kTableKnot) {
        FetchKnot(doc, knot.range.start + 1, &row, kRowKnot);
    } else {
        row = knot;
    }
    KnotRecord table;
    PropertyRecord record;
    if (!KnotFound(row) || !FetchTable(doc, -1, &table, &row, &record)) {
        return layout;
    }
    const TableBody& props = record.body.table;
    layout.found = true;
    layout.rowCp = int32_t(row.range.start);
    // When nothing but the table's closing cp follows the row, the next line starts at the table's
    // limit instead of the row's.
    layout.resumeCp = row.range.limit + 1 < table.range.limit ? int32_t(row.range.limit)
                                                              : int32_t(table.range.limit);
    uint32_t rowKind = 0;
    const uint32_t rowNumber =
        ApproximateRowNumber(table, row, props, paneStart, paneLimit, &rowKind);
    const bool firstRow = rowNumber == kFirstTableRow;
    // ApproximateRowNumber gives the last row a kind one below 2 + its number, so this equality
    // marks it; a one-row table is both first and last.
    const bool lastRow = rowKind + 1 == 2 + rowNumber;

    float content = 0;
    int32_t spacing = 0;
    // A negative stored height is exact: no cell is measured and no spacing is added, though the
    // insets and border room below still are.
    if (props.height < 0) {
        content = float(-props.height) / kEmuPerPointF;
    } else {
        FormattedLine scratch;
        if (InitFormatLine(doc, pane, &scratch, kFormatTableCell)) {
            QRectF rect(0, 0, float(widthEMU) / kEmuPerPointF, kUnboundedRowHeight);
            std::array<int32_t, kMaxTableColumns> widths{};
            const uint32_t count =
                GetCellRects(props, rowNumber, rowKind, table, row, &rect, {}, widths);
            for (uint32_t i = 0; i < count; ++i) {
                DocRange cell;
                if (IndexAndRangeForCell(&table, row, -1, int32_t(i), &cell) < 0) {
                    break;
                }
                content = std::max(content, cellHeight(&scratch, cell, widths[i]));
            }
            ReleaseLineRuns(&scratch);
        }
        // A positive stored height works as a minimum.
        content = std::max(content, float(props.height) / kEmuPerPointF);
        const bool inside = props.insideonly != 0;
        // With insideonly the space before is dropped on the first row and the space after on the
        // last.
        spacing = (inside && firstRow ? 0 : props.before) + (inside && lastRow ? 0 : props.after);
    }
    const int32_t insets = (firstRow ? props.top : 0) + (lastRow ? props.bottom : 0);
    layout.height = content + float(spacing + insets) / kEmuPerPointF;
    BorderRoom room;
    if (props.border.btype != kBorderNone) {
        BorderEdges edges{};
        SetBorderDisplay(props.border.btype, rowNumber, rowKind, 0, 1, &edges);
        room = BorderThickness(props.border, edges);
        layout.height += room.top + room.bottom;
    }
    QRectF rect(0, 0, float(widthEMU) / kEmuPerPointF, layout.height);
    GetCellRects(props, rowNumber, rowKind, table, row, &rect, {}, {});
    layout.leftX = float(rect.x());
    layout.width = float(rect.width());
    layout.indentX = layout.leftX - room.left;
    layout.rightEdge = layout.leftX + layout.width + room.right;
    return layout;
}
