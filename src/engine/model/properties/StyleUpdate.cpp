/*
 * Changes a style's definition and carries the change to the styles based on it and to the text
 * that uses it. updateStyle interns the new record and stores it in the style entry, or, for
 * Normal table and list styles, in the document's slot. It then recurses into each derived style,
 * with a chain that keeps it from following base cycles, and finally RemapStyle walks the text.
 * Every remap is a rebase: RebaseRecord takes a record's differences from the old style and
 * applies them over the new one, so local formatting survives. Remaps run under a deferral, with
 * the current pane switched to show the whole text.
 */
#include "properties/StyleUpdate.h"

#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "properties/Molecules.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "properties/StyleText.h"
#include "properties/Styles.h"

#include <algorithm>
#include <vector>

namespace {

StyleEntry* updatedEntryOf(KorvelDoc* doc, uint32_t index) {
    // The style table's entry as a writable StyleEntry; whole updated entries are stored through
    // it.
    return static_cast<StyleEntry*>(doc->styles->entryAtIndex(index));
}

// The scans of a remap see the whole user text, hidden parts included;
// the pane's and document's switches come back however the remap ends.
class WholeTextSwitches {
public:
    explicit WholeTextSwitches(KorvelDoc* doc)
        : m_doc(doc), m_pane(CurrentPane(doc)), m_showHidden(m_pane->showHidden),
          m_markersOnly(m_pane->markersOnly), m_wholeTextPanes(doc->wholeTextPanes) {
        // The paragraph cache is cleared on entry and again on exit: ranges found with hidden text
        // shown need not match the pane's normal view.
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        m_pane->showHidden = 1;
        m_pane->markersOnly = 0;
        doc->wholeTextPanes = 1;
    }
    ~WholeTextSwitches() {
        m_pane->showHidden = m_showHidden;
        m_pane->markersOnly = m_markersOnly;
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        m_doc->wholeTextPanes = m_wholeTextPanes;
    }
    WholeTextSwitches(const WholeTextSwitches&) = delete;
    WholeTextSwitches& operator=(const WholeTextSwitches&) = delete;

private:
    KorvelDoc* m_doc;
    Pane* m_pane;
    uint8_t m_showHidden;
    uint8_t m_markersOnly;
    uint8_t m_wholeTextPanes;
};

// The slot of the Normal table or list record, which index 0 stands for.
uint32_t* normalSlot(KorvelDoc* doc, uint32_t kind) {
    if (kind == kTableGroup)
        return &doc->normalTableProps;
    if (kind == kListGroup)
        return &doc->normalListProps;
    return nullptr;
}

uint32_t userEnd(const KorvelDoc* doc) {
    // The last unit of the text is left out of every scan; a length of 0 or 1 scans nothing.
    return doc->totalLength > 0 ? static_cast<uint32_t>(doc->totalLength) - 1 : 0;
}

bool remapRuns(KorvelDoc* doc, uint32_t index, const StyleEntry& oldEntry) {
    Pane* pane = CurrentPane(doc);
    for (uint32_t cp = 0; cp < userEnd(doc);) {
        DocRange run;
        PropertyRecord record{};
        FetchCharProps(doc, cp, &run, &record);
        // Each step covers at least one unit, since the limit is clamped to cp + 1, and never
        // passes userEnd. For Normal (index 0) the step also stops at the paragraph's end, because
        // RemapCharStyle then takes the new base from that paragraph's style.
        DocRange clipped{doc, cp, std::clamp(run.limit, cp + 1, userEnd(doc))};
        if (index == 0) {
            DocRange para;
            FetchParaProps(doc, pane, cp, &para, nullptr);
            clipped.limit = std::clamp(para.limit, cp + 1, clipped.limit);
        }
        // Only runs whose record names the changed style are rebased; other runs are stepped over.
        if (RecordStyle(record) == index && !RemapCharStyle(clipped, record, index, oldEntry))
            return false;
        cp = clipped.limit;
    }
    return true;
}

bool remapParagraphs(KorvelDoc* doc, uint32_t index, const StyleEntry& oldEntry) {
    Pane* pane = CurrentPane(doc);
    for (uint32_t cp = 0; cp < userEnd(doc);) {
        DocRange para;
        PropertyRecord record{};
        FetchParaProps(doc, pane, cp, &para, &record);
        // The step comes from the range fetched before the remap and is at least one unit.
        const uint32_t next = std::max(para.limit, cp + 1);
        // kNone keeps each paragraph on its own style, rebased from that style's old definition to
        // its current one.
        if (RecordStyle(record) == index && !RemapParaStyle(para, record, kNone, oldEntry))
            return false;
        cp = next;
    }
    return true;
}

// Fixed widths: a column the new record leaves at 0 keeps the table's
// width, one the old style left open takes the new style's; columns past
// the count are cleared. Percentages follow the style when the counts agree.
void carryWidths(TableBody* result, const TableBody& table, const TableBody& oldStyle,
                 const TableBody& newStyle) {
    // The widths are left as the rebase made them when the table and the result differ in autofit.
    if (table.autofit != result->autofit)
        return;
    if (!table.autofit) {
        // Example with 3 columns: result [0, 500, 700], table [400, 450, 650], old style [0, 0,
        // 700] and new style [0, 800, 900] give [400, 800, 700]. Columns 3 to 99 become 0.
        for (uint32_t i = 0; i < kMaxTableColumns; ++i) {
            if (i >= result->cols)
                result->widths[i] = 0;
            else if (result->widths[i] == 0)
                result->widths[i] = table.widths[i];
            else if (oldStyle.widths[i] == 0 && newStyle.widths[i] != 0)
                result->widths[i] = newStyle.widths[i];
        }
    } else if (table.cols == newStyle.cols) {
        std::copy(std::begin(newStyle.widths), std::end(newStyle.widths), result->widths);
    }
}

bool remapKnots(KorvelDoc* doc, uint32_t index, uint32_t kind, uint32_t oldOwnIndex) {
    // The start cps of the document's tables or lists; each is looked up as a knot.
    const MKArrayCP& starts = kind == kTableGroup ? *doc->tableStarts : *doc->listStarts;
    const PropertyRecord oldStyle = RecordOrEmpty(doc, oldOwnIndex);
    const uint32_t* slot = index == 0 ? normalSlot(doc, kind) : nullptr;
    // For Normal the new record comes from the document's slot, which updateStyle has already
    // pointed at the new record; the old record comes from oldOwnIndex.
    const PropertyRecord newStyle =
        RecordOrEmpty(doc, slot ? *slot : StyleEntryAt(doc, index).ownProps);
    // A missing record on either side (group 255) or one of another kind fails the remap.
    if (oldStyle.group != kind || newStyle.group != kind)
        return false;
    for (uint64_t i = 0; i < starts.count(); ++i) {
        const auto cp = static_cast<uint32_t>(starts.cpAtIndex(i));
        const uint32_t knot = KnotIndexAtCp(doc, cp);
        if (IsNone(knot))
            continue;
        const PropertyRecord* stored = PropertiesAt(doc, KnotEntryAt(doc, knot).propIndex);
        // Knots without a record of this kind, or naming another style, are skipped.
        if (!stored || stored->group != kind || RecordStyle(*stored) != index)
            continue;
        const PropertyRecord current = *stored;
        PropertyRecord result{};
        if (!RebaseRecord(doc, current, oldStyle, newStyle, &result))
            return false;
        // The knot keeps its own autofit whatever the styles hold, and carryWidths merges its
        // widths.
        if (kind == kTableGroup) {
            result.body.table.autofit = current.body.table.autofit;
            carryWidths(&result.body.table, current.body.table, oldStyle.body.table,
                        newStyle.body.table);
        }
        const uint32_t propIndex = IndexForProperties(doc, result);
        if (IsNone(propIndex))
            return false;
        // The interned record goes onto the knot, and the span from cp to CpAfterKnot is passed to
        // AccumulateDefer.
        SetPropsOnKink(doc, knot, propIndex);
        AccumulateDefer({doc, cp, CpAfterKnot(doc, cp)});
    }
    return true;
}

bool updateStyle(KorvelDoc* doc, uint32_t index, uint32_t kind, const StyleEntry& newEntry,
                 const StyleEntry& oldEntry, PropertyRecord own, const PropertyRecord& chr,
                 std::vector<uint32_t>* chain) {
    StyleEntry entry = newEntry;
    uint32_t oldOwnIndex = oldEntry.ownProps;
    // The record is stamped with this style's index before interning, so an equal earlier record
    // of the same style interns to the same index.
    SetRecordStyle(&own, index);
    if (kind == kParaGroup) {
        if (index >= doc->styles->count())
            return false;
        own.group = kParaGroup;
        // SetParaStyle fills entry with the paragraph style's records. When it reports no change
        // and the base and next links are as before, neither derived styles nor text need work.
        const ParaStyleResult result = SetParaStyle(doc, &entry, own, chr);
        if (result == kParaStyleFailed)
            return false;
        if (result == kParaStyleUnchanged && entry.basedOn == oldEntry.basedOn &&
            entry.next == oldEntry.next)
            return true;
        *updatedEntryOf(doc, index) = entry;
    } else {
        own.group = kind;
        // A character style's record is always stored with marked cleared.
        if (kind == kCharGroup)
            own.body.chr.marked = 0;
        const uint32_t propIndex = IndexForProperties(doc, own);
        if (IsNone(propIndex))
            return false;
        // Normal (index 0) keeps its table or list record in the document's slot. Other kinds at
        // index 0 have no slot and fail. The slot's previous value becomes the old record for the
        // remap.
        if (index == 0) {
            uint32_t* slot = normalSlot(doc, kind);
            if (!slot)
                return false;
            oldOwnIndex = *slot;
            if (propIndex == *slot)
                return true;
            *slot = propIndex;
        } else {
            if (index >= doc->styles->count())
                return false;
            // An unchanged record interns to the same index, which ends the update with nothing to
            // carry further.
            if (propIndex == oldEntry.ownProps)
                return true;
            entry.ownProps = propIndex;
            *updatedEntryOf(doc, index) = entry;
        }
    }

    // True when the Normal paragraph style changed; character styles based on 0 are then rebased
    // against its character record.
    const bool normalText = index == 0 && kind == kParaGroup;
    const PropertyRecord oldOwn = RecordOrEmpty(doc, oldOwnIndex);
    const PropertyRecord newOwn =
        RecordOrEmpty(doc, index == 0 && !normalText ? *normalSlot(doc, kind) : entry.ownProps);
    const PropertyRecord oldChr = RecordOrEmpty(doc, oldEntry.charProps);
    const PropertyRecord newChr = RecordOrEmpty(doc, entry.charProps);
    chain->push_back(index);
    // Each style based on this one is rebased and updated recursively before this style's text is
    // remapped. The chain holds the styles being updated, so a base cycle is not followed back.
    // Character styles based on Normal follow Normal's character record, and a paragraph style
    // also has its character record rebased. Styles of any other kind are skipped.
    for (uint32_t derived = 1; derived < doc->styles->count(); ++derived) {
        const StyleEntry derivedEntry = StyleEntryAt(doc, derived);
        if (derivedEntry.kind == kDeletedStyle || derivedEntry.basedOn != index ||
            std::find(chain->begin(), chain->end(), derived) != chain->end())
            continue;
        PropertyRecord derivedOwn = RecordOrEmpty(doc, derivedEntry.ownProps);
        PropertyRecord derivedChr = RecordOrEmpty(doc, derivedEntry.charProps);
        if (normalText && derivedEntry.kind == kCharGroup) {
            if (!RebaseRecord(doc, derivedOwn, oldChr, newChr, &derivedOwn))
                return false;
        } else if (derivedEntry.kind == kind) {
            if (!RebaseRecord(doc, derivedOwn, oldOwn, newOwn, &derivedOwn))
                return false;
            if (kind == kParaGroup && !RebaseRecord(doc, derivedChr, oldChr, newChr, &derivedChr))
                return false;
        } else {
            continue;
        }
        // The derived style's entry serves as both new and old, since only its records change; its
        // own recursion remaps the text that uses it.
        if (!updateStyle(doc, derived, derivedEntry.kind, derivedEntry, derivedEntry, derivedOwn,
                         derivedChr, chain))
            return false;
    }
    chain->pop_back();
    return RemapStyle(doc, index, kind, oldEntry, oldOwnIndex);
}

} // namespace

bool RebaseRecord(KorvelDoc* doc, const PropertyRecord& record, const PropertyRecord& from,
                  const PropertyRecord& to, PropertyRecord* out) {
    const uint32_t style = RecordStyle(record);
    // The record's group and style are copied into the base and into the target, so they never
    // count as differences.
    PropertyRecord base = from;
    base.group = record.group;
    SetRecordStyle(&base, style);
    MoleculePtr difference = MoleculeWithDifferences(record, base);
    if (!difference)
        return false;
    // base and result are copies, so out may be the very record passed in, as MakePropsRelative
    // and updateStyle do.
    PropertyRecord result = to;
    result.group = record.group;
    SetRecordStyle(&result, style);
    ApplyMoleculeToProps(doc, -1, &result, *difference);
    // Stamped again after the apply, so the result names the record's style whatever the molecule
    // held.
    SetRecordStyle(&result, style);
    *out = result;
    return true;
}

bool UpdateStyle(KorvelDoc* doc, uint32_t index, uint32_t kind, const StyleEntry& newEntry,
                 const StyleEntry& oldEntry, const PropertyRecord& own, const PropertyRecord& chr) {
    std::vector<uint32_t> chain;
    return updateStyle(doc, index, kind, newEntry, oldEntry, own, chr, &chain);
}

bool RemapStyle(KorvelDoc* doc, uint32_t index, uint32_t kind, const StyleEntry& oldEntry,
                uint32_t oldOwnIndex) {
    // The switches are declared after the deferral, so they are restored before the deferral ends.
    ScopedDeferral deferral(OnEngineThread());
    WholeTextSwitches switches(doc);
    switch (kind) {
    case kCharGroup:
        return remapRuns(doc, index, oldEntry);
    case kParaGroup:
        return remapParagraphs(doc, index, oldEntry);
    case kTableGroup:
    case kListGroup:
        return remapKnots(doc, index, kind, oldOwnIndex);
    // Other groups have nothing remapped here.
    default:
        return true;
    }
}

bool RemapCharStyle(const DocRange& range, const PropertyRecord& record, uint32_t index,
                    const StyleEntry& oldEntry) {
    KorvelDoc* doc = range.doc;
    // The old base is the changed style's own record when the run names a character style, and its
    // character record otherwise.
    const bool namesCharStyle = IsLiveStyle(doc, RecordStyle(record)) &&
                                StyleEntryAt(doc, RecordStyle(record)).kind == kCharGroup;
    const PropertyRecord oldBase =
        RecordOrEmpty(doc, namesCharStyle ? oldEntry.ownProps : oldEntry.charProps);
    PropertyRecord newBase{};
    // Normal's new base is the character record of the paragraph style at the range's start, which
    // is why remapRuns ends runs at paragraph ends.
    if (index != 0) {
        newBase = RecordOrEmpty(doc, StyleEntryAt(doc, index).ownProps);
    } else {
        PropertyRecord para{};
        FetchParaProps(doc, nullptr, range.start, nullptr, &para);
        newBase = RecordOrEmpty(doc, StyleEntryAt(doc, para.body.para.style).charProps);
    }
    if (oldBase.group != kCharGroup || newBase.group != kCharGroup)
        return false;
    PropertyRecord result{};
    return RebaseRecord(doc, record, oldBase, newBase, &result) && ApplyPropsToRange(range, result);
}

bool RemapParaStyle(const DocRange& range, const PropertyRecord& record, uint32_t newIndex,
                    const StyleEntry& oldEntry) {
    KorvelDoc* doc = range.doc;
    // kNone keeps the record's own style; otherwise the paragraph moves to newIndex. The target
    // must be a live paragraph style.
    const uint32_t style = IsNone(newIndex) ? RecordStyle(record) : newIndex;
    if (!IsLiveStyle(doc, style) || StyleEntryAt(doc, style).kind != kParaGroup)
        return false;
    const StyleEntry target = StyleEntryAt(doc, style);
    const PropertyRecord oldOwn = RecordOrEmpty(doc, oldEntry.ownProps);
    const PropertyRecord newOwn = RecordOrEmpty(doc, target.ownProps);
    if (oldOwn.group != kParaGroup || newOwn.group != kParaGroup)
        return false;
    PropertyRecord result{};
    if (!RebaseRecord(doc, record, oldOwn, newOwn, &result))
        return false;
    // Set after the rebase, so the paragraph names the target style even when it moved from
    // another one.
    SetRecordStyle(&result, style);
    if (!ApplyPropsToRange(range, result))
        return false;

    const PropertyRecord oldChr = RecordOrEmpty(doc, oldEntry.charProps);
    const PropertyRecord newChr = RecordOrEmpty(doc, target.charProps);
    if (oldChr.group != kCharGroup || newChr.group != kCharGroup)
        return false;
    DocRange work = range;
    // work is held as a live range while the runs are rebased; the loop reads its start and limit.
    ScopedLiveRange live(&work, 0);
    // Each run, clamped to at least one unit and to work's limit, is rebased from the old
    // character record to the target's.
    for (uint32_t cp = work.start; cp < work.limit;) {
        DocRange run;
        PropertyRecord chr{};
        FetchCharProps(doc, cp, &run, &chr);
        const DocRange part{doc, cp, std::clamp(run.limit, cp + 1, work.limit)};
        PropertyRecord rebased{};
        if (!RebaseRecord(doc, chr, oldChr, newChr, &rebased) || !ApplyPropsToRange(part, rebased))
            return false;
        cp = part.limit;
    }
    return true;
}

bool ApplyParaStyle(const DocRange& range, uint32_t index) {
    KorvelDoc* doc = range.doc;
    // Indices from kStyleHeaderBase up are treated as Normal.
    if (index >= kStyleHeaderBase)
        index = 0;
    DocRange work = range;
    bool ok = true;
    {
        ScopedLiveRange live(&work, 0);
        uint32_t cp = work.start;
        // A do loop, so an empty range still restyles the paragraph at its start. Each step moves
        // at least one unit, and the loop stops at the first failure.
        do {
            DocRange para;
            PropertyRecord record{};
            FetchParaProps(doc, nullptr, cp, &para, &record);
            const uint32_t style = RecordStyle(record);
            ok =
                IsLiveStyle(doc, style) && RemapParaStyle(para, record, index, StyleEntryAt(doc, style));
            cp = std::max(para.limit, cp + 1);
        } while (ok && cp < work.limit);
    }
    // Runs after the live range is released, on work as it stands then.
    InvalListCache(work);
    return ok;
}

bool MakePropsRelative(KorvelDoc* destination, KorvelDoc* source, uint32_t sourceStyle,
                       uint32_t sourceCp, uint32_t sourceLimit, PropertyRecord* record) {
    if (destination == source)
        return true;
    // Paragraph records and records naming a style are rebased from the source style's own record
    // to the destination style's. record must already name a live destination style.
    const bool styled = record->group == kParaGroup || sourceStyle != 0;
    PropertyRecord from{};
    PropertyRecord to{};
    if (styled) {
        if (!IsLiveStyle(source, sourceStyle) || !IsLiveStyle(destination, RecordStyle(*record)))
            return false;
        from = RecordOrEmpty(source, StyleEntryAt(source, sourceStyle).ownProps);
        to = RecordOrEmpty(destination, StyleEntryAt(destination, RecordStyle(*record)).ownProps);
    } else {
        // An unstyled record is rebased against paragraph character records. Only when the source
        // paragraph ends within sourceLimit is its style copied and used; otherwise both sides use
        // Normal (0).
        uint32_t sourcePara = 0;
        uint32_t destinationPara = 0;
        DocRange para;
        PropertyRecord paraRecord{};
        FetchParaProps(source, nullptr, sourceCp, &para, &paraRecord);
        if (para.limit <= sourceLimit) {
            sourcePara = RecordStyle(paraRecord);
            bool added = false;
            if (!CopyStyle(destination, source, &paraRecord, &added))
                return false;
            destinationPara = RecordStyle(paraRecord);
            if (!IsLiveStyle(source, sourcePara) || !IsLiveStyle(destination, destinationPara))
                return false;
        }
        from = RecordOrEmpty(source, StyleEntryAt(source, sourcePara).charProps);
        to = RecordOrEmpty(destination, StyleEntryAt(destination, destinationPara).charProps);
    }
    // When either base is missing or of another group, the record is left as it is and counts as
    // done.
    if (from.group != record->group || to.group != record->group)
        return true;
    return RebaseRecord(destination, *record, from, to, record);
}
