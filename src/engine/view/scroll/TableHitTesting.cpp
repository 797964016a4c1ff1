/*
 * Finds, for a point inside a table row line, the cell cp under it, whether it lies on a column
 * boundary and, in the first row, which cell it falls in; it also builds the caret rectangle for a
 * cp inside a cell. Both paths fetch the table and row records, fill one RowLayout with per-column
 * cell rectangles and widths, pick a column, and then format that cell's lines one at a time with
 * formatCellLinesTo until the wanted line is reached. That line's runs stay live until the
 * caller's ReleaseLineRuns, so each entry point releases the cell line before it returns.
 */
#include "scroll/TableHitTesting.h"

#include "text/EditPieces.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// More than a row can lay out (the stored widths end at 25).
constexpr size_t kMaxColumns = 64;

// Cell indents and border thickness come in EMUs and are turned into points here before they are
// added to rectangle coordinates.
double pointsOfEmu(int32_t emu) {
    return double(emu) / double(kEmuPerPoint);
}

// Per-row scratch space; cells and widths are indexed by column and filled by GetRowRectangles or
// GetCellRects, so only the first `columns` slots are meaningful.
struct RowLayout {
    KnotRecord table;
    KnotRecord row;
    PropertyRecord props;
    std::array<QRectF, kMaxColumns> cells{};
    std::array<int32_t, kMaxColumns> widths{};
    uint32_t columns = 0;
    uint32_t number = 0;
};

// Formats the lines of cell `range` from `top` until the line holding y (or
// holding cp when cp >= 0); `line` is left on that line and its top returned.
double formatCellLinesTo(const DocRange& range, double top, double y, int32_t cp, int32_t width,
                         FormattedLine* line) {
    int32_t at = int32_t(range.start);
    for (;;) {
        FormatLine(at, width, line);
        // The walk stops on a line that does not advance or that reaches the cell's limit, so a y
        // below the cell's text, or a cp past it, settles on the last line instead of looping.
        const bool last = line->nextCp <= at || line->nextCp >= int32_t(range.limit);
        // With cp >= 0, y is ignored and the answer is the first line whose nextCp passes cp;
        // otherwise it is the first line whose bottom lies below y.
        const bool found = cp >= 0 ? cp < line->nextCp : top + line->height > y;
        if (found || last)
            return top;
        top += line->height;
        at = line->nextCp;
        ReleaseLineRuns(line);
    }
}

} // namespace

void LocateCpInTableRow(Locator* locator, const FormattedLine& rowLine, double x, double y) {
    // Outputs are reset first so that every early return leaves cp at -1 and reports no edge and
    // no header cell.
    locator->columnEdge = locator->headerColumn = -1;
    locator->cp = -1;
    KorvelDoc* doc = locator->doc;
    Pane* pane = locator->pane;
    FormattedLine cell;
    if (!InitFormatLine(doc, pane, &cell, kFormatTableCell | kFormatKeepRuns))
        return;
    RowLayout layout;
    // The row's own first cp: a line that starts the pane's text begins at
    // the pane's first cp, which may lie before the table.
    if (!FetchTable(doc, rowLine.rowCp, &layout.table, &layout.row, &layout.props))
        return;
    const TableBody& props = layout.props.body.table;
    QRectF rowRect;
    // A negative answer means the row's rectangles could not be built, so no cell geometry exists
    // to test against.
    if (GetRowRectangles(pane, locator->line, rowLine, layout.table, layout.row, props, &rowRect,
                         layout.cells, layout.widths) < 0)
        return;
    // Columns beyond kMaxColumns are dropped so that indexing into cells and widths stays in
    // bounds.
    const uint32_t columns =
        std::min<uint32_t>(TableColumnCount(props, layout.row), uint32_t(kMaxColumns));
    if (columns == 0)
        return;
    // The boundary between two cells is the midpoint of their gap: cells spanning 0–100 and
    // 110–200 give 105, so x = 104 picks column 0 and x = 106 picks column 1; the last column ends
    // at its own right edge.
    const auto boundaryAfter = [&](uint32_t i) {
        return i + 1 < columns ? (layout.cells[i].right() + layout.cells[i + 1].left()) / 2
                               : layout.cells[i].right();
    };
    // A point right of every inner boundary falls in the last column.
    uint32_t column = columns - 1;
    for (uint32_t i = 0; i + 1 < columns; ++i) {
        if (x <= boundaryAfter(i)) {
            column = i;
            break;
        }
    }
    DocRange range;
    // Passing cp -1 with an explicit column asks for the range of that column's cell; a negative
    // result leaves cp at -1.
    if (IndexAndRangeForCell(&layout.table, layout.row, -1, int32_t(column), &range) >= 0) {
        const CellIndents indents = GetCellIndents(props, column, &layout.table, &layout.row);
        // Line tops start below the cell's top indent, so y is compared in the same row
        // coordinates as the cell rectangles.
        const double lineTop =
            formatCellLinesTo(range, layout.cells[column].top() + pointsOfEmu(indents.top), y, -1,
                              layout.widths[column], &cell);
        // The line's first cp is a fallback in case LocateCpInLine leaves cp unchanged.
        locator->cp = cell.firstCp;
        // x is made relative to the cell's text start and floored at 0, so a click in the left
        // indent maps to the line's start.
        LocateCpInLine(locator, &cell,
                       std::max(0.0, x - layout.cells[column].left() - pointsOfEmu(indents.left)),
                       y - lineTop);
        ReleaseLineRuns(&cell);
        // The caret never leaves the cell, up to its closing marker.
        locator->cp = std::clamp(locator->cp, int32_t(range.start), int32_t(range.limit));
    }

    const double scale = PaneScale(pane);
    // Tolerance is two device pixels in points, and each edge is tested one pixel to its right; at
    // scale 2 the edge at 105 is hit for x in 104.5–106.5.
    const double tolerance = 2 / scale;
    const double border = props.border.btype != 0 ? pointsOfEmu(props.border.bthick) : 0;
    const auto near = [&](double edge) { return std::abs(x - (edge + 1 / scale)) <= tolerance; };
    for (uint32_t i = 0; i < columns && locator->columnEdge < 0; ++i) {
        // The outer border's thickness widens the last edge, and that edge only counts when the
        // table does not autofit.
        const double after = boundaryAfter(i) + (i + 1 == columns ? border : 0);
        if (near(after) && (i + 1 < columns || !props.autofit))
            locator->columnEdge = int32_t(i);
        else if (i > 0 && near(boundaryAfter(i - 1)))
            locator->columnEdge = int32_t(i) - 1;
    }
    // A hit on a column edge takes priority over the header cell, which is then left at -1.
    if (locator->columnEdge >= 0)
        return;
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    const uint32_t number =
        ApproximateRowNumber(layout.table, layout.row, props, int32_t(paneRange.start),
                             int32_t(paneRange.limit), nullptr);
    // Header cells exist only in the table's first row, so rows with any other number stop here.
    if (number != kFirstTableRow)
        return;
    // Unlike the column choice above, cells here are half-open spans that include the outer border
    // at both ends; a point in a gap between cells matches none.
    for (uint32_t i = 0; i < columns; ++i) {
        const double left = layout.cells[i].left() - (i == 0 ? border : 0);
        const double right = layout.cells[i].right() + (i + 1 == columns ? border : 0);
        if (x >= left && x < right) {
            locator->headerColumn = int32_t(i);
            break;
        }
    }
}

bool TableCaretRect(Locator* locator, int32_t limit, QRectF* rect) {
    KorvelDoc* doc = locator->doc;
    Pane* pane = locator->pane;
    MKArrayCP& cache = *pane->lineCache;
    // The locator's line must index an existing cache entry, because that entry supplies the row's
    // position below.
    if (IsNone(locator->line) || locator->line >= cache.count())
        return false;
    DocRange table;
    const uint32_t at = uint32_t(std::max(locator->cp, 0));
    // If the raw cp is not inside a table, the nearest visible cp is tried, so a cp on hidden text
    // next to a table still finds it.
    if (!CpIsWithinKnot(doc, at, kTableKnot, &table) &&
        !CpIsWithinKnot(doc, VisibleCpCore(doc, pane, at, true, false), kTableKnot, &table))
        return false;
    // A table of fewer than four cps leaves no room for the clamp below, which keeps cp at least
    // two cps in from each end of the table.
    if (table.limit < table.start + 4)
        return false;
    const int32_t cp = std::clamp(locator->cp, int32_t(table.start) + 2, int32_t(table.limit) - 2);
    RowLayout layout;
    if (!FetchTable(doc, cp, &layout.table, &layout.row, &layout.props))
        return false;
    const TableBody& props = layout.props.body.table;
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    uint32_t rowKind = 0;
    const uint32_t number =
        ApproximateRowNumber(layout.table, layout.row, props, int32_t(paneRange.start),
                             int32_t(paneRange.limit), &rowKind);
    const LineCacheEntry& entry = *CacheEntryAt(pane, locator->line);
    // The row spans the draft's full width at the cache entry's origin and height; GetCellRects
    // divides it into cells and returns how many columns it produced.
    QRectF rowRect(entry.x, entry.top, pointsOfEmu(DraftWidth(doc, pane)), entry.height);
    const uint32_t columns = GetCellRects(props, number, rowKind, layout.table, layout.row,
                                          &rowRect, layout.cells, layout.widths);
    DocRange range;
    const int32_t column = IndexAndRangeForCell(&layout.table, layout.row, cp, -1, &range);
    // A column past the rectangles built, or past the array size, cannot be drawn, so the caret is
    // refused.
    if (column < 0 || uint32_t(column) >= std::min<uint32_t>(columns, kMaxColumns))
        return false;
    // The range is stretched to reach cp, so a caret on the cell's closing position is still found
    // by formatCellLinesTo instead of stopping short.
    range.limit = std::max(range.limit, uint32_t(cp));
    FormattedLine cell;
    if (!InitFormatLine(doc, pane, &cell, kFormatTableCell | kFormatKeepRuns))
        return false;
    const CellIndents indents = GetCellIndents(props, uint32_t(column), &layout.table, &layout.row);
    const QRectF& box = layout.cells[size_t(column)];
    // y is passed as 0 but unused, because cp >= 0 makes formatCellLinesTo look for the line
    // holding cp.
    const double top = formatCellLinesTo(range, box.top() + pointsOfEmu(indents.top), 0, cp,
                                         layout.widths[size_t(column)], &cell);
    double width = 0;
    // The span end is raised to cp so a limit before cp gives zero width; the x origin is the
    // line's own left offset plus the cell's left edge and indent.
    const double x =
        XAndWidthForCpOnLine(&cell, cp, std::max(limit, cp), &width,
                             double(cell.leftX) + box.left() + pointsOfEmu(indents.left));
    locator->baseline = cell.baseline;
    *rect = QRectF(x, top, width, cell.height);
    ReleaseLineRuns(&cell);
    return true;
}
