/*
 * Draws one table row line: DrawTableRow hands the line to a RowPainter, which fetches the table,
 * row and table properties once and then walks the row's cells left to right. For each cell it
 * draws the border, then at most one fill chosen by priority, and then formats and draws the
 * cell's text line by line against a ground colour that follows the fill. The cell edges collected
 * on the way feed a one-device-pixel grid that is drawn last, over the fills. Under dark
 * adjustment, a missing or white table background is replaced by the palette's base colour, and
 * that switches several fills to their dark variants.
 */
#include "draw/TableRowDrawing.h"

#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKKernel.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "draw/BorderDrawing.h"
#include "draw/DrawingPrimitives.h"
#include "draw/LineDrawing.h"
#include "draw/PainterStateGuard.h"
#include "draw/SelectionHighlight.h"
#include "layout/BorderGeometry.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr Kolor kWhiteKolor = MakeKolor(255, 255, 255);
constexpr Kolor kTitleGroundKolor = MakeKolor(192, 192, 192);
// The default stripe colour and the dark stripe that replaces it under dark adjustment.
constexpr Kolor kLightStripeKolor = MakeKolor(243, 246, 250);
constexpr Kolor kDarkStripeKolor = MakeKolor(4, 20, 120);
const QColor kTitleGridColor(192, 192, 192);
const QColor kGridColor(224, 224, 224);
// How far the grid may reach past the visible area, normally and with
// wide drawing aids.
constexpr float kGridOverhang = 2.0f;
constexpr float kWideGridOverhang = 6.0f;
// The configured title fill that is swapped for the dark one when dark adjustment applies and the
// background was replaced.
constexpr Kolor kDefaultTitleRowFill = MakeKolor(230, 230, 230);
constexpr Kolor kDarkTitleRowFill = MakeKolor(65, 65, 77);

// The title-row gradients run from the edges to a middle band and back;
// each is made once. Its end points are set for each cell.
QLinearGradient& titleGradient(bool dark) {
    // Stops at 0, 0.5 and 1 give edge, middle, edge, so with end points at a cell's top and bottom
    // the cell is darker across its vertical middle (light: 255 to 226, dark: 96 to 48).
    const auto make = [](int edge, int middle) {
        QLinearGradient gradient;
        gradient.setColorAt(0, QColor(edge, edge, edge));
        gradient.setColorAt(0.5, QColor(middle, middle, middle));
        gradient.setColorAt(1, QColor(edge, edge, edge));
        return gradient;
    };
    // Function-local statics are built on first use and shared by every later call, so each caller
    // must set the end points before filling with one.
    static QLinearGradient light = make(255, 226);
    static QLinearGradient darkGradient = make(96, 48);
    return dark ? darkGradient : light;
}

Kolor textBackgroundKolor() {
    return KolorFromColorCore(QApplication::palette().color(QPalette::Base));
}

// The view's bounds right of the pane's side margin, in view points. A
// pane without a view (an image being drawn) has the painter's device
// mapped back through its transform.
QRectF visibleArea(QPainter& painter, const Pane* pane) {
    const PaneView* view = PaneViewOf(pane);
    QRectF area = view ? view->bounds()
                       : painter.worldTransform().inverted().mapRect(QRectF(painter.viewport()));
    // The side margin is divided by the scale to give view points; e.g. a margin of 20 at scale 2
    // keeps 10 points clear. A scale of 0 or less leaves the area as it is.
    if (pane && pane->scale > 0) {
        area.setLeft(std::max(area.left(), qreal(pane->sideMargin / pane->scale)));
    }
    return area;
}

// The index of `row` among the table's rows, the title row not counted.
uint32_t dataRowIndex(KorvelDoc* doc, const KnotRecord& table, const KnotRecord& row,
                      bool titleRow) {
    // Counts the row knots walked from just after the table's start up to the row's start, each
    // step jumping to the fetched row's limit. A fetch that finds nothing or does not advance ends
    // the walk. With a title row the first counted row is the title, hence the minus one: the
    // third row gives 1, and the title row itself stays 0.
    uint32_t index = 0;
    uint32_t cp = table.range.start + 1;
    while (cp < row.range.start) {
        KnotRecord walked;
        FetchKnot(doc, cp, &walked, kRowKnot);
        if (!KnotFound(walked) || walked.range.limit <= cp) {
            break;
        }
        ++index;
        cp = walked.range.limit;
    }
    return titleRow && index > 0 ? index - 1 : index;
}

// A cell's horizontal extent for the grid, widened by the border room when the table has a border.
struct CellEdges {
    float left;
    float right;
};

// Holds the per-row state that draw() sets up once (table records, visible area, scale, title and
// background flags) and its helpers read. One instance draws one row and is then discarded; the
// line must outlive it.
class RowPainter {
public:
    RowPainter(QPainter& painter, const FormattedLine& line, QRectF lineRect)
        : m_painter(painter), m_line(line), m_doc(line.document), m_pane(line.pane),
          m_lineRect(lineRect) {}

    void draw() {
        const int32_t s = m_pane->selStart;
        const int32_t e = m_pane->selLimit;
        // Without the table and row records nothing is drawn, not even the background.
        if (!FetchTable(m_doc, m_line.rowCp, &m_table, &m_row, &m_record)) {
            return;
        }
        const TableBody& props = m_record.body.table;
        const int32_t rowStart = int32_t(m_row.range.start);
        const int32_t rowLimit = int32_t(m_row.range.limit);
        // Whole cells show as selected only in granularity 1, on a pane that is not plain, when
        // the selection overlaps the row and the highlight is not hidden; cellSelStart to
        // cellSelLimit then pick the columns.
        m_cellSelection = m_pane->granularity == 1 && !m_line.plainPane && s < rowLimit &&
                          e > rowStart && ShouldHighlightSelection(m_doc, m_pane) != kHighlightNone;
        m_plainRuns = (m_line.flags & kFormatPlainRuns) != 0;
        m_visible = visibleArea(m_painter, m_pane);
        m_scale = m_pane->scale > 0 ? m_pane->scale : 1.0f;

        uint32_t rowKind = 0;
        const uint32_t rowNumber = ApproximateRowNumber(m_table, m_row, props, m_line.paneStart,
                                                        m_line.paneLimit, &rowKind);
        m_titleRow = rowNumber == kFirstTableRow && props.titlerow;
        m_background = props.border.back;
        bool backgroundCounts = IsKolorColor(m_background) && !m_plainRuns;
        // A replaced background also fills the row, unless the runs are plain; m_replaced then
        // steers the dark variants of the cell, title and stripe fills below.
        if (m_line.darkAdjust && (!IsKolorColor(m_background) || m_background == kWhiteKolor)) {
            m_background = textBackgroundKolor();
            m_replaced = true;
            backgroundCounts = IsKolorColor(m_background) && !m_plainRuns;
        }
        // Odd data-row indices are striped, counting from 0 after any title row, so the second
        // data row is the first striped one.
        const bool striped =
            props.stripe && !m_titleRow && dataRowIndex(m_doc, m_table, m_row, props.titlerow) % 2;
        const bool bordered = props.border.btype != kBorderNone;
        // The light grid stands in for a missing border: it shows with paragraph bounds, or when
        // no object is selected and the selection reaches within 2 cps of both ends of the row.
        const bool grid = !bordered && !m_line.plainPane && !m_plainRuns &&
                          (m_pane->showParaBounds || (IsNone(m_pane->selectedObject) &&
                                                      s <= rowStart + 2 && e >= rowLimit - 2));

        QRectF rowRect(m_lineRect.x(), m_lineRect.y(), float(m_line.width) / kEmuPerPointF,
                       m_lineRect.height());
        std::array<QRectF, kMaxTableColumns> cells{};
        std::array<int32_t, kMaxTableColumns> widths{};
        const uint32_t count =
            GetCellRects(props, rowNumber, rowKind, m_table, m_row, &rowRect, cells, widths);
        if (backgroundCounts) {
            m_painter.fillRect(
                QRectF(rowRect.x(), m_lineRect.y(), rowRect.width(), m_lineRect.height()),
                ColorFromKolor(m_background));
        }
        // With plain runs and a cell selection, the row is drawn as a drag image: only the
        // selected cells, with no background, border or highlight, so just their text.
        const bool dragImage = m_cellSelection && m_plainRuns;
        std::array<CellEdges, kMaxTableColumns> edges{};
        uint32_t edgeCount = 0;
        bool titleFilled = false;
        for (uint32_t i = 0; i < count; ++i) {
            const bool selected =
                m_cellSelection && i >= m_pane->cellSelStart && i < m_pane->cellSelLimit;
            if (dragImage && !selected) {
                continue;
            }
            const QRectF& cell = cells[i];
            const CellIndents indents = GetCellIndents(props, i, &m_table, &m_row);
            // The text rectangle is the cell moved by its left and top indents and narrowed by
            // both side indents, all converted from EMUs to points.
            QRectF text = cell.translated(float(indents.left) / kEmuPerPointF, float(indents.top) / kEmuPerPointF);
            text.setWidth(cell.width() - float(indents.left + indents.right) / kEmuPerPointF);
            if (!dragImage) {
                drawCellBorder(props.border, backgroundCounts, rowNumber, rowKind, i, count, cell);
            }
            // ground is the colour the cell's text is drawn against and becomes the cell line's
            // groundColor; the table's own background counts only when it was not replaced.
            Kolor ground = backgroundCounts && !m_replaced ? m_background : kNoKolor;
            Kolor fill = kNoKolor;
            const Kolor cellColor = cellKolor(i);
            // One fill per cell, first match wins: selection highlight, cell colour, configured
            // title fill, title gradient, stripe.
            if (selected) {
                if (!dragImage) {
                    DrawLineHighlight(m_painter, m_doc, m_pane, cell);
                }
            } else if (IsKolorColor(cellColor)) {
                fill = cellColor;
                // A coloured cell under a replaced background keeps its colour as the ground and,
                // when that colour is white, is filled with the palette base instead; otherwise
                // black is the ground.
                if (m_line.darkAdjust && m_replaced) {
                    ground = cellColor;
                    if (cellColor == kWhiteKolor) {
                        fill = textBackgroundKolor();
                    }
                } else {
                    ground = kBlackKolor;
                }
                fillCell(cell, fill);
            } else if (m_titleRow && g_korvelConfig.plainTitleRowFill) {
                fill = g_korvelConfig.titleRowFill;
                if (fill == kDefaultTitleRowFill && m_line.darkAdjust && m_replaced) {
                    fill = kDarkTitleRowFill;
                }
                if (IsKolorColor(fill)) {
                    fillCell(cell, fill);
                    titleFilled = true;
                } else {
                    fill = kNoKolor;
                }
            } else if (m_titleRow) {
                const bool dark = m_line.darkAdjust && m_replaced;
                QLinearGradient& gradient = titleGradient(dark);
                gradient.setStart(cell.topLeft());
                gradient.setFinalStop(cell.bottomLeft());
                m_painter.fillRect(cell, gradient);
                // The text ground follows the gradient: white over the dark one, grey over the
                // light one.
                ground = dark ? kWhiteKolor : kTitleGroundKolor;
                titleFilled = true;
            } else if (striped) {
                fill = props.stripecolor;
                ground = kTitleGroundKolor;
                // The default light stripe turns dark when dark adjustment applies and the table
                // background is replaced, missing or white.
                if (m_line.darkAdjust && fill == kLightStripeKolor &&
                    (m_replaced || !IsKolorColor(props.border.back) ||
                     props.border.back == kWhiteKolor)) {
                    fill = kDarkStripeKolor;
                    ground = kWhiteKolor;
                }
                fillCell(cell, fill);
            }
            // Since the grid needs no border, bordered here can only hold for a title row, whose
            // edges then widen by the border's room on each side.
            if (grid || m_titleRow) {
                float left = float(cell.left());
                float right = float(cell.right());
                if (bordered) {
                    BorderEdges cellEdges{};
                    SetBorderDisplay(props.border.btype, rowNumber, rowKind, i, count, &cellEdges);
                    const BorderRoom room = BorderThickness(props.border, cellEdges);
                    left -= room.left;
                    right += room.right;
                }
                edges[edgeCount++] = {left, right};
            }
            drawCellText(i, cell, text, widths[i], fill, ground);
        }
        // The grid comes after all cells so its lines lie over the fills; its bottom is closed for
        // a title row or for the pane's last table row.
        if ((grid || (m_titleRow && !bordered && titleFilled)) && edgeCount > 0) {
            drawGrid(std::span(edges.data(), edgeCount), rowRect,
                     m_titleRow || IsLastTableRow(m_table, m_row, m_line.paneLimit));
        }
    }

private:
    Kolor cellKolor(uint32_t column) const {
        // A cell's colour is field a of the knot at the row marker after the column's own; with no
        // knot there the cell has no colour.
        const uint32_t index = KnotIndexAtCp(m_doc, m_row.markers[column + 1]);
        return IsNone(index) ? kNoKolor : Kolor(KnotEntryAt(m_doc, index).a);
    }

    // The table border round one cell, or the table's background alone
    // when it has no border kind; a replaced background stands in for the
    // border's own.
    void drawCellBorder(const BorderProps& tableBorder, bool backgroundCounts, uint32_t rowNumber,
                        uint32_t rowKind, uint32_t column, uint32_t count, const QRectF& cell) {
        BorderProps border = tableBorder;
        // The border is drawn over the table's background, possibly replaced, only when that
        // background counts.
        border.back = backgroundCounts ? m_background : kNoKolor;
        BorderEdges edges{};
        if (border.btype != kBorderNone) {
            SetBorderDisplay(border.btype, rowNumber, rowKind, column, count, &edges);
        } else if (!backgroundCounts) {
            return;
        }
        DrawBorder(m_painter, border, false, edges, cell);
    }

    void fillCell(const QRectF& cell, Kolor fill) {
        if (IsKolorColor(fill)) {
            m_painter.fillRect(cell, ColorFromKolor(fill));
        }
    }

    void drawCellText(uint32_t column, const QRectF& cell, const QRectF& text, int32_t width,
                      Kolor fill, Kolor ground) {
        // Text is clipped to the cell within the visible area, or only to the visible area on a
        // plain pane; an empty clip draws nothing.
        const QRectF clip = m_line.plainPane ? m_visible : cell.intersected(m_visible);
        if (clip.isEmpty()) {
            return;
        }
        DocRange range;
        // A negative answer means no text range was found for this cell, so it draws nothing.
        if (IndexAndRangeForCell(&m_table, m_row, -1, int32_t(column), &range) < 0) {
            return;
        }
        FormattedLine cellLine;
        // The result always has kFormatTableCell set, and it adds kFormatNoSelection while whole
        // cells show as selected so that the text draws no selection of its own.
        const uint32_t flags = (m_line.flags & ~kFormatTableCell) | kFormatTableCell |
                               (m_cellSelection ? kFormatNoSelection : 0);
        if (!InitFormatLine(m_doc, m_pane, &cellLine, flags)) {
            return;
        }
        cellLine.groundColor = ground;
        float y = float(text.y());
        int32_t cp = int32_t(range.start);
        // Lines stack downward from the text rectangle's top until the cell's limit. On a plain
        // pane a line that would pass the cell's bottom stops the loop, and a line whose nextCp
        // does not advance also ends it, so the loop cannot repeat forever.
        while (cp < int32_t(range.limit)) {
            FormatLine(cp, width, &cellLine);
            if (m_line.plainPane && y + cellLine.height > cell.bottom()) {
                break;
            }
            DrawFormattedLine(m_painter, cellLine, fill, 0,
                              QRectF(text.x(), y, text.width(), cellLine.height), clip);
            y += cellLine.height;
            if (cellLine.nextCp <= cp) {
                break;
            }
            cp = cellLine.nextCp;
        }
        ReleaseLineRuns(&cellLine);
    }

    // One-device-pixel lines round the row and between its cells.
    void drawGrid(std::span<const CellEdges> edges, const QRectF& rowRect, bool closeBottom) {
        // The guard restores the painter's clip afterwards; the clip lets lines reach 2 points, or
        // 6 with wide drawing aids, past the visible area.
        const PainterStateGuard guard(m_painter);
        const float overhang = g_korvelConfig.wideDrawingAids ? kWideGridOverhang : kGridOverhang;
        m_painter.setClipRect(m_visible.adjusted(-overhang, -overhang, overhang, overhang),
                              Qt::IntersectClip);
        const Kolor color = KolorFromColorCore(m_titleRow ? kTitleGridColor : kGridColor);
        // One device pixel in view points: at scale 2 it is 0.5, so every grid line stays one
        // device pixel thick at any zoom; each edge is snapped to the device grid, then shifted
        // one pixel back.
        const float pixel = 1.0f / m_scale;
        const float top = SnapToDevicePixel(float(rowRect.y()), m_scale);
        const float bottom = SnapToDevicePixel(float(rowRect.bottom()), m_scale);
        const float left = SnapToDevicePixel(edges.front().left, m_scale) - pixel;
        const float right = SnapToDevicePixel(edges.back().right, m_scale) - pixel;
        DrawLineCore(m_painter, color, {}, left, top, right + pixel, top, pixel);
        if (closeBottom) {
            DrawLineCore(m_painter, color, {}, left, bottom - pixel, right + pixel, bottom - pixel,
                         pixel);
        }
        DrawLineCore(m_painter, color, {}, left, top, left, bottom, pixel);
        DrawLineCore(m_painter, color, {}, right, top, right, bottom, pixel);
        // Inner lines sit midway between a cell's right edge and the next cell's left edge,
        // snapped and shifted like the outer edges.
        for (size_t i = 0; i + 1 < edges.size(); ++i) {
            const float x = SnapToDevicePixel((edges[i].right + edges[i + 1].left) / 2, m_scale) - pixel;
            DrawLineCore(m_painter, color, {}, x, top, x, bottom, pixel);
        }
    }

    QPainter& m_painter;
    const FormattedLine& m_line;
    KorvelDoc* m_doc;
    Pane* m_pane;
    QRectF m_lineRect;
    KnotRecord m_table{};
    KnotRecord m_row{};
    PropertyRecord m_record{};
    QRectF m_visible;
    float m_scale = 1;
    bool m_cellSelection = false;
    bool m_plainRuns = false;
    bool m_titleRow = false;
    bool m_replaced = false;
    Kolor m_background = kNoKolor;
};

} // namespace

void DrawTableRow(QPainter& painter, const FormattedLine& line, QRectF lineRect) {
    // RowPainter reads both the document and the pane, so a line lacking either draws nothing.
    if (!line.document || !line.pane) {
        return;
    }
    RowPainter(painter, line, lineRect).draw();
}
