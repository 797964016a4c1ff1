/*
 * Turns the current selection into a list knot, restyles a list the selection already starts in,
 * or removes one. InsertList takes one of three paths: an existing list gets new properties; a
 * caret at a paragraph's first visible cp gets an empty list holding one new paragraph; any other
 * selection is widened to whole paragraphs, checked by contentsRefusal and wrapped. Every path
 * that calls OpenDeferral ends with UndeferDisplay, directly or through selectAndRedisplay, so the
 * edits are redisplayed together. Refusals come before any edit and raise an alert only when asked
 * to.
 */
#include "text/ListEditing.h"

#include "text/EditPieces.h"
#include "document/EngineAlert.h"
#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "properties/StyleText.h"
#include "properties/StyleUpdate.h"
#include "properties/Styles.h"

#include <QCoreApplication>

#include <optional>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ListEditing", text);
}

// Without alerts a refusal is silent; the caller just sees nothing change.
void refuse(bool alerts, const QString& moreInfo) {
    if (alerts)
        ShowEngineAlert(tr("I can't insert a list there."), moreInfo);
}

void refuseContents(bool alerts, const char* what) {
    refuse(alerts, tr("The selection contains %1. I can't convert it to a list.").arg(tr(what)));
}

// False when the document has no style with the first list style id, or when applying it fails.
bool giveFirstLevel(const DocRange& range) {
    const uint32_t index = StyleIndexForStyleId(range.doc, kFirstListStyleId, true);
    return !IsNone(index) && ApplyParaStyle(range, index);
}

// Needs a deferral opened by the caller, since it ends it.
void selectAndRedisplay(Pane* pane, const DocRange& range) {
    pane->selStart = int32_t(range.start);
    pane->selLimit = int32_t(range.limit);
    AccumulateDefer(range);
    UndeferDisplay();
}

// The knot type whose first or single marker sits at cp.
uint32_t knotTypeAt(KorvelDoc* doc, uint32_t cp) {
    // A cp with no marker on it gives kNoKnot rather than a type.
    const uint32_t index = KnotIndexAtCp(doc, cp);
    return IsNone(index) ? uint32_t(kNoKnot) : KnotEntryAt(doc, index).type;
}

// Refuses a caret inside a knot that spans text (a link, a list, a TOC entry
// and the like); chapters and notes hold paragraphs, so they take a list.
bool caretTakesList(KorvelDoc* doc, uint32_t cp) {
    // Walks outward from the innermost knot at cp. Any enclosing knot that is not single-shaped
    // and is not a chapter or a note refuses the caret. The walk stops with yes when there is no
    // outer knot, the outer range is empty, or no knot of the outer type is found at its start.
    KnotRecord knot;
    FetchKnot(doc, cp, &knot, 0);
    if (!KnotFound(knot))
        return true;
    DocRange range = knot.range;
    uint32_t type = knot.entry.type;
    for (;;) {
        if (knot.shape != kSingleShape && type != kChapterKnot && type != kNoteKnot)
            return false;
        DocRange outer{};
        if (!FindOuterKnot(range, &outer) || outer.limit <= outer.start)
            return true;
        range = outer;
        type = knotTypeAt(doc, outer.start);
        FetchKnot(doc, outer.start, &knot, type);
        if (!KnotFound(knot))
            return true;
    }
}

// Why the knots in the widened selection keep it from becoming a list; none
// when they do not.
std::optional<const char*> contentsRefusal(KorvelDoc* doc, const DocRange& range) {
    // Scans the markers inside the range. depth counts the bookmarks, links, tags and lists opened
    // in the range, so a last or middle marker met at depth 0 belongs to a knot opened before the
    // range. For example, a range holding a link's first and last markers goes to depth 1 and back
    // to 0 and passes, while a range holding only a last marker is refused.
    const MKArrayCP& table = *doc->knots;
    uint32_t depth = 0;
    for (uint64_t i = FirstIndexAtOrAfter(table, range.start);
         i < table.count() && uint32_t(table.cpAtIndex(i)) < range.limit; ++i) {
        const KnotEntry& entry = KnotEntryAt(doc, i);
        switch (entry.kink) {
        case kLastKink:
        case kMiddleKink:
            if (depth == 0)
                return "a part of something like a table or a TOC entry";
            if (entry.kink == kLastKink)
                --depth;
            break;
        case kFirstKink:
            switch (entry.type) {
            case kBookmarkKnot:
            case kLinkKnot:
            case kTagKnot:
                ++depth;
                break;
            case kListKnot: {
                DocRange list{};
                // cp + 1 lies just inside the list. The list is accepted only when its range
                // equals the selection exactly.
                CpIsWithinKnot(doc, uint32_t(table.cpAtIndex(i)) + 1, kListKnot, &list);
                if (list.start != range.start || list.limit != range.limit)
                    return "a list plus other text";
                ++depth;
                break;
            }
            case kTableKnot:
            case kRowKnot:
                return "a table";
            default:
                return "something unexpected";
            }
            break;
        // Single markers pass, except a divider.
        default:
            if (entry.type == kDividerKnot)
                return "a divider";
            break;
        }
    }
    return std::nullopt;
}

} // namespace

void InsertList(KorvelDoc* doc, const PropertyRecord* record, bool applyStyle, bool alerts) {
    if (!doc || doc->fieldMode)
        return;
    // With no record given, the document's normal list properties are used, or none when it has
    // none.
    const PropertyRecord* listRecord =
        record ? record
               : (IsNone(doc->normalListProps) ? nullptr : PropertiesAt(doc, doc->normalListProps));
    Pane* pane = CurrentPane(doc);
    DocRange selection{doc, uint32_t(pane->selStart), uint32_t(pane->selLimit)};

    KnotRecord list;
    // A selection that starts in a list restyles that list instead of nesting a new one.
    if (FetchList(doc, selection.start, &list, nullptr)) {
        if (!listRecord)
            return;
        const uint32_t index = IndexForProperties(doc, *listRecord);
        if (IsNone(index))
            return;
        OpenDeferral();
        SetPropsOnKink(doc, list.tableIndex, index);
        ExpandDocRange(&selection, kExpandToParagraphs);
        // Stops before the end marker, whose paragraph comes after the list.
        selection.limit = std::min(selection.limit, list.range.limit - 1);
        if (applyStyle && !AnyListLevel(doc, pane, selection))
            ForceRangeToStyleId(selection, kFirstListStyleId);
        selectAndRedisplay(pane, list.range);
        return;
    }

    // The knot carries one property index when there is a list record, else none.
    const uint32_t propCount = listRecord ? 1 : 0;
    // A caret takes the empty-list path only at its paragraph's first visible cp.
    if (selection.start == selection.limit &&
        FirstVisibleCpInPara(doc, pane, selection.start) == selection.start) {
        if (!caretTakesList(doc, selection.start)) {
            refuse(alerts, tr("The selection lies within a link, list, TOC entry, or something "
                              "similar. I can't put a list there."));
            return;
        }
        OpenDeferral();
        DocRange knot{};
        if (!InsertKnotCore(selection, kListKnot, 0, propCount, listRecord, 0, nullptr,
                            kInsertAtPoint, &knot)) {
            UndeferDisplay();
            return;
        }
        DocRange mark{};
        // Puts a paragraph mark just after the start marker, so the new list holds one empty
        // paragraph at [start + 1, start + 2), where the caret goes.
        if (!ReplaceRangeSimpleWithString({doc, knot.start + 1, knot.start + 1}, &mark,
                                          QStringLiteral("\n"))) {
            UndeferDisplay();
            return;
        }
        if (applyStyle)
            giveFirstLevel({doc, knot.start + 1, knot.start + 2});
        // The range reaches knot.limit + 1 to take in the inserted mark.
        AccumulateDefer({doc, knot.start, knot.limit + 1});
        pane->selStart = pane->selLimit = int32_t(knot.start + 1);
        UndeferDisplay();
        return;
    }

    ExpandDocRange(&selection, kExpandToParagraphs);
    // Hidden markers at the first paragraph's start stay outside the list;
    // the start never moves out of the selection.
    const uint32_t firstVisible = FirstVisibleCpInPara(doc, pane, selection.start);
    if (firstVisible > selection.start && firstVisible < selection.limit)
        selection.start = firstVisible;
    if (const std::optional<const char*> why = contentsRefusal(doc, selection)) {
        refuseContents(alerts, *why);
        return;
    }
    OpenDeferral();
    DocRange story{};
    GetPaneRange(doc, pane, &story);
    // The list never takes the story's final paragraph mark.
    if (selection.limit > selection.start &&
        (selection.limit >= story.limit || selection.limit == uint32_t(doc->userLength))) {
        if (!ReplaceRangeSimpleWithString({doc, selection.limit - 1, selection.limit - 1}, nullptr,
                                          QStringLiteral("\n"))) {
            UndeferDisplay();
            return;
        }
    }
    DocRange knot{};
    if (!InsertKnotCore(selection, kListKnot, 0, propCount, listRecord, 0, nullptr, kWrapRange,
                        &knot)) {
        UndeferDisplay();
        return;
    }
    // The end marker opens the paragraph after the list, which keeps its style.
    const DocRange paragraphs{doc, knot.start, knot.limit - 1};
    if (applyStyle && !AnyListLevel(doc, pane, paragraphs))
        giveFirstLevel(paragraphs);
    selectAndRedisplay(pane, knot);
}

// After the knot is deleted, its former range gets paragraph style 0. The result is whether that
// style was applied.
bool DeleteList(KorvelDoc* doc) {
    if (!doc)
        return false;
    Pane* pane = CurrentPane(doc);
    KnotRecord list;
    if (!FetchList(doc, uint32_t(pane->selStart), &list, nullptr))
        return false;
    OpenDeferral();
    DeleteKnot(&list);
    const DocRange paragraphs = list.range;
    AccumulateDefer(paragraphs);
    const bool done = ApplyParaStyle(paragraphs, 0);
    UndeferDisplay();
    return done;
}

bool AnyListLevel(KorvelDoc* doc, Pane* pane, const DocRange& range) {
    uint32_t cp = range.start;
    // Steps one paragraph at a time. It stops early if FetchParaProps gives a paragraph that does
    // not end past cp, so a paragraph that does not advance cannot loop.
    while (cp < range.limit) {
        DocRange para{};
        PropertyRecord record{};
        FetchParaProps(doc, pane, cp, &para, &record);
        const uint32_t id = StyleEntryAt(doc, record.body.para.style).id;
        if (id >= kFirstListStyleId && id <= kLastListStyleId)
            return true;
        if (para.limit <= cp)
            break;
        cp = para.limit;
    }
    return false;
}
