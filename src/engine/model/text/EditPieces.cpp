/*
 * Decides which cps of a pane show while hidden knot markers are folded away, and cuts edit ranges
 * into pieces that respect knot structure. ShouldShowKnot and IsKinkVisible judge one knot at one
 * cp, and VisibleCpCore and FirstVisibleCpInPara walk the text with them to land on a cp that
 * shows. NextEditRange is called in a loop on a working range: each call returns one piece and
 * moves the working range's start on. In editing modes, ProtectParaMark trims a piece so that a
 * protected paragraph mark before a knot marker survives. A pane's showHidden makes every cp count
 * as shown.
 */
#include "text/EditPieces.h"

#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "properties/Properties.h"
#include "text/TextStore.h"

#include <algorithm>

namespace {

// Whether the paragraph starting at cp ends inside the hidden part of the
// link or tag around it, which the visibility walk leaves for `visible`:
// nothing of such a paragraph shows, and the walk's answer lies in a later
// paragraph.
bool endsInsideHiddenLink(KorvelDoc* doc, uint32_t cp, uint32_t visible) {
    KnotRecord knot;
    FetchKnot(doc, cp, &knot, 0);
    // Only a link or tag that starts before cp and whose limit is at or before visible counts;
    // then a paragraph end anywhere from cp to the knot's limit means the paragraph closes inside
    // it.
    if (!KnotFound(knot) || (knot.entry.type != kLinkKnot && knot.entry.type != kTagKnot) ||
        knot.range.start >= cp || visible < knot.range.limit)
        return false;
    for (uint32_t at = cp; at < knot.range.limit; ++at) {
        if (EndsParagraph(UnitAt(doc, at)))
            return true;
    }
    return false;
}

bool helpDoc(const KorvelDoc* doc) {
    return doc->kind == kHelpDoc;
}

// Whether marker k of a knot of this type keeps the paragraph mark before it.
bool markerProtected(uint32_t type, uint32_t k, uint32_t count) {
    // The structural types protect marker 0 and the last marker, notes also protect their last
    // marker, and only chapters, notes and rows protect middle markers. For example, a
    // three-marker list protects markers 0 and 2 but not 1, and a note protects 1 and 2 but not 0.
    const bool common = type == kChapterKnot || type == kDividerKnot || type == kListKnot ||
                        type == kShortKnot || type == kTableKnot || type == kRowKnot ||
                        type == kTocKnot;
    if (k == 0)
        return common;
    if (k + 1 >= count)
        return common || type == kNoteKnot;
    return type == kChapterKnot || type == kNoteKnot || type == kRowKnot;
}

// The dropped unit is the paragraph mark; an empty piece stays as it is.
void keepLastUnit(DocRange* piece) {
    if (piece->limit > piece->start)
        --piece->limit;
}

// The index in the record's marker list of the marker at or before cp.
uint32_t partHolding(const KnotRecord& record, uint32_t cp) {
    // Relies on the markers ascending; a cp before marker 0 still gives part 0.
    uint32_t part = 0;
    for (uint32_t i = 0; i < record.markerCount && record.markers[i] <= cp; ++i)
        part = i;
    return part;
}

// True when [s, w) starts at most one unit past the knot's start and ends at most one unit short
// of its limit, leaving only the end markers uncovered. For example, a knot [10, 20) is covered by
// [11, 19) but not by [12, 19).
bool coveredFrom(uint32_t s, uint32_t w, const DocRange& knot) {
    return s <= knot.start + 1 && w + 1 >= knot.limit;
}

} // namespace

// Answers whether cp inside the knot shows and sets out to the stretch that answer holds for, so a
// caller can skip it in one go; a cp outside the knot gives false with out set to the knot's
// range. Without markersOnly, chapters and shorts hide entirely. Lists and tocs hide their end
// markers and show the inside. Tables go one unit at a time. Bookmarks, in non-help documents and
// panes 1-4, behave like links and tags and show only their first unit.
bool ShouldShowKnot(const KnotRecord& record, uint32_t cp, const Pane& pane, DocRange* out) {
    *out = record.range;
    const DocRange& r = record.range;
    if (cp < r.start || cp >= r.limit)
        return false;
    if (pane.showHidden)
        return true;
    const uint32_t type = record.entry.type;
    const KorvelDoc* doc = r.doc;
    if (!pane.markersOnly) {
        switch (type) {
        case kChapterKnot:
        case kShortKnot:
            return false;
        case kListKnot:
        case kTocKnot:
        case kTocEntryKnot:
            if (cp == r.start || cp + 1 == r.limit) {
                *out = {r.doc, cp, cp + 1};
                return false;
            }
            out->limit = r.limit - 1;
            return true;
        case kTableKnot:
            *out = {r.doc, cp, cp + 1};
            return true;
        case kBookmarkKnot:
            if (helpDoc(doc) || pane.paneType < 1 || pane.paneType > 4)
                return false;
            [[fallthrough]];
        case kLinkKnot:
        case kTagKnot:
            if (cp == r.start) {
                *out = {r.doc, cp, cp + 1};
                return true;
            }
            // The rest of the link hides; out starts past its first unit so the caller skips all
            // of it.
            out->start = r.start + 1;
            return false;
        default:
            break;
        }
        // Knots with three or more markers, and rows, report the part between markers that holds
        // cp. For example, markers 5, 9 and 14 with cp 7 give [6, 9), while cp 14 gives [15,
        // limit).
        if (record.markerCount < 3 && type != kRowKnot)
            return true;
        const uint32_t part = partHolding(record, cp);
        const uint32_t next = part + 1 < record.markerCount ? record.markers[part + 1] : r.limit;
        *out = {r.doc, record.markers[part] + 1, std::max(record.markers[part] + 1, next)};
        return true;
    }
    // In markersOnly mode a one-marker knot shows fully and the last unit hides alone. Otherwise
    // out runs from cp, or from just past its marker, to the next marker, cut short at the next
    // knot inside.
    if (record.markerCount <= 1)
        return true;
    if (cp + 1 == r.limit) {
        *out = {r.doc, cp, cp + 1};
        return false;
    }
    const uint32_t part = partHolding(record, cp);
    const uint32_t start = std::max(cp, record.markers[part] + 1);
    uint32_t limit = part + 1 < record.markerCount ? record.markers[part + 1] : r.limit;
    limit = std::max(start, limit);
    const uint32_t inner = NextKnotCp(doc, start);
    if (!IsNone(inner) && inner > start && inner < limit)
        limit = inner;
    *out = {r.doc, start, limit};
    return true;
}

// When the knot's stop at cp does not show, cp moves just past the knot in the walk's direction
// and false is returned: to the limit going forward, or to one before the start going backward,
// clamped at 0. Chapters with three or more markers always move out. Links, tags and, in panes 1-3
// of non-help documents, bookmarks show only at their start, and other bookmarks move out. With
// fewer markers, only tags and shorts move out.
bool IsKinkVisible(KorvelDoc* doc, Pane* pane, uint32_t* cp, const KnotRecord& record,
                   bool forward) {
    (void)doc;
    const uint32_t type = record.entry.type;
    const auto moveOut = [&] {
        if (forward)
            *cp = record.range.limit;
        else
            *cp = record.range.start == 0 ? 0 : record.range.start - 1;
        return false;
    };
    if (record.markerCount >= 3) {
        if (type == kChapterKnot)
            return moveOut();
        const bool caretAtFirst = type == kLinkKnot || type == kTagKnot ||
                                  (type == kBookmarkKnot && pane->paneType >= 1 &&
                                   pane->paneType <= 3 && !helpDoc(record.range.doc));
        if (caretAtFirst)
            return *cp == record.range.start ? true : moveOut();
        if (type == kBookmarkKnot)
            return moveOut();
        return true;
    }
    if (type == kTagKnot || type == kShortKnot)
        return moveOut();
    return true;
}

// Steps from cp through the pane's range until a cp shows, jumping over hidden knots whole. Only
// units below 0x0002 are looked up as knot markers. Running off the start with wrap set restarts
// forward from the range start with wrap off, so the recursion goes at most one level deep.
// Running off the end returns the range's last cp.
uint32_t VisibleCpCore(KorvelDoc* doc, Pane* pane, uint32_t cp, bool forward, bool wrap) {
    if (!pane)
        pane = CurrentPane(doc);
    if (pane->showHidden)
        return cp;
    DocRange range;
    GetPaneRange(doc, pane, &range);
    // An empty pane range has no cp that shows; its start is returned.
    if (range.limit <= range.start)
        return range.start;
    const int64_t step = forward ? 1 : -1;
    int64_t c = cp;
    // Every pass moves c in the walk's direction, so the walk ends.
    while (c >= int64_t(range.start) && c < int64_t(range.limit)) {
        const auto at = static_cast<uint32_t>(c);
        const char16_t unit = UnitAt(doc, at);
        const uint32_t index = unit < 0x0002 ? KnotIndexAtCp(doc, at) : kNone;
        // With markersOnly, only plain units and markers of single-kink knots stop the walk.
        if (pane->markersOnly) {
            if (!IsNone(index) && KnotEntryAt(doc, index).kink != kSingleKink) {
                c += step;
                continue;
            }
            return at;
        }
        KnotRecord knot;
        FetchKnot(doc, at, &knot, 0);
        if (!IsNone(index) && KnotFound(knot)) {
            const uint32_t type = KnotEntryAt(doc, index).type;
            const uint32_t kink = KnotEntryAt(doc, index).kink;
            // jumpsOver knots are skipped whole. A bookmark counts as link-like only where it does
            // not jump over, and then its first marker is a stop.
            const bool jumpsOver = type == kChapterKnot || type == kShortKnot ||
                                   (type == kBookmarkKnot &&
                                    (helpDoc(doc) || pane->paneType < 1 || pane->paneType > 3));
            const bool linkLike =
                type == kLinkKnot || type == kTagKnot || (type == kBookmarkKnot && !jumpsOver);
            // The empty branch means a stop: single-kink markers and the first marker of a
            // link-like knot go on to the enclosing-knot check.
            if (kink == kSingleKink || (linkLike && kink == kFirstKink)) {
            } else if (linkLike) {
                // Going backward, a link-like knot resumes at its own start, which is itself a
                // stop; jumped knots resume one before their start.
                c = forward ? int64_t(knot.range.limit) : int64_t(knot.range.start);
                continue;
            } else if (jumpsOver) {
                c = forward ? int64_t(knot.range.limit) : int64_t(knot.range.start) - 1;
                continue;
            } else {
                c += step;
                continue;
            }
        } else if (KnotFound(knot)) {
            uint32_t moved = at;
            if (!IsKinkVisible(doc, pane, &moved, knot, forward)) {
                // IsKinkVisible's move is taken only if it went in the walk's direction; otherwise
                // c steps once so the loop still advances. Walking backward out of a knot that
                // starts at 0 leaves the range and ends the loop.
                c = (forward ? moved > at : moved < at) ? int64_t(moved) : c + step;
                if (!forward && knot.range.start == 0)
                    c = -1;
                continue;
            }
        }
        // The cp is allowed here; every enclosing knot must show it too.
        bool hidden = false;
        // Climbs from the knot at cp through each enclosing knot. The first one that hides cp
        // moves c past it and restarts the loop. Plain text outside any knot skips the climb and
        // returns at once.
        DocRange inner = KnotFound(knot) ? knot.range : DocRange{doc, at, at};
        DocRange outer;
        while (KnotFound(knot) && FindOuterKnot(inner, &outer)) {
            KnotRecord enclosing;
            FetchKnot(doc, outer.start, &enclosing, 0);
            if (!KnotFound(enclosing))
                break;
            uint32_t moved = at;
            if (!IsKinkVisible(doc, pane, &moved, enclosing, forward)) {
                c = (forward ? moved > at : moved < at) ? int64_t(moved) : c + step;
                if (!forward && enclosing.range.start == 0)
                    c = -1;
                hidden = true;
                break;
            }
            inner = outer;
        }
        if (!hidden)
            return at;
    }
    if (c < int64_t(range.start))
        return wrap ? VisibleCpCore(doc, pane, range.start, true, false) : range.start;
    return range.limit - 1;
}

// Panes from kNotesPane on use the general walk, but keep cp when the walk's answer lies beyond a
// paragraph that ends inside a hidden link. Other panes step over leading markers: one unit for
// lists, rows and tocs, and two for tables. A toc entry ends the step one past its marker, and so
// does a note in the main pane. Bookmarks, and notes outside the main pane, are skipped whole.
uint32_t FirstVisibleCpInPara(KorvelDoc* doc, Pane* pane, uint32_t cp) {
    if (!pane)
        pane = CurrentPane(doc);
    if (pane->showHidden)
        return cp;
    if (pane->paneType >= kNotesPane) {
        const uint32_t visible = VisibleCpCore(doc, pane, cp, true, true);
        return endsInsideHiddenLink(doc, cp, visible) ? cp : visible;
    }
    while (cp < static_cast<uint32_t>(doc->totalLength)) {
        const uint32_t index = KnotIndexAtCp(doc, cp);
        if (IsNone(index))
            return cp;
        const KnotEntry& e = KnotEntryAt(doc, index);
        switch (e.type) {
        case kListKnot:
        case kRowKnot:
        case kTocKnot:
            cp += 1;
            break;
        case kTableKnot:
            cp += 2;
            break;
        case kTocEntryKnot:
            return cp + 1;
        case kNoteKnot:
        case kBookmarkKnot: {
            if (pane->paneType == kMainPane)
                return e.type == kNoteKnot ? cp + 1 : cp;
            KnotRecord knot;
            FetchKnot(doc, cp, &knot, e.type);
            if (!KnotFound(knot) || knot.range.limit <= cp)
                return cp;
            cp = knot.range.limit;
            break;
        }
        case kChapterKnot: {
            uint32_t next = kNone;
            // A chapter is skipped to the cp after the first last-kink chapter marker from this
            // entry on; without one, cp stays.
            for (uint64_t i = index; i < doc->knots->count() && IsNone(next); ++i) {
                const KnotEntry& m = KnotEntryAt(doc, i);
                if (m.type == kChapterKnot && m.kink == kLastKink)
                    next = KnotCpAt(doc, i) + 1;
            }
            if (IsNone(next))
                return cp;
            cp = next;
            break;
        }
        default:
            return cp;
        }
    }
    return cp;
}

// Drops the piece's last unit, a paragraph mark, when deleting or replacing it would remove the
// mark that protected marker k of record needs. A record not found stands for plain text.
// kReplaceWithSource keeps the mark only when the source does not itself end a paragraph. Only
// kReplaceAfterFirstPiece and kDeletePieces reach the full rules.
void ProtectParaMark(DocRange* piece, const DocRange* work, Pane* pane, const KnotRecord& record,
                     uint32_t k, uint32_t mode, const DocRange* source) {
    if (piece->start >= piece->limit)
        return;
    KorvelDoc* doc = piece->doc;
    const auto userLength = static_cast<uint32_t>(doc->userLength);
    const auto modeSeven = [&] {
        if (source && source->limit > 0 && EndsParagraph(UnitAt(source->doc, source->limit - 1)))
            return;
        keepLastUnit(piece);
    };
    // For plain text, only a piece reaching userLength is handled. It is clipped there, then
    // trimmed when it starts at or before the main text's start, sits right after a knot, or does
    // not start a paragraph.
    if (!KnotFound(record)) {
        if (piece->limit < userLength)
            return;
        piece->limit = userLength;
        if (piece->start >= piece->limit)
            return;
        if (mode == kReplaceWithSource)
            return modeSeven();
        const uint32_t mainStart = KnotLimitCp(doc, 0);
        KnotRecord before;
        if (piece->start > 0)
            FetchKnot(doc, piece->start - 1, &before, 0);
        DocRange para;
        FetchParaProps(doc, pane, piece->start, &para, nullptr);
        if ((!IsNone(mainStart) && piece->start <= mainStart) ||
            (piece->start > 0 && KnotFound(before)) || para.start != piece->start)
            keepLastUnit(piece);
        return;
    }
    // Nothing to do when the piece ends before marker k or k is past the record's markers.
    if (k >= record.markerCount || piece->limit < record.markers[k])
        return;
    const uint32_t type = record.entry.type;
    if (!markerProtected(type, k, record.markerCount))
        return;
    if (mode == kReplaceWithSource)
        return modeSeven();
    if (mode != kReplaceAfterFirstPiece && mode != kDeletePieces)
        return;

    // A row or note part taken from just after the previous marker is trimmed at once.
    if (k > 0 && (type == kRowKnot || type == kNoteKnot) &&
        piece->start == record.markers[k - 1] + 1)
        return keepLastUnit(piece);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    // The main pane's text begins at the limit of the knot at cp 0, and other panes begin at their
    // range start. A piece starting there is left whole unless the knot is a chapter.
    const uint32_t mainStart = pane->paneType <= kMainPane ? KnotLimitCp(doc, 0) : paneRange.start;
    if (piece->start == mainStart && type != kChapterKnot)
        return;
    bool lastRules = false;
    // For a piece not ending at the knot's start, marker 0 uses the rules further down, and a
    // later marker trims when the piece starts within one unit of the previous marker.
    if (piece->limit != record.range.start) {
        if (k == 0)
            lastRules = true;
        else if (piece->start <= record.markers[k - 1] + 1)
            return keepLastUnit(piece);
    }
    // A paragraph end just before the piece means no mark needs keeping; otherwise a marker past
    // 0, or no working range, trims.
    if (!lastRules) {
        if (piece->start > 0) {
            const char16_t before = UnitAt(doc, piece->start - 1);
            if (before > 0x0001 && EndsParagraph(before))
                return;
        }
        if (k > 0 || !work)
            return keepLastUnit(piece);
    }
    // In the main pane, a piece that is exactly a story's opening text, ends at this knot and
    // meets the working range is left whole, except before a chapter or a short inside the user
    // text.
    if (pane->paneType <= kMainPane && !source && work) {
        DocRange story;
        FetchChapterProps(doc, piece->start, &story, nullptr);
        if (piece->start == KnotLimitCp(doc, story.start) && piece->limit == record.range.start &&
            piece->limit == work->start &&
            !(type == kChapterKnot || (type == kShortKnot && piece->start < userLength)))
            return;
    }
    // Follows the run of protected opening markers right after the piece and trims when one of
    // them ends past the working range. It stops at plain text, a middle or last kink, an
    // unprotected type or a bad limit.
    for (uint32_t at = piece->limit; at < static_cast<uint32_t>(doc->totalLength);) {
        const uint32_t index = KnotIndexAtCp(doc, at);
        if (IsNone(index))
            return;
        const KnotEntry& e = KnotEntryAt(doc, index);
        if (e.kink != kFirstKink && e.kink != kSingleKink)
            return;
        if (!markerProtected(e.type, 0, 2))
            return;
        const uint32_t limit = KnotLimitCp(doc, at);
        if (IsNone(limit) || limit <= at)
            return;
        if (work && limit > work->limit)
            return keepLastUnit(piece);
        at = limit;
    }
}

namespace {

// With showHidden, or at a bookmark, link or tag, the piece is the rest of the working range and
// work jumps to the knot's limit. Otherwise a shown stretch gives a piece cut at the working
// limit, the knot's limit and the next knot, and a hidden one gives an empty piece at s. In both
// of these cases work->start gains at least one.
bool visiblePiece(DocRange* work, DocRange* piece, Pane* pane, const KnotRecord& knot) {
    KorvelDoc* doc = work->doc;
    const uint32_t s = work->start;
    const uint32_t w = work->limit;
    const uint32_t type = knot.entry.type;
    if (pane->showHidden || type == kBookmarkKnot || type == kLinkKnot || type == kTagKnot) {
        *piece = {doc, s, w};
        work->start = std::min(knot.range.limit, w);
        return true;
    }
    DocRange stretch;
    if (ShouldShowKnot(knot, s, *pane, &stretch)) {
        if (stretch.limit == s) {
            *piece = {doc, s, s};
            work->start = s + 1;
            return true;
        }
        uint32_t limit = std::min({w, knot.range.limit, stretch.limit});
        const uint32_t next = NextKnotCp(doc, s + 1);
        if (!IsNone(next))
            limit = std::min(limit, next);
        const uint32_t start = std::max(s, stretch.start);
        *piece = {doc, start, std::max(start, limit)};
        work->start = std::max(s + 1, std::min(w, piece->limit));
        return true;
    }
    *piece = {doc, s, s};
    work->start = std::max(s + 1, std::min(w, stretch.limit));
    return true;
}

} // namespace

// Sets piece to the next part of work, moves work->start past it, and returns whether the piece
// starts before the document's last unit; an empty work returns false with piece equal to work.
// Plain text runs to the next knot. Inside a knot, the piece is either a whole knot, grown to the
// enclosing knots the range also covers, or one part between markers, as the mode chooses.
bool NextEditRange(DocRange* work, DocRange* piece, Pane* pane, uint32_t mode,
                   const DocRange* source) {
    *piece = *work;
    if (work->start >= work->limit)
        return false;
    KorvelDoc* doc = work->doc;
    if (!pane)
        pane = CurrentPane(doc);
    const auto lastUnit = static_cast<uint32_t>(std::max(doc->totalLength - 1, 0));
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    uint32_t nk = NextKnotCp(doc, work->start);
    // With no knot ahead, plain text runs to the pane's end.
    if (IsNone(nk))
        nk = std::max(paneRange.limit, work->start);
    KnotRecord knot;
    FetchKnot(doc, work->start, &knot, 0);

    if (!KnotFound(knot)) {
        *piece = {doc, work->start, std::max(work->start, std::min(work->limit, nk))};
        work->start = piece->limit;
        // Editing modes protect the mark before the first marker of a knot that begins exactly at
        // nk; a knot that only surrounds nk is cleared and counts as plain text.
        if (mode != kReadForCopy && mode != kVisiblePieces) {
            KnotRecord atNext;
            FetchKnot(doc, nk, &atNext, 0);
            if (KnotFound(atNext) && atNext.range.start != nk)
                ClearKnotRecord(&atNext, doc);
            ProtectParaMark(piece, work, pane, atNext, 0, mode, source);
        }
        // An empty piece still moves work on one unit.
        if (work->start == piece->start)
            work->start = std::min(work->limit, piece->start + 1);
        return piece->start < lastUnit;
    }
    if (mode == kVisiblePieces)
        return visiblePiece(work, piece, pane, knot);

    const uint32_t s = work->start;
    const uint32_t w = work->limit;
    uint32_t nextStart = s;
    bool whole = false;
    const uint32_t type = knot.entry.type;
    const DocRange& r = knot.range;
    // Cuts the part holding s up to marker markerIndex, also stopping at the next knot; a piece
    // starting on a marker skips that marker. For example, markers 10 and 20 with s = 10, w = 30
    // and no other knot before 20 give the piece [11, 20) and a nextStart of 21.
    const auto cutByParts = [&](uint32_t markerIndex) {
        const uint32_t p = partHolding(knot, s);
        const uint32_t k = markerIndex;
        const uint32_t m = knot.markers[k];
        const uint32_t start = s == knot.markers[p] ? s + 1 : s;
        uint32_t limit = std::min(w, m);
        const uint32_t next = NextKnotCp(doc, s + 1);
        if (!IsNone(next))
            limit = std::min(limit, next);
        limit = std::max(start, limit);
        *piece = {doc, start, limit};
        nextStart = (limit == m && w > m) ? m + 1 : limit;
        if (mode != kReadForCopy) {
            DocRange after{doc, nextStart, w};
            ProtectParaMark(piece, &after, pane, knot, k, mode, source);
        }
    };
    const auto takeWhole = [&](const DocRange& range) {
        *piece = range;
        nextStart = range.limit;
        whole = true;
    };
    const uint32_t count = knot.markerCount;
    // The marker after the part holding s, capped at the last marker.
    const uint32_t defaultK = std::min(count - 1, partHolding(knot, s) + 1);
    if (knot.shape == kSingleShape || count == 1) {
        takeWhole(r);
    } else if (coveredFrom(s, w, r)) {
        if (mode == kReplaceAfterFirstPiece || mode == kReplaceWithSource) {
            if (type == kRowKnot)
                cutByParts(defaultK);
            else
                takeWhole(r);
        } else if (type == kRowKnot) {
            DocRange table;
            if (FindOuterKnot(r, &table) && r.start <= table.start + 2 &&
                r.limit + 2 >= table.limit)
                takeWhole(table);
            else
                takeWhole(r);
        } else if (mode == kReadForCopy && count == 2 && s == r.start + 1 && w + 1 >= r.limit) {
            *piece = {doc, s, r.limit - 1};
            nextStart = r.limit;
        } else {
            takeWhole(r);
        }
    } else if ((type == kBookmarkKnot || type == kLinkKnot || type == kTagKnot) && r.start == s) {
        takeWhole(r);
    } else if (type == kNoteKnot && mode != kReadForCopy && count >= 2 && s <= r.start + 1 &&
               w >= knot.markers[1]) {
        if (pane->paneType <= kMainPane)
            takeWhole(r);
        else if (w <= knot.markers[1] + 1)
            *piece = {doc, r.limit, r.limit}, nextStart = r.limit;
        else
            cutByParts(count - 1);
    } else {
        cutByParts(defaultK);
    }

    // Grows a whole piece to each enclosing non-chapter knot that the original range together with
    // the piece still covers; a row in a table allows the table two units of slack at each end.
    while (whole) {
        DocRange outer;
        if (!FindOuterKnot(*piece, &outer))
            break;
        KnotRecord enclosing;
        FetchKnot(doc, outer.start, &enclosing, 0);
        if (!KnotFound(enclosing) || enclosing.entry.type == kChapterKnot)
            break;
        const uint32_t from = std::min(s, piece->start);
        const uint32_t to = std::max(w, piece->limit);
        const bool rowInTable = knot.entry.type == kRowKnot && enclosing.entry.type == kTableKnot;
        const bool covers = rowInTable ? from <= outer.start + 2 && to + 2 >= outer.limit
                                       : coveredFrom(from, to, outer);
        if (!covers)
            break;
        takeWhole(outer);
    }
    // Every call moves the working range on, so walks over it end.
    const uint32_t limit = std::max(w, piece->limit);
    *work = {doc, std::min(limit, nextStart > s ? nextStart : s + 1), limit};
    return piece->start < lastUnit;
}
