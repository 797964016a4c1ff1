/*
 * Carries styles across documents and onto text. CopyStyle maps the style a copied record names to
 * a destination style. CopyStyleCore does the mapping: it reuses a matching style, or creates one
 * after creating its base. For paragraphs, CopyStyle then rewrites the next links of newly created
 * styles, which at first still hold source indices. ImportStyle brings a style over through a
 * caller's map, which also stops cycles of base and next styles. The copyState field of style
 * entries is shared scratch: it is kNoStyle at rest, and 0 while a source style is being copied or
 * while a new destination style awaits its next link.
 */
#include "properties/StyleText.h"

#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "MKArray.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "properties/StyleUpdate.h"
#include "properties/Styles.h"

#include <cstring>

namespace {

// Records of these groups name their style in their first field.
bool hasStyleField(uint32_t group) {
    return group == kCharGroup || group == kParaGroup || group == kChapterGroup ||
           group == kTableGroup || group == kListGroup;
}

StyleEntry* entryOf(KorvelDoc* doc, uint32_t index) {
    // The style table's entry as a writable StyleEntry; the copyState and next writes below go
    // through it.
    return static_cast<StyleEntry*>(doc->styles->entryAtIndex(index));
}

void resetCopyStates(KorvelDoc* doc) {
    // Puts every live style back to kNoStyle, so only marks set during the current copy read as in
    // progress or as awaiting a next link.
    for (uint32_t i = 0; i < doc->styles->count(); ++i) {
        if (IsLiveStyle(doc, i))
            entryOf(doc, i)->copyState = kNoStyle;
    }
}

uint32_t userStyleNamed(const KorvelDoc* doc, const QString& name) {
    // Walks down from the last index to 1. Index 0 is never matched, deleted and built-in styles
    // are skipped, and the highest-numbered user style with that name wins.
    for (auto i = static_cast<uint32_t>(doc->styles->count()); i-- > 1;) {
        const StyleEntry entry = StyleEntryAt(doc, i);
        if (entry.kind != kDeletedStyle && entry.id == kUserStyleId &&
            doc->styles->stringAtIndex(i) == name)
            return i;
    }
    return kNone;
}

// "Body" becomes "Body1", "Body1" becomes "Body2", "Body9" becomes "Body91".
QString renamed(const QString& name) {
    // A trailing 1 to 8 is bumped in place. Anything else, including 9, 0 or an empty name, gets a
    // 1 appended: "" becomes "1" and "Body0" becomes "Body01".
    if (!name.isEmpty()) {
        const QChar last = name.back();
        if (last >= u'1' && last <= u'8')
            return name.chopped(1) + QChar(last.unicode() + 1);
    }
    return name + QChar(u'1');
}

uint32_t mapValue(const MKArray& map, uint32_t index) {
    // An index past the map's end reads as kNone, as if not yet imported.
    uint32_t value = kNone;
    if (index < map.count())
        std::memcpy(&value, map.entryAtIndex(index), sizeof(value));
    return value;
}

void setMapValue(MKArray* map, uint32_t index, uint32_t value) {
    // Writes past the map's end are dropped, so a style outside the map is never found as already
    // imported.
    if (index < map->count())
        map->replaceEntryAtIndex(index, &value);
}

// Marks a source style whose import is under way, so a cycle of bases ends.
constexpr uint32_t kImporting = kNone - 1;

} // namespace

uint32_t RecordStyle(const PropertyRecord& record) {
    // For every group hasStyleField accepts, the style is the first uint16 of the body; for other
    // groups this is just the record's first two bytes.
    uint16_t style = 0;
    std::memcpy(&style, record.body.bytes, sizeof(style));
    return style;
}

void SetRecordStyle(PropertyRecord* record, uint32_t style) {
    const auto value = static_cast<uint16_t>(style);
    std::memcpy(record->body.bytes, &value, sizeof(value));
}

PropertyRecord RecordOrEmpty(const KorvelDoc* doc, uint32_t index) {
    // Callers detect a missing record by its group: 255 matches no real group, so the group checks
    // in callers reject it.
    PropertyRecord record{};
    if (const PropertyRecord* stored = PropertiesAt(doc, index))
        record = *stored;
    else
        record.group = kEmptyRecordGroup;
    return record;
}

bool CopyStyleCore(KorvelDoc* destination, KorvelDoc* source, PropertyRecord* record, bool* added) {
    // A record naming style 0 is left as it is and counts as mapped.
    const uint32_t index = RecordStyle(*record);
    if (index == 0)
        return true;
    if (!IsLiveStyle(source, index))
        return false;
    StyleEntry sourceEntry = StyleEntryAt(source, index);
    // A source style of another kind than the record's group cannot stand for it, so the copy
    // fails.
    if (sourceEntry.kind != record->group)
        return false;
    const QString name = source->styles->stringAtIndex(index);
    // User styles match by name and built-in ones by id. The id lookup passes false, unlike
    // ForceRangeToStyleId, and a miss here leads to CreateStyle below.
    const uint32_t found = sourceEntry.id == kUserStyleId
                               ? userStyleNamed(destination, name)
                               : StyleIndexForStyleId(destination, sourceEntry.id, false);
    if (!IsNone(found)) {
        SetRecordStyle(record, found);
        return true;
    }

    // 0 marks this source style as being copied. A base chain that loops back here sees the mark
    // and falls back to Normal instead of recursing without end.
    entryOf(source, index)->copyState = 0;
    uint32_t basedOn = CheckedStyleLink(source, sourceEntry.basedOn).value_or(kNoStyle);
    if (basedOn != 0 && basedOn != kNoStyle) {
        // A dead base becomes base 0. So does a base already being copied, as in a cycle where A
        // is based on B and B on A.
        if (!IsLiveStyle(source, basedOn) || StyleEntryAt(source, basedOn).copyState == 0) {
            basedOn = 0;
        } else {
            PropertyRecord base{};
            base.group = StyleEntryAt(source, basedOn).kind;
            SetRecordStyle(&base, basedOn);
            // The base is copied first, so the new style can be created on the base's destination
            // index; on failure the mark is cleared before returning.
            if (!CopyStyleCore(destination, source, &base, added)) {
                entryOf(source, index)->copyState = kNoStyle;
                return false;
            }
            basedOn = RecordStyle(base);
        }
    }
    const uint32_t next = CheckedStyleLink(source, sourceEntry.next).value_or(kNoStyle);
    // A next link to itself or to nothing is passed on as kNoStyle. Any other next goes to
    // CreateStyle as a source index, and the new style is marked with copyState 0 so that
    // CopyStyle's fix-up loop replaces it.
    const bool otherNext = next != index && next != kNoStyle;
    const PropertyRecord own = RecordOrEmpty(source, sourceEntry.ownProps);
    const PropertyRecord chr = RecordOrEmpty(source, sourceEntry.charProps);
    const uint32_t created = CreateStyle(destination, name, sourceEntry.id, basedOn,
                                         otherNext ? next : kNoStyle, own, chr, false);
    entryOf(source, index)->copyState = kNoStyle;
    if (IsNone(created))
        return false;
    if (otherNext)
        entryOf(destination, created)->copyState = 0;
    *added = true;
    SetRecordStyle(record, created);
    return true;
}

bool CopyStyle(KorvelDoc* destination, KorvelDoc* source, PropertyRecord* record, bool* added) {
    if (destination->noStyleCopy || source->noStyleCopy || !hasStyleField(record->group) ||
        RecordStyle(*record) == 0)
        return true;
    const bool paragraph = record->group == kParaGroup;
    // Marks in both documents start clean for a paragraph copy, because the loop below reads the
    // destination's marks to find styles awaiting a next link.
    if (paragraph) {
        resetCopyStates(destination);
        resetCopyStates(source);
    }
    if (!CopyStyleCore(destination, source, record, added))
        return false;
    if (!paragraph)
        return true;
    // Styles made by the copy still name source styles as their next ones.
    for (bool changed = true; changed;) {
        changed = false;
        // Each pass maps the source next of every marked style, copying it (after its base) when
        // the destination lacks it; a next that is not a live source paragraph style becomes 0.
        // Copies can add new marked styles, so passes repeat until one finds no mark. Example:
        // copying A, whose next is B, whose next is C, creates A, then B while fixing A, then C
        // while fixing B.
        for (uint32_t i = 1; i < destination->styles->count(); ++i) {
            if (!IsLiveStyle(destination, i) || StyleEntryAt(destination, i).copyState == kNoStyle)
                continue;
            const uint32_t next = StyleEntryAt(destination, i).next;
            PropertyRecord named{};
            named.group = kParaGroup;
            uint32_t mapped = 0;
            if (IsLiveStyle(source, next) && StyleEntryAt(source, next).kind == kParaGroup) {
                const uint32_t base =
                    CheckedStyleLink(source, StyleEntryAt(source, next).basedOn).value_or(kNoStyle);
                if (base != kNoStyle && IsLiveStyle(source, base) &&
                    StyleEntryAt(source, base).kind == kParaGroup) {
                    SetRecordStyle(&named, base);
                    if (!CopyStyleCore(destination, source, &named, added))
                        return false;
                }
                SetRecordStyle(&named, next);
                if (!CopyStyleCore(destination, source, &named, added))
                    return false;
                mapped = RecordStyle(named);
            }
            StyleEntry* entry = entryOf(destination, i);
            entry->next = mapped;
            entry->copyState = kNoStyle;
            changed = true;
        }
    }
    return true;
}

uint32_t ImportStyle(KorvelDoc* destination, KorvelDoc* source, uint32_t sourceIndex,
                     MKArray* map) {
    // A null map or a dead source style gives kNone without touching the map.
    if (!map || !IsLiveStyle(source, sourceIndex))
        return kNone;
    const uint32_t known = mapValue(*map, sourceIndex);
    // A style reached again while its own import is under way answers 0, so a base cycle ends with
    // that base set to Normal.
    if (known == kImporting)
        return 0;
    if (!IsNone(known))
        return known;
    setMapValue(map, sourceIndex, kImporting);
    const StyleEntry entry = StyleEntryAt(source, sourceIndex);
    uint32_t basedOn = CheckedStyleLink(source, entry.basedOn).value_or(kNoStyle);
    if (basedOn != kNoStyle)
        basedOn = ImportStyle(destination, source, basedOn, map);
    // A base that failed to import also becomes Normal.
    if (IsNone(basedOn))
        basedOn = 0;
    const PropertyRecord own = RecordOrEmpty(source, entry.ownProps);
    const PropertyRecord chr = RecordOrEmpty(source, entry.charProps);
    const uint32_t next = CheckedStyleLink(source, entry.next).value_or(kNoStyle);

    QString name = source->styles->stringAtIndex(sourceIndex);
    uint32_t result = kNone;
    // Importing into the same document, or importing index 0, maps a style to itself.
    if (destination == source || sourceIndex == 0) {
        result = sourceIndex;
    } else if (entry.id != kUserStyleId) {
        result = StyleIndexForStyleId(destination, entry.id, false);
    } else {
        // Searches live destination styles, lowest index first, for the current name. No match
        // means a new style under that name, and a match of the same kind is reused. A match of
        // another kind forces a rename and a new search. Example: importing paragraph style "Body"
        // where "Body" is a character style and "Body1" is a paragraph style reuses "Body1".
        for (;;) {
            uint32_t clash = kNone;
            for (uint32_t i = 0; i < destination->styles->count() && IsNone(clash); ++i) {
                if (IsLiveStyle(destination, i) && destination->styles->stringAtIndex(i) == name)
                    clash = i;
            }
            if (IsNone(clash))
                break;
            if (StyleEntryAt(destination, clash).kind == entry.kind) {
                result = clash;
                break;
            }
            name = renamed(name);
        }
    }
    if (IsNone(result)) {
        result = CreateStyle(destination, name, entry.id, basedOn, kNoStyle, own, chr, false);
    } else if (destination != source) {
        // The destination's style of that name takes the source's definition.
        const StyleEntry oldEntry = StyleEntryAt(destination, result);
        StyleEntry newEntry = oldEntry;
        // A style is never made its own base, and index 0 gets kNoStyle as its base.
        newEntry.basedOn = basedOn == result ? 0 : basedOn;
        if (result == 0)
            newEntry.basedOn = kNoStyle;
        if (!UpdateStyle(destination, result, oldEntry.kind, newEntry, oldEntry, own, chr))
            result = kNone;
    }
    // Stored before the next link is followed, so a next chain that returns to this style finds it
    // in the map instead of recursing.
    setMapValue(map, sourceIndex, result);
    if (IsNone(result) || entry.kind != kParaGroup || destination == source)
        return result;
    uint32_t destinationNext = result;
    if (next != sourceIndex && next != kNoStyle) {
        destinationNext = ImportStyle(destination, source, next, map);
        // A next that fails to import leaves this style with no next and fails the import, though
        // the map keeps this style's index.
        if (IsNone(destinationNext)) {
            entryOf(destination, result)->next = kNoStyle;
            return kNone;
        }
    }
    // A self-link becomes a link to the destination index; a missing next leaves the destination's
    // link as it was.
    if (next != kNoStyle)
        entryOf(destination, result)->next = destinationNext;
    return result;
}

uint32_t ForceRangeToStyleId(const DocRange& range, uint32_t id) {
    KorvelDoc* doc = range.doc;
    // Id 0 means Normal at index 0. Any other id is looked up with the creating flag, so a missing
    // style is made.
    const uint32_t index = id == 0 ? 0 : StyleIndexForStyleId(doc, id, true);
    if (IsNone(index))
        return kNone;
    const StyleEntry entry = StyleEntryAt(doc, index);
    PropertyRecord own = RecordOrEmpty(doc, entry.ownProps);
    Pane* pane = CurrentPane(doc);
    const uint8_t showHidden = pane->showHidden;
    // For the link style, each run keeps its font, and the pane shows hidden text during this
    // first apply only.
    if (id == kLinkStyleId) {
        own.body.chr.font = kKeepRunFont;
        pane->showHidden = 1;
    }
    bool ok = ApplyPropsToRange(range, own);
    pane->showHidden = showHidden;
    // A paragraph style's character record is applied only after its paragraph record succeeds;
    // the range's list cache is then invalidated.
    if (ok && entry.kind == kParaGroup) {
        ok = ApplyPropsToRange(range, RecordOrEmpty(doc, entry.charProps));
        InvalListCache(range);
    }
    return ok ? 1 : 0;
}
