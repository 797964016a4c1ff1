/*
 * Builds list entry marker text from a per-document cache keyed by cp, whose entries hold
 * paragraph levels: 1-9 for list styles, 0 for other styles, kNone when invalid. It also moves
 * paragraphs between list levels. InvalListCache invalidates cache entries and sets a renumber
 * flag in the low byte of the list knot's entry field `a`. ListEntryMarker calls rebuildLevels to
 * re-read paragraph styles when that flag is set or when no cache entry covers the entry. It then
 * counts earlier entries by walking the cache backwards. ChangeIndent restyles paragraphs through
 * toListLevel and calls itself to carry sub-entries along.
 */
#include "text/Lists.h"

#include "FormatString.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/StyleUpdate.h"
#include "properties/Styles.h"

#include <algorithm>

namespace {

// Values of ListMarker::type. An undefined level takes the previous level's marker; at level 0 it
// becomes a default number marker.
enum MarkerType : uint32_t {
    kUndefinedMarker = 0,
    kBulletMarker = 1,
    kCheckMarker = 2,
    kNumberMarker = 3,
    kPictureMarker = 4,
};

// Indexed by ListMarker::nof; ListEntryMarker adds no number text for nof 12 or more.
constexpr const char16_t* kNumberFormats[12] = {u"%,d", u"%R",  u"%r", u"%L", u"%l", u"%i",
                                                u"%>I", u"%>a", u"%z", u"%x", u"%o", u"%b"};

uint32_t cacheValue(const MKArrayCP& cache, uint64_t index) {
    uint32_t value = 0;
    cache.getEntry(&value, index);
    return value;
}

KnotEntry* firstMarkerEntry(KorvelDoc* doc, const KnotRecord& knot) {
    return static_cast<KnotEntry*>(doc->knots->entryAtIndex(knot.tableIndex));
}

bool renumberFlag(KorvelDoc* doc, const KnotRecord& knot) {
    return (static_cast<uint32_t>(firstMarkerEntry(doc, knot)->a) & 0xFF) != 0;
}

// Clears only the low byte and keeps the upper 24 bits of `a`.
void clearRenumberFlag(KorvelDoc* doc, const KnotRecord& knot) {
    KnotEntry* entry = firstMarkerEntry(doc, knot);
    entry->a = static_cast<int32_t>(static_cast<uint32_t>(entry->a) & ~0xFFu);
}

// The level (1-9) a paragraph's style gives it; 0 for other styles.
uint32_t paragraphLevel(KorvelDoc* doc, Pane* pane, uint32_t cp, DocRange* para) {
    PropertyRecord record{};
    FetchParaProps(doc, pane, cp, para, &record);
    const uint32_t id = StyleEntryAt(doc, record.body.para.style).id;
    // Example: style id 23 gives level 3, id 21 gives 1, and id 30 gives 0.
    return id >= kFirstListStyleId && id <= kLastListStyleId ? id - kFirstListStyleId + 1 : 0;
}

// Walks the list's paragraphs and brings the cache entries of its levels up
// to date, trusting entries that still agree with the text.
void rebuildLevels(KorvelDoc* doc, Pane* pane, MKArrayCP& cache, const KnotRecord& list) {
    // The flag is cleared before the walk, so it stays clear even when a failed insert ends the
    // walk early.
    clearRenumberFlag(doc, list);
    // Skips the knot's opening and closing cps.
    const uint32_t first = list.range.start + 1;
    const uint32_t end = list.range.limit - 1;
    uint32_t walk = first;
    uint64_t i = FirstIndexAtOrAfter(cache, walk);
    int mismatches = 0;
    while (walk < end) {
        // While no mismatch is pending, a valid entry exactly at walk is trusted, and the walk
        // jumps to the next cached cp without reading styles.
        if (mismatches == 0 && i < cache.count() &&
            static_cast<uint32_t>(cache.cpAtIndex(i)) == walk && !IsNone(cacheValue(cache, i))) {
            ++i;
            walk = i < cache.count() ? static_cast<uint32_t>(cache.cpAtIndex(i)) : end;
            continue;
        }
        DocRange para;
        const uint32_t level = paragraphLevel(doc, pane, walk, &para);
        // A paragraph that begins before the list's first cp is keyed at that first cp.
        const uint32_t at = std::max(para.start, first);
        // No entry sits at this paragraph start, so one is inserted. A failed insert leaves the
        // rest of the cache untouched.
        if (i >= cache.count() || static_cast<uint32_t>(cache.cpAtIndex(i)) != at) {
            if (!cache.insertEntry(&level, i, static_cast<int32_t>(at)))
                return;
            ++mismatches;
        } else {
            // A changed or invalid entry adds a mismatch, and an agreeing one removes one.
            // Trusting resumes once as many agreeing entries have followed as mismatches were
            // seen.
            const uint32_t old = cacheValue(cache, i);
            cache.replaceEntryAtIndex(i, &level);
            if (IsNone(old) || old != level)
                ++mismatches;
            else
                mismatches = std::max(0, mismatches - 1);
        }
        // Entries that fall inside the paragraph just handled are stale and are removed.
        ++i;
        while (i < cache.count() && static_cast<uint32_t>(cache.cpAtIndex(i)) < para.limit)
            cache.deleteEntryAtIndex(i);
        // walk + 1 keeps the loop moving even if the paragraph's limit does not pass walk.
        walk = std::max(para.limit, walk + 1);
    }
    // Entries left between the last paragraph and the list's end match no paragraph start and are
    // dropped.
    while (i < cache.count() && static_cast<uint32_t>(cache.cpAtIndex(i)) < end)
        cache.deleteEntryAtIndex(i);
}

// Moves the paragraph to list level `id` (0: Normal); the paragraph keeps
// its own differences from the style it had.
bool toListLevel(const DocRange& para, uint32_t id) {
    // Id 0 goes straight to style index 0. A missing list style fails without restyling.
    const uint32_t index = id == 0 ? 0 : StyleIndexForStyleId(para.doc, id, true);
    return !IsNone(index) && ApplyParaStyle(para, index);
}

} // namespace

void InvalListCache(const DocRange& range) {
    KorvelDoc* doc = range.doc;
    if (!doc)
        return;
    MKArrayCP& cache = *doc->listNumberCache;
    // handledLimit makes each list's flag and text invalidation happen once, however many of its
    // entries fall in the range. Lists starting inside an already handled list are skipped as
    // well.
    uint32_t handledLimit = 0;
    const uint32_t invalid = kNone;
    for (uint64_t i = FirstIndexAtOrAfter(cache, range.start);
         i < cache.count() && static_cast<uint32_t>(cache.cpAtIndex(i)) < range.limit; ++i) {
        const auto cp = static_cast<uint32_t>(cache.cpAtIndex(i));
        KnotRecord list;
        if (cp >= handledLimit && FetchList(doc, cp, &list, nullptr)) {
            KnotEntry* entry = firstMarkerEntry(doc, list);
            // Sets the low byte to 1; renumberFlag reads it as the renumber flag.
            entry->a = static_cast<int32_t>((static_cast<uint32_t>(entry->a) & ~0xFFu) | 1u);
            InvalText(list.range, false);
            handledLimit = list.range.limit;
        }
        // Every entry in the range becomes kNone, whether or not a list was found for it.
        cache.replaceEntryAtIndex(i, &invalid);
    }
}

bool FetchList(KorvelDoc* doc, uint32_t cp, KnotRecord* knot, PropertyRecord* record) {
    DocRange range{doc, cp, cp};
    // Outside any list the knot record is cleared. A knot that FetchKnot does not find returns
    // false without clearing it.
    if (!CpIsWithinKnot(doc, cp, kListKnot, &range)) {
        ClearKnotRecord(knot, doc);
        return false;
    }
    FetchKnot(doc, range.start, knot, kListKnot);
    if (!KnotFound(*knot))
        return false;
    if (record) {
        const PropertyRecord* stored = PropertiesAt(doc, knot->entry.propIndex);
        if (stored)
            *record = *stored;
        else
            SetDefaultProperties(doc, kListGroup, record);
    }
    return true;
}

std::optional<QString> ListEntryMarker(KorvelDoc* doc, Pane* pane, MKArrayCP* cache, uint32_t cp,
                                       uint32_t listBegin, uint32_t level, const ListBody& body) {
    // Levels above 8 are treated as 8.
    level = std::min(level, 8u);
    ListMarker marks[9];
    std::copy(std::begin(body.mark), std::end(body.mark), marks);
    if (marks[0].type == kUndefinedMarker)
        marks[0] = {kNumberMarker, 0, 0, u'.'};
    // Undefined levels inherit the previous level's marker, so a body with only level 0 set gives
    // that marker to all nine levels.
    for (uint32_t i = 1; i < 9; ++i) {
        if (marks[i].type == kUndefinedMarker)
            marks[i] = marks[i - 1];
    }
    // allLevels builds one part per level from 0 to level. Any check marker turns it off, and any
    // picture marker gives the whole list no text.
    bool allLevels = body.levels != 0;
    bool anyNumbered = false;
    for (const ListMarker& mark : marks) {
        if (mark.type == kPictureMarker)
            return std::nullopt;
        if (mark.type == kCheckMarker)
            allLevels = false;
    }
    if (marks[level].type == kCheckMarker)
        return std::nullopt;
    for (uint32_t i = 0; i <= level; ++i)
        anyNumbered = anyNumbered || marks[i].type == kNumberMarker;
    // Without allLevels, a bullet level shows only its prefix character. So does a level with no
    // number marker at it or at any shallower level.
    if (!allLevels && (marks[level].type == kBulletMarker || !anyNumbered))
        return QString(QChar(marks[level].prefix));

    uint32_t counters[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Counting needs the list knot at listBegin; without it, every counter stays 1.
    if ((allLevels && anyNumbered) || marks[level].type == kNumberMarker) {
        KnotRecord list;
        FetchKnot(doc, listBegin, &list, kListKnot);
        if (!cache)
            cache = doc->listNumberCache.get();
        if (KnotFound(list)) {
            const uint32_t first = list.range.start + 1;
            const uint32_t own = std::max(cp, first);
            // covered becomes true when some cache entry lies between listBegin + 1 and own.
            // Otherwise the list is rebuilt before counting.
            bool covered = false;
            for (uint64_t i = FirstIndexAtOrAfter(*cache, listBegin + 1);
                 i < cache->count() && static_cast<uint32_t>(cache->cpAtIndex(i)) <= own; ++i)
                covered = true;
            if (renumberFlag(doc, list) || !covered)
                rebuildLevels(doc, pane, *cache, list);
            // After stepping back, index is the last entry at or before own. The loop starts one
            // below it, so only earlier entries are counted.
            uint64_t index = FirstIndexAtOrAfter(*cache, own + 1);
            if (index > 0)
                --index;
            uint32_t current = level + 1;
            for (uint64_t k = index;
                 k-- > 0 && static_cast<uint32_t>(cache->cpAtIndex(k)) > listBegin;) {
                // Going backwards, an entry at the current level raises that level's counter, and
                // a shallower entry switches current to it. Example: entries 1, 2, 2 before an
                // entry of value 2 give counters[1] = 3 and counters[0] = 1.
                const uint32_t value = cacheValue(*cache, k);
                if (value == 0 || IsNone(value) || value > 9)
                    continue;
                if (value == current)
                    ++counters[current - 1];
                else if (value < current)
                    current = value;
            }
        }
    }

    QString text;
    for (uint32_t lv = allLevels ? 0 : level; lv <= level; ++lv) {
        const ListMarker& mark = marks[lv];
        if (mark.type == kNumberMarker) {
            if (mark.prefix)
                text += QChar(mark.prefix);
            if (mark.nof < 12)
                text += FormatString(kNumberFormats[mark.nof], {counters[lv]});
            if (mark.suffix)
                text += QChar(mark.suffix);
            else if (lv < level && marks[lv + 1].type == kNumberMarker)
                text += QChar(u'.');
        } else if (mark.type == kBulletMarker) {
            text += QChar(mark.prefix);
        } else {
            // Any other marker type adds U+2022.
            text += QChar(0x2022);
        }
    }
    return text;
}

void ChangeIndent(KorvelDoc* doc, uint32_t* cp, uint32_t limit, uint32_t selectionLimit,
                  bool deeper, uint32_t bound) {
    // The walk stops at the smaller of the two limits.
    while (*cp < std::min(limit, selectionLimit)) {
        DocRange para;
        PropertyRecord record{};
        FetchParaProps(doc, nullptr, *cp, &para, &record);
        const StyleEntry style = StyleEntryAt(doc, record.body.para.style);
        const bool listLevel = style.kind == kParaGroup && style.id >= kFirstListStyleId &&
                               style.id <= kLastListStyleId;
        uint32_t next = std::max(para.limit, *cp + 1);
        if (listLevel) {
            // In a recursive call, an entry at or above the moved parent's old level (id <= bound)
            // ends the sub-entries, and *cp stays at that entry.
            if (bound != kAnyListLevel && style.id <= bound)
                return;
            // Example: going deeper, 23 becomes 24 and 29 stays 29. Going shallower, 21 becomes 0
            // (Normal) and 25 becomes 24.
            const uint32_t id = deeper ? std::min(style.id + 1, kLastListStyleId)
                                : style.id == kFirstListStyleId ? 0
                                                                : style.id - 1;
            if (id != style.id) {
                toListLevel(para, id);
                // Only top-level calls carry sub-entries. The recursion starts at the next
                // paragraph with bound set to this entry's old id, and next then resumes after the
                // moved sub-entries.
                if (bound == kAnyListLevel) {
                    KnotRecord list;
                    // The list's end marker opens the paragraph after
                    // it, which is no sub-entry.
                    if (FetchList(doc, para.start, &list, nullptr)) {
                        ChangeIndent(doc, &next, list.range.limit - 1, list.range.limit - 1, deeper,
                                     style.id);
                    }
                }
            }
        } else if (deeper) {
            // A paragraph without a list level joins at level one only when going deeper; going
            // shallower leaves it alone.
            toListLevel(para, kFirstListStyleId);
        }
        *cp = next;
    }
}
