#include "find/CheckboxFind.h"

#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "find/FindCancelled.h"
#include "find/ObjectFind.h"

#include <algorithm>

namespace {

bool findCheckboxKnot(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward,
                      const bool* cancel, DocRange* hit) {
    if (forward)
        from = std::max(from, FirstVisibleCp(doc));
    return ScanKnotTable(
        doc, from, bound, forward, cancel,
        [doc](uint64_t index, uint32_t cp, DocRange* found) {
            if (KnotEntryAt(doc, index).type != kCheckboxKnot)
                return false;
            *found = DocRange{doc, cp, cp + 1};
            return true;
        },
        hit);
}

DocRange paragraphAt(KorvelDoc* doc, uint32_t cp) {
    DocRange para{doc, cp, cp + 1};
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    return para;
}

// Whether nothing of the paragraph shows (a chapter heading's lines): its
// first visible cp lies past it.
bool isHidden(KorvelDoc* doc, const DocRange& para) {
    return FirstVisibleCpInPara(doc, nullptr, para.start) >= para.limit;
}

// A checkbox paragraph's hit: the paragraph, from the text's first visible
// cp at the earliest.
DocRange paragraphHit(KorvelDoc* doc, DocRange para) {
    para.start = std::min(std::max(para.start, FirstVisibleCp(doc)), para.limit);
    return para;
}

// The paragraph that ends at or before `start`; none at the text's start.
std::optional<DocRange> paragraphBefore(KorvelDoc* doc, uint32_t start) {
    for (uint32_t cp = start; cp > 0;) {
        const DocRange para = paragraphAt(doc, cp - 1);
        if (para.limit <= start)
            return para;
        cp = std::min(para.start, cp - 1);
    }
    return std::nullopt;
}

// The first checkbox paragraph from the one holding `from` (or the next,
// when `from` lies past its first visible cp) whose start is below
// `bound` - 1 and not past `stop`.
std::optional<DocRange> nextCheckboxParagraph(KorvelDoc* doc, uint32_t from, uint32_t bound,
                                              uint32_t stop, const bool* cancel) {
    DocRange para = paragraphAt(doc, from);
    uint32_t cp = from <= FirstVisibleCpInPara(doc, nullptr, para.start) ? para.start : para.limit;
    DocRange list{doc, 0, 0};
    ListBody listBody{};
    while (cp + 1 < bound && cp <= stop && !FindCancelled(cancel)) {
        para = DocRange{doc, cp, cp};
        if (ParaHasCheckbox(&para, &list, &listBody) && !isHidden(doc, para))
            return paragraphHit(doc, para);
        if (para.limit <= cp)
            return std::nullopt;
        cp = para.limit;
    }
    return std::nullopt;
}

// The first checkbox paragraph backward from the one holding `from` (or the
// one before, when `from` is not past its first visible cp) whose start is
// at or above `bound` and not before `stop`. A paragraph starting at the
// bound lies outside the range the caller searched before, so it counts.
std::optional<DocRange> previousCheckboxParagraph(KorvelDoc* doc, uint32_t from, uint32_t bound,
                                                  uint32_t stop, const bool* cancel) {
    std::optional<DocRange> para = paragraphAt(doc, from);
    if (from <= FirstVisibleCpInPara(doc, nullptr, para->start))
        para = paragraphBefore(doc, para->start);
    DocRange list{doc, 0, 0};
    ListBody listBody{};
    while (para && para->start >= bound && para->start >= stop && !FindCancelled(cancel)) {
        DocRange examined{doc, para->start, para->start};
        if (!isHidden(doc, *para) && ParaHasCheckbox(&examined, &list, &listBody))
            return paragraphHit(doc, examined);
        para = paragraphBefore(doc, para->start);
    }
    return std::nullopt;
}

} // namespace

bool ParaHasCheckbox(DocRange* para, DocRange* list, ListBody* listBody) {
    KorvelDoc* doc = para->doc;
    Pane* pane = CurrentPane(doc);
    PropertyRecord record{};
    FetchParaProps(doc, pane, para->start, para, &record);
    const uint32_t first = FirstVisibleCpInPara(doc, pane, para->start);
    if (list->doc != doc || first <= list->start || first >= list->limit) {
        KnotRecord knot;
        PropertyRecord listRecord{};
        if (FetchList(doc, first, &knot, &listRecord)) {
            *list = knot.range;
            *listBody = listRecord.body.list;
        } else {
            *list = DocRange{doc, 0, 0};
        }
    }
    if (list->limit > list->start) {
        const uint32_t styleId = StyleEntryAt(doc, record.body.para.style).id;
        if (styleId < kFirstListStyleId || styleId > kLastListStyleId)
            return false;
        return !ListEntryMarker(doc, pane, doc->listNumberCache.get(), first, list->start,
                                styleId - kFirstListStyleId, *listBody);
    }
    const AffixText& prefix = record.body.para.prefix;
    return prefix.count == 1 && prefix.units[0] == 0x0000;
}

bool FindCheckboxInText(KorvelDoc* doc, uint32_t from, uint32_t bound, bool forward,
                        DocRange* range, const bool* cancel) {
    DocRange knot{};
    const bool knotFound = findCheckboxKnot(doc, from, bound, forward, cancel, &knot);
    if (FindCancelled(cancel))
        return false;
    std::optional<DocRange> para;
    if (forward) {
        // A paragraph starting after the knot cannot win.
        para = nextCheckboxParagraph(doc, from, bound, knotFound ? knot.start : kNone, cancel);
        if (knotFound && (!para || knot.start <= para->start))
            para = knot;
    } else {
        para = previousCheckboxParagraph(doc, from, bound, knotFound ? knot.start + 1 : 0, cancel);
        if (knotFound && !para)
            para = knot;
    }
    if (!para || FindCancelled(cancel))
        return false;
    *range = *para;
    return true;
}

std::optional<DocRange> FindCheckbox(KorvelDoc* doc, bool forward, bool fromStart,
                                     const bool* cancel) {
    return FindObjectInUserText(doc, forward, fromStart, cancel, FindCheckboxInText);
}
