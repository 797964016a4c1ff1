/*
 * Turns view points into cps, and cps into x positions and rectangles, over a pane's line cache.
 * LocatePointInDoc scans the cached line rectangles for the one under the point. It passes the
 * point, made relative to that line, to CpFromLineX, which formats the line again with its runs
 * and walks them in LocateCpInLine; table rows go to table hit testing instead. The other way
 * round, XAndWidthForCp formats the locator's line and measures cps in it. GetRectContainingCp and
 * PointOnKnotCp use it after IsLocationVisible has found the cp's line. All of these read the
 * Locator's doc and pane and write its cp, line and flags.
 */
#include "scroll/HitTesting.h"

#include "text/EditPieces.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "text/LineSegments.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "properties/Properties.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/LineCache.h"
#include "scroll/TableHitTesting.h"
#include "scroll/VerticalScroll.h"

#include <algorithm>

namespace {

// Lines ended by a break or the end of the text keep their caret before the
// break; others (wrapped lines) may hold it at their end.
bool endsAtBreak(const FormattedLine& line) {
    // Every end kind from kLineEndDocumentEnd through kLineEndVerticalTab counts as a break here.
    return line.endKind >= kLineEndDocumentEnd && line.endKind <= kLineEndVerticalTab;
}

// The last position a caret may take in the line.
int32_t lastPosition(const FormattedLine& line) {
    // A broken line keeps its caret on the break's cp, one before nextCp, and a line ending at a
    // knot's end gives up one more. For firstCp 10 and nextCp 20 after a break, last is 19, or 18
    // at a knot end; the clamp keeps an empty line [10, 11) at a knot end at 10, not 9.
    int32_t last = endsAtBreak(line) ? line.nextCp - 1 : line.nextCp;
    if (line.endsAtKnotEnd)
        last -= 1;
    return std::max(last, line.firstCp);
}

// Half-open test: a point on the right or bottom edge is outside, so two touching rectangles never
// both hold it.
bool inside(const QRectF& rect, double x, double y) {
    return x >= rect.left() && x < rect.right() && y >= rect.top() && y < rect.bottom();
}

// The cp a text-segment run gives for x (relative to the run's left edge).
int32_t cpInTextRun(const Locator& locator, const LineRun& run, double x) {
    const LineSegment& segment = *run.segment;
    // A run with no laid-out text or no pieces answers its first cp.
    if (!segment.line || !segment.pieces || segment.pieces->empty())
        return run.firstCp;
    // The line may begin inside the segment's text, on the last row of a
    // piece whose first rows stand above it.
    const auto position = [&segment](uint32_t index) {
        return PositionOfLineSegmentIndex(segment, index);
    };
    // The index stringIndexForPosition gives for x, floored at 0, is moved by lineStart into the
    // segment's whole text.
    int index = int(segment.lineStart) + std::max(0, segment.line->stringIndexForPosition(x));
    // For a character hit the boundary must lie at or left of x, so that the unit under x is
    // chosen rather than the nearer side; a boundary right of x steps back one.
    if (locator.characterHit && index > int(segment.lineStart) && position(uint32_t(index)) > x)
        --index;
    // If x already reaches the next boundary, step forward, but never past the fitted length.
    if (uint32_t(index) < segment.fittedLength && x >= position(uint32_t(index) + 1))
        ++index;
    const std::vector<LineSegmentPiece>& pieces = *segment.pieces;
    // Finds the last piece starting at or before index; pieces[0] is taken when none does.
    size_t k = pieces.size();
    while (k > 1 && pieces[k - 1].index > uint32_t(index))
        --k;
    const LineSegmentPiece& piece = pieces[k - 1];
    // A piece's units run to the next piece's start, or to the fitted length for the last piece;
    // their midpoint decides the snapping below.
    const uint32_t pieceEnd = k < pieces.size() ? pieces[k].index : segment.fittedLength;
    const double left = position(piece.index);
    const double right = position(std::max(pieceEnd, piece.index));
    const double middle = (left + right) / 2;
    // A piece with no cp of its own cannot hold the caret. Right of its middle, the point goes to
    // the first cp of a later piece that has one, else the run's limit. Left of it, the point goes
    // to the limit of an earlier such piece, else the run's first cp.
    if (piece.firstCp < 0) {
        if (x > middle) {
            for (size_t n = k; n < pieces.size(); ++n) {
                if (pieces[n].firstCp >= 0)
                    return pieces[n].firstCp;
            }
            return run.limitCp;
        }
        for (size_t n = k - 1; n-- > 0;) {
            if (pieces[n].firstCp >= 0)
                return pieces[n].limitCp;
        }
        return run.firstCp;
    }
    const uint32_t units = pieceEnd > piece.index ? pieceEnd - piece.index : 0;
    // One cp shown by several units is hit as a whole: its left half, or any part for a character
    // hit, gives its cp, and its right half the cp after the knot there.
    if (piece.limitCp - piece.firstCp == 1 && units > 1) {
        if (x < middle || locator.characterHit)
            return piece.firstCp;
        return int32_t(CpAfterKnot(locator.doc, uint32_t(piece.firstCp)));
    }
    // Units map one to one onto cps here: unit 3 of a piece starting at cp 50 is cp 53.
    return piece.firstCp + (index - int32_t(piece.index));
}

} // namespace

void LocateCpInLine(Locator* locator, FormattedLine* line, double x, double y) {
    // Cleared first, so the return from the field rows leaves it 0.
    locator->atLineEnd = 0;
    if (WrappedRun(*line) && y >= line->wrapTop &&
        y < line->wrapTop + double(line->wrapRows) * line->wrapPitch) {
        // The rows above the line's own row show one field: any point on
        // them hits it. Its last row, on the line, is hit as any text is.
        locator->cp = line->wrapCp;
        return;
    }
    if (line->objectKind == kLineObjectDivider) {
        locator->cp = line->firstCp;
        // A divider holds one cp. Right of the middle between indent and right edge, the caret
        // goes after it and stays at this line's end, unless a character hit asks for the divider
        // itself.
        if (!locator->characterHit && x > (line->indentX + line->rightEdge) / 2) {
            locator->cp = line->firstCp + 1;
            locator->atLineEnd = 1;
        }
        return;
    }
    const int32_t last = lastPosition(*line);
    // At or past the text's right end, the caret takes the line's last position.
    if (x >= line->rightX) {
        locator->cp = last;
        // When the line's next cp lies past the paragraph limit FetchParaProps gives, the caret is
        // held at that limit less one.
        if (line->endKind == kLineEndParagraphEnd) {
            DocRange para;
            FetchParaProps(locator->doc, locator->pane, uint32_t(line->firstCp), &para, nullptr);
            if (line->nextCp > int32_t(para.limit))
                locator->cp = int32_t(para.limit) - 1;
        }
        // Only a wrapped line can keep the caret at its end, and only once the cp has reached its
        // next cp.
        locator->atLineEnd = !endsAtBreak(*line) && locator->cp >= line->nextCp;
        return;
    }
    if (line->runs.empty()) {
        locator->cp = line->firstCp;
        return;
    }
    int32_t found = -1;
    if (x < line->leftX) {
        found = line->firstCp;
    } else {
        const double rx = x - line->leftX;
        bool checkboxHit = false;
        // Runs are tried in order with x taken from the text's left. The first run that yields a
        // cp ends the search, and a point in no run yields none.
        for (const LineRun& run : line->runs) {
            const bool holds = rx < run.x + run.width;
            switch (run.kind) {
            case kRunCheckbox:
                if (holds && rx >= run.x) {
                    checkboxHit = true;
                    // A checkbox with no cp of its own sends the caret to the visible cp found
                    // from the line's start and marks the hit.
                    if (run.firstCp < 0) {
                        found = int32_t(VisibleCpCore(locator->doc, locator->pane,
                                                      uint32_t(line->firstCp), true, false));
                        locator->onListCheckbox = 1;
                    } else {
                        found = run.firstCp;
                    }
                }
                break;
            case kRunTextSegment:
                // A text run with no cp is the list mark; hitting it gives the run's limit cp.
                if (run.firstCp < 0) {
                    if (holds && rx >= run.x && run.prefix && !checkboxHit) {
                        found = run.limitCp;
                        locator->onListMark = 1;
                    }
                } else if (holds && rx >= run.x && run.segment) {
                    found = cpInTextRun(*locator, run, rx - run.x);
                }
                break;
            case kRunTab:
            case kRunPicture:
            case kRunTag:
                if (holds && rx >= run.x && run.firstCp >= 0) {
                    // Tabs, pictures and tags are hit as a whole: their right half puts the caret
                    // after them, unless a character hit is asked for.
                    const bool rightHalf = rx > run.x + run.width / 2;
                    found = run.firstCp + (rightHalf && !locator->characterHit ? 1 : 0);
                }
                break;
            default:
                break;
            }
            if (found >= 0)
                break;
        }
    }
    // A point past every run gives the last position, and any hit is also held at or before it.
    locator->cp = found < 0 ? last : std::min(found, last);
    locator->atLineEnd = !endsAtBreak(*line) && locator->cp >= line->nextCp;
}

int32_t CpFromLineX(Locator* locator, MKArrayCP& cache, bool strict, double x, double y) {
    locator->atLineEnd = 0;
    const int32_t first = cache.cpAtIndex(locator->line);
    const DocRange range = PaneRange(locator->doc, locator->pane);
    // A cached line starting at or past the pane's last cp needs no formatting; the answer is that
    // last cp.
    if (first >= int32_t(range.limit) - 1) {
        locator->cp = int32_t(range.limit) - 1;
        return locator->cp;
    }
    FormattedLine line;
    if (!InitFormatLine(locator->doc, locator->pane, &line, kFormatKeepRuns)) {
        locator->cp = -1;
        return -1;
    }
    // The line is formatted again from its cached first cp, keeping its runs for the walk.
    FormatLine(first, DraftWidth(locator->doc, locator->pane), &line);
    const bool onRows = line.wrapRows > 0 && y >= line.wrapTop &&
                        y < line.wrapTop + double(line.wrapRows) * line.wrapPitch;
    // A strict point must lie inside the line: x above 0 and before the right end. On the field
    // rows that end is the rows' right edge rather than the line's.
    if (strict &&
        (x <= 0 || x >= (onRows ? line.leftX + line.wrapX + line.wrapWidth : line.rightX)))
        locator->cp = -1;
    else if (line.objectKind == kLineObjectTableRow)
        LocateCpInTableRow(locator, line, x, y);
    else
        LocateCpInLine(locator, &line, x, y);
    // Releases the runs that kFormatKeepRuns kept.
    ReleaseLineRuns(&line);
    return locator->cp;
}

bool LocatePointInDoc(Locator* locator, uint32_t options, double x, double y) {
    // Each result field is reset, so an early false answer leaves no stale values.
    locator->baseline = 0;
    locator->kind = kLocatedOutside;
    locator->atLineEnd = locator->onListCheckbox = locator->onListMark = 0;
    locator->cp = -1;
    locator->line = kNone;
    locator->columnEdge = locator->headerColumn = -1;
    const bool anyway = options & kLocateAnyway;
    Pane* pane = locator->pane;
    const PaneView* view = PaneViewOf(pane);
    // Inside the view, the point counts as between lines until a line is found under it.
    if (view && inside(view->visibleRect(), x, y))
        locator->kind = kLocatedBetweenLines;
    if (locator->kind == kLocatedOutside && !anyway)
        return false;
    // The zone above the first line is the help inset as it stands, at any scale.
    if (y < g_korvelConfig.helpTopInset) {
        locator->kind = kLocatedAboveFirstLine;
        if (!anyway)
            return false;
    }
    if (!pane || !pane->lineCache)
        return false;
    MKArrayCP& cache = *pane->lineCache;
    const uint64_t count = cache.count();
    uint64_t i = 0;
    bool holds = false;
    // Cached lines are scanned top down. The loop stops on the line holding y or on the first line
    // starting below y, so i then names the line under a gap; i equal to count means the point is
    // below every line.
    for (; i < count; ++i) {
        const LineCacheEntry& entry = *CacheEntryAt(pane, i);
        if (y >= entry.top && y < entry.top + entry.height) {
            holds = true;
            break;
        }
        if (entry.top > y)
            break;
    }
    if (i < count) {
        const LineCacheEntry& entry = *CacheEntryAt(pane, i);
        const QRectF rect = CacheEntryRect(entry);
        if (holds) {
            // Beside the line, an x left of its right edge can only lie left of its left edge.
            if (x < entry.x || x >= entry.x + entry.width) {
                if (locator->kind == kLocatedBetweenLines)
                    locator->kind =
                        x < entry.x + entry.width ? kLocatedLeftOfLine : kLocatedRightOfLine;
                if (!anyway)
                    return false;
            } else if (locator->kind == kLocatedBetweenLines) {
                locator->kind = kLocatedOnLine;
            }
        }
        locator->line = uint32_t(i);
        const int32_t first = cache.cpAtIndex(i);
        if (!(options & kLocateCp)) {
            locator->cp = first;
        } else if (anyway && !inside(rect, x, y)) {
            if (x < rect.center().x()) {
                locator->cp =
                    int32_t(VisibleCpCore(locator->doc, pane, uint32_t(first), true, false));
            } else {
                const int32_t beforeNext = std::max(first, cache.cpAtIndex(i + 1) - 1);
                locator->cp =
                    int32_t(VisibleCpCore(locator->doc, pane, uint32_t(beforeNext), false, false));
            }
        } else {
            // Otherwise the line is formatted and hit at the point's offset in its rectangle;
            // without kLocateAnyway the hit is strict.
            CpFromLineX(locator, cache, !anyway, x - entry.x, y - entry.top);
        }
    } else {
        if (locator->kind == kLocatedBetweenLines)
            locator->kind = kLocatedBelowText;
        if (count > 0) {
            locator->line = uint32_t(count - 1);
            if (!(options & kLocateCp)) {
                locator->cp = cache.cpAtIndex(count - 1);
            } else {
                const DocRange range = PaneRange(locator->doc, pane);
                // cpAtIndex(count) is the cp after the last cached line. It is capped to the
                // pane's last cp and made visible. If that moves it, the cache line holding it is
                // found, and a cp equal to that line's following start keeps the caret at the
                // line's end.
                const int32_t final = cache.cpAtIndex(count);
                int32_t cp = std::min(final, int32_t(range.limit) - 1);
                cp = int32_t(
                    VisibleCpCore(locator->doc, pane, uint32_t(std::max(cp, 0)), false, false));
                locator->cp = cp;
                if (cp != final) {
                    const uint64_t holding = cache.indexOfCp(cp);
                    if (holding < count) {
                        locator->line = uint32_t(holding);
                        locator->atLineEnd = cp == cache.cpAtIndex(holding + 1);
                    }
                }
            }
        }
    }
    // Only a point on a line answers true, even when kLocateAnyway has filled cp.
    return locator->kind == kLocatedOnLine;
}

double XAndWidthForCpOnLine(FormattedLine* line, int32_t cp, int32_t limit, double* widthOut,
                            double offset) {
    float x1 = LineXFromCpCore(line, cp, nullptr);
    double width = 0;
    if (limit != cp) {
        float x2 = LineXFromCpCore(line, limit, nullptr);
        // When limit's x lies left of cp's, the width is taken to the x of the cp after limit
        // (never left of x1) inside the line, or to the line's extent when limit is at or past its
        // next cp.
        if (x2 < x1) {
            x2 = limit < line->nextCp ? std::max(LineXFromCpCore(line, limit + 1, nullptr), x1)
                                      : line->extent;
        }
        width = double(x2) - double(x1);
    }
    // A field whose first rows stand above the line spans from the line's
    // left to its widest row.
    if (line->wrapRows > 0 && cp <= line->wrapCp && limit > line->wrapCp) {
        const double right = std::max(double(x1) + width, double(line->wrapX + line->wrapWidth));
        x1 = std::min(x1, line->wrapX);
        width = right - double(x1);
    }
    if (widthOut)
        *widthOut = width;
    return double(x1) + offset;
}

double XAndWidthForCp(Locator* locator, int32_t limit, QRectF* rect) {
    Pane* pane = locator->pane;
    FormattedLine line;
    const bool ready = InitFormatLine(locator->doc, pane, &line, kFormatKeepRuns);
    MKArrayCP& cache = *pane->lineCache;
    // A locator with a cp but no line looks the line up in the cache.
    if (IsNone(locator->line) && locator->cp >= 0)
        locator->line = uint32_t(cache.indexOfCpSafe(locator->cp));
    // On failure the rectangle keeps its x and gets width 0.
    if (!ready || IsNone(locator->line) || locator->line >= cache.count()) {
        rect->setWidth(0);
        return rect->x();
    }
    FormatLine(cache.cpAtIndex(locator->line), DraftWidth(locator->doc, pane), &line);
    locator->baseline = line.baseline;
    // Table rows take their whole caret rectangle from table hit testing, which replaces rect.
    if (line.objectKind == kLineObjectTableRow) {
        ReleaseLineRuns(&line);
        QRectF caret;
        if (!TableCaretRect(locator, limit, &caret)) {
            rect->setWidth(0);
            return rect->x();
        }
        *rect = caret;
        return rect->x();
    }
    double width = 0;
    const double x = XAndWidthForCpOnLine(&line, locator->cp, limit, &width, double(line.leftX));
    ReleaseLineRuns(&line);
    // The x already includes the line's left offset and is added to the rectangle's own x;
    // GetRectContainingCp passes in the line's cached rectangle.
    rect->moveLeft(rect->x() + x);
    rect->setWidth(width);
    return rect->x();
}

bool IsLocationVisible(Locator* locator, QRectF* rect, bool scroll) {
    KorvelDoc* doc = locator->doc;
    Pane* pane = locator->pane;
    if (!doc || !doc->window || !pane || !pane->lineCache)
        return false;
    const PaneView* view = PaneViewOf(pane);
    const QRectF visible = view ? view->visibleRect() : QRectF();
    // A view not yet given its size has no lines: anything laid out now
    // would be laid out for no width at all.
    if (view && !(visible.width() > 0 && visible.height() > 0))
        return false;
    const DocRange range = PaneRange(doc, pane);
    // A cp past the pane's range is pulled back to its last cp, and the locator keeps that value.
    locator->cp = std::min(locator->cp, int32_t(range.limit) - 1);
    MKArrayCP& cache = *pane->lineCache;
    const uint64_t index = locator->cp >= 0 ? cache.indexOfCpSafe(locator->cp) : kNone;
    locator->line = IsNone(index) || index >= cache.count() ? kNone : uint32_t(index);
    if (!IsNone(locator->line)) {
        const LineCacheEntry& entry = *CacheEntryAt(pane, locator->line);
        if (rect)
            *rect = CacheEntryRect(entry);
        // Any vertical overlap with the visible rectangle counts as in view. When scrolling, the
        // line must also stand wholly inside, unless it is taller than the visible bottom
        // coordinate.
        const bool seen =
            entry.top + entry.height >= visible.top() && float(visible.bottom()) > entry.top;
        if (seen) {
            if (!scroll)
                return true;
            const bool whole =
                entry.top >= visible.top() && entry.top + entry.height <= visible.bottom();
            if (whole || entry.height > visible.bottom())
                return true;
        }
    }
    if (!scroll)
        return false;
    FormattedLine line;
    // The top cp comes from PrecedingPageCpCore, asked for half the visible height before the cp.
    // The cp itself becomes the top when that answers below 0 or no line record can be set up.
    int32_t top = -1;
    if (InitFormatLine(doc, pane, &line, kFormatKeepRuns))
        top = PrecedingPageCpCore(doc, pane, locator->cp, locator->cp, &line, nullptr,
                                  float(visible.height() / 2));
    ScrollVertDraft(doc, pane, top >= 0 ? top : locator->cp, kScrollToCp);
    return true;
}

bool GetRectContainingCp(Locator* locator, QRectF* rect, bool clip) {
    // Called only for its effects: it sets the locator's line and copies that line's rectangle
    // into rect, whether or not the line is in view.
    IsLocationVisible(locator, rect, false);
    if (IsNone(locator->line) || !locator->pane)
        return false;
    // Measures the width of the single cp at the caret.
    XAndWidthForCp(locator, locator->cp + 1, rect);
    if (!clip)
        return true;
    const QRectF bounds = PaneBounds(locator->pane);
    // A caret on the view's right bound is moved one unit in and counts as visible.
    if (rect->x() == bounds.x() + bounds.width()) {
        rect->moveLeft(rect->x() - 1);
        return true;
    }
    // A zero width could not intersect the text area, so a bare caret gets one unit.
    if (rect->width() == 0)
        rect->setWidth(1);
    QRectF textArea = bounds;
    // The text area starts after the side margin at the pane's scale.
    textArea.setLeft(bounds.x() + locator->pane->sideMargin / PaneScale(locator->pane));
    return rect->intersects(textArea);
}

bool PointOnKnotCp(Locator* locator, const KnotRecord& knot, QPointF p) {
    QRectF rect;
    if (!IsLocationVisible(locator, &rect, false) || IsNone(locator->line))
        return false;
    // With the knot found, the hit area runs from cp to the knot's end, at least one cp: cp 40 in
    // a knot ending at 45 measures [40, 45).
    const uint32_t limit =
        std::max(KnotFound(knot) ? knot.range.limit : 0u, uint32_t(locator->cp) + 1);
    XAndWidthForCp(locator, int32_t(limit), &rect);
    return rect.contains(p);
}
