/*
 * Runs selection keys for the current pane. SelectKeyDraft computes the pane's Span once and
 * dispatches to a helper for each key. Each helper either places a caret through setCaret or moves
 * one end through moveEnd. SelectKeyDraft then updates which end is moving and scrolls that end
 * into view. Targets pass through SafeMoveCp so they land where a caret may stand. Word and
 * sentence moves leave granularity 5 or 4 on the pane, so later Shift moves extend by the same
 * unit. Vertical moves read the pane's line cache, scrolling and recalculating lines when the
 * target lies beyond it.
 */
#include "select/KeyboardSelection.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "MKCharacters.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "text/WordBoundaries.h"
#include "layout/FormattedLine.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "scroll/VerticalScroll.h"
#include "select/ColumnSelection.h"
#include "select/Selection.h"
#include "select/TableCaretMoves.h"

#include <algorithm>

namespace {

struct Span {
    int32_t start;
    int32_t limit;
    int32_t first; // first visible cp
    int32_t last;  // last cp a caret may take
};

// Computes the bounds each key handler works within.
Span paneSpan(KorvelDoc* doc, Pane* pane) {
    DocRange range;
    GetPaneRange(doc, pane, &range);
    const bool plain = pane->paneType == kPaneType0 || pane->paneType == kMainPane ||
                       pane->paneType == kDefaultPane;
    Span span;
    span.start = int32_t(range.start);
    span.limit = int32_t(range.limit);
    span.first = int32_t(VisibleCpCore(doc, pane, range.start, true, false));
    // Plain pane types keep one final cp out of caret reach, other panes two. For example, a range
    // [0, 100) gives last 99 in a main pane and 98 otherwise, never below start.
    span.last = std::max(span.start, span.limit - (plain ? 1 : 2));
    return span;
}

Locator locatorFor(KorvelDoc* doc, Pane* pane, int32_t cp) {
    Locator locator;
    locator.doc = doc;
    locator.pane = pane;
    locator.cp = cp;
    return locator;
}

bool makeVisible(KorvelDoc* doc, Pane* pane, int32_t cp) {
    Locator locator = locatorFor(doc, pane, cp);
    return IsLocationVisible(&locator, nullptr, true);
}

void setCaret(KorvelDoc* doc, int32_t cp, bool scroll, bool lineEnd) {
    SelectCpsCore(doc, cp, cp, scroll, lineEnd);
}

// Moves one end of the selection to cp; an end that would pass the other
// moves the other instead, so the selection never turns inside out.
void moveEnd(KorvelDoc* doc, Pane* pane, int32_t cp, bool moveStart) {
    // The caret of an empty selection is turned off before it grows into a range.
    if (SelectionIsEmpty(*pane))
        TurnOffSel(doc);
    int32_t& end = moveStart ? pane->selStart : pane->selLimit;
    // Only the cps between the old end and cp are marked, the part whose highlight changes.
    MarkCps(doc, pane, std::min(end, cp), std::max(end, cp));
    // For example, with selection [10, 20), moving the start to 25 gives [20, 25).
    if (moveStart && cp > pane->selLimit) {
        pane->selStart = pane->selLimit;
        pane->selLimit = cp;
    } else if (!moveStart && cp < pane->selStart) {
        pane->selLimit = pane->selStart;
        pane->selStart = cp;
    } else {
        end = cp;
    }
    pane->caretShown = pane->selStart < pane->selLimit;
    // Both paragraph cache bounds are reset to -1 after every end move.
    pane->paraCacheStart = pane->paraCacheLimit = -1;
}

// Counts as real text a cp inside a link, picture, tag or variable knot, or a word character that
// is upper case, lower case or a digit. Spaces and punctuation do not count.
bool isRealTextAt(KorvelDoc* doc, int32_t cp) {
    for (const uint32_t type : {kLinkKnot, kPictureKnot, kTagKnot, kVariableKnot})
        if (CpIsWithinKnot(doc, uint32_t(cp), type, nullptr))
            return true;
    bool stop = false;
    const int kind = TypeOfChar(FetchWordChar(cp, doc, &stop));
    return kind == kCharUpper || kind == kCharLower || kind == kCharDigit;
}

int32_t paragraphStart(KorvelDoc* doc, Pane* pane, int32_t cp) {
    DocRange range;
    SetParaRange(doc, pane, uint32_t(cp), &range);
    return int32_t(range.start);
}

int32_t paragraphLimit(KorvelDoc* doc, Pane* pane, int32_t cp) {
    DocRange range;
    SetParaRange(doc, pane, uint32_t(cp), &range);
    return int32_t(range.limit);
}

// The cache line holding the locator's cp (scrolled into view first).
bool findSelectionLine(KorvelDoc* doc, Pane* pane, int32_t cp, Locator* locator) {
    *locator = locatorFor(doc, pane, cp);
    // Fails when the cp cannot be brought into view or the pane has no line cache.
    if (!IsLocationVisible(locator, nullptr, true) || !pane->lineCache)
        return false;
    locator->cp = cp;
    const MKArrayCP& cache = *pane->lineCache;
    const auto holds = [&] {
        // The cache holds count()+1 boundaries, and line i covers [cpAtIndex(i), cpAtIndex(i+1)).
        // So cp must lie below the entry at count().
        return cache.count() > 0 && cp >= cache.cpAtIndex(0) && cp < cache.cpAtIndex(cache.count());
    };
    // Scrolling may leave the cache to be filled by the next drawing.
    if (!holds() && (!CalculateLines(doc, pane, nullptr) || !holds()))
        return false;
    // An index equal to count() is the end boundary, not a line.
    const uint64_t index = cache.indexOfCpSafe(cp);
    if (IsNone(index) || index >= cache.count())
        return false;
    locator->line = uint32_t(index);
    return true;
}

// The caret's x relative to its line's origin (a cell's caret comes in view
// units).
double caretX(Locator* locator) {
    QRectF rect;
    const double x = XAndWidthForCp(locator, locator->cp, &rect);
    const LineCacheEntry& entry = *CacheEntryAt(locator->pane, locator->line);
    return entry.objectKind == kLineObjectTableRow ? x - entry.x : x;
}

// The table knot around cp; not found outside tables.
KnotRecord tableAt(KorvelDoc* doc, int32_t cp) {
    KnotRecord table;
    DocRange range;
    // A negative cp yields a cleared record; keyLeft passes -1 at the range start to skip the
    // table test.
    if (cp >= 0 && CpIsWithinKnot(doc, uint32_t(cp), kTableKnot, &range))
        FetchKnot(doc, range.start, &table, kTableKnot);
    else
        ClearKnotRecord(&table, doc);
    return table;
}

// The target of a plain Down or Up without Command; -1 when there is none.
int32_t verticalTarget(KorvelDoc* doc, Pane* pane, const Span& span, bool down, int32_t reference,
                       bool equalCounts, uint32_t modifiers, bool inTable, bool* lineEnd) {
    Locator locator;
    // The probe is the cp whose line the move starts from. With line-end affinity, the cp before a
    // caret is taken, except at span.start. Going down from a selection, the probe is its last cp,
    // selLimit-1, but never below selStart.
    const int32_t probe =
        down ? (SelectionIsEmpty(*pane)
                    ? reference - (pane->lineEndAffinity && reference > span.start)
                    : std::max(pane->selLimit - 1, pane->selStart))
             : (SelectionIsEmpty(*pane) && pane->lineEndAffinity && reference > span.start
                    ? reference - 1
                    : reference);
    if (!findSelectionLine(doc, pane, probe, &locator))
        return -1;
    locator.cp = probe;
    const double x = caretX(&locator);
    // Unless a table move was handed back here, a probe inside a table lets the table code pick
    // the cell line above or below at x.
    if (!inTable) {
        const KnotRecord table = tableAt(doc, probe);
        if (KnotFound(table)) {
            *lineEnd = false;
            return FindUpOrDownInTable(&locator, table, down ? kSelectDown : kSelectUp, modifiers,
                                       x);
        }
    }
    MKArrayCP& cache = *pane->lineCache;
    uint64_t line = locator.line;
    // Down walks the lines after the probe's line. It takes the first cp at x that lies past
    // reference, or equals it when equalCounts is set.
    if (down) {
        for (;;) {
            if (line + 1 < cache.count()) {
                locator.line = uint32_t(++line);
                const int32_t cp = CpFromLineX(&locator, cache, false, x, 0);
                // For example, with reference 40, a next line whose cp at x is 40 is skipped
                // unless equalCounts holds, and the walk goes on a line further.
                if (cp > reference || (equalCounts && cp == reference)) {
                    *lineEnd = locator.atLineEnd;
                    return cp;
                }
                continue;
            }
            // Once the cache reaches span.limit there are no lines left, so the target is the last
            // cp, span.limit-1.
            if (cache.cpAtIndex(cache.count()) >= span.limit) {
                *lineEnd = false;
                return span.limit - 1;
            }
            // The walk scrolls one line down, rebuilds the cache and finds its line again by that
            // line's start cp, since indexes shift after scrolling.
            const int32_t top = pane->topCp;
            const int32_t walked = cache.cpAtIndex(line);
            ScrollVertDraft(doc, pane, 1, kScrollByLine);
            // When scrolling does not move the top, or recalculation fails, there is no target;
            // this also ends the loop.
            if (pane->topCp == top || !CalculateLines(doc, pane, nullptr))
                return -1;
            line = cache.indexOfCpSafe(walked);
            if (IsNone(line) || line >= cache.count())
                return -1;
        }
    }
    if (line > 0) {
        locator.line = uint32_t(line - 1);
        const int32_t cp = CpFromLineX(&locator, cache, false, x, 2147483648.0);
        *lineEnd = locator.atLineEnd;
        return cp;
    }
    // At the top of the cache, the walk scrolls up one line and uses the new first line, unless
    // the first line is already the span start or first visible cp.
    const int32_t firstLine = cache.cpAtIndex(0);
    if (firstLine != span.start && firstLine != span.first) {
        ScrollVertDraft(doc, pane, -1, kScrollByLine);
        if (!CalculateLines(doc, pane, nullptr))
            return -1;
        locator.line = 0;
        const int32_t cp = CpFromLineX(&locator, cache, false, x, 2147483648.0);
        *lineEnd = locator.atLineEnd;
        return cp;
    }
    *lineEnd = false;
    // Already on the first line, Up goes to that line's start.
    return firstLine;
}

// Command-Down: the first paragraph start after the selection limit, at
// most the last cp.
int32_t nextParagraphTarget(KorvelDoc* doc, Pane* pane, const Span& span) {
    int32_t target = pane->selStart;
    // Walks paragraph limits from selStart until one lies past selLimit. For example, selection
    // [5, 12) with paragraphs ending at 10 and 30 gives 30, capped at span.last.
    do
        target = paragraphLimit(doc, pane, target);
    while (target <= pane->selLimit && target < span.last);
    return std::min(target, span.last);
}

// Command-Up: the first paragraph start before the selection start; -1 at
// the range start.
int32_t previousParagraphTarget(KorvelDoc* doc, Pane* pane, const Span& span) {
    if (pane->selStart <= span.start)
        return -1;
    int32_t target = paragraphStart(doc, pane, pane->selStart);
    // Steps back a paragraph at a time until the start lies before selStart, so a caret at a
    // paragraph start reaches the previous paragraph's start.
    while (target >= pane->selStart && target > span.start)
        target = paragraphStart(doc, pane, target - 1);
    return target;
}

// Down and Up: a line (or with Command a paragraph) on from the selection
// limit or back from its start; Shift moves that end.
void keyVertical(KorvelDoc* doc, Pane* pane, const Span& span, uint32_t modifiers, bool inTable,
                 bool down) {
    const bool shift = modifiers & kModShift;
    // Without Shift, or from a caret, the old highlight is turned off; the unshifted branch below
    // turns it on again after placing the caret.
    if (!shift || SelectionIsEmpty(*pane))
        TurnOffSel(doc);
    bool lineEnd = false;
    int32_t target;
    // equalCounts is set only for a plain Down from a non-empty selection, so a target equal to
    // selLimit still counts there.
    if (!(modifiers & kModCommand))
        target = verticalTarget(doc, pane, span, down, down ? pane->selLimit : pane->selStart,
                                down && !shift && !SelectionIsEmpty(*pane), modifiers, inTable,
                                &lineEnd);
    else
        target =
            down ? nextParagraphTarget(doc, pane, span) : previousParagraphTarget(doc, pane, span);
    if (target < 0)
        return;
    // Upward moves search backward for a legal position, and paragraph marks stay reachable.
    const uint32_t flags = kSafeKeepParagraphMarks | (down ? 0 : kSafeBackward);
    if (!shift) {
        setCaret(doc, SafeMoveCp(doc, target, -1, flags), false, lineEnd);
        TurnOnSel(doc);
        return;
    }
    // In word granularity the moved end snaps to a word edge. Going down, it takes the word limit
    // at target-1, or the limit from target when that one lies before target. Going up, it takes
    // the word start just before the word start at target.
    if (pane->granularity == 5) {
        if (down) {
            const auto limit =
                int32_t(WordLimit(doc, pane, std::max(target - 1, span.start), true));
            target = limit < target ? int32_t(WordLimit(doc, pane, target, true)) : limit;
        } else {
            target = WordStartInPane(
                doc, pane, SafeMoveCp(doc, WordStartInPane(doc, pane, target), -1, flags));
        }
    }
    // kSafeSelectionLimit lets a downward end rest on span.limit itself.
    moveEnd(doc, pane, SafeMoveCp(doc, target, -1, flags | (down ? kSafeSelectionLimit : 0)),
            !down);
}

// The start of the cell line holding `start`, or of the line before it
// when `start` already begins one: the previous cell's (a row's first cell
// steps back over the row's opening marker), or, from the table's first
// cell, the line before the table.
int32_t cellLineStartBefore(KorvelDoc* doc, Pane* pane, const Span& span, const KnotRecord& table,
                            int32_t start) {
    // When start is not already at a cell line start, that line's start is the answer.
    const int32_t target = LineEdgeInTable(doc, pane, start, table, nullptr, kCellLineStart);
    if (target != start)
        return target;
    // The first cell's cp lies two past the table start. start-1 and start-2 are tried, but never
    // below that cp, so a row's opening marker is stepped over.
    const auto firstCell = int32_t(table.range.start) + 2;
    for (int32_t back = start - 1; back >= firstCell && back >= start - 2; --back) {
        const int32_t edge = LineEdgeInTable(doc, pane, back, table, nullptr, kCellLineStart);
        if (edge != start)
            return edge;
    }
    // From the first cell, start stays put when the table begins at or before the first visible
    // cp; otherwise the target is the start of the line before the table.
    if (start > firstCell || int32_t(table.range.start) <= span.first)
        return start;
    return DraftLineStart(doc, pane, int32_t(table.range.start) - 1, kLineFirstCp);
}

// Widens a character selection to whole words before the first word
// extension; answers whether that was all the key did.
bool snapToWords(KorvelDoc* doc, Pane* pane, const Span& span, bool right) {
    // Granularity 5 means words are already in effect, so the key extends normally.
    if (pane->granularity == 5)
        return false;
    const int32_t start = right ? WordStartInPane(doc, pane, pane->selStart)
                                : StartOfRealText(doc, pane->selStart, span.first);
    int32_t limit;
    if (right) {
        limit = EndOfRealText(doc, pane->selLimit, span.last);
    } else {
        limit = int32_t(WordLimit(doc, pane, std::max(pane->selLimit - 1, span.first), true));
        if (limit < pane->selLimit)
            limit = int32_t(WordLimit(doc, pane, pane->selLimit, true));
    }
    // When the ends already sit on word edges, only the granularity changes, and the key goes on
    // to extend.
    if (start == pane->selStart && limit == pane->selLimit) {
        pane->granularity = 5;
        return false;
    }
    SelectCpsCore(doc, start, limit, true, false);
    pane->granularity = 5;
    // movingEnd 1 marks the limit as the end that moves.
    if (right)
        pane->movingEnd = 1;
    return true;
}

void keyLeft(KorvelDoc* doc, Pane* pane, const Span& span, uint32_t modifiers) {
    const bool shift = modifiers & kModShift;
    const bool command = modifiers & kModCommand;
    int32_t target;
    // Control goes to the sentence start, or to the previous sentence's start from a sentence
    // start. Granularity 4 makes later Shift moves extend by sentences.
    if (modifiers & kModControl) {
        target = int32_t(SentenceStart(doc, uint32_t(pane->selStart)));
        if (target == pane->selStart) {
            if (pane->selStart <= span.first)
                return;
            target = int32_t(SentenceStart(doc, uint32_t(pane->selStart - 1)));
        }
        pane->granularity = 4;
    } else if (modifiers & kModOption) {
        const int32_t start = pane->selStart;
        const KnotRecord table = tableAt(doc, start > span.start ? start - 1 : -1);
        if (KnotFound(table)) {
            target = cellLineStartBefore(doc, pane, span, table, start);
        } else {
            target = DraftLineStart(doc, pane, start, kLineFirstCp);
            // Already at a line start, the target is the previous line's start.
            if (target == start && start > span.first)
                target = DraftLineStart(doc, pane, start - 1, kLineFirstCp);
        }
        if (target < 0)
            return;
    } else if (!shift) {
        // A column selection collapses to the start of its first column's cell.
        if (ColumnsSelected(*pane)) {
            CollapseColumnSelection(doc, true);
            return;
        }
        if (SelectionIsEmpty(*pane) && pane->selStart <= span.first)
            return;
        // A caret steps back one cp, and a selection collapses to its start.
        int32_t probe = SelectionIsEmpty(*pane) ? pane->selStart - 1 : pane->selStart;
        // Command looks for the start of the real word at or before probe, makes it legal with
        // SafeMoveCp, and runs StartOfRealText again on the result.
        if (command)
            probe = StartOfRealText(
                doc, SafeMoveCp(doc, StartOfRealText(doc, probe, span.first), -1, kSafeBackward),
                span.first);
        setCaret(doc, SafeMoveCp(doc, probe, -1, kSafeBackward | kSafeKeepParagraphMarks), true,
                 false);
        return;
    } else {
        // Shift-Command first snaps the selection to whole words, and only once snapped does it
        // extend left by words.
        if (command && snapToWords(doc, pane, span, false))
            return;
        pane->lineEndAffinity = 0;
        if (pane->selStart <= span.first)
            return;
        int32_t probe = pane->selStart - 1;
        // The step follows granularity: word start, sentence start, otherwise one cp.
        if (pane->granularity == 5)
            probe = StartOfRealText(doc, probe, span.first);
        else if (pane->granularity == 4)
            probe = int32_t(SentenceStart(doc, uint32_t(probe)));
        moveEnd(doc, pane, SafeMoveCp(doc, probe, -1, kSafeBackward | kSafeKeepParagraphMarks),
                true);
        return;
    }
    // Only Control and Option reach here. For a caret, selStart is the bound SafeMoveCp checks
    // when the target starts a list knot.
    if (!shift)
        setCaret(doc,
                 SafeMoveCp(doc, target, pane->selStart, kSafeBackward | kSafeKeepParagraphMarks),
                 true, false);
    else
        moveEnd(doc, pane, SafeMoveCp(doc, target, -1, kSafeBackward | kSafeKeepParagraphMarks),
                true);
}

void keyRight(KorvelDoc* doc, Pane* pane, const Span& span, uint32_t modifiers) {
    const bool shift = modifiers & kModShift;
    const bool command = modifiers & kModCommand;
    const bool option = modifiers & kModOption;
    int32_t target;
    if (modifiers & kModControl) {
        // Control goes to the sentence limit and sets sentence granularity.
        target = int32_t(SentenceLimit(doc, uint32_t(pane->selLimit)));
        pane->granularity = 4;
    } else if (option) {
        // Option goes to the line end, or with Shift to the next line's first cp. A limit already
        // on that edge is moved again from the next cp.
        const int mode = shift ? kNextLineCp : kLineEndCp;
        const int32_t limit = pane->selLimit;
        const KnotRecord table = tableAt(doc, limit + 1);
        if (KnotFound(table)) {
            target = LineEdgeInTable(doc, pane, limit, table, nullptr, mode);
            if (target == limit)
                target = LineEdgeInTable(doc, pane, limit + 1, table, nullptr, mode);
        } else {
            target = DraftLineStart(doc, pane, limit, mode);
            if (target == limit && limit < span.last)
                target = DraftLineStart(doc, pane, limit + 1, mode);
        }
        if (target < 0)
            return;
    } else if (!shift) {
        if (ColumnsSelected(*pane)) {
            CollapseColumnSelection(doc, false);
            return;
        }
        // A caret steps forward one cp, up to span.last, and a selection collapses to its limit.
        if (SelectionIsEmpty(*pane)) {
            if (pane->selStart >= span.last)
                return;
            target = pane->selStart + 1;
        } else {
            target = std::min(pane->selLimit, span.last);
        }
        // Command goes to the end of the next real word.
        if (command)
            target = EndOfRealText(doc, SelectionIsEmpty(*pane) ? pane->selStart : pane->selLimit,
                                   span.last);
        target = std::min(target, span.last);
        setCaret(doc, SafeMoveCp(doc, target, -1, kSafeKeepParagraphMarks), true, false);
        return;
    } else {
        if (command && snapToWords(doc, pane, span, true))
            return;
        // The limit may go one past span.last, onto the final mark, but no further.
        if (pane->selLimit > span.last)
            return;
        int32_t probe = pane->selLimit + 1;
        if (pane->granularity == 5) {
            probe = EndOfRealText(doc, pane->selLimit, span.last);
        } else if (pane->granularity == 4) {
            probe = int32_t(SentenceLimit(doc, uint32_t(pane->selLimit)));
            // From a sentence limit, the next sentence's limit is taken.
            if (probe == pane->selLimit && pane->selLimit < span.last)
                probe = int32_t(SentenceLimit(doc, uint32_t(pane->selLimit + 1)));
        }
        moveEnd(doc, pane,
                SafeMoveCp(doc, probe, -1, kSafeKeepParagraphMarks | kSafeSelectionLimit), false);
        return;
    }
    target = std::min(target, span.last);
    if (!shift) {
        const int32_t caret = SafeMoveCp(doc, target, -1, option ? kSafeKeepParagraphMarks : 0);
        // The caret gets line-end affinity unless it lands on a paragraph start.
        setCaret(doc, caret, true, caret != paragraphStart(doc, pane, caret));
        return;
    }
    moveEnd(
        doc, pane,
        SafeMoveCp(doc, target, -1, (option ? kSafeKeepParagraphMarks : 0) | kSafeSelectionLimit),
        false);
}

void keyPage(KorvelDoc* doc, Pane* pane, const Span& span, bool down, bool shift) {
    // Without Shift only the view scrolls, and the selection stays. keyScrollDirection records 2
    // for down and 1 for up.
    if (!shift) {
        doc->keyScrollDirection = down ? 2 : 1;
        ScrollVertDraft(doc, pane, down ? 1 : -1, kScrollByPage);
        return;
    }
    if (!pane->lineCache || pane->lineCache->count() == 0)
        return;
    MKArrayCP& cache = *pane->lineCache;
    if (down) {
        // Down puts the new limit at the end of the cached lines.
        int32_t target = SafeMoveCp(doc, cache.cpAtIndex(cache.count()), -1,
                                    kSafeKeepParagraphMarks | kSafeSelectionLimit);
        // While that end is not past selLimit, the view scrolls and the end is read again. It
        // scrolls a page when the limit is already at the view's end, and to the limit otherwise.
        // The loop stops when the top stops moving.
        while (target <= pane->selLimit && target < span.limit) {
            const int32_t top = pane->topCp;
            if (target == pane->selLimit)
                ScrollVertDraft(doc, pane, 1, kScrollByPage);
            else
                ScrollVertDraft(doc, pane, pane->selLimit, kScrollToCp);
            if (!CalculateLines(doc, pane, nullptr) || pane->topCp == top)
                break;
            target = SafeMoveCp(doc, cache.cpAtIndex(cache.count()), -1,
                                kSafeKeepParagraphMarks | kSafeSelectionLimit);
        }
        if (target != pane->selLimit)
            moveEnd(doc, pane, std::min(target, span.limit), false);
        return;
    }
    // Up puts the start at the first cached line, then scrolls up a page.
    const int32_t target =
        SafeMoveCp(doc, cache.cpAtIndex(0), -1, kSafeBackward | kSafeKeepParagraphMarks);
    if (target == pane->selStart)
        return;
    ScrollVertDraft(doc, pane, -1, kScrollByPage);
    moveEnd(doc, pane, target, true);
}

// End and Home (and Option-Down and Option-Up): the last cp or the range
// start; Shift moves the limit over the final paragraph mark, or the start.
void moveToDocumentEdge(KorvelDoc* doc, Pane* pane, const Span& span, bool shift, bool end) {
    // A partly scrolled top line is reset and the draft discarded before the jump.
    if (pane->partialOffset != 0) {
        pane->partialOffset = 0;
        TrashDraft(doc, pane, false);
    }
    if (!shift) {
        setCaret(doc, end ? span.last : span.start, true, false);
        return;
    }
    // Shift-End aims at span.last+1 with kSafeSelectionLimit, so the selection can take in the
    // final paragraph mark.
    const int32_t target =
        end ? SafeMoveCp(doc, span.last + 1, -1, kSafeKeepParagraphMarks | kSafeSelectionLimit)
            : SafeMoveCp(doc, span.start, -1, kSafeBackward | kSafeKeepParagraphMarks);
    if (target == (end ? pane->selLimit : pane->selStart))
        return;
    moveEnd(doc, pane, target, !end);
    pane->movingEnd = end ? 1 : 0;
}

} // namespace

int32_t WordStartInPane(KorvelDoc* doc, Pane* pane, int32_t cp) {
    const DocRange range = PaneRange(doc, pane);
    return StartOfWord(cp, int32_t(range.start), int32_t(range.limit), FetchWordChar, doc);
}

// Asks VisibleCpCore for the nearest visible cp in the search direction and repeats until a cp is
// its own answer, for at most 64 rounds.
int32_t SafeMoveCp(KorvelDoc* doc, int32_t cp, int32_t bound, uint32_t flags) {
    Pane* pane = CurrentPane(doc);
    const Span span = paneSpan(doc, pane);
    bool backward = flags & kSafeBackward;
    // No edge stands before the first visible cp (the leading knots).
    cp = std::clamp(cp, span.first, std::max(span.first, span.limit));
    for (int guard = 0; guard < 64; ++guard) {
        const int32_t top = std::max(span.limit - 1, span.start);
        // top is the highest cp VisibleCpCore is asked about. For example, limit 100 gives top 99,
        // so cp 100 is probed as 99.
        const int32_t v = std::min(
            int32_t(VisibleCpCore(doc, pane, uint32_t(std::min(cp, top)), !backward, false)), top);
        // cp at span.limit is accepted only with kSafeSelectionLimit, when the probe at top is
        // visible.
        if (v == cp || (cp == span.limit && v == top && (flags & kSafeSelectionLimit)))
            return cp;
        DocRange knot;
        // Inside a bookmark or tag knot, the answer is the knot's start when searching backward
        // and its limit otherwise.
        for (const uint32_t type : {kBookmarkKnot, kTagKnot})
            if (CpIsWithinKnot(doc, uint32_t(cp), type, &knot))
                return backward ? int32_t(knot.start) : int32_t(knot.limit);
        if (backward && bound >= 0 && v < cp &&
            CpIsWithinKnot(doc, uint32_t(cp), kListKnot, &knot) && int32_t(knot.start) == cp &&
            v < bound)
            return v;
        // The direction follows the last step, so a visible cp below cp makes the next round
        // search backward.
        backward = v < cp;
        cp = v;
    }
    // After 64 rounds the last cp found is returned.
    return cp;
}

int32_t StartOfRealText(KorvelDoc* doc, int32_t cp, int32_t floor) {
    Pane* pane = CurrentPane(doc);
    // Walks back word by word, and each word without real text continues from the cp just before
    // it.
    while (cp > floor) {
        const int32_t w = WordStartInPane(doc, pane, cp);
        // floor is both the lower bound and the answer when no real word lies above it.
        if (w <= floor)
            return floor;
        if (isRealTextAt(doc, w))
            return w;
        cp = w - 1;
    }
    return floor;
}

int32_t EndOfRealText(KorvelDoc* doc, int32_t cp, int32_t ceiling) {
    // At or past ceiling, cp comes back unchanged.
    if (cp >= ceiling)
        return cp;
    Pane* pane = CurrentPane(doc);
    int32_t previous = -1;
    int32_t at = cp;
    int32_t end = cp;
    while (at < ceiling) {
        const int32_t word = WordStartInPane(doc, pane, at);
        // When the word start does not move past the previous one, at itself is used, so a word is
        // not examined twice.
        const int32_t s = word > previous ? word : at;
        previous = s;
        end = int32_t(WordLimit(doc, pane, uint32_t(s), false));
        if (end > cp && isRealTextAt(doc, s))
            break;
        // A word that is not real is skipped, advancing at least one cp so the loop always ends.
        end = std::max(int32_t(WordLimit(doc, pane, uint32_t(s), true)), at + 1);
        at = end;
    }
    return std::min(end, ceiling);
}

void SelectKeyDraft(KorvelDoc* doc, int32_t key, uint32_t modifiers, bool inTable) {
    Pane* pane = doc ? CurrentPane(doc) : nullptr;
    // Keys outside the range Down to Home do nothing.
    if (!pane || key < kSelectDown || key > kSelectHome)
        return;
    const Span span = paneSpan(doc, pane);
    const int32_t oldStart = pane->selStart;
    const int32_t oldLimit = pane->selLimit;
    const bool shift = modifiers & kModShift;
    const bool option = modifiers & kModOption;
    switch (key) {
    case kSelectDown:
    case kSelectUp:
        // Option with Down or Up jumps to the document's end or start, as End and Home do.
        if (option)
            moveToDocumentEdge(doc, pane, span, shift, key == kSelectDown);
        else
            keyVertical(doc, pane, span, modifiers, inTable, key == kSelectDown);
        break;
    case kSelectLeft:
        keyLeft(doc, pane, span, modifiers);
        break;
    case kSelectRight:
        keyRight(doc, pane, span, modifiers);
        break;
    case kSelectPageDown:
    case kSelectPageUp:
        keyPage(doc, pane, span, key == kSelectPageDown, shift);
        // Unshifted page keys only scroll, so the moving-end update and the reveal are skipped.
        if (!shift)
            return;
        break;
    case kSelectEnd:
    case kSelectHome:
        moveToDocumentEdge(doc, pane, span, shift, key == kSelectEnd);
        break;
    }
    // movingEnd records which end Shift moves. It is undecided for a caret, and it switches when
    // the other end changed. When undecided, the key picks it: 1 for the limit, 0 for the start.
    if (shift) {
        if (SelectionIsEmpty(*pane))
            pane->movingEnd = kMovingEndUndecided;
        else if (pane->movingEnd == 0 && pane->selLimit != oldLimit)
            pane->movingEnd = 1;
        else if (pane->movingEnd == 1 && pane->selStart != oldStart)
            pane->movingEnd = 0;
        else if (pane->movingEnd == kMovingEndUndecided) {
            if (key == kSelectDown || key == kSelectRight || key == kSelectEnd)
                pane->movingEnd = 1;
            else if (key == kSelectLeft || key == kSelectUp || key == kSelectHome)
                pane->movingEnd = 0;
        }
    }
    const bool backward =
        key == kSelectLeft || key == kSelectUp || key == kSelectPageUp || key == kSelectHome;
    int32_t shown = pane->movingEnd == 1 ? pane->selLimit : pane->selStart;
    // Going back with line-end affinity, the cp before the start is revealed, so the line the
    // caret ends is the one shown.
    if (pane->movingEnd != 1 && backward && pane->lineEndAffinity && pane->selStart != span.start)
        shown = pane->selStart - 1;
    makeVisible(doc, pane, shown);
}
