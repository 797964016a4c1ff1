/*
 * Fills and reads a pane's line cache, which keys each line's rectangle by the line's first cp.
 * CalculateLines empties the cache and lets DrawNewLines format lines one after another from the
 * pane's top cp, each placed below the last, until they pass the view's bottom. DrawNewLines can
 * also draw those lines or put new lines before the cached ones. GetParaLineHeights gives the line
 * starts and heights inside one paragraph or table row. DraftLineStart uses these to find the
 * start, end or next line of a cp, and ShouldSetNewFirstCp uses DraftLineStart to keep the top cp
 * on a line start.
 */
#include "scroll/LineCache.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "draw/LineDrawing.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"

#include <QPainter>

#include <algorithm>

namespace {

// The cp range of the lines that make one unit of vertical measure at cp:
// its paragraph, or inside a table its row (with the table's first cp for
// the first row and its last for the last row).
DocRange measureUnitAt(KorvelDoc* doc, Pane* pane, uint32_t cp) {
    DocRange table;
    // Tables of fewer than 3 cps are measured by paragraph. Otherwise cp is clamped to [start+1,
    // limit-2] so the table's first and last cps fall in its first and last rows, and those rows
    // are widened to the table's ends. For a table [100, 150) with first row [101, 120), cp 100
    // gives [100, 120).
    if (CpIsWithinKnot(doc, cp, kTableKnot, &table) && table.limit >= table.start + 3) {
        const uint32_t inside = std::clamp(cp, table.start + 1, table.limit - 2);
        DocRange unit;
        if (CpIsWithinKnot(doc, inside, kRowKnot, &unit)) {
            if (unit.start <= table.start + 1)
                unit.start = table.start;
            if (unit.limit >= table.limit - 1)
                unit.limit = table.limit;
            return unit;
        }
    }
    DocRange para;
    FetchParaProps(doc, pane, cp, &para, nullptr);
    return para;
}

} // namespace

float MinimumLineWidth() {
    return g_korvelConfig.wideDrawingAids ? 3.0f : 1.0f;
}

float PaneScale(const Pane* pane) {
    return pane && pane->scale > 0 ? pane->scale : 1.0f;
}

float TopInset(const KorvelDoc* doc, const Pane* pane) {
    if (doc->kind != kHelpDoc && !g_korvelConfig.topInsetForAll)
        return 0;
    return g_korvelConfig.helpTopInset / PaneScale(pane);
}

QRectF PaneBounds(const Pane* pane) {
    const PaneView* view = PaneViewOf(pane);
    return view ? view->bounds() : QRectF();
}

double LineLeftEdge(const Pane* pane) {
    const PaneView* view = PaneViewOf(pane);
    if (!view)
        return pane->sideMargin / PaneScale(pane);
    return pane->sideMargin / PaneScale(pane) + view->bounds().x() -
           view->horizontalScrollPosition();
}

LineCacheEntry* CacheEntryAt(const Pane* pane, uint64_t index) {
    return static_cast<LineCacheEntry*>(pane->lineCache->entryAtIndex(index));
}

QRectF CacheEntryRect(const LineCacheEntry& entry) {
    return QRectF(entry.x, entry.top, entry.width, entry.height);
}

int32_t DraftWidth(KorvelDoc* doc, Pane* pane) {
    if (!pane)
        pane = CurrentPane(doc);
    float width = 0;
    if (doc->docProps.ignorem) {
        const float viewWidth = float(PaneBounds(pane).width());
        // When wrapping to the window, the width is the view width less both scaled side margins,
        // converted from points to EMU.
        width = (viewWidth - 2 * pane->sideMargin / PaneScale(pane)) * float(kEmuPerPoint);
    } else {
        width = float(doc->paperWidth) * float(kEmuPerPoint) - float(doc->docProps.left) -
                float(doc->docProps.right);
    }
    // A negative width, with margins wider than the view or paper, becomes 0; fractions are
    // dropped.
    return width > 0 ? int32_t(width) : 0;
}

uint64_t DrawNewLines(KorvelDoc* doc, Pane* pane, FormattedLine* line, int32_t* cpInOut,
                      const LineCacheEntry& above, bool fillAbove, QRectF clip, double bottom,
                      QPainter* painter) {
    MKArrayCP& cache = *pane->lineCache;
    // By default new lines go after the cached ones and may run to the pane's limit. When filling
    // above, they go in from index 0 and stop at the first cached cp.
    uint64_t index = cache.count();
    int32_t cpLimit = int32_t(PaneRange(doc, pane).limit);
    if (fillAbove && cache.count() > 0) {
        index = 0;
        cpLimit = cache.cpAtIndex(0);
    }
    const QRectF bounds = PaneBounds(pane);
    const float clipRight = float(bounds.x() + bounds.width());
    const double left = LineLeftEdge(pane);
    const int32_t width = DraftWidth(doc, pane);
    // Drawing needs a painter and a clip with some area; CalculateLines passes neither.
    const bool drawing = painter && clip.width() > 0 && clip.height() > 0;
    int32_t cp = *cpInOut;
    double top = above.top;
    double height = above.height;
    // Each line goes where the previous one ends, and the loop stops once the next top would reach
    // bottom.
    while (cp < cpLimit && bottom > top && float(top + height) < bottom) {
        FormatLine(cp, width, line);
        // lookAhead is clamped to 16 bits and the top passes through float. The width is never
        // below MinimumLineWidth.
        const LineCacheEntry entry{line->objectKind,
                                   uint16_t(std::clamp(line->lookAhead, 0, 0xFFFF)),
                                   0,
                                   0,
                                   left,
                                   double(float(top + height)),
                                   std::max(double(line->extent), double(MinimumLineWidth())),
                                   line->height};
        // When the cache takes no more entries, filling stops there.
        if (!cache.insertEntry(&entry, index, cp)) {
            ReleaseLineRuns(line);
            break;
        }
        if (drawing && entry.top < clip.bottom())
            DrawFormattedLine(*painter, *line, kNoKolor, clipRight, CacheEntryRect(entry), clip);
        ReleaseLineRuns(line);
        ++index;
        top = entry.top;
        height = entry.height;
        // A line always covers at least one cp; a formatter that could not
        // advance would otherwise fill the cache with one line for ever.
        if (line->nextCp <= cp) {
            cp = cpLimit;
            break;
        }
        cp = line->nextCp;
    }
    *cpInOut = cp;
    // Reaching the bottom ends the cache after the new lines, with the reached cp as its end cp.
    // Lines appended short of the bottom only move the cache's end cp.
    if (top + height >= bottom)
        cache.setCount(index, cp);
    else if (index == cache.count())
        cache.setMaxCp(cp);
    return index;
}

bool CalculateLines(KorvelDoc* doc, Pane* pane, uint32_t* countOut) {
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatMeasurePass))
        return false;
    MKArrayCP& cache = *pane->lineCache;
    cache.deleteAllEntries();
    // The end cp starts at the pane's limit; DrawNewLines sets it to the reached cp when the lines
    // fill the view.
    cache.setMaxCp(int32_t(PaneRange(doc, pane).limit));
    const QRectF bounds = PaneBounds(pane);
    // The first line stands where drawing puts it, shifted up by the
    // partial offset, so that the cache and the drawing agree.
    const LineCacheEntry start{0,
                               0,
                               0,
                               0,
                               bounds.x(),
                               bounds.y() - pane->partialOffset,
                               bounds.width(),
                               TopInset(doc, pane)};
    // The first line starts at the start entry's top plus its height, the top inset: for y 0,
    // offset 12 and inset 20, it stands at 8.
    int32_t cp = pane->topCp;
    DrawNewLines(doc, pane, &line, &cp, start, false, QRectF(), bounds.y() + bounds.height(),
                 nullptr);
    if (countOut)
        *countOut = uint32_t(cache.count());
    return true;
}

int32_t GetParaLineHeights(KorvelDoc* doc, Pane* pane, int32_t cp, int32_t limit,
                           FormattedLine* line, float* totalOut,
                           std::unique_ptr<MKArrayCP>& heights) {
    // The float array is made once per holder and reused by later calls, emptied each time.
    if (!heights)
        heights = MKArrayCP::create(sizeof(float), 20, 0, 0);
    if (!heights)
        return -1;
    heights->deleteAllEntries();
    // A cp outside the document fails and leaves the array empty.
    if (cp < 0 || cp >= doc->totalLength)
        return -1;
    const DocRange unit = measureUnitAt(doc, pane, uint32_t(cp));
    const int32_t start = int32_t(unit.start);
    // The unit ends at its own limit or the caller's, whichever comes first, but at least one line
    // is measured: start 30 with limit 30 still formats from 30.
    const int32_t end = std::max(std::min(int32_t(unit.limit), limit), start + 1);
    const int32_t width = DraftWidth(doc, pane);
    float total = 0;
    int32_t at = start;
    while (at < end) {
        FormatLine(at, width, line);
        // Only heights are kept, so the runs are released at once.
        ReleaseLineRuns(line);
        const float height = line->height;
        if (!heights->insertEntry(&height, heights->count(), at))
            return -1;
        total += height;
        // A line that does not advance ends the pass, as it does in DrawNewLines.
        if (line->nextCp <= at) {
            at = end;
            break;
        }
        at = line->nextCp;
    }
    // The array's end cp is the cp after the last line, so the last line's following start can be
    // read back.
    heights->setMaxCp(at);
    if (totalOut)
        *totalOut = total;
    return start;
}

int32_t DraftLineStart(KorvelDoc* doc, Pane* pane, int32_t cp, int mode) {
    if (!pane)
        pane = CurrentPane(doc);
    const DocRange range = PaneRange(doc, pane);
    // The pane's first cp starts a line without any formatting.
    if (mode == kLineFirstCp && cp == int32_t(range.start))
        return cp;
    if (cp < 0)
        return -1;
    cp = int32_t(VisibleCpCore(doc, pane, uint32_t(cp), true, false));
    DocRange table;
    // A table of 3 cps or more is one line for moving: its next line starts at its last cp and its
    // line end is the cp before that. Its line start is the row's start, or the table's start for
    // the first row or a cp in no row.
    if (CpIsWithinKnot(doc, uint32_t(cp), kTableKnot, &table) && table.limit >= table.start + 3) {
        const uint32_t tableStart = table.start;
        const uint32_t tableLimit = table.limit;
        if (mode == kNextLineCp)
            return int32_t(tableLimit - 1);
        if (mode == kLineEndCp)
            return int32_t(tableLimit - 2);
        DocRange row;
        if (!CpIsWithinKnot(doc, std::clamp(uint32_t(cp), tableStart + 1, tableLimit - 2), kRowKnot,
                            &row) ||
            row.start == tableStart + 1)
            return int32_t(tableStart);
        return int32_t(row.start);
    }
    FormattedLine line;
    if (!InitFormatLine(doc, pane, &line, kFormatKeepRuns))
        return -1;
    std::unique_ptr<MKArrayCP> heights;
    if (GetParaLineHeights(doc, pane, cp, int32_t(range.limit), &line, nullptr, heights) < 0 ||
        heights->count() == 0)
        return -1;
    int32_t first = -1;
    // indexOfCp gives the line holding cp and writes that line's first cp.
    const uint64_t index = heights->indexOfCp(cp, &first);
    if (IsNone(index) || first < 0)
        return -1;
    if (mode == kLineFirstCp)
        return first;
    // For the paragraph's last line, the following start is the array's end cp.
    if (mode == kNextLineCp)
        return heights->cpAtIndex(index + 1);
    FormatLine(first, DraftWidth(doc, pane), &line);
    ReleaseLineRuns(&line);
    int32_t end = line.nextCp;
    // Lines ended by a break, or by the kind just past kLineEndVerticalTab, keep the caret before
    // it, and one more cp back at a knot's end.
    if (line.endKind >= kLineEndDocumentEnd && line.endKind <= kLineEndVerticalTab + 1)
        end -= line.endsAtKnotEnd ? 2 : 1;
    return end;
}

bool ShouldSetNewFirstCp(KorvelDoc* doc, Pane* pane, int32_t start, int32_t limit, bool update) {
    MKArrayCP& cache = *pane->lineCache;
    const bool inRange = pane->topCp >= start && pane->topCp < limit;
    // The tested cp is the top cp held inside the range; for an empty range it is start.
    const int32_t tested = std::clamp(pane->topCp, start, std::max(start, limit - 1));
    // A top cp inside the range with a clean first cache entry is left as it is.
    if (inRange && cache.count() > 0 && !CacheEntryAt(pane, 0)->dirty)
        return false;
    int32_t lineStart = DraftLineStart(doc, pane, tested, kLineFirstCp);
    // When no line start can be found, the range's start is used.
    if (lineStart < 0)
        lineStart = start;
    if (inRange && lineStart == pane->topCp)
        return false;
    pane->topCp = lineStart;
    pane->partialOffset = 0;
    // With update, the first entry is rekeyed to the new top cp instead of the cache being
    // rebuilt.
    if (update && cache.count() > 0)
        cache.replaceCp(lineStart, 0);
    return true;
}
