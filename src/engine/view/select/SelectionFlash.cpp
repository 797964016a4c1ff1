/*
 * Works out where a selection's flash is drawn and paints a drag image of the selected text.
 * GetTextDragRect walks the pane's cached lines from the selection start to its last cp,
 * formatting each one and joining the selected part of each into one rectangle; a table row that
 * is only partly selected is handled cell by cell through forEachSelectedCellLine, which reformats
 * that cell's lines. FlashRectForSelection uses that rectangle, the drawn place of a selected
 * picture, or a band around a caret, and FlashBand grows it by margins scaled with FlashSwell and
 * snaps it to device pixels. DrawDragImage follows the same walk, drawing instead of measuring,
 * and each formatted line's runs are released with ReleaseLineRuns once it is used.
 */
#include "select/SelectionFlash.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "draw/DrawingPrimitives.h"
#include "draw/LineDrawing.h"
#include "draw/PictureDrawing.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "select/Selection.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace {

// Index 0 applies when an object is selected, index 1 otherwise.
constexpr double kVerticalMargins[2] = {20.0, 6.0};
// The fraction of the flash spent growing, and again at the end spent shrinking.
constexpr float kSwellRamp = 0.17f;
// A caret flashes as a band this wide, centred on it.
constexpr double kCaretBand = 16.0;

// The selection's last selected cp: the start of a caret, else limit - 1.
int32_t lastSelectedCp(const Pane& pane) {
    return pane.selStart == pane.selLimit ? pane.selStart : pane.selLimit - 1;
}

// Whether one cp holding a picture knot is selected as text.
bool isSelectionPicture(KorvelDoc* doc, const Pane& pane) {
    if (HasSelectedObject(pane) || pane.selLimit != pane.selStart + 1)
        return false;
    KnotRecord knot;
    FetchKnot(doc, uint32_t(pane.selStart), &knot, kPictureKnot);
    return KnotFound(knot) && knot.range.start == uint32_t(pane.selStart);
}

// The cached line holding cp, or the first one after it; kNone when none.
uint64_t cachedLineFrom(const MKArrayCP& cache, int32_t cp) {
    // An empty cache gives kNone; a cp before the first cached cp gives the first line, and a cp
    // past the cached lines gives kNone.
    if (cache.count() == 0)
        return kNone;
    if (cp < cache.cpAtIndex(0))
        return 0;
    const uint64_t index = cache.indexOfCpSafe(cp);
    return index < cache.count() ? index : kNone;
}

// The cached rectangle of a formatted line, moved right by its left x and
// narrowed by as much.
QRectF shownLineRect(const Pane* pane, uint64_t index, const FormattedLine& line) {
    QRectF rect = CacheEntryRect(*CacheEntryAt(pane, index));
    rect.setLeft(rect.left() + line.leftX);
    return rect;
}

// The row of a table-row line, with its table.
struct RowOfLine {
    KnotRecord table;
    KnotRecord row;
    PropertyRecord props;
};

bool fetchRowOfLine(KorvelDoc* doc, Pane* pane, const FormattedLine& line, RowOfLine* out) {
    // A line starting at cp 0 is looked up from the first visible cp instead.
    const int32_t cp =
        line.firstCp == 0 ? int32_t(VisibleCpCore(doc, pane, 0, true, false)) : line.firstCp;
    return FetchTable(doc, cp, &out->table, &out->row, &out->props);
}

// Whether [start, limit) covers the whole row.
bool coversRow(const KnotRecord& row, int32_t start, int32_t limit) {
    // The row's first and last cps are marks, so a range one cp inside each end still covers it.
    // Example: for a row [100, 150), [101, 149) covers it.
    return start <= int32_t(row.range.start) + 1 && limit >= int32_t(row.range.limit) - 1;
}

// Whether [start, limit) reaches past the row on either side.
bool reachesPastRow(const KnotRecord& row, int32_t start, int32_t limit) {
    // Example: for a row [100, 150), a start of 98 or a limit of 152 reaches past, while 99 and
    // 151 do not.
    return start < int32_t(row.range.start) - 1 || limit > int32_t(row.range.limit) + 1;
}

// The text rectangle of cell `column` (inside its margins) for a row line
// placed at rowRect; answers the width its lines are formatted at (EMU).
int32_t widthForDraggingCell(const RowOfLine& at, uint32_t column, const FormattedLine& rowLine,
                             QRectF* cellRect, const QRectF& rowRect) {
    const TableBody& props = at.props.body.table;
    uint32_t rowKind = 0;
    // The row number is approximate, from the line's pane start and limit; the cells are laid into
    // a rect as wide as the line, converted from EMU to points.
    const uint32_t number = ApproximateRowNumber(at.table, at.row, props, rowLine.paneStart,
                                                 rowLine.paneLimit, &rowKind);
    QRectF rect(rowRect.x(), rowRect.y(), double(rowLine.width) / double(kEmuPerPoint),
                rowRect.height());
    std::array<QRectF, kMaxTableColumns> cells{};
    std::array<int32_t, kMaxTableColumns> widths{};
    const uint32_t count =
        GetCellRects(props, number, rowKind, at.table, at.row, &rect, cells, widths);
    // A column beyond the laid-out cells gives an empty rect and width 0.
    if (column >= count) {
        *cellRect = QRectF();
        return 0;
    }
    const CellIndents indents = GetCellIndents(props, column, &at.table, &at.row);
    const double emu = double(kEmuPerPoint);
    *cellRect =
        cells[column].adjusted(indents.left / emu, indents.top / emu, -indents.right / emu, 0);
    return widths[column];
}

// Calls `visit` with each line of the one cell of the row that holds the
// selected part of the row, placed where it stands in the view, from the
// first one ending after the selection start to the last one starting at or
// before the last selected cp; `start` and `limit` are narrowed to the row.
// False when the selection spans cells.
template <typename Visit>
bool forEachSelectedCellLine(KorvelDoc* doc, Pane* pane, const FormattedLine& rowLine,
                             const RowOfLine& at, const QRectF& rowRect, int32_t* start,
                             int32_t* limit, Visit visit) {
    // caret is noted before narrowing. The range is clamped inside the row's marks, and a range
    // left empty or reversed, unless it was a caret, becomes one cp long so that a cell is found.
    // Example: row [100, 150), selection [90, 99) becomes [101, 102).
    const bool caret = *start == *limit;
    *start = std::max(*start, int32_t(at.row.range.start) + 1);
    *limit = std::min(*limit, int32_t(at.row.range.limit) - 1);
    if (*limit < *start || (*limit == *start && !caret))
        *limit = *start + 1;
    DocRange cell;
    // The cell is found from the start; a limit past that cell means the selection spans cells.
    const int32_t column = IndexAndRangeForCell(&at.table, at.row, *start, -1, &cell);
    if (column < 0 || *limit > int32_t(cell.limit))
        return false;
    QRectF inner;
    const int32_t width = widthForDraggingCell(at, uint32_t(column), rowLine, &inner, rowRect);
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, rowLine.flags | kFormatTableCell))
        return false;
    const int32_t last = caret ? *start : *limit - 1;
    double y = inner.y();
    // The cell's lines are formatted from its start at the cell width, stacking y by their
    // heights, and only lines ending after start are visited. The loop stops past the last cp, at
    // the cell's end, or when a line does not advance.
    for (int32_t cp = int32_t(cell.start); cp <= last;) {
        FormatLine(cp, width, &line);
        if (line.nextCp > *start)
            visit(line, QRectF(inner.x(), y, inner.width(), line.height));
        y += line.height;
        if (line.nextCp <= cp || line.nextCp >= int32_t(cell.limit))
            break;
        cp = line.nextCp;
    }
    ReleaseLineRuns(&line);
    return true;
}

void addDragLine(FormattedLine* line, int32_t start, int32_t limit, QRectF* rect,
                 const QRectF& lineRect) {
    // Inside the line, the left edge comes from the start's x and the right from the limit's x,
    // otherwise from the line edges. Example: start 15 at x 40 and limit at the line's end give a
    // piece 40 in and extent - 40 wide.
    double x = lineRect.x();
    // A table row measures no flow of its own: it is as wide as its box.
    double width = line->objectKind == kLineObjectTableRow ? lineRect.width() : line->extent;
    if (line->objectKind != kLineObjectTableRow) {
        double right = line->extent;
        if (limit < line->nextCp)
            right = XAndWidthForCpOnLine(line, limit, limit, nullptr, 0);
        if (start > line->firstCp && start < line->nextCp) {
            const double startX = XAndWidthForCpOnLine(line, start, start, nullptr, 0);
            x += startX;
            width = right - startX;
        } else {
            width = right;
        }
    }
    // Cell lines are shifted by their own left x.
    if (line->flags & kFormatTableCell)
        x += line->leftX;
    const QRectF piece(x, lineRect.y(), width, lineRect.height());
    // The first non-empty piece starts the union; later pieces are united with it.
    if (!(rect->width() > 0 && rect->height() > 0))
        *rect = piece;
    else
        *rect |= piece;
}

// Draws the selected part of a line placed at lineRect, without highlight;
// `within` (may be null) limits it further.
void drawSimpleDragLine(QPainter& painter, FormattedLine& line, int32_t start, int32_t limit,
                        const QRectF& lineRect, const QRectF* within) {
    // The clip begins at the line's left x; for cps inside the line its right edge is set at the
    // limit's x and its left moved in by the start's x, keeping that right edge.
    QRectF clip(lineRect.x() + line.leftX, lineRect.y(), lineRect.width() - line.leftX,
                lineRect.height());
    if (line.objectKind != kLineObjectTableRow) {
        if (limit > line.firstCp && limit < line.nextCp)
            clip.setWidth(XAndWidthForCpOnLine(&line, limit, limit, nullptr, 0));
        if (start > line.firstCp && start < line.nextCp) {
            const double startX = XAndWidthForCpOnLine(&line, start, start, nullptr, 0);
            clip.setLeft(clip.left() + startX);
        }
    }
    if (within)
        clip = clip.intersected(*within);
    // An empty clip draws nothing.
    if (clip.width() > 0 && clip.height() > 0)
        DrawFormattedLine(painter, line, kNoKolor, 0, lineRect, clip);
}

} // namespace

double FlashVerticalMargin(bool noObjectSelected) {
    return kVerticalMargins[noObjectSelected ? 1 : 0];
}

// Rises linearly over the first kSwellRamp of progress, falls over the last, and stays 1 between.
// Example: 0.085 gives 0.5, 0.5 gives 1, 0.915 gives 0.5.
double FlashSwell(float progress) {
    if (progress <= kSwellRamp)
        return progress / kSwellRamp;
    if (progress >= 1.0f - kSwellRamp)
        return (1.0f - progress) / kSwellRamp;
    return 1.0;
}

// Each edge is snapped on its own, so the width and height are differences of snapped edges, not
// snapped sizes.
QRectF AlignRectToPixels(const QRectF& rect, double zoom) {
    const float z = float(zoom);
    const float x0 = SnapToDevicePixel(float(rect.x()), z);
    const float y0 = SnapToDevicePixel(float(rect.y()), z);
    const float x1 = SnapToDevicePixel(float(rect.x() + rect.width()), z);
    const float y1 = SnapToDevicePixel(float(rect.y() + rect.height()), z);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Example: a swell of 0.5 with no object selected grows the rect by 3 above and below and by half
// of kFlashSideMargin on each side.
QRectF FlashBand(const QRectF& rect, double swell, bool noObjectSelected, double zoom) {
    const double dx = kFlashSideMargin * swell;
    const double dy = FlashVerticalMargin(noObjectSelected) * swell;
    return AlignRectToPixels(rect.adjusted(-dx, -dy, dx, dy), zoom);
}

bool GetTextDragRect(KorvelDoc* doc, Pane* pane, FormattedLine* line, QRectF* out) {
    *out = QRectF();
    if (!pane || !pane->lineCache)
        return false;
    const MKArrayCP& cache = *pane->lineCache;
    const int32_t start = pane->selStart;
    const int32_t limit = pane->selLimit;
    const int32_t last = lastSelectedCp(*pane);
    // From the line holding the start, lines up to the last selected cp or the cache's maxCp are
    // formatted at the draft width.
    uint64_t index = cachedLineFrom(cache, start);
    if (IsNone(index) || cache.count() == 0)
        return false;
    const int32_t width = DraftWidth(doc, pane);
    while (index < cache.count()) {
        const int32_t cp = cache.cpAtIndex(index);
        if (cp > last || cp >= cache.maxCp())
            break;
        FormatLine(cp, width, line);
        const QRectF lineRect = shownLineRect(pane, index, *line);
        RowOfLine at;
        // A partly selected row goes cell by cell; a selection reaching past the row or across
        // cells gives up, releasing the runs and clearing out.
        if (line->objectKind == kLineObjectTableRow && fetchRowOfLine(doc, pane, *line, &at) &&
            !coversRow(at.row, start, limit)) {
            int32_t cellStart = start;
            int32_t cellLimit = limit;
            const auto add = [&](FormattedLine& cellLine, const QRectF& rect) {
                addDragLine(&cellLine, cellStart, cellLimit, out, rect);
            };
            if (reachesPastRow(at.row, start, limit) ||
                !forEachSelectedCellLine(doc, pane, *line, at,
                                         CacheEntryRect(*CacheEntryAt(pane, index)), &cellStart,
                                         &cellLimit, add)) {
                ReleaseLineRuns(line);
                *out = QRectF();
                return false;
            }
        } else {
            addDragLine(line, start, limit, out, lineRect);
        }
        ReleaseLineRuns(line);
        ++index;
    }
    return true;
}

QRectF FlashRectForSelection(KorvelDoc* doc, Pane* pane) {
    if (!doc || !pane || !pane->lineCache)
        return QRectF();
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatKeepRuns))
        return QRectF();
    QRectF rect;
    // Text takes the union of the selected line pieces.
    if (!isSelectionPicture(doc, *pane)) {
        GetTextDragRect(doc, pane, &line, &rect);
    } else {
        Locator locator;
        locator.doc = doc;
        locator.pane = pane;
        locator.cp = pane->selStart;
        // A picture first takes the rect of its cp; that is replaced by the place of the picture
        // run starting at the selected cp on its cached line, found by calling DrawOrFindPicture
        // with a null painter.
        if (GetRectContainingCp(&locator, &rect, false)) {
            const MKArrayCP& cache = *pane->lineCache;
            const uint64_t index = cachedLineFrom(cache, pane->selStart);
            if (!IsNone(index)) {
                const QRectF lineRect = CacheEntryRect(*CacheEntryAt(pane, index));
                FormatLine(cache.cpAtIndex(index), DraftWidth(doc, pane), &line);
                for (const LineRun& run : line.runs) {
                    if (run.kind == kRunPicture && run.firstCp == pane->selStart) {
                        rect = DrawOrFindPicture(nullptr, line, run,
                                                 float(lineRect.x() + line.leftX + run.x),
                                                 lineRect.y(), lineRect.height());
                        break;
                    }
                }
                ReleaseLineRuns(&line);
            }
        } else {
            rect = QRectF();
        }
    }
    // A result with no height gives no flash.
    if (rect.height() <= 0)
        return QRectF();
    // A zero width flashes only for a caret, as a kCaretBand-wide band centred on it. Example: a
    // caret at x 100 gives a band from 92 to 108.
    if (rect.width() <= 0) {
        if (HasSelectedObject(*pane) || pane->selStart != pane->selLimit)
            return QRectF();
        rect = QRectF(rect.x() - kCaretBand / 2, rect.y(), kCaretBand, rect.height());
    }
    return rect;
}

void DrawDragImage(QPainter& painter, KorvelDoc* doc, Pane* pane) {
    if (!doc || !pane || !pane->lineCache)
        return;
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatKeepRuns | kFormatPlainRuns | kFormatNoSelection))
        return;
    const MKArrayCP& cache = *pane->lineCache;
    const int32_t start = pane->selStart;
    const int32_t limit = pane->selLimit;
    const int32_t last = lastSelectedCp(*pane);
    const int32_t width = DraftWidth(doc, pane);
    // The picture check is made once; each line that is not a partly selected row is then clipped
    // to the picture's flash rect.
    const bool picture = isSelectionPicture(doc, *pane);
    for (uint64_t index = cachedLineFrom(cache, start); !IsNone(index) && index < cache.count();
         ++index) {
        const int32_t cp = cache.cpAtIndex(index);
        if (cp > last || cp >= cache.maxCp())
            break;
        const QRectF lineRect = CacheEntryRect(*CacheEntryAt(pane, index));
        FormatLine(cp, width, &line);
        RowOfLine at;
        if (line.objectKind == kLineObjectTableRow && fetchRowOfLine(doc, pane, line, &at) &&
            !coversRow(at.row, start, limit)) {
            int32_t cellStart = start;
            int32_t cellLimit = limit;
            const auto draw = [&](FormattedLine& cellLine, const QRectF& rect) {
                drawSimpleDragLine(painter, cellLine, cellStart, cellLimit, rect, nullptr);
            };
            // Unlike GetTextDragRect, no reaches-past check is made here, and a false result draws
            // nothing for that row while the walk goes on.
            forEachSelectedCellLine(doc, pane, line, at, lineRect, &cellStart, &cellLimit, draw);
        } else {
            // A picture is drawn by its line, clipped to the picture itself.
            const QRectF own = picture ? FlashRectForSelection(doc, pane) : QRectF();
            drawSimpleDragLine(painter, line, start, limit, lineRect, picture ? &own : nullptr);
        }
        ReleaseLineRuns(&line);
    }
}
