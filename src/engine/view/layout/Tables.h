// Tables: a table knot holds one row knot per row, and a row's markers
// divide it into cells. These functions fetch a table and its row (through
// the document's two record caches), place the row in its table, lay its
// columns out and give each cell's margins and cp range. Every walk over the
// columns stops at the stored widths, at the row's cells and at `cols`,
// whichever comes first.
#pragma once

#include "text/Knots.h"
#include "properties/PropertyRecord.h"

// Rows and cells are laid out for a height no content reaches.
inline constexpr float kUnboundedRowHeight = 1000000.0f;

#include <QRectF>

#include <cstdint>
#include <span>

struct FormattedLine;
struct Pane;

// Rows counted by ApproximateRowNumber: the first, the second, any later.
enum TableRowNumber : uint32_t {
    kFirstTableRow = 0,
    kSecondTableRow = 1,
    kLaterTableRow = 2,
};

// Cell margins in EMU.
struct CellIndents {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Fills the records of the row holding cp, or with cp -1 of the row given in
// rowInOut; a cp inside the table but in no row gives its first row. Any
// out-parameter may be null. On the engine's thread the row and table caches
// answer and are refreshed (the table cache only without noKnotCaches); off
// it the knots are fetched afresh. Answers whether a table and row were
// found; on failure the records answer not found and the properties are the
// document's default table properties.
bool FetchTable(KorvelDoc* doc, int32_t cp, KnotRecord* tableOut, KnotRecord* rowInOut,
                PropertyRecord* propsOut);

// The number of the columns a row lays out: `cols`, at most the stored
// widths and the row's cells.
uint32_t TableColumnCount(const TableBody& props, const KnotRecord& row);

// Whether `row` is the last row of `table` for a pane ending at paneLimit.
bool IsLastTableRow(const KnotRecord& table, const KnotRecord& row, int32_t paneLimit);

// The row's number (TableRowNumber); rowKindOut (may be null) gets
// 2 + that number, less one for the table's last row.
uint32_t ApproximateRowNumber(const KnotRecord& table, const KnotRecord& row,
                              const TableBody& props, int32_t paneStart, int32_t paneLimit,
                              uint32_t* rowKindOut);

// Lays the row's columns out in rowRect (points): rowRect becomes the row's
// own rectangle, cellRects (may be empty) the cells' rectangles and
// textWidths (may be empty) the width of each cell's text in EMU. Only as
// many entries as the spans hold are written. Answers the column count.
uint32_t GetCellRects(const TableBody& props, uint32_t rowNumber, uint32_t rowKind,
                      const KnotRecord& table, const KnotRecord& row, QRectF* rowRect,
                      std::span<QRectF> cellRects, std::span<int32_t> textWidths);

// The widths of an autofit table's columns in `available` points: each
// column at least its `least` width when the line has room for all of them,
// the rest shared after the columns' `shares` (fractions adding up to 1);
// without that room, the widths in proportion to the least ones.
void ShareTableWidth(std::span<const float> shares, std::span<const float> least,
                     float available, std::span<float> widths);

// The margins of a cell in `column`; with `insideonly` the table's outer
// sides have none (the first and last row's only when both records are
// given).
CellIndents GetCellIndents(const TableBody& props, uint32_t column, const KnotRecord* table,
                           const KnotRecord* row);

// The cell of the row holding cp (index -1) or the cell `index`, with its cp
// range in rangeOut; -1 when there is no such cell.
int32_t IndexAndRangeForCell(const KnotRecord* table, const KnotRecord& row, int32_t cp,
                             int32_t index, DocRange* rangeOut);

// The width of the text of `column` in EMU for a line draftWidth EMU wide.
int32_t ColumnWidth(const TableBody& props, const KnotRecord& table, const KnotRecord& row,
                    int32_t draftWidth, uint32_t column);

// GetCellRects for the row line cached at lineIndex in the pane's line
// cache, relative to the line's origin. Answers 0, or -1 when the row is not
// in the cache (nothing is written then).
int32_t GetRowRectangles(Pane* pane, uint32_t lineIndex, const FormattedLine& rowLine,
                         const KnotRecord& table, const KnotRecord& row, const TableBody& props,
                         QRectF* rowRect, std::span<QRectF> cellRects,
                         std::span<int32_t> textWidths);
