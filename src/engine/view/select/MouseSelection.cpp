/*
 * Turns mouse clicks and drags into the current pane's selection. StartTextSelection resets a
 * SelectionTracking record, fills it from the click, picks the unit from the click type and where
 * the point fell, and selects the clicked unit with its anchor at the end farther from the click.
 * ContinueTextSelectionTracking moves the free end to the dragged cp, snapped to that unit,
 * through moveTo. EndTextSelection tidies a dragged range or, when the click left a caret on the
 * clicked text, acts on the knot it hit. Column clicks follow their own path, tracking column
 * indexes in cellSelStart and cellSelLimit, and all three calls share the tracking record, which
 * StartTextSelection must fill first.
 */
#include "select/MouseSelection.h"

#include "text/Bookmarks.h"
#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/TextStore.h"
#include "text/WordBoundaries.h"
#include "scroll/LineCache.h"
#include "select/ColumnSelection.h"
#include "select/FollowHyperLink.h"
#include "select/KeyboardSelection.h"
#include "select/LinkFollower.h"
#include "select/Selection.h"

#include <algorithm>

namespace {

// Hit-tests view point p with kLocateAnyway | kLocateCp; only clickOnText sets characterHit.
// Callers treat a cp below zero as no hit.
Locator locate(KorvelDoc* doc, Pane* pane, QPointF p, bool characterHit = false) {
    Locator locator;
    locator.doc = doc;
    locator.pane = pane;
    locator.characterHit = characterHit;
    LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, p.x(), p.y());
    return locator;
}

// True when the point fell in the margin left or right of a line rather than on it; such clicks
// and drags work on whole lines.
bool besideLine(const Locator& locator) {
    return locator.kind == kLocatedLeftOfLine || locator.kind == kLocatedRightOfLine;
}

// The unit of the given granularity around cp.
std::pair<int32_t, int32_t> unitAt(KorvelDoc* doc, Pane* pane, int32_t cp, int32_t granularity,
                                   bool option) {
    // Words run from WordStartInPane to WordLimit taken from that start, with option passed
    // inverted as WordLimit's flag. Character and column granularity fall to default and yield the
    // empty range at cp.
    switch (granularity) {
    case kGranularityLine:
        return {DraftLineStart(doc, pane, cp, kLineFirstCp),
                DraftLineStart(doc, pane, cp, kNextLineCp)};
    case kGranularityParagraph: {
        DocRange range;
        SetParaRange(doc, pane, uint32_t(cp), &range);
        return {int32_t(range.start), int32_t(range.limit)};
    }
    case kGranularitySentence:
        return {int32_t(SentenceStart(doc, uint32_t(cp))),
                int32_t(SentenceLimit(doc, uint32_t(cp)))};
    case kGranularityWord: {
        const int32_t start = WordStartInPane(doc, pane, cp);
        return {start, int32_t(WordLimit(doc, pane, uint32_t(start), !option))};
    }
    default:
        return {cp, cp};
    }
}

// lastTracked skips repeated positions, so a drag that stays on one cp does no work.
// ChangeLinearSelection moves the free end to cp against the anchor unit and marks the changed cps
// for redraw through MarkCps; its result becomes caretShown.
void moveTo(KorvelDoc* doc, Pane* pane, SelectionTracking* tracking, int32_t cp) {
    if (cp == tracking->lastTracked)
        return;
    tracking->lastTracked = cp;
    pane->caretShown = ChangeLinearSelection(
        cp, &tracking->anchor, &pane->selStart, &pane->selLimit, tracking->anchorStart,
        tracking->anchorLimit,
        [pane](int32_t from, int32_t to, KorvelDoc* d) { MarkCps(d, pane, from, to); }, doc);
}

// The cp a drag reaches, snapped to the selection's unit.
int32_t snapped(KorvelDoc* doc, Pane* pane, const SelectionTracking& tracking, int32_t cp) {
    // after picks the edge of the unit the drag reaches: at or past the anchor the unit's limit,
    // before it the unit's start, so only whole units are selected. Example: paragraphs, anchor
    // 40, a drag to 55 in [50, 70) gives 70, and a drag to 30 in [20, 40) gives 20.
    const bool after = cp >= tracking.anchor;
    switch (tracking.granularity) {
    case kGranularityLine:
        return DraftLineStart(doc, pane, cp, after ? kNextLineCp : kLineFirstCp);
    case kGranularityParagraph: {
        DocRange range;
        SetParaRange(doc, pane, uint32_t(cp), &range);
        return int32_t(after ? range.limit : range.start);
    }
    case kGranularitySentence:
        return int32_t(after ? SentenceLimit(doc, uint32_t(cp)) : SentenceStart(doc, uint32_t(cp)));
    case kGranularityWord:
        // A word drag landing exactly on a selection edge keeps that cp.
        if (cp == pane->selStart || cp == pane->selLimit)
            return cp;
        return after
                   ? int32_t(WordLimit(doc, pane, uint32_t(cp), !(tracking.modifiers & kModOption)))
                   : WordStartInPane(doc, pane, cp);
    default:
        return cp;
    }
}

void selectRange(KorvelDoc* doc, int32_t start, int32_t limit, bool scroll) {
    SelectCpsCore(doc, start, limit, scroll, false);
}

void selectKnot(KorvelDoc* doc, const DocRange& knot, bool scroll) {
    selectRange(doc, int32_t(knot.start), int32_t(knot.limit), scroll);
}

// Widens the pane's selection over a whole knot of `type` at either end.
void FixBookmarkSelection(KorvelDoc* doc, Pane* pane, uint32_t type) {
    DocRange knot;
    if (CpIsWithinKnot(doc, uint32_t(pane->selStart), type, &knot)) {
        pane->selStart = int32_t(knot.start);
    } else if (pane->selLimit - pane->selStart >= 2 &&
               CpIsWithinKnot(doc, uint32_t(pane->selLimit - 1), type, &knot)) {
        pane->selStart = std::min(pane->selStart, int32_t(knot.start));
    } else {
        return;
    }
    // The limit grows to the knot's limit but never shrinks.
    pane->selLimit = std::max(pane->selLimit, int32_t(knot.limit));
}

// A dragged selection takes whole bookmarks and tags, keeps to visible
// text and leaves a chapter's hidden head out, unless the head is all it
// holds.
void tidySelection(KorvelDoc* doc, Pane* pane) {
    // The old edges are kept so that SelectCpsCore is called, and the selection redrawn, only when
    // tidying changed something.
    const int32_t oldStart = pane->selStart;
    const int32_t oldLimit = pane->selLimit;
    FixBookmarkSelection(doc, pane, kBookmarkKnot);
    FixBookmarkSelection(doc, pane, kTagKnot);
    // The start moves onto visible text; the limit is pulled back to just after the last visible
    // cp, never below the new start.
    int32_t start = int32_t(VisibleCpCore(doc, pane, uint32_t(pane->selStart), true, false));
    int32_t limit = VisibleSelectionEnd(doc, pane->selLimit, start);
    // Panes of kPaneType3 skip the chapter rules below.
    if (pane->paneType != kPaneType3) {
        DocRange chapter;
        // The chapter is found from the last selected cp, clamped to 0 so an empty selection at 0
        // does not read cp -1.
        FetchChapterProps(doc, uint32_t(std::max(limit - 1, 0)), &chapter, nullptr);
        KnotRecord head;
        FetchKnot(doc, chapter.start, &head, kChapterKnot);
        const bool found = KnotFound(head);
        // A main-pane selection that shrinks to nothing inside a chapter head not at cp 0 selects
        // the whole head.
        if (found && start == limit && pane->paneType == kMainPane && head.range.start != 0 &&
            int32_t(head.range.start) <= pane->selStart &&
            int32_t(head.range.limit) >= pane->selLimit) {
            start = int32_t(head.range.start);
            limit = int32_t(head.range.limit);
        } else if (found && start != limit && limit == int32_t(head.range.limit)) {
            limit = int32_t(head.range.start);
        } else if (doc->fieldMode && limit == doc->userLength) {
            limit -= 1;
        }
    }
    if (start != oldStart || limit != oldLimit) {
        // SelectCpsCore resets caretShown through StartSelection, so the value the drag left is
        // put back afterwards.
        const uint8_t shown = pane->caretShown;
        SelectCpsCore(doc, start, limit, false, false);
        pane->caretShown = shown;
    }
}

// A link clicked on its text is followed; a click beside its first
// character puts the caret before it; with Option the link is selected.
void clickOnLink(KorvelDoc* doc, Locator* hit, const KnotRecord& link,
                 const SelectionTracking& tracking) {
    // Option selects the whole link knot instead of following it.
    if (tracking.modifiers & kModOption) {
        selectKnot(doc, link.range, false);
        return;
    }
    // A hit at or before the link's first cp that PointOnKnotCp does not place on that cp puts a
    // caret at the link start.
    if (hit->cp <= int32_t(link.range.start) && !PointOnKnotCp(hit, link, tracking.clickPoint)) {
        selectRange(doc, int32_t(link.range.start), int32_t(link.range.start), false);
        return;
    }
    // The target is the raw text from just after the first marker up to the second; with fewer
    // than two markers the click does nothing. Example: markers at 10 and 25 read from cp 11 up to
    // 25.
    if (link.markerCount < 2)
        return;
    const std::optional<QString> target = RawTextString(doc, link.markers[0] + 1, link.markers[1]);
    // Nothing is followed when the text cannot be read.
    if (target)
        FollowHyperLink(*target);
}

// A reference to a bookmark leads to it: the help window shows its place,
// elsewhere the bookmark is selected and flashed; with Option the
// reference itself is selected.
void clickOnReference(KorvelDoc* doc, Pane* pane, const KnotRecord& variable, uint32_t bookmark,
                      const SelectionTracking& tracking) {
    // In a help document the bookmark cp goes to the pane's view when it implements LinkFollower,
    // and the click does nothing more there, Option included.
    if (doc->kind == kHelpDoc) {
        if (auto* view = dynamic_cast<LinkFollower*>(pane->view))
            view->followLink(bookmark);
        return;
    }
    if (tracking.modifiers & kModOption) {
        selectKnot(doc, variable.range, false);
        return;
    }
    // A reference whose bookmark knot is not found does nothing.
    KnotRecord target;
    FetchKnot(doc, bookmark, &target, kBookmarkKnot);
    if (!KnotFound(target))
        return;
    // The bookmark is selected with scrolling, then shown without collapsing and flashed.
    selectKnot(doc, target.range, true);
    ShowSelection(doc, false, true);
}

// A click that did not drag acts on the knot it hit.
void clickOnText(KorvelDoc* doc, Pane* pane, const SelectionTracking& tracking) {
    // The point is located again with characterHit; when it is off a line, the cp found at the
    // click is used instead.
    Locator hit = locate(doc, pane, tracking.clickPoint, true);
    if (hit.kind != kLocatedOnLine)
        hit.cp = tracking.click.cp;
    // A point that locates nothing or lands on a list checkbox acts on no knot.
    if (hit.cp < 0 || hit.onListCheckbox)
        return;
    KnotRecord knot;
    // kNoKnot is passed and the knot found is dispatched on its own entry type.
    FetchKnot(doc, uint32_t(hit.cp), &knot, kNoKnot);
    if (!KnotFound(knot))
        return;
    // A focusing click selects nothing here, so the selection EndTextSelection restored stays.
    const auto selectOneCp = [&] {
        if (tracking.type != kSelectFocusingClick)
            selectRange(doc, hit.cp, hit.cp + 1, true);
    };
    switch (knot.entry.type) {
    case kDividerKnot:
        selectOneCp();
        break;
    case kLinkKnot:
        clickOnLink(doc, &hit, knot, tracking);
        break;
    // Pictures and tags are selected whole only when the point is on their cp; a click beside them
    // puts a caret at their start.
    case kPictureKnot:
    case kTagKnot:
        if (PointOnKnotCp(&hit, knot, tracking.clickPoint))
            selectKnot(doc, knot.range, true);
        else
            selectRange(doc, int32_t(knot.range.start), int32_t(knot.range.start), true);
        break;
    case kVariableKnot:
        // A variable that references a bookmark acts as a reference; any other variable selects
        // its one cp.
        if (const uint32_t bookmark = ReferencedBookmarkCp(doc, knot); !IsNone(bookmark))
            clickOnReference(doc, pane, knot, bookmark, tracking);
        else
            selectOneCp();
        break;
    default:
        break;
    }
}

// The column a point located in a table chose: the first row's cell under
// it, or the cell holding its cp in a later row; -1 outside the table.
int32_t columnOf(KorvelDoc* doc, const SelectionTracking& tracking, const Locator& located) {
    // Example: for a table [100, 200), a header hit on column 2 gives 2, while cp 150 in a later
    // row asks ColumnAtCp.
    if (located.cp < tracking.tableStart || located.cp >= tracking.tableLimit)
        return -1;
    return located.headerColumn >= 0 ? located.headerColumn : ColumnAtCp(doc, located.cp);
}

// A click on a cell of a table's first row selects that column of the
// whole table; false when the click found no such cell.
bool startColumns(KorvelDoc* doc, SelectionTracking* tracking, const Locator& located) {
    // Needs a header column and a cp inside a table knot; otherwise the caller falls back to a
    // plain click.
    DocRange table;
    if (located.headerColumn < 0 || !CpIsWithinKnot(doc, uint32_t(located.cp), kTableKnot, &table))
        return false;
    const auto column = uint32_t(located.headerColumn);
    SelectColumns(doc, table, column, column + 1);
    // For columns, anchor holds a column index, not a cp, and tableStart and tableLimit bound the
    // cps columnOf accepts.
    tracking->anchor = located.headerColumn;
    tracking->granularity = kGranularityColumns;
    tracking->tableStart = int32_t(table.start);
    tracking->tableLimit = int32_t(table.limit);
    return true;
}

// The columns from the anchor to the one under p.
void continueColumns(KorvelDoc* doc, Pane* pane, SelectionTracking* tracking, QPointF p) {
    // Points that locate no cp or fall outside the table leave the columns as they are.
    const Locator located = locate(doc, pane, p);
    if (located.cp < 0)
        return;
    const int32_t column = columnOf(doc, *tracking, located);
    if (column < 0)
        return;
    // The span runs from the lower column to one past the higher. Example: anchor 3 dragged to
    // column 1 gives [1, 4).
    const auto first = uint32_t(std::min(tracking->anchor, column));
    const auto limit = uint32_t(std::max(tracking->anchor, column)) + 1;
    // An unchanged span skips the redraw.
    if (first == pane->cellSelStart && limit == pane->cellSelLimit)
        return;
    pane->cellSelStart = first;
    pane->cellSelLimit = limit;
    // With cellSelStart set, MarkCps redraws the whole view.
    MarkCps(doc, pane, pane->selStart, pane->selLimit);
}

// A Shift click with columns selected keeps the selected column farther
// from the clicked one and reaches to the clicked column.
void extendColumns(KorvelDoc* doc, Pane* pane, SelectionTracking* tracking,
                   const Locator& located) {
    // The tracking becomes a column drag over the current selection's range, so later moves go
    // through continueColumns.
    tracking->type = kSelectColumnClick;
    tracking->granularity = kGranularityColumns;
    tracking->tableStart = pane->selStart;
    tracking->tableLimit = pane->selLimit;
    const int32_t clicked = columnOf(doc, *tracking, located);
    const int32_t first = int32_t(pane->cellSelStart);
    const int32_t last = int32_t(pane->cellSelLimit) - 1;
    // A click at or left of the first selected column anchors on the last one; any other click,
    // including one outside the table, anchors on the first. Example: columns [2, 5), click on
    // column 1: anchor 4, and the span becomes [1, 5).
    tracking->anchor = clicked >= 0 && clicked <= first ? last : first;
    continueColumns(doc, pane, tracking, tracking->clickPoint);
}

} // namespace

// With no pane or no located cp, the tracking record is left untouched and false is returned.
bool StartTextSelection(KorvelDoc* doc, SelectionTracking* tracking, QPointF p, int32_t type,
                        uint32_t modifiers) {
    Pane* pane = CurrentPane(doc);
    if (!pane)
        return false;
    const Locator located = locate(doc, pane, p);
    if (located.cp < 0)
        return false;
    *tracking = SelectionTracking{};
    tracking->live = tracking->click = located;
    tracking->type = type;
    tracking->clickPoint = p;
    tracking->modifiers = modifiers;
    tracking->startBefore = tracking->savedStart = pane->selStart;
    tracking->limitBefore = tracking->savedLimit = pane->selLimit;
    tracking->savedGranularity = pane->granularity;
    tracking->savedLineEnd = pane->lineEndAffinity;
    const int32_t cp = located.cp;
    // A column click that finds no header cell is tracked as a plain click.
    if (type == kSelectColumnClick) {
        if (startColumns(doc, tracking, located))
            return true;
        type = tracking->type = kSelectPlainClick;
    }
    // Shift with columns selected extends the column span.
    if (type == kSelectShiftClick && pane->granularity == kGranularityColumns &&
        ColumnsSelected(*pane)) {
        extendColumns(doc, pane, tracking, located);
        return true;
    }
    if (type == kSelectShiftClick) {
        // A caret is hidden before the drag starts.
        if (pane->selStart == pane->selLimit)
            TurnOffSel(doc);
        // The anchor is the old selection's end away from the click. Example: selection [10, 20),
        // Shift click at 5 anchors at 20, a Shift click at 15 anchors at 10.
        tracking->anchor = cp <= pane->selStart ? pane->selLimit : pane->selStart;
        tracking->granularity = pane->granularity;
        // At coarser granularity the whole old selection becomes the anchor unit, so it stays
        // selected.
        if (pane->granularity == kGranularityCharacter) {
            tracking->anchorStart = tracking->anchorLimit = tracking->anchor;
        } else {
            tracking->anchorStart = pane->selStart;
            tracking->anchorLimit = pane->selLimit;
        }
        // locatedOnce is set so that the call below moves the end at once instead of only noting
        // the move.
        tracking->locatedOnce = true;
        ContinueTextSelectionTracking(doc, tracking, p);
        return true;
    }
    // A list mark selects paragraphs, a point beside a line selects lines, anything else
    // characters. A double click turns lines into paragraphs and everything else into words, and a
    // sentence click always uses sentences.
    int32_t granularity = located.onListMark
                              ? kGranularityParagraph
                              : (besideLine(located) ? kGranularityLine : kGranularityCharacter);
    if (type == kSelectSentenceClick)
        granularity = kGranularitySentence;
    else if (type == kSelectDoubleClick)
        granularity = granularity == kGranularityLine ? kGranularityParagraph : kGranularityWord;
    // StartSelection clears granularity and affinity, so both are set after it.
    StartSelection(doc, cp, cp);
    if (granularity == kGranularityCharacter)
        pane->lineEndAffinity = located.atLineEnd;
    pane->granularity = granularity;
    tracking->granularity = granularity;
    // A character click is a caret at cp and needs no unit.
    if (granularity == kGranularityCharacter) {
        tracking->anchor = tracking->anchorStart = tracking->anchorLimit = cp;
        tracking->lastTracked = cp;
        return true;
    }
    // At a line end the unit is probed from the cp before, taking the unit the caret ends, except
    // for paragraphs.
    const int32_t probe = located.atLineEnd && granularity != kGranularityParagraph ? cp - 1 : cp;
    const auto [unitStart, unitLimit] =
        unitAt(doc, pane, std::max(probe, 0), granularity, modifiers & kModOption);
    tracking->anchorStart = unitStart;
    tracking->anchorLimit = unitLimit;
    // The anchor is the unit end farther from the click, and tracking starts at the nearer end.
    // Example: word [10, 18), click at 16: 2 < 6, so anchor 10 and tracked 18.
    const bool startIsAnchor = unitLimit - cp < cp - unitStart;
    tracking->anchor = startIsAnchor ? unitStart : unitLimit;
    const int32_t tracked = startIsAnchor ? unitLimit : unitStart;
    // The selection starts as a caret at the anchor; moveTo then extends it to the other unit end
    // and sets lastTracked.
    pane->selStart = pane->selLimit = tracking->anchor;
    moveTo(doc, pane, tracking, tracked);
    // The unit is selected whichever way the first drag goes.
    pane->selStart = std::min(pane->selStart, unitStart);
    pane->selLimit = std::max(pane->selLimit, unitLimit);
    pane->granularity = granularity;
    return true;
}

void ContinueTextSelectionTracking(KorvelDoc* doc, SelectionTracking* tracking, QPointF p) {
    Pane* pane = CurrentPane(doc);
    if (!pane || !tracking)
        return;
    // Column drags skip all the cp logic below.
    if (tracking->type == kSelectColumnClick) {
        continueColumns(doc, pane, tracking, p);
        return;
    }
    // The first call after the click only notes that the mouse moved on.
    if (!tracking->locatedOnce) {
        tracking->locatedOnce = true;
        return;
    }
    Locator located = locate(doc, pane, p);
    if (located.cp < 0)
        return;
    // live keeps the latest point, whose line-end side EndTextSelection gives a caret.
    tracking->live = located;
    const DocRange range = PaneRange(doc, pane);
    int32_t cp = located.cp;
    // Dragging below the text selects to its very end.
    if (cp == int32_t(range.limit) - 1 && located.kind != kLocatedOnLine)
        cp = int32_t(range.limit);
    // Off a line, a line or paragraph drag beside a line goes to that line's first cp; otherwise
    // the side the point fell on sets the line-end affinity.
    if (located.kind != kLocatedOnLine) {
        if ((tracking->granularity == kGranularityLine ||
             tracking->granularity == kGranularityParagraph) &&
            besideLine(located))
            cp = DraftLineStart(doc, pane, cp, kLineFirstCp);
        else
            pane->lineEndAffinity = located.atLineEnd;
    }
    cp = snapped(doc, pane, *tracking, cp);
    pane->paraCacheStart = pane->paraCacheLimit = -1;
    // A negative snapped cp leaves the selection as it is.
    if (cp >= 0)
        moveTo(doc, pane, tracking, cp);
}

void EndTextSelection(KorvelDoc* doc, SelectionTracking* tracking) {
    Pane* pane = CurrentPane(doc);
    if (!pane || !tracking)
        return;
    pane->paraCacheStart = pane->paraCacheLimit = -1;
    const bool columns =
        tracking->type == kSelectColumnClick || tracking->type == kSelectColumnEdgeClick;
    // On release outside column modes, a caret takes the affinity of the last located point, while
    // a range is tidied.
    if (!columns) {
        if (pane->selStart == pane->selLimit)
            pane->lineEndAffinity = tracking->live.atLineEnd;
        else
            tidySelection(doc, pane);
    }
    // Column-edge clicks skip both the click action and the sentence rule.
    if (tracking->type != kSelectColumnEdgeClick) {
        // A click counts as on text when the selection is a caret, the click was on a line, and
        // the caret is at the first visible cp from the clicked one.
        const bool clickedText =
            pane->selStart == pane->selLimit && tracking->click.kind == kLocatedOnLine &&
            pane->selStart ==
                int32_t(VisibleCpCore(doc, pane, uint32_t(tracking->click.cp), true, false));
        if (clickedText) {
            // A focusing click restores the selection it found, with the caret off around the
            // change, before acting on the knot.
            if (tracking->type == kSelectFocusingClick) {
                TurnOffSel(doc);
                pane->selStart = tracking->savedStart;
                pane->selLimit = tracking->savedLimit;
                pane->granularity = tracking->savedGranularity;
                pane->lineEndAffinity = tracking->savedLineEnd;
                TurnOnSel(doc);
            }
            clickOnText(doc, pane, *tracking);
            return;
        }
        // A sentence click beside a line takes the whole table it is in, checked first, or else
        // the whole list.
        if (tracking->type == kSelectSentenceClick && besideLine(tracking->click)) {
            DocRange knot;
            const uint32_t cp = uint32_t(tracking->click.cp);
            if (CpIsWithinKnot(doc, cp, kTableKnot, &knot) ||
                CpIsWithinKnot(doc, cp, kListKnot, &knot)) {
                selectKnot(doc, knot, true);
                return;
            }
        }
    }
    // Finally, a range covering a list knot but for a marker is widened to the whole list.
    DocRange list;
    if (pane->selStart != pane->selLimit && SelectStreamEdge(doc, *pane, &list))
        selectKnot(doc, list, false);
}
