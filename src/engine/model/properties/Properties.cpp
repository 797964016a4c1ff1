/*
 * Looks up, stores and normalizes a document's property records. Records live in doc->properties,
 * while charRuns, paraRuns and chapterStarts map cp ranges to them. The Fetch functions find the
 * run holding a cp and copy its record; a run whose record is missing or of the wrong group is
 * repointed at the Normal style's record. IndexForProperties deduplicates a record into the store
 * and keeps a one-entry cache each for paragraph and character bodies. SetParaRange finds a
 * paragraph's bounds by scanning the text around cp, stepping over knot stretches that
 * ShouldShowKnot hides; on the engine thread, FetchParaProps caches the result in the pane.
 */
#include "properties/Properties.h"

#include "text/EditPieces.h"
#include "document/KorvelDoc.h"
#include "text/LiveRanges.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <algorithm>
#include <cstring>

// Returns null for an index past the store, such as kNone.
const PropertyRecord* PropertiesAt(const KorvelDoc* doc, uint32_t index) {
    if (index >= doc->properties->count())
        return nullptr;
    return static_cast<const PropertyRecord*>(doc->properties->entryAtIndex(index));
}

namespace {

// The number of body bytes compared for a group; 0 for an unknown group.
uint32_t bodySize(uint32_t group) {
    return group < kGroupCount ? kPropSizes[group] : 0;
}

// Only these four groups carry a border.
BorderProps* borderOf(PropertyRecord* record) {
    switch (record->group) {
    case kParaGroup:
        return &record->body.para.border;
    case kFrameGroup:
        return &record->body.frame.border;
    case kTableGroup:
        return &record->body.table.border;
    case kBorderGroup:
        return &record->body.border;
    default:
        return nullptr;
    }
}

// The base border colours: a black line and no inner or background colour.
void setBaseBorder(BorderProps* border) {
    border->color = kBlackKolor;
    border->incolor = kNoKolor;
    border->back = kNoKolor;
}

// Copies the record at `index` when it is of `group`; otherwise gives the
// run the Normal style's record of the group and copies that.
void copyRunRecord(KorvelDoc* doc, MKArrayCP& runs, uint64_t run, uint32_t group,
                   PropertyRecord* record) {
    auto* slot = static_cast<uint32_t*>(runs.entryAtIndex(run));
    const PropertyRecord* stored = PropertiesAt(doc, *slot);
    // A missing record, or one of another group, is repaired by pointing the run's slot at the
    // Normal style's record: the character record for characters, its own record otherwise. If
    // Normal has none either, the slot stays as it is and the record gets base properties.
    if (!stored || stored->group != group) {
        const StyleEntry normal = StyleEntryAt(doc, 0);
        const uint32_t repair = group == kCharGroup ? normal.charProps : normal.ownProps;
        stored = PropertiesAt(doc, repair);
        if (stored)
            *slot = repair;
    }
    if (stored) {
        *record = *stored;
    } else {
        SetBaseProperties(group, record);
    }
}

// Gives the index of the run holding cp: 0 when there are no runs or no match, and never more than
// the last run. cp is clamped to INT32_MAX because indexOfCp takes an int32.
uint64_t runHolding(const MKArrayCP& runs, uint32_t cp) {
    if (runs.count() == 0)
        return 0;
    const uint64_t index = runs.indexOfCp(static_cast<int32_t>(std::min<uint32_t>(cp, INT32_MAX)));
    return IsNone(index) ? 0 : std::min(index, runs.count() - 1);
}

} // namespace

// A border type of 0 means there is no border, so the other fields are reset to fixed values.
// Records that differ only in an unused border then compare equal when IndexForProperties compares
// bodies.
void SanitizeBorder(PropertyRecord* record) {
    BorderProps* border = borderOf(record);
    if (!border || border->btype != 0)
        return;
    border->bline = 0;
    border->bwidth = 0;
    border->bthick = 0;
    border->boff = 0;
    border->color = kBlackKolor;
    border->incolor = kNoKolor;
}

// Returns the index of a stored record with the same group and body, adding one when none exists,
// or kNone when adding fails. The caller's record is not changed; the sanitized copy is what gets
// compared and stored.
uint32_t IndexForProperties(KorvelDoc* doc, const PropertyRecord& record) {
    PropertyRecord copy = record;
    SanitizeBorder(&copy);
    const uint32_t group = copy.group;
    const uint32_t size = bodySize(group);
    // The last paragraph and character bodies looked up are cached with their indexes, so repeated
    // lookups of one body skip the scan.
    if (group == kParaGroup && !IsNone(doc->paraPropsCache.index) &&
        std::memcmp(&doc->paraPropsCache.body, copy.body.bytes, size) == 0)
        return doc->paraPropsCache.index;
    if (group == kCharGroup && !IsNone(doc->charPropsCache.index) &&
        std::memcmp(&doc->charPropsCache.body, copy.body.bytes, size) == 0)
        return doc->charPropsCache.index;

    uint32_t index = kNone;
    // The scan runs from the newest entry down, so the latest of several equal records wins.
    for (uint64_t i = doc->properties->count(); i > 0 && IsNone(index); --i) {
        const auto* e = static_cast<const PropertyRecord*>(doc->properties->entryAtIndex(i - 1));
        if (e->group == group && std::memcmp(e->body.bytes, copy.body.bytes, size) == 0)
            index = static_cast<uint32_t>(i - 1);
    }
    if (IsNone(index)) {
        const uint64_t added = doc->properties->addEntry(&copy);
        // An index that would not fit below kNone is treated as a failure.
        if (IsNone(added) || added >= kNone)
            return kNone;
        index = static_cast<uint32_t>(added);
        // A new entry records its own index.
        static_cast<PropertyRecord*>(doc->properties->entryAtIndex(added))->ownIndex = index;
    }
    if (group == kParaGroup) {
        doc->paraPropsCache.body = copy.body.para;
        doc->paraPropsCache.index = index;
    } else if (group == kCharGroup) {
        doc->charPropsCache.body = copy.body.chr;
        doc->charPropsCache.index = index;
    }
    return index;
}

void FetchCharProps(KorvelDoc* doc, uint32_t cp, DocRange* range, PropertyRecord* record) {
    // Without a range, a cp on a knot marker is moved off it. It moves forward from a middle
    // marker, or from a first marker unless the knot is a bookmark or tag. It moves back from a
    // last marker. cp 0 is never moved.
    if (cp != 0 && !range) {
        const uint32_t at = KnotIndexAtCp(doc, cp);
        if (!IsNone(at)) {
            const KnotEntry& e = KnotEntryAt(doc, at);
            if (e.kink == kMiddleKink)
                ++cp;
            else if (e.kink == kLastKink)
                --cp;
            else if (e.kink == kFirstKink && e.type != kBookmarkKnot && e.type != kTagKnot)
                ++cp;
        }
    }
    MKArrayCP& runs = *doc->charRuns;
    const uint64_t run = runHolding(runs, cp);
    if (range)
        *range = {doc, static_cast<uint32_t>(runs.cpAtIndex(run)),
                  static_cast<uint32_t>(runs.cpAtIndex(run + 1))};
    if (!record)
        return;
    copyRunRecord(doc, runs, run, kCharGroup, record);
    // A size outside 16..8000 is replaced by 48, which is 12 after the divide by 4 that applyAtom
    // uses.
    if (record->body.chr.size < 16 || record->body.chr.size > 8000)
        record->body.chr.size = 48;
}

void FetchCharPropsFromSelection(KorvelDoc* doc, CharBody* body) {
    const Pane* pane = CurrentPane(doc);
    // An empty selection has no text of its own, so the pane's stored insertion properties are
    // used instead. The marked field is cleared on both paths.
    if (pane->selStart != pane->selLimit) {
        PropertyRecord record;
        FetchCharProps(doc, static_cast<uint32_t>(pane->selStart), nullptr, &record);
        *body = record.body.chr;
    } else {
        *body = pane->insertionProps;
    }
    body->marked = 0;
}

// Gives the paragraph range around cp, and the paragraph record of the run that holds the
// paragraph's last unit.
void FetchParaProps(KorvelDoc* doc, Pane* pane, uint32_t cp, DocRange* range,
                    PropertyRecord* record) {
    if (!pane)
        pane = CurrentPane(doc);
    DocRange para{doc, 0, 0};
    // Only the engine thread reads and writes the pane's paragraph cache, which holds [start,
    // limit), or -1 when invalid. Other threads always recompute and leave the cache alone.
    if (OnEngineThread()) {
        if (pane->paraCacheStart >= 0 && static_cast<uint32_t>(pane->paraCacheStart) <= cp &&
            cp < static_cast<uint32_t>(pane->paraCacheLimit)) {
            para = {doc, static_cast<uint32_t>(pane->paraCacheStart),
                    static_cast<uint32_t>(pane->paraCacheLimit)};
        } else if (SetParaRange(doc, pane, cp, &para)) {
            pane->paraCacheStart = static_cast<int32_t>(para.start);
            pane->paraCacheLimit = static_cast<int32_t>(para.limit);
        } else {
            // When SetParaRange returns false, the cache is marked invalid, but the range it found
            // is still used.
            pane->paraCacheStart = pane->paraCacheLimit = -1;
        }
    } else {
        SetParaRange(doc, pane, cp, &para);
    }
    if (range)
        *range = para;
    if (record) {
        MKArrayCP& runs = *doc->paraRuns;
        // For an empty range at 0, the run at cp 0 is used.
        const uint32_t last = para.limit > 0 ? para.limit - 1 : 0;
        copyRunRecord(doc, runs, runHolding(runs, last), kParaGroup, record);
    }
}

namespace {

// Reads units walking backward, one piece lookup per piece.
class BackwardReader {
public:
    explicit BackwardReader(const KorvelDoc* doc) : m_doc(doc) {}
    char16_t at(uint32_t cp) {
        // The cached pointer covers cps from m_pieceStart up to m_cp. Any other cp looks the piece
        // up again, with cp as the new anchor.
        if (!m_units || cp < m_pieceStart || cp > m_cp) {
            m_units = DocumentTextPtrBackward(m_doc, cp, &m_pieceStart);
            m_cp = cp;
        }
        // The offset is signed because cp is usually below m_cp.
        return m_units[static_cast<int64_t>(cp) - static_cast<int64_t>(m_cp)];
    }

private:
    const KorvelDoc* m_doc;
    const char16_t* m_units = nullptr;
    uint32_t m_pieceStart = 0;
    uint32_t m_cp = 0;
};

// Reads units walking forward, one piece lookup per piece.
class ForwardReader {
public:
    explicit ForwardReader(const KorvelDoc* doc) : m_doc(doc) {}
    char16_t at(uint32_t cp) {
        // The cached pointer covers cps from m_cp up to, but not including, m_pieceEnd.
        if (!m_units || cp < m_cp || cp >= m_pieceEnd) {
            m_units = DocumentTextPtr(m_doc, cp, &m_pieceEnd);
            m_cp = cp;
        }
        return m_units[cp - m_cp];
    }

private:
    const KorvelDoc* m_doc;
    const char16_t* m_units = nullptr;
    uint32_t m_pieceEnd = 0;
    uint32_t m_cp = 0;
};

} // namespace

// Finds the paragraph around cp within the pane's range. It first moves forward past hidden knot
// stretches at cp, then scans back for the start and forward for the end. It returns false only
// for panes of type up to kMainPane in a document with chapters, when the paragraph starts exactly
// at a chapter start.
bool SetParaRange(KorvelDoc* doc, Pane* pane, uint32_t cp, DocRange* out) {
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    // cp is clamped to the last unit; an empty document gives 0.
    cp = std::min(cp, static_cast<uint32_t>(std::max(doc->totalLength - 1, 0)));
    uint32_t from = cp;
    uint32_t start = cp;
    for (;;) {
        KnotRecord knot;
        FetchKnot(doc, from, &knot, 0);
        // Each pass moves past a stretch that ShouldShowKnot hides and pulls start back to that
        // stretch's start. The loop stops at no knot, at a knot starting at 0, at a shown knot, or
        // at a stretch that does not move forward.
        if (!KnotFound(knot) || knot.range.start == 0)
            break;
        DocRange stretch;
        if (ShouldShowKnot(knot, from, *pane, &stretch) || stretch.limit <= from)
            break;
        start = std::min(start, stretch.start);
        from = stretch.limit;
    }

    uint32_t paraStart = paneRange.start;
    BackwardReader back(doc);
    for (int64_t b = int64_t(start) - 1; b >= int64_t(paneRange.start); --b) {
        const auto at = static_cast<uint32_t>(b);
        const char16_t unit = back.at(at);
        // Units 0 and 1 count as knot units only when a knot owns that cp; otherwise they are
        // skipped without ending the paragraph.
        if (unit < 0x0002) {
            const uint32_t owner = KnotIndexAtCp(doc, at);
            if (IsNone(owner))
                continue;
            KnotRecord knot;
            FetchKnot(doc, at, &knot, 0);
            DocRange stretch;
            if (KnotFound(knot) && knot.range.start < at && at > 0 &&
                !ShouldShowKnot(knot, at - 1, *pane, &stretch)) {
                // A hidden chapter knot that ends at or before cp makes the paragraph start right
                // after it. In pane types 3 and 6 with at least two markers, the start is no
                // earlier than one past the second marker.
                if (stretch.limit <= cp && knot.entry.type == kChapterKnot) {
                    paraStart = stretch.limit;
                    if ((pane->paneType == kPaneType3 || pane->paneType == kPaneType6) &&
                        knot.markerCount > 1)
                        paraStart = std::max(paraStart, knot.markers[1] + 1);
                    break;
                }
                // Other hidden stretches are jumped over: b is set to the stretch start, and the
                // loop's decrement carries on just before it.
                if (stretch.start < at) {
                    b = int64_t(stretch.start);
                    continue;
                }
            }
            // A unit 1 owned by a knot ends the paragraph before it.
            if (unit == 0x0001) {
                paraStart = at + 1;
                break;
            }
            continue;
        }
        if (EndsParagraph(unit)) {
            paraStart = at + 1;
            break;
        }
    }

    uint32_t paraLimit = paneRange.limit;
    ForwardReader forward(doc);
    // The scan stops at limit - 2, so the pane's last unit is never examined. A paragraph with no
    // earlier end runs to the pane limit.
    const int64_t lastExamined = int64_t(paneRange.limit) - 2;
    for (int64_t f = from; f <= lastExamined;) {
        const auto at = static_cast<uint32_t>(f);
        const char16_t unit = forward.at(at);
        if (unit < 0x0002 && !IsNone(KnotIndexAtCp(doc, at))) {
            KnotRecord knot;
            FetchKnot(doc, at, &knot, 0);
            DocRange stretch;
            // A hidden stretch that reaches past at + 1 is skipped whole.
            if (KnotFound(knot) && !ShouldShowKnot(knot, at + 1, *pane, &stretch) &&
                stretch.limit > at + 1) {
                f = stretch.limit;
                continue;
            }
            if (unit == 0x0001) {
                paraLimit = at + 1;
                break;
            }
        } else if (EndsParagraph(unit)) {
            paraLimit = at + 1;
            break;
        }
        ++f;
    }
    *out = {doc, paraStart, std::max(paraStart, paraLimit)};
    // Outside the panes up to kMainPane, or in a document without chapters, the range is always
    // accepted.
    if (pane->paneType > kMainPane || doc->chapterStarts->count() == 0)
        return true;
    const uint64_t chapter = runHolding(*doc->chapterStarts, paraStart);
    return static_cast<uint32_t>(doc->chapterStarts->cpAtIndex(chapter)) != paraStart;
}

// Returns the limit of the chapter holding cp. The record comes from the knot at the chapter
// start; when there is no knot or no stored record, the chapter defaults are used.
uint32_t FetchChapterProps(KorvelDoc* doc, uint32_t cp, DocRange* range, PropertyRecord* record) {
    const MKArrayCP& chapters = *doc->chapterStarts;
    const uint64_t index = runHolding(chapters, cp);
    const auto start = static_cast<uint32_t>(chapters.cpAtIndex(index));
    const auto limit = static_cast<uint32_t>(chapters.cpAtIndex(index + 1));
    if (range)
        *range = {doc, start, limit};
    if (record) {
        const uint32_t knot = KnotIndexAtCp(doc, start);
        const PropertyRecord* stored =
            IsNone(knot) ? nullptr : PropertiesAt(doc, KnotEntryAt(doc, knot).propIndex);
        if (stored)
            *record = *stored;
        else
            SetDefaultProperties(doc, kChapterGroup, record);
    }
    return limit;
}

// Gives the text of the nth chapter's knot, from just after its first unit up to its second
// marker. It is empty for an unknown chapter, a missing knot, fewer than two markers, or no text.
QString ChapterName(KorvelDoc* doc, uint32_t n) {
    if (n >= doc->chapterStarts->count())
        return QString();
    KnotRecord knot;
    FetchKnot(doc, static_cast<uint32_t>(doc->chapterStarts->cpAtIndex(n)), &knot, kChapterKnot);
    if (!KnotFound(knot) || knot.markerCount < 2)
        return QString();
    return RawTextString(doc, knot.range.start + 1, knot.markers[1]).value_or(QString());
}

// Steps a size along a ladder: by 1 below 10, by 2 up to 24, and by twelves above. Odd sizes of 10
// or more are first rounded up to even, and when going up that rounding is the step. Going up
// moves one step whatever `steps` is, and steps 0 only rounds. Examples: 11 up gives 12, 12 up
// gives 14, 24 up gives 36; 12 down gives 10, 30 and 36 down both give 24.
int32_t StepOffsetFontSize(int32_t points, int32_t steps) {
    int32_t s = points < 10 ? points : points + (points & 1);
    if (steps > 0) {
        if (s <= points) {
            if (s <= 9)
                s += 1;
            else if (s <= 23)
                s += 2;
            else
                s = (s / 12 + 1) * 12;
        }
    } else {
        for (int32_t i = 0; i < -steps; ++i) {
            if (s >= 25) {
                // Compared with the size reached so far: compared with the
                // starting size, every step after the first would stay put.
                const int32_t m = s / 12 * 12;
                s = m < s ? m : m - 12;
            } else if (s >= 11) {
                s -= 2;
            } else {
                s -= 1;
            }
        }
    }
    // The result is kept within 4..2000.
    return std::clamp(s, 4, 2000);
}

// Clears every byte from `reserved` to the end and leaves the fields before it untouched. It then
// sets the base values per group: black on no colour for characters, base borders, and one-inch
// page margins with other document values.
void SetBaseProperties(uint32_t group, PropertyRecord* record) {
    std::memset(&record->reserved, 0, sizeof(PropertyRecord) - offsetof(PropertyRecord, reserved));
    record->group = group;
    record->ownIndex = kNone;
    switch (group) {
    case kCharGroup:
        record->body.chr.color = kBlackKolor;
        record->body.chr.back = kNoKolor;
        break;
    case kParaGroup:
        setBaseBorder(&record->body.para.border);
        break;
    case kTableGroup:
        record->body.table.stripecolor = kNoKolor;
        setBaseBorder(&record->body.table.border);
        break;
    case kBorderGroup:
        setBaseBorder(&record->body.border);
        break;
    case kDocGroup: {
        DocBody& d = record->body.doc;
        d.left = d.top = d.right = d.bottom = kEmuPerInch;
        d.btcolor = kBlackKolor;
        d.back = kNoKolor;
        d.image = kNone;
        d.opacity = 100;
        d.scale = 1000;
        break;
    }
    default:
        break;
    }
}

// Characters and paragraphs take the Normal style's records; chapters, tables and lists take the
// document's normal records. Frame and no-group requests leave the record as it was.
void SetDefaultProperties(KorvelDoc* doc, uint32_t group, PropertyRecord* record) {
    uint32_t index = kNone;
    switch (group) {
    case kCharGroup:
        index = StyleEntryAt(doc, 0).charProps;
        break;
    case kParaGroup:
        index = StyleEntryAt(doc, 0).ownProps;
        break;
    case kChapterGroup:
        index = doc->normalChapterProps;
        break;
    case kTableGroup:
        index = doc->normalTableProps;
        break;
    case kListGroup:
        index = doc->normalListProps;
        break;
    case kFrameGroup:
    case kNoGroup:
        return;
    case kDocGroup:
        SetBaseProperties(kDocGroup, record);
        record->body.doc.deftab = kEmuPerInch / 2;
        record->body.doc.pagenum = 1;
        record->body.doc.widow = 1;
        record->body.doc.hpush = 1;
        record->body.doc.fpush = 1;
        return;
    default:
        SetBaseProperties(group, record);
        return;
    }
    // A stored record is used only when the document has styles and the record is of the requested
    // group; otherwise base properties are used.
    const PropertyRecord* stored = doc->styles ? PropertiesAt(doc, index) : nullptr;
    if (stored && stored->group == group)
        *record = *stored;
    else
        SetBaseProperties(group, record);
}

// Always adds a new list record and makes it the document's normal list. Returns false when the
// record cannot be stored.
bool SetNormalListProps(KorvelDoc* doc) {
    PropertyRecord list{};
    const PropertyRecord* source = g_prefDoc && g_prefDoc != doc
                                       ? PropertiesAt(g_prefDoc, g_prefDoc->normalListProps)
                                       : nullptr;
    // Documents with a window, and view documents, copy the preference document's normal list when
    // that is another document holding a list record. All others get a built-in list with a
    // half-inch indent and two marks.
    if ((doc->window || doc->kind == kViewDoc) && source && source->group == kListGroup) {
        list = *source;
    } else {
        list.group = kListGroup;
        list.ownIndex = kNone;
        list.body.list.indent = kEmuPerInch / 2;
        list.body.list.mark[0] = {1, 0, 0x2022, 0};
        list.body.list.mark[1] = {1, 0, u'-', 0};
    }
    const uint64_t index = doc->properties->addEntry(&list);
    if (IsNone(index) || index >= kNone)
        return false;
    static_cast<PropertyRecord*>(doc->properties->entryAtIndex(index))->ownIndex =
        static_cast<uint32_t>(index);
    doc->normalListProps = static_cast<uint32_t>(index);
    return true;
}

// Appends a centre stop midway between the indents and a right stop at the right indent. Each is
// added only when it lies past the last existing stop and there is room.
void AddHeaderTabs(const HeaderTabsContext& context, ParaBody* para) {
    KorvelDoc* doc = context.doc;
    const DocBody& d = doc->docProps;
    int32_t width = 0;
    // With ignorem set and not printing, the width comes from the draft width callback, or 0
    // without one. Otherwise it is the paper width converted by kEmuPerPoint, less both margins
    // and, with mirrorl, the gutter.
    if (d.ignorem && !CurrentPane(doc)->printing) {
        width = context.draftWidth ? context.draftWidth() : 0;
    } else {
        width = static_cast<int32_t>(static_cast<float>(doc->paperWidth) * kEmuPerPoint) - d.left -
                d.right;
        if (d.mirrorl)
            width -= d.gutter;
    }
    // A stop word keeps its position in the low 25 bits and its type from bit 29 up.
    constexpr uint32_t kPositionMask = 0x01FFFFFF;
    const auto lastStop = [para]() -> int64_t {
        return para->tabCount == 0 ? -1 : int64_t(para->tabs[para->tabCount - 1] & kPositionMask);
    };
    const auto addStop = [para](int64_t position, uint32_t type) {
        const auto bits = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, kPositionMask));
        para->tabs[para->tabCount++] = bits | type << 29;
    };
    if (para->tabCount >= kMaxTabs)
        return;
    // Example: indentl 0, width 1000 and indentr 100 give a centre stop at 450 and a right stop at
    // 900.
    const int64_t centre = (int64_t(para->indentl) + width - para->indentr) / 2;
    if (para->tabCount == 0 || lastStop() < centre)
        addStop(centre, 1);
    const int64_t right = int64_t(width) - para->indentr;
    // The right stop needs its own room check, since the centre stop may have filled the list.
    if (para->tabCount < kMaxTabs && lastStop() < right)
        addStop(right, 2);
}
