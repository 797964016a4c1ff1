/*
 * Moves the caret one cell line up or down, and finds the ends of a cell line, by formatting a
 * cell's text at its column width to learn which wrapped line holds a cp and where that line sits
 * in the cell. findCellLine supplies the column, the cell range, and the line's offset and height.
 * FindUpOrDownInTable turns these into a y inside the same row or an adjacent one. It then finds
 * that row's cached line, bringing it into view if needed, and lets LocateCpInTableRow pick the cp
 * at x. LineEdgeInTable reads a line's edges from the same record.
 */
#include "select/TableCaretMoves.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "scroll/TableHitTesting.h"
#include "select/KeyboardSelection.h"

#include <algorithm>

namespace {

// Below every line of a cell: locating there finds the cell's last line.
constexpr double kCellBottom = 1073741824.0;

// The cell line holding a cp, with its cell and row.
struct CellLine {
    KnotRecord table;
    KnotRecord row;
    PropertyRecord props;
    uint32_t column = 0;
    // The cp range of the cell holding the cp, as IndexAndRangeForCell gives it.
    DocRange cell{};
    int32_t firstCp = 0;
    // The first cp after the line, as FormatLine reports it.
    int32_t nextCp = 0;
    uint32_t endKind = kLineEndOpen;
    double top = 0; // below the cell's first line's top
    double height = 0;
    // The line is the cell's first; last is also set when formatting stops advancing, which ends
    // the search loop.
    bool first = false;
    bool last = false;
};

// Formats the lines of the cell holding cp (taken into the table's cells)
// until the one holding it.
bool findCellLine(KorvelDoc* doc, Pane* pane, int32_t cp, const KnotRecord& table, CellLine* out) {
    // A table needs at least four cps for the clamp below to leave a non-empty span. The cp is
    // held two inside each end, so a table over 10..30 takes cp 5 as 12.
    if (!KnotFound(table) || table.range.limit < table.range.start + 4)
        return false;
    cp = std::clamp(cp, int32_t(table.range.start) + 2, int32_t(table.range.limit) - 2);
    if (!FetchTable(doc, cp, &out->table, &out->row, &out->props))
        return false;
    const int32_t column = IndexAndRangeForCell(&out->table, out->row, cp, -1, &out->cell);
    // A negative column means the cp is in no cell of the row.
    if (column < 0)
        return false;
    out->column = uint32_t(column);
    const int32_t width = ColumnWidth(out->props.body.table, out->table, out->row,
                                      DraftWidth(doc, pane), out->column);
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatTableCell))
        return false;
    int32_t at = int32_t(out->cell.start);
    out->top = 0;
    out->first = true;
    // Formats line after line from the cell's start and adds each passed line's height to top. Top
    // thus ends as the offset of the cp's line below the cell's first line.
    for (;;) {
        FormatLine(at, width, &line);
        out->firstCp = line.firstCp;
        out->nextCp = line.nextCp;
        out->endKind = line.endKind;
        out->height = line.height;
        // A line that does not advance past `at` also counts as last, so a stalled format ends the
        // loop instead of repeating forever.
        out->last = line.nextCp <= at || line.nextCp >= int32_t(out->cell.limit);
        if (cp < line.nextCp || out->last)
            break;
        out->top += line.height;
        out->first = false;
        at = line.nextCp;
    }
    // Runs taken by formatting are released here; out keeps only numbers copied from the line.
    ReleaseLineRuns(&line);
    return true;
}

// The first cp of the line a row is laid out on: a table's first row
// shares its line with the table's opening marker.
int32_t rowLineCp(const KnotRecord& table, const KnotRecord& row) {
    return row.range.start == table.range.start + 1 ? int32_t(table.range.start)
                                                    : int32_t(row.range.start);
}

// The cached line of the row at cp, brought into view first when it is not
// cached; kNone when it cannot be.
uint32_t cachedRowLine(KorvelDoc* doc, Pane* pane, int32_t cp) {
    MKArrayCP& cache = *pane->lineCache;
    const auto cached = [&] {
        return cache.count() > 0 && cp >= cache.cpAtIndex(0) && cp < cache.maxCp();
    };
    if (!cached()) {
        Locator locator;
        locator.doc = doc;
        locator.pane = pane;
        locator.cp = cp;
        if (!IsLocationVisible(&locator, nullptr, true))
            return kNone;
        // Lines are recalculated only when making the cp visible did not already cover it in the
        // cache; a failure either way gives kNone.
        if (!cached() && (!CalculateLines(doc, pane, nullptr) || !cached()))
            return kNone;
    }
    const uint64_t index = cache.indexOfCpSafe(cp);
    // indexOfCpSafe may answer none or an index past the end; both become kNone.
    return IsNone(index) || index >= cache.count() ? kNone : uint32_t(index);
}

} // namespace

int32_t FindUpOrDownInTable(Locator* locator, const KnotRecord& table, int32_t key,
                            uint32_t modifiers, double x) {
    KorvelDoc* doc = locator->doc;
    Pane* pane = locator->pane;
    if (!doc || !pane || !pane->lineCache)
        return -1;
    // The record describes the caret's cell line; its top is measured from the cell's first line,
    // and y below uses the same measure.
    CellLine at;
    if (!findCellLine(doc, pane, locator->cp, table, &at))
        return -1;
    DocRange range;
    GetPaneRange(doc, pane, &range);
    const auto tableStart = int32_t(at.table.range.start);
    const auto tableLimit = int32_t(at.table.range.limit);
    KnotRecord target = at.row;
    KnotRecord targetTable = at.table;
    double y = 0;
    if (key == kSelectUp) {
        if (!at.first) {
            // Not the first line: one point above this line's top falls on the previous line of
            // the same cell in the same row.
            y = at.top - 1;
        } else {
            // From the first line the target is the row above, at its cell's bottom so that its
            // last line is found. above starts at the last cp before this row.
            y = kCellBottom;
            int32_t above = int32_t(at.row.range.start) - 1;
            // In a table's first row the target lies before the table. When the table starts at or
            // before the pane's first visible cp, that cp is the answer. Otherwise the cp two
            // before the table start is tried, and the ordinary move takes over when it is outside
            // the pane or not in a table.
            if (at.row.range.start == at.table.range.start + 1) {
                const auto first = int32_t(VisibleCpCore(doc, pane, range.start, true, false));
                if (tableStart <= first)
                    return first;
                above = tableStart - 2;
                if (above < int32_t(range.start) ||
                    !CpIsWithinKnot(doc, uint32_t(above), kTableKnot, nullptr)) {
                    SelectKeyDraft(doc, key, modifiers, true);
                    return -1;
                }
            }
            if (!FetchTable(doc, above, &targetTable, &target, nullptr))
                return -1;
        }
    } else {
        if (!at.last) {
            // Not the last line: one point below this line's bottom falls on the next line of the
            // same cell.
            y = at.top + at.height + 1;
        } else {
            // From the last line, y 0 picks the first line of the cell in the row below, starting
            // at this row's limit. From a table's last row, the move goes on to the table after it
            // or stops at the pane's end.
            y = 0;
            int32_t below = int32_t(at.row.range.limit);
            if (IsLastTableRow(at.table, at.row, int32_t(range.limit))) {
                if (tableLimit >= int32_t(range.limit))
                    return -1;
                below = tableLimit;
                if (!CpIsWithinKnot(doc, uint32_t(below), kTableKnot, nullptr)) {
                    SelectKeyDraft(doc, key, modifiers, true);
                    return -1;
                }
            }
            if (!FetchTable(doc, below, &targetTable, &target, nullptr))
                return -1;
        }
    }
    // The target row's cached line is formatted at draft width to learn the cell rectangles that y
    // is offset from.
    const int32_t lineCp = rowLineCp(targetTable, target);
    const uint32_t index = cachedRowLine(doc, pane, lineCp);
    if (IsNone(index))
        return -1;
    FormattedLine rowLine;
    if (!InitFormatLine(doc, pane, &rowLine, 0))
        return -1;
    FormatLine(pane->lineCache->cpAtIndex(index), DraftWidth(doc, pane), &rowLine);
    if (rowLine.objectKind != kLineObjectTableRow)
        return -1;
    QRectF cells[kMaxTableColumns];
    KnotRecord rowRecord = target;
    PropertyRecord props;
    if (!FetchTable(doc, -1, &targetTable, &rowRecord, &props) ||
        GetRowRectangles(pane, index, rowLine, targetTable, rowRecord, props.body.table, nullptr,
                         cells, {}) < 0)
        return -1;
    const uint32_t columns = TableColumnCount(props.body.table, rowRecord);
    if (columns == 0)
        return -1;
    // The target row may have fewer columns, so the caret's column is clamped to its last: column
    // 3 moving into a two-column row lands in column 1.
    const uint32_t column = std::min(at.column, columns - 1);
    const CellIndents indents = GetCellIndents(props.body.table, column, &targetTable, &rowRecord);
    locator->line = index;
    LocateCpInTableRow(locator, rowLine, x,
                       cells[column].top() + double(indents.top) / double(kEmuPerPoint) + y);
    return locator->cp;
}

int32_t LineEdgeInTable(KorvelDoc* doc, Pane* pane, int32_t cp, const KnotRecord& table,
                        int32_t* limitOut, int mode) {
    CellLine at;
    if (!doc || !pane || !findCellLine(doc, pane, cp, table, &at)) {
        if (limitOut)
            *limitOut = -1;
        return -1;
    }
    // A cell's first cp is the one after its column's marker in the row; a line start is never
    // placed before it.
    const int32_t cellFirst = int32_t(at.row.markers[at.column]) + 1;
    if (mode == kCellLineStart) {
        if (limitOut)
            *limitOut = at.firstCp;
        return std::max(cellFirst, at.firstCp);
    }
    if (limitOut)
        *limitOut = at.nextCp;
    // An end never passes the cell's limit. The caret form steps back one cp when the line ends
    // with a mark, so the caret sits before the break.
    int32_t edge = std::min(at.nextCp, int32_t(at.cell.limit));
    if (mode == kCellLineEndCaret && LineEndsWithMark(at.endKind))
        edge -= 1;
    return edge;
}
