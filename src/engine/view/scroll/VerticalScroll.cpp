/*
 * Scrolls a pane's draft view vertically and keeps its line cache, top cp and partial offset
 * consistent. ScrollVertDraft picks a helper for the unit and direction, and that helper either
 * returns a new top line cp or changes only the partial offset itself and repairs the cache
 * through PostScrollCheck. Backward moves measure the lines above the cached top paragraph by
 * paragraph with GetParaLineHeights, starting from the cp given by SetupBackwardScroll. Lines at
 * least 56 points tall scroll in steps the height of their font's line, held in
 * pane->partialOffset. Tops in the cache advance in single precision, and every walk that compares
 * or builds tops rounds the same way.
 */
#include "scroll/VerticalScroll.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/LineSegments.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "document/PaneView.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "Typesetter.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/LineCache.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

// Lines shorter than this are never scrolled partially.
constexpr float kTallLineHeight = 56.0f;

// Entries of a heights array hold one float, the height of the line that starts at that index's
// cp.
float heightAt(const MKArrayCP& heights, uint64_t index) {
    return *static_cast<const float*>(heights.entryAtIndex(index));
}

// The pane's drawing height in points, used as the page size.
double viewHeight(const Pane* pane) {
    return PaneBounds(pane).height();
}

// Fills an empty cache; answers whether it holds a line.
bool fillCache(KorvelDoc* doc, Pane* pane) {
    // The cache is rebuilt only when it is empty; a non-empty cache is used as it stands even if
    // it is stale.
    if (pane->lineCache->count() == 0)
        CalculateLines(doc, pane, nullptr);
    return pane->lineCache->count() > 0;
}

// Whether the top line opens a paragraph, a table row or the table itself
// other than the pane's first, so that the lines above lie in another unit.
bool opensUnitAfterPaneStart(KorvelDoc* doc, Pane* pane, int32_t top, int32_t paneStart) {
    DocRange table;
    // Tables under three cps are treated as ordinary text, since the row lookup below needs a cp
    // strictly inside the table.
    if (CpIsWithinKnot(doc, uint32_t(top), kTableKnot, &table) && table.limit >= table.start + 3) {
        DocRange row;
        // The top is clamped inside the table so the row search also works when top is on the
        // table's own first or last cp.
        if (!CpIsWithinKnot(doc, std::clamp(uint32_t(top), table.start + 1, table.limit - 2),
                            kRowKnot, &row))
            return false;
        const bool opens = uint32_t(top) == row.start || uint32_t(top) == table.start;
        // A row that starts right at the pane's start, or one cp after it, does not count, so
        // measuring does not step back out of the pane.
        return opens && int64_t(row.start) > int64_t(paneStart) + 1;
    }
    DocRange para;
    FetchParaProps(doc, pane, uint32_t(top), &para, nullptr);
    return int32_t(para.start) == top && top > paneStart;
}

} // namespace

float TallLinePartialScroll(KorvelDoc* doc, Pane* pane, int32_t cp, float lineHeight) {
    // Lines under 56 points always scroll whole; a cp outside the document gives 0 as well.
    if (cp < 0 || cp >= doc->totalLength || lineHeight < kTallLineHeight)
        return 0;
    PropertyRecord chr;
    FetchCharProps(doc, uint32_t(cp), nullptr, &chr);
    const TypesetFormat format = CharPropertyFormat(chr);
    const QFontMetricsF metrics(Typesetter::layoutFont(format));
    // Layout fonts are made at 16 times their size.
    const float ascent = float(metrics.ascent() / 16.0);
    const float descent = float(metrics.descent() / 16.0);
    const float leading = float(metrics.leading() / 16.0);
    // The step is a line of the cp's character font, rounded up: ascent 12, descent 3, leading 1
    // gives ceil(10) = 10 points.
    const float step = std::ceil(ascent - descent + leading);
    if (step <= 0)
        return 0;
    DocRange para;
    PropertyRecord paraRecord;
    FetchParaProps(doc, pane, uint32_t(cp), &para, &paraRecord);
    const ParaBody& body = paraRecord.body.para;
    float height = lineHeight;
    // For a line-spacing multiple above one, the extra it adds, (factor - 1) times the ascent, is
    // not text, so it is taken off the height that can be stepped through.
    if (body.multiple != 0 && body.multiple != kEmuPerPoint) {
        const float factor = float(body.multiple) / float(kEmuPerPoint);
        if (factor > 1)
            height -= (factor - 1) * ascent;
    }
    // Space after the paragraph is removed when the cache's second line already lies past the
    // paragraph, meaning the top line is that paragraph's last.
    if (body.after != 0 && int64_t(pane->lineCache->cpAtIndex(1)) >= int64_t(para.limit))
        height -= float(body.after) / float(kEmuPerPoint);
    if (body.before != 0 && pane->topCp == int32_t(para.start))
        height -= float(body.before) / float(kEmuPerPoint);
    // The height left must hold two steps: a 60-point line with a 10-point step qualifies, whereas
    // 15 points left would give 0.
    return height >= 2 * step ? step : 0;
}

bool IsTallFirstLine(KorvelDoc* doc, Pane* pane) {
    if (pane->lineCache->count() == 0)
        return false;
    const LineCacheEntry& first = *CacheEntryAt(pane, 0);
    const float step =
        TallLinePartialScroll(doc, pane, pane->lineCache->cpAtIndex(0), float(first.height));
    // The shift happens only while more than a step remains below the offset: height 60, offset 45
    // and step 10 moves to 55, and the next call (65 ≥ 60) refuses.
    if (step <= 0 || pane->partialOffset + step >= first.height)
        return false;
    pane->partialOffset += step;
    return true;
}

bool SetupBackwardScroll(KorvelDoc* doc, Pane* pane, FormattedLine* line, int32_t* lookBackOut,
                         int32_t* topOut) {
    if (!InitFormatLine(doc, pane, line, kFormatKeepRuns))
        return false;
    // With no outputs requested, the cache is neither filled nor read.
    if (!lookBackOut && !topOut)
        return true;
    const int32_t paneStart = int32_t(PaneRange(doc, pane).start);
    // An empty pane with nothing to cache falls back to the pane's start as its top.
    const int32_t top = fillCache(doc, pane) ? pane->lineCache->cpAtIndex(0) : paneStart;
    if (topOut)
        *topOut = top;
    if (lookBackOut)
        *lookBackOut = opensUnitAfterPaneStart(doc, pane, top, paneStart) ? top - 1 : top;
    return true;
}

int32_t PrecedingPageCpCore(KorvelDoc* doc, Pane* pane, int32_t cp, int32_t limit,
                            FormattedLine* line, float* usedOut, float target) {
    const DocRange range = PaneRange(doc, pane);
    const int32_t firstVisible = int32_t(FirstVisibleCpInPara(doc, pane, range.start));
    std::unique_ptr<MKArrayCP> heights;
    float sum = 0;
    int32_t paraCp = cp;
    int32_t paraLimit = limit;
    bool firstExamined = true;
    for (;;) {
        float total = 0;
        // Each pass measures one paragraph, the one holding paraCp and ending at paraLimit;
        // paraStart is its first cp and total its lines' summed height.
        const int32_t paraStart =
            GetParaLineHeights(doc, pane, paraCp, paraLimit, line, &total, heights);
        if (paraStart < 0)
            return -1;
        // A whole paragraph still short of target is added, and the walk moves to the paragraph
        // ending at this one's start.
        if (sum + total < target) {
            sum += total;
            // Reaching the pane's start, or its first visible paragraph, ends the walk with all
            // the height found even if it is under target.
            if (paraStart <= firstVisible || paraStart <= int32_t(range.start)) {
                if (usedOut)
                    *usedOut = sum;
                return int32_t(range.start);
            }
            paraCp = paraStart - 1;
            paraLimit = paraStart;
            firstExamined = false;
            continue;
        }
        if (!usedOut)
            return paraLimit;
        if (sum + total == target) {
            *usedOut = target;
            return paraStart;
        }
        const uint64_t count = heights->count();
        float reached = sum;
        // Lines are added from the bottom up; for target 100 and heights 40, 50, 30 from the
        // bottom, the sums are 40 and 90, then 120 overshoots, so the answer is the 50-point
        // line's cp with used 90.
        for (uint64_t i = count; i-- > 0;) {
            const float added = reached + heightAt(*heights, i);
            if (added >= target) {
                // The bottom line of the first paragraph examined is taken even when it
                // overshoots, so a page back always gains at least one line.
                const bool keepBottom = firstExamined && i + 1 == count;
                if (added > target && !keepBottom) {
                    *usedOut = reached;
                    return heights->cpAtIndex(i + 1);
                }
                *usedOut = added;
                return heights->cpAtIndex(i);
            }
            reached = added;
        }
        *usedOut = reached;
        return paraStart;
    }
}

bool LastPagePosition(KorvelDoc* doc, Pane* pane, PaneScrollPosition* out) {
    const DocRange range = PaneRange(doc, pane);
    // room is the height available to lines: the view's height less the top inset.
    const float room = float(viewHeight(pane)) - TopInset(doc, pane);
    FormattedLine line;
    if (range.limit <= range.start || !(room > 0) ||
        !SetupBackwardScroll(doc, pane, &line, nullptr, nullptr))
        return false;
    const int32_t firstVisible = int32_t(FirstVisibleCpInPara(doc, pane, range.start));
    std::unique_ptr<MKArrayCP> heights;
    // If the lines do not fill the room, the answer stays the pane's start with no offset.
    PaneScrollPosition found{int32_t(range.start), 0};
    bool answered = false;
    float sum = 0;
    // The walk goes back one paragraph at a time from the pane's last cp.
    int32_t paraCp = int32_t(range.limit) - 1;
    int32_t paraLimit = int32_t(range.limit);
    while (!answered) {
        const int32_t paraStart =
            GetParaLineHeights(doc, pane, paraCp, paraLimit, &line, nullptr, heights);
        if (paraStart < 0) {
            ReleaseLineRuns(&line);
            return false;
        }
        for (uint64_t i = heights->count(); i-- > 0;) {
            // Summed in single precision, as the cache's tops advance.
            sum = float(sum + heightAt(*heights, i));
            // The line whose running sum first reaches room becomes the top, scrolled up by the
            // excess: room 500 with heights 200, 200 and 150 from the bottom gives sums 200, 400
            // and 550, so offset 50 on the 150-point line.
            if (sum >= room) {
                found = {heights->cpAtIndex(i), sum - room};
                answered = true;
                break;
            }
        }
        if (paraStart <= firstVisible || paraStart <= int32_t(range.start))
            break;
        paraCp = paraStart - 1;
        paraLimit = paraStart;
    }
    ReleaseLineRuns(&line);
    // A top that resolves to the pane's first visible cp is replaced by the pane's start, as
    // ScrollVertDraft also does.
    if (VisibleCpCore(doc, pane, uint32_t(found.topCp), true, false) == uint32_t(firstVisible))
        found.topCp = int32_t(range.start);
    *out = found;
    return true;
}

bool PaneEndIsInView(KorvelDoc* doc, Pane* pane) {
    const MKArrayCP& cache = *pane->lineCache;
    // cpAtIndex(count) is the cp just past the last cached line, so a smaller value means lines
    // remain beyond the cache.
    if (cache.count() == 0 || cache.cpAtIndex(cache.count()) < int32_t(PaneRange(doc, pane).limit))
        return false;
    const LineCacheEntry& last = *CacheEntryAt(pane, cache.count() - 1);
    const QRectF bounds = PaneBounds(pane);
    // A half-point slack absorbs the float rounding of the cached tops.
    return last.top + last.height <= bounds.y() + bounds.height() + 0.5;
}

void PostScrollCheck(KorvelDoc* doc, Pane* pane) {
    // A non-zero offset is reported before the repair and a zero one after it, so each call
    // reports at least once.
    if (pane->partialOffset != 0)
        NoteNewScrollPosition(doc, pane);
    MKArrayCP& cache = *pane->lineCache;
    if (cache.count() == 0) {
        TrashDraft(doc, pane, false);
        return;
    }
    // Marking the first entry dirty forces the top line to be reformatted at its possibly new top
    // and offset.
    CacheEntryAt(pane, 0)->dirty = 1;
    FormattedLine line;
    if (doc->displayTrashed ||
        !InitFormatLine(doc, pane, &line, kFormatMeasurePass | kFormatKeepRuns)) {
        TrashDraft(doc, pane, false);
    } else {
        const DocRange range = PaneRange(doc, pane);
        const bool moved =
            ShouldSetNewFirstCp(doc, pane, int32_t(range.start), int32_t(range.limit), true);
        const LineCacheEntry& last = *CacheEntryAt(pane, cache.count() - 1);
        // oldBottom is the bottom of the old cache, or -1 when that is not known; it is compared
        // with the new bottom to decide whether the scroll position changed.
        double oldBottom = last.dirty ? -1 : last.top + last.height;
        PaneView* view = PaneViewOf(pane);
        const QRectF bounds = PaneBounds(pane);
        const double bottom = bounds.y() + bounds.height();
        const double left = LineLeftEdge(pane);
        const int32_t width = DraftWidth(doc, pane);
        // The first line's top is the view's top less the partial offset plus the inset, rounded
        // to float so it can match cached tops exactly.
        double y = double(float(bounds.y() - pane->partialOffset + TopInset(doc, pane)));
        int32_t cp = pane->topCp;
        uint64_t i = 0;
        while (y < bottom && cp < int32_t(range.limit)) {
            const bool cached = i < cache.count();
            if (cached) {
                const LineCacheEntry& entry = *CacheEntryAt(pane, i);
                const int32_t entryCp = cache.cpAtIndex(i);
                // A clean entry at the same cp and top is kept as is and not redrawn.
                if (!entry.dirty && entryCp == cp && entry.top == y) {
                    y = double(float(y + entry.height));
                    cp = cache.cpAtIndex(i + 1);
                    ++i;
                    continue;
                }
                // A dirty entry for another cp, or a moved one, means the old bottom cannot be
                // compared.
                if (entry.dirty ? entryCp != cp : (entryCp == cp && entry.top != y))
                    oldBottom = -1;
            }
            FormatLine(cp, width, &line);
            ReleaseLineRuns(&line);
            const LineCacheEntry fresh{line.objectKind,
                                       uint16_t(std::clamp(line.lookAhead, 0, 0xFFFF)),
                                       0,
                                       0,
                                       left,
                                       y,
                                       std::max(double(line.extent), double(MinimumLineWidth())),
                                       line.height};
            QRectF invalid = CacheEntryRect(fresh);
            if (cached) {
                invalid |= CacheEntryRect(*CacheEntryAt(pane, i));
                // The old entry is removed only when the new line covers its cp; otherwise the new
                // line is inserted before it.
                if (cache.cpAtIndex(i) < line.nextCp) {
                    cache.deleteEntryAtIndex(i);
                }
                // Entries that follow are dropped while they are dirty or reach past the view's
                // bottom, so stale lines are not kept; the first clean one that fits stops it.
                while (i < cache.count()) {
                    const LineCacheEntry& next = *CacheEntryAt(pane, i);
                    if (!next.dirty && next.top + next.height <= bottom)
                        break;
                    invalid |= CacheEntryRect(next);
                    cache.deleteEntryAtIndex(i);
                }
            } else {
                invalid |= QRectF(bounds.x(), y, bounds.width(), bottom - y);
            }
            if (view) {
                // Invalidation always covers the view's full width, even when the lines are
                // narrower.
                invalid.setLeft(bounds.x());
                invalid.setWidth(bounds.width());
                view->setNeedsDisplayInRect(invalid);
            }
            if (!cache.insertEntry(&fresh, i, cp))
                break;
            ++i;
            // Tops advance in single precision, as filling the cache does.
            y = double(float(y + fresh.height));
            // A line that does not advance ends the walk, so a zero-length line cannot loop
            // forever.
            if (line.nextCp <= cp)
                break;
            cp = line.nextCp;
        }
        // Entries past the last line placed are cut, and cp becomes the cache's end cp.
        cache.setCount(std::min<uint64_t>(i, cache.count()), cp);
        const double newBottom = cache.count() > 0
                                     ? CacheEntryAt(pane, cache.count() - 1)->top +
                                           CacheEntryAt(pane, cache.count() - 1)->height
                                     : -1;
        if (moved || newBottom != oldBottom)
            NoteNewScrollPosition(doc, pane);
    }
    if (pane->partialOffset == 0)
        NoteNewScrollPosition(doc, pane);
}

namespace {

// The steps below answer the new top line, or -1 when there is nothing more
// to do: nowhere to go, or only the partial offset changed (the cache is
// then already repaired).
constexpr int32_t kScrollDone = -1;

// Changing only the offset keeps the top cp, so the cache is repaired here and the caller gets
// kScrollDone instead of a new top.
int32_t shiftTopLine(KorvelDoc* doc, Pane* pane, float partialOffset) {
    pane->partialOffset = partialOffset;
    PostScrollCheck(doc, pane);
    return kScrollDone;
}

// Sets up a backward scroll; false when the top is already the pane's start.
bool startBackward(KorvelDoc* doc, Pane* pane, const DocRange& range, FormattedLine* line,
                   int32_t* lookBack, int32_t* top) {
    return SetupBackwardScroll(doc, pane, line, lookBack, top) && *top > int32_t(range.start);
}

int32_t lineForward(KorvelDoc* doc, Pane* pane, double viewHeight) {
    if (!fillCache(doc, pane) || PaneEndIsInView(doc, pane))
        return kScrollDone;
    if (IsTallFirstLine(doc, pane))
        return shiftTopLine(doc, pane, pane->partialOffset);
    const LineCacheEntry& first = *CacheEntryAt(pane, 0);
    // A sole line taller than what remains of the view scrolls through by a whole view height at a
    // time.
    if (pane->lineCache->count() == 1 && first.height - pane->partialOffset > viewHeight)
        return shiftTopLine(doc, pane, pane->partialOffset + float(viewHeight));
    // Otherwise the second cached line becomes the top.
    return pane->lineCache->cpAtIndex(1);
}

int32_t lineBackward(KorvelDoc* doc, Pane* pane, const DocRange& range, double viewHeight) {
    if (pane->partialOffset != 0) {
        fillCache(doc, pane);
        const float step = pane->lineCache->count() > 0
                               ? TallLinePartialScroll(doc, pane, pane->topCp,
                                                       float(CacheEntryAt(pane, 0)->height))
                               : 0;
        // Inside a tall line the offset backs off by one step; once it is a step or less, the
        // offset drops by a view height, floored at 0.
        if (step > 0 && pane->partialOffset > step)
            return shiftTopLine(doc, pane, pane->partialOffset - step);
        return shiftTopLine(doc, pane, std::max(0.0f, float(pane->partialOffset - viewHeight)));
    }
    FormattedLine line;
    int32_t lookBack = 0;
    int32_t top = 0;
    if (!startBackward(doc, pane, range, &line, &lookBack, &top))
        return kScrollDone;
    std::unique_ptr<MKArrayCP> heights;
    // Measuring from lookBack up to the old top yields the lines of the unit above, whose last
    // line is the one directly above the top.
    if (GetParaLineHeights(doc, pane, lookBack, top, &line, nullptr, heights) < 0 ||
        heights->count() == 0)
        return kScrollDone;
    const uint64_t lastIndex = heights->count() - 1;
    const int32_t lineCp = heights->cpAtIndex(lastIndex);
    const float lineHeight = heightAt(*heights, lastIndex);
    const float step = TallLinePartialScroll(doc, pane, lineCp, lineHeight);
    if (step <= 0)
        return lineCp;
    // A tall line above comes in with only its last step showing.
    const bool atStart = VisibleCpCore(doc, pane, uint32_t(lineCp), true, false) ==
                         FirstVisibleCpInPara(doc, pane, range.start);
    pane->topCp = atStart ? int32_t(range.start) : lineCp;
    // Only the last step of the tall line shows: a 60-point line with a 10-point step gets offset
    // 50.
    return shiftTopLine(doc, pane, lineHeight - step);
}

int32_t pageForward(KorvelDoc* doc, Pane* pane, double viewHeight) {
    if (!fillCache(doc, pane) || PaneEndIsInView(doc, pane))
        return kScrollDone;
    const MKArrayCP& cache = *pane->lineCache;
    if (cache.count() == 1) {
        if (CacheEntryAt(pane, 0)->height - pane->partialOffset > viewHeight)
            return shiftTopLine(doc, pane, pane->partialOffset + float(viewHeight));
        return cache.cpAtIndex(1);
    }
    // The last whole line becomes the first, so one line stays in view.
    uint64_t n = cache.count();
    const LineCacheEntry& last = *CacheEntryAt(pane, n - 1);
    const QRectF bounds = PaneBounds(pane);
    // With three or more lines, a last line that runs past the view's bottom is skipped so the
    // last whole line becomes the top; with two lines the partial one is taken.
    if (n >= 3 && last.top + last.height > bounds.y() + bounds.height())
        n -= 1;
    return cache.cpAtIndex(n - 1);
}

int32_t pageBackward(KorvelDoc* doc, Pane* pane, const DocRange& range, double viewHeight) {
    if (pane->partialOffset != 0)
        return shiftTopLine(doc, pane, std::max(0.0f, float(pane->partialOffset - viewHeight)));
    FormattedLine line;
    int32_t lookBack = 0;
    int32_t top = 0;
    if (!startBackward(doc, pane, range, &line, &lookBack, &top))
        return kScrollDone;
    // The old first line stays in view at the bottom when the view can hold it.
    float target = float(viewHeight);
    // A view of 600 with a first line of 20 gives target 580, leaving room for the old first line
    // at the bottom.
    if (pane->lineCache->count() > 0 && viewHeight > CacheEntryAt(pane, 0)->height)
        target -= float(CacheEntryAt(pane, 0)->height);
    float used = 0;
    return PrecedingPageCpCore(doc, pane, lookBack, top, &line, &used, target);
}

} // namespace

void ScrollVertDraft(KorvelDoc* doc, Pane* pane, int32_t amount, int unit) {
    if (!doc || !pane || !pane->lineCache)
        return;
    const DocRange range = PaneRange(doc, pane);
    // The page key's direction counts for this call only.
    const int32_t keyDirection = doc->keyScrollDirection;
    doc->keyScrollDirection = 0;
    const double height = viewHeight(pane);
    int32_t newTop = kScrollDone;
    // A key direction overrides by-line scrolling and sends the call to paging, and direction 1
    // always pages backward.
    if (unit == kScrollToCp)
        newTop = DraftLineStart(doc, pane, amount, kLineFirstCp);
    else if (unit == kScrollByLine && keyDirection == 0)
        newTop =
            amount >= 1 ? lineForward(doc, pane, height) : lineBackward(doc, pane, range, height);
    else if (amount < 0 || keyDirection == 1)
        newTop = pageBackward(doc, pane, range, height);
    else
        newTop = pageForward(doc, pane, height);

    // A top at or past the pane's last cp is pulled back to the start of the line holding that
    // last cp.
    if (newTop >= int32_t(range.limit) - 1)
        newTop = DraftLineStart(doc, pane, int32_t(range.limit) - 1, kLineFirstCp);
    // kScrollDone covers both nothing to do and an offset-only scroll already repaired, and an
    // unchanged top needs no rebuild.
    if (newTop < 0 || newTop == pane->topCp)
        return;
    if (VisibleCpCore(doc, pane, uint32_t(newTop), true, false) ==
        FirstVisibleCpInPara(doc, pane, range.start))
        newTop = int32_t(range.start);
    // A new top line invalidates the whole draft; the offset is reset because it belonged to the
    // old top line.
    TrashDraft(doc, pane, false);
    pane->topCp = newTop;
    pane->partialOffset = 0;
}
