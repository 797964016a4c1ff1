// A paragraph line is the first of its border group when it holds the
// paragraph's start and the paragraph before does not share the border (or
// lies across a table or cell edge); it is the last when it reaches the
// paragraph's end and the paragraph after does not share it.
#include "layout/ParagraphBorderEdges.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "properties/Properties.h"
#include "layout/BorderGeometry.h"
#include "layout/Tables.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The cell of a table row holding a cp: its first cp and the marker that
// closes it.
struct CellBounds {
    uint32_t first = 0;
    uint32_t boundary = 0;
};

std::optional<CellBounds> cellAt(KorvelDoc* doc, uint32_t cp) {
    KnotRecord table;
    KnotRecord row;
    if (!FetchTable(doc, static_cast<int32_t>(cp), &table, &row, nullptr) || row.markerCount < 2) {
        return std::nullopt;
    }
    const uint32_t count = std::min(row.markerCount, kMaxKnotMarkers);
    for (uint32_t k = 1; k < count; ++k) {
        if (row.markers[k] < cp) {
            continue;
        }
        CellBounds cell;
        cell.boundary = row.markers[k];
        if (k == 1) {
            const uint32_t rowFirst = row.range.start;
            const bool firstRow = KnotFound(table) && rowFirst == table.range.start + 1;
            cell.first = firstRow ? rowFirst - 1 : rowFirst;
        } else {
            cell.first = row.markers[k - 1] + 1;
        }
        return cell;
    }
    return std::nullopt;
}

bool inTable(KorvelDoc* doc, uint32_t cp) {
    return CpIsWithinKnot(doc, cp, kTableKnot, nullptr);
}

// Whether the paragraph holding cp is one neighbour of `paragraph` in its
// border group; `before` asks for a paragraph wholly before it. Near the
// edges of a pane the paragraph found may be this one seen whole, which is
// no neighbour.
bool sharesWith(KorvelDoc* doc, Pane* pane, uint32_t cp, const DocRange& paragraph,
                const ParaBody& body, bool before) {
    DocRange range;
    PropertyRecord record;
    FetchParaProps(doc, pane, cp, &range, &record);
    const bool neighbour = before ? range.start < paragraph.start && range.limit <= paragraph.start
                                  : range.start >= paragraph.limit;
    return neighbour && ShareParagraphBorder(body, record.body.para);
}

} // namespace

bool ShareParagraphBorder(const ParaBody& paragraph, const ParaBody& neighbour) {
    if (paragraph.indentl != neighbour.indentl || paragraph.indentr != neighbour.indentr) {
        return false;
    }
    BorderProps other = neighbour.border;
    other.back = paragraph.border.back;
    return std::memcmp(&other, &paragraph.border, sizeof(BorderProps)) == 0;
}

uint32_t GetParagraphBorderEdges(KorvelDoc* doc, Pane* pane, const DocRange& paragraph,
                                 const ParaBody& body, int32_t lineFirstCp, int32_t lineEnd,
                                 int32_t scanStart, int32_t scanLimit, BorderEdges* edges) {
    const uint32_t lineFirst = static_cast<uint32_t>(std::max(lineFirstCp, 0));
    const bool holdsStart = FirstVisibleCpInPara(doc, pane, paragraph.start) >= lineFirst;
    const bool atStart =
        paragraph.start <=
        VisibleCpCore(doc, pane, static_cast<uint32_t>(std::max(scanStart, 0)), true, false);
    const bool tableLine = inTable(doc, lineFirst);
    const std::optional<CellBounds> cell =
        tableLine ? cellAt(doc, lineFirst) : std::optional<CellBounds>();

    bool first = false;
    if (holdsStart) {
        if ((atStart && tableLine) || paragraph.start == 0) {
            first = true;
        } else {
            const uint32_t previous = VisibleCpCore(doc, pane, paragraph.start - 1, false, false);
            if (tableLine) {
                first = (cell && paragraph.start == cell->first) ||
                        !sharesWith(doc, pane, previous, paragraph, body, true);
            } else {
                first = inTable(doc, previous) ||
                        !sharesWith(doc, pane, previous, paragraph, body, true);
            }
        }
    }

    bool last = false;
    const bool endsPara = static_cast<int64_t>(paragraph.limit) <= lineEnd;
    if (endsPara) {
        if (lineEnd >= scanLimit && tableLine) {
            last = true;
        } else if (tableLine && cell && paragraph.limit >= cell->boundary) {
            last = true;
        } else if (!tableLine && inTable(doc, paragraph.limit)) {
            last = true;
        } else {
            const uint32_t next = VisibleCpCore(doc, pane, paragraph.limit, true, false);
            last = !sharesWith(doc, pane, next, paragraph, body, false);
        }
    }

    const uint32_t kind = body.border.btype;
    uint32_t r = 0;
    uint32_t n = 1;
    uint32_t c = 0;
    uint32_t m = 1;
    bool boxJunctions = false;
    switch (kind) {
    case kBorderLeft:
    case kBorderLeftRight:
        r = 1;
        n = 3;
        break;
    case kBorderRight:
        r = 1;
        n = 3;
        c = 1;
        m = 2;
        break;
    case kBorderTop:
        r = first ? 0 : 1;
        n = first ? 2 : 3;
        c = 1;
        m = 3;
        break;
    case kBorderBottom:
        r = last ? 2 : 1;
        n = 3;
        c = 1;
        m = 3;
        break;
    case kBorderTopBottom:
    case kBorderBoxBetween:
        r = first ? 0 : 1;
        n = first ? (last ? 1 : 2) : (last ? 2 : 3);
        if (kind == kBorderTopBottom) {
            c = 1;
            m = 3;
        } else {
            boxJunctions = !first && !holdsStart;
        }
        break;
    case kBorderBox:
        r = first ? 0 : 1;
        n = last ? r + 1 : r + 2;
        break;
    case kBorderBetween:
        r = first || !holdsStart ? 0 : 1;
        n = r + 1;
        break;
    default:
        break;
    }
    const uint32_t top = SetBorderDisplay(kind, r, n, c, m, edges);
    if (kind == kBorderBetween) {
        edges->left = kEdgeNone;
        edges->right = kEdgeNone;
    }
    edges->boxJunctions = boxJunctions ? 1 : 0;
    return top;
}
