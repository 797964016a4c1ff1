/*
 * Locates tables and rows and lays their columns out. FetchTable takes a row from the row cache,
 * from around cp, or as the first row of the table around cp, and then finds its table and
 * properties. ApproximateRowNumber and the row kind it gives decide which insets and borders a row
 * gets. In GetCellRects, fixed tables take the stored widths and an alignment, while autofit
 * tables split the room left after insets and borders with ShareTableWidth, using each column's
 * longest word as a floor.
 */
#include "layout/Tables.h"

#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "text/LiveRanges.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "layout/BorderGeometry.h"
#include "layout/FormattedLine.h"
#include "layout/TableColumnWords.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// A whole table width in autofit percent (100 %).
constexpr int32_t kWholeWidth = 1270000;
// Room beyond a column's longest word, so that rounding never breaks it.
constexpr float kWordSlack = 0.5f;

// A negative cp is in no record; the range is half-open.
bool holds(const KnotRecord& record, int32_t cp) {
    return cp >= 0 && uint32_t(cp) >= record.range.start && uint32_t(cp) < record.range.limit;
}

// The knot of `type` around cp, as a whole record.
bool fetchAround(KorvelDoc* doc, uint32_t cp, uint32_t type, KnotRecord* out) {
    // The record counts only when the knot fetched at the range's start begins there; when cp is
    // in no such knot the output is cleared.
    DocRange range;
    if (!CpIsWithinKnot(doc, cp, type, &range)) {
        ClearKnotRecord(out, doc);
        return false;
    }
    FetchKnot(doc, range.start, out, type);
    return KnotFound(*out) && out->range.start == range.start;
}

// With `cached`, a row cache holding cp answers first and any row found replaces it. When cp is in
// no row, the first row of the table around cp, one cp after the table's start, is taken.
bool fetchRow(KorvelDoc* doc, int32_t cp, bool cached, KnotRecord* row) {
    if (cached && holds(*doc->rowCache, cp)) {
        *row = *doc->rowCache;
        return true;
    }
    if (!fetchAround(doc, uint32_t(cp), kRowKnot, row)) {
        KnotRecord table;
        if (!fetchAround(doc, uint32_t(cp), kTableKnot, &table) ||
            !fetchAround(doc, table.range.start + 1, kRowKnot, row)) {
            return false;
        }
    }
    if (cached) {
        *doc->rowCache = *row;
    }
    return true;
}

float points(int32_t emu) {
    return float(emu) / kEmuPerPointF;
}

// The margins of a column as step 3 of the layout gives them: none on the
// table's outer sides with `insideonly`.
int32_t columnMargins(const TableBody& props, uint32_t column, uint32_t count) {
    const bool inside = props.insideonly != 0;
    const int32_t left = inside && column == 0 ? 0 : props.cleft;
    const int32_t right = inside && column + 1 >= count ? 0 : props.cright;
    return left + right;
}

BorderRoom cellRoom(const TableBody& props, uint32_t rowNumber, uint32_t rowKind, uint32_t column,
                    uint32_t count) {
    BorderEdges edges{};
    SetBorderDisplay(props.border.btype, rowNumber, rowKind, column, count, &edges);
    return BorderThickness(props.border, edges);
}

} // namespace

bool FetchTable(KorvelDoc* doc, int32_t cp, KnotRecord* tableOut, KnotRecord* rowInOut,
                PropertyRecord* propsOut) {
    KnotRecord row;
    KnotRecord table;
    ClearKnotRecord(&table, doc);
    const bool engineThread = OnEngineThread();
    bool found = false;
    if (cp != -1) {
        found = fetchRow(doc, cp, engineThread, &row);
    } else if (rowInOut && KnotFound(*rowInOut)) {
        row = *rowInOut;
        found = true;
        if (engineThread) {
            *doc->rowCache = row;
        }
    }
    if (!found) {
        ClearKnotRecord(&row, doc);
    }
    const bool tableCached = engineThread && !doc->noKnotCaches;
    if (found) {
        const auto first = int32_t(row.range.start);
        if (tableCached && holds(*doc->tableCache, first)) {
            table = *doc->tableCache;
        } else if (fetchAround(doc, row.range.start, kTableKnot, &table)) {
            if (tableCached) {
                *doc->tableCache = table;
            }
        } else {
            found = false;
        }
    }
    if (tableOut) {
        *tableOut = table;
    }
    if (rowInOut) {
        *rowInOut = row;
    }
    if (propsOut) {
        // The table's own properties are used only when the table was found, has a property index
        // and that record belongs to the table group; anything else gets the defaults.
        const PropertyRecord* own = KnotFound(table) && !IsNone(table.entry.propIndex)
                                        ? PropertiesAt(doc, table.entry.propIndex)
                                        : nullptr;
        if (own && own->group == kTableGroup) {
            *propsOut = *own;
        } else {
            SetDefaultProperties(doc, kTableGroup, propsOut);
        }
    }
    return found;
}

uint32_t TableColumnCount(const TableBody& props, const KnotRecord& row) {
    // A row's markers bound its cells, so n markers make n - 1 cells.
    const uint32_t cells = row.markerCount > 1 ? row.markerCount - 1 : 0;
    return std::min({uint32_t(props.cols), kMaxTableColumns, cells});
}

bool IsLastTableRow(const KnotRecord& table, const KnotRecord& row, int32_t paneLimit) {
    // With paneLimit -1 only the table test applies: nothing past the table's closing cp follows
    // the row.
    return int32_t(row.range.limit) == paneLimit || row.range.limit + 1 >= table.range.limit;
}

uint32_t ApproximateRowNumber(const KnotRecord& table, const KnotRecord& row,
                              const TableBody& props, int32_t paneStart, int32_t paneLimit,
                              uint32_t* rowKindOut) {
    uint32_t number = kLaterTableRow;
    // The first row starts just after the table's opening cp. A row that opens the pane counts as
    // second with titlerow set, else as later; otherwise the row ending one cp earlier is fetched
    // to see whether it is the first.
    if (row.range.start == table.range.start + 1) {
        number = kFirstTableRow;
    } else if (int32_t(row.range.start) == paneStart) {
        number = props.titlerow ? kSecondTableRow : kLaterTableRow;
    } else if (KnotFound(row) && row.range.start > 0) {
        // The second row follows the first row's last marker.
        KnotRecord previous;
        FetchKnot(row.range.doc, row.range.start - 1, &previous, kRowKnot);
        if (KnotFound(previous) && previous.range.start == table.range.start + 1) {
            number = kSecondTableRow;
        }
    }
    if (rowKindOut) {
        *rowKindOut = 2 + number - (IsLastTableRow(table, row, paneLimit) ? 1 : 0);
    }
    return number;
}

uint32_t GetCellRects(const TableBody& props, uint32_t rowNumber, uint32_t rowKind,
                      const KnotRecord& table, const KnotRecord& row, QRectF* rowRect,
                      std::span<QRectF> cellRects, std::span<int32_t> textWidths) {
    const float rectX = float(rowRect->x());
    const float rectWidth = float(rowRect->width());
    float y = float(rowRect->y());
    float height = float(rowRect->height());
    // The top inset goes only to the first row and the bottom inset only to the last, both taken
    // off the row's height.
    if (rowNumber == kFirstTableRow) {
        y += points(props.top);
        height -= points(props.top);
    }
    // The row kind is one less than usual on the table's last row.
    if (rowKind + 1 == 2 + rowNumber) {
        height -= points(props.bottom);
    }
    const bool bordered = props.border.btype != kBorderNone;
    if (bordered) {
        const BorderRoom room = cellRoom(props, rowNumber, rowKind, 0, 1);
        y += room.top;
        height -= room.top + room.bottom;
    }
    const uint32_t count = TableColumnCount(props, row);
    const bool autofit = props.autofit != 0;
    float x = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // An autofit column starts with no width, so x sums only the border room and the cells are
        // widened below.
        const float width = autofit ? 0.0f : points(props.widths[i]);
        BorderRoom room;
        if (bordered) {
            room = cellRoom(props, rowNumber, rowKind, i, count);
        }
        x += room.left;
        if (i < cellRects.size()) {
            cellRects[i] = QRectF(x, y, width, height);
        }
        x += width + room.right;
        if (i < textWidths.size()) {
            textWidths[i] = props.widths[i] - columnMargins(props, i, count);
        }
    }
    float total = x;
    float x0 = rectX + points(props.left);
    // align 3 puts the row against the right inset, 1 centres it between the insets, and any other
    // value leaves it at the left inset.
    if (props.align == 3) {
        x0 = rectX + rectWidth - points(props.right) - total;
    } else if (props.align == 1) {
        x0 = rectX + (points(props.left) + rectWidth - points(props.right) - total) / 2;
    }
    if (autofit && count > 0) {
        // The room left after the side insets and every column's border room.
        const float available = rectWidth - points(props.left) - points(props.right) - total;
        std::array<float, kMaxTableColumns> shares{};
        int32_t given = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // The last column takes what the earlier stored shares leave of kWholeWidth, so the
            // shares always add up to the whole width.
            const int32_t share = i + 1 == count ? kWholeWidth - given : props.widths[i];
            given += share;
            shares[i] = points(share) / 100;
        }
        std::array<float, kMaxTableColumns> widths{};
        std::array<float, kMaxTableColumns> words{};
        if (LongestColumnWords(table, std::span(words).first(count))) {
            for (uint32_t i = 0; i < count; ++i) {
                // A column's floor is its longest word plus its margins and kWordSlack.
                words[i] += points(columnMargins(props, i, count)) + kWordSlack;
            }
            ShareTableWidth(std::span(shares).first(count), std::span(words).first(count),
                            available, std::span(widths).first(count));
        } else {
            // When the words cannot be measured, the stored shares alone split the room.
            for (uint32_t i = 0; i < count; ++i) {
                widths[i] = shares[i] * available;
            }
        }
        float before = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const float width = widths[i];
            if (i < cellRects.size()) {
                // Each cell moves right by the widths before it, on top of the border room it
                // already holds.
                cellRects[i].translate(before, 0);
                cellRects[i].setWidth(width);
            }
            if (i < textWidths.size()) {
                textWidths[i] = int32_t(width * kEmuPerPointF) - columnMargins(props, i, count);
            }
            before += width;
        }
        // An autofit row fills all the room between the insets and ignores align.
        total += available;
        x0 = rectX + points(props.left);
    }
    *rowRect = QRectF(x0, y, total, height);
    for (uint32_t i = 0; i < count && i < cellRects.size(); ++i) {
        cellRects[i].translate(x0, 0);
    }
    return count;
}

void ShareTableWidth(std::span<const float> shares, std::span<const float> least,
                     float available, std::span<float> widths) {
    const size_t count = std::min({shares.size(), least.size(), widths.size()});
    const float needed = std::accumulate(least.begin(), least.begin() + ptrdiff_t(count), 0.0f);
    // For example, least widths 60 and 40 in 50 points give 30 and 20.
    if (needed > available) {
        // No line holds every word: each column breaks its own in the same
        // measure.
        for (size_t i = 0; i < count; ++i) {
            widths[i] = needed > 0 ? available * least[i] / needed : 0.0f;
        }
        return;
    }
    // Columns whose share is below their least width get that width; the
    // others share what is left in proportion, until no share falls short.
    std::array<bool, kMaxTableColumns> held{};
    // Each pass either holds at least one more column or ends, so count + 1 passes are enough. For
    // example, with 100 points, shares 0.5, 0.3 and 0.2, and least widths 10, 40 and 10, the first
    // pass gives 50, 30, 20; the second column is then held at 40, and the other two share 60 as
    // 42.9 and 17.1.
    for (size_t pass = 0; pass <= count; ++pass) {
        float rest = available;
        float shared = 0;
        size_t free = 0;
        for (size_t i = 0; i < count; ++i) {
            if (held[i]) {
                rest -= least[i];
            } else {
                shared += shares[i];
                ++free;
            }
        }
        bool settled = true;
        for (size_t i = 0; i < count; ++i) {
            if (held[i]) {
                widths[i] = least[i];
                continue;
            }
            // Shares adding up to zero split the rest evenly among the free columns.
            widths[i] = shared > 0 ? rest * shares[i] / shared : rest / float(free);
            if (widths[i] < least[i]) {
                held[i] = true;
                settled = false;
            }
        }
        if (settled) {
            return;
        }
    }
}

CellIndents GetCellIndents(const TableBody& props, uint32_t column, const KnotRecord* table,
                           const KnotRecord* row) {
    // The top and bottom margins are the cell spacing before and after.
    CellIndents indents{props.cleft, props.before, props.cright, props.after};
    if (!props.insideonly) {
        return indents;
    }
    const uint32_t count =
        row ? TableColumnCount(props, *row) : std::min(uint32_t(props.cols), kMaxTableColumns);
    if (column == 0) {
        indents.left = 0;
    }
    if (column + 1 >= count) {
        indents.right = 0;
    }
    if (table && row) {
        if (row->range.start == table->range.start + 1) {
            indents.top = 0;
        }
        if (IsLastTableRow(*table, *row, -1)) {
            indents.bottom = 0;
        }
    }
    return indents;
}

int32_t IndexAndRangeForCell(const KnotRecord* table, const KnotRecord& row, int32_t cp,
                             int32_t index, DocRange* rangeOut) {
    const uint32_t n = std::min(row.markerCount, kMaxKnotMarkers);
    if (n < 2) {
        return -1;
    }
    if (index == -1) {
        for (uint32_t k = 0; k + 1 < n; ++k) {
            // With index -1 the cell is the first whose closing marker is at or after cp, so cp -1
            // gives cell 0.
            if (int64_t(row.markers[k + 1]) >= cp) {
                index = int32_t(k);
                break;
            }
        }
    }
    if (index < 0 || uint32_t(index) >= n - 1) {
        return -1;
    }
    // A cell starts after the marker that opens it. The row's first cell starts on the row's own
    // first cp instead, and in the table's first row on the table's opening cp: a table at 10 with
    // its first row at 11 gives cell 0 a range that starts at 10.
    uint32_t start = row.markers[index] + 1;
    if (row.markers[index] == row.range.start) {
        start = row.markers[index];
        if (table && start == table->range.start + 1) {
            start = table->range.start;
        }
    }
    if (rangeOut) {
        *rangeOut = {row.range.doc, start, row.markers[index + 1]};
    }
    return index;
}

int32_t ColumnWidth(const TableBody& props, const KnotRecord& table, const KnotRecord& row,
                    int32_t draftWidth, uint32_t column) {
    const uint32_t count = TableColumnCount(props, row);
    if (column >= count) {
        return 0;
    }
    // A fixed column's text width is its stored width less its margins; an autofit one needs the
    // whole row laid out.
    if (!props.autofit) {
        return props.widths[column] - columnMargins(props, column, count);
    }
    uint32_t rowKind = 0;
    // The row is numbered as if the pane showed the whole table.
    const uint32_t number =
        ApproximateRowNumber(table, row, props, -1, int32_t(table.range.limit), &rowKind);
    QRectF rect(0, 0, points(draftWidth), kUnboundedRowHeight);
    int32_t widths[kMaxTableColumns] = {};
    GetCellRects(props, number, rowKind, table, row, &rect, {}, widths);
    return widths[column];
}

int32_t GetRowRectangles(Pane* pane, uint32_t lineIndex, const FormattedLine& rowLine,
                         const KnotRecord& table, const KnotRecord& row, const TableBody& props,
                         QRectF* rowRect, std::span<QRectF> cellRects,
                         std::span<int32_t> textWidths) {
    if (!pane || !pane->lineCache || lineIndex >= pane->lineCache->count()) {
        return -1;
    }
    LineCacheEntry entry{};
    pane->lineCache->getEntry(&entry, lineIndex);
    uint32_t rowKind = 0;
    const uint32_t number =
        ApproximateRowNumber(table, row, props, rowLine.paneStart, rowLine.paneLimit, &rowKind);
    // The rectangle starts at the origin, with the row line's width and the cached line's height.
    QRectF rect(0, 0, points(rowLine.width), entry.height);
    GetCellRects(props, number, rowKind, table, row, &rect, cellRects, textWidths);
    if (rowRect) {
        *rowRect = rect;
    }
    return 0;
}
