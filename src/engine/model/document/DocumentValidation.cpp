/*
 * Tells whether a document's tables agree with one another, with a plain yes or no.
 * DocumentIsSound checks the lengths, then the end cp of every cp table, property records, style
 * entries, character and paragraph runs, knots and table nesting, and stops at the first failure.
 * Later checks lean on earlier ones: styles and runs test their record indexes through isRecordOf,
 * and knots read text only below the checked total length.
 */
#include "document/DocumentValidation.h"

#include "properties/FontNames.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <array>
#include <vector>

namespace {

uint64_t propertyCount(const KorvelDoc* doc) {
    return doc->properties->count();
}

// Does no bounds check; callers check the index against propertyCount first.
const PropertyRecord& recordAt(const KorvelDoc* doc, uint64_t index) {
    return *static_cast<const PropertyRecord*>(doc->properties->entryAtIndex(index));
}

bool isRecordOf(const KorvelDoc* doc, uint32_t index, uint32_t group) {
    return index < propertyCount(doc) && recordAt(doc, index).group == group;
}

bool recordsAreSound(const KorvelDoc* doc) {
    const uint64_t fonts = uint64_t(g_fontNames.size());
    for (uint64_t i = 0; i < propertyCount(doc); ++i) {
        const PropertyRecord& record = recordAt(doc, i);
        switch (record.group) {
        case kCharGroup:
            // Font 0 always passes, even when no font names are loaded.
            if (record.body.chr.font != 0 && record.body.chr.font >= fonts)
                return false;
            break;
        case kParaGroup:
            // A paragraph record may hold at most kMaxTabs tabs and at most 4 prefix and 4 suffix
            // units.
            if (record.body.para.tabCount > kMaxTabs || record.body.para.prefix.count > 4 ||
                record.body.para.suffix.count > 4)
                return false;
            break;
        case kTableGroup:
            if (record.body.table.cols > kMaxTableColumns)
                return false;
            break;
        default:
            // Other groups only need a group number below kGroupCount.
            if (record.group >= kGroupCount)
                return false;
            break;
        }
    }
    // The document's normal chapter, list and table records must exist, each in its own group.
    return isRecordOf(doc, doc->normalChapterProps, kChapterGroup) &&
           isRecordOf(doc, doc->normalListProps, kListGroup) &&
           isRecordOf(doc, doc->normalTableProps, kTableGroup);
}

bool stylesAreSound(const KorvelDoc* doc) {
    const uint64_t count = doc->styles->count();
    // A style table with no entries fails.
    if (count == 0)
        return false;
    const auto styleIndexIsSound = [count](uint32_t index) {
        // A style link is either kNoStyle or an index inside the table.
        return index == kNoStyle || index < count;
    };
    for (uint64_t i = 0; i < count; ++i) {
        StyleEntry entry{};
        doc->styles->getEntry(&entry, i);
        if ((entry.id >= kBuiltinStyleCount && entry.id != kUserStyleId) ||
            entry.kind >= kGroupCount || !styleIndexIsSound(entry.basedOn) ||
            !styleIndexIsSound(entry.next))
            return false;
        // A style's own record must belong to the style's own group, and its character record to
        // the character group.
        if (!IsNone(entry.ownProps) && !isRecordOf(doc, entry.ownProps, entry.kind))
            return false;
        if (!IsNone(entry.charProps) && !isRecordOf(doc, entry.charProps, kCharGroup))
            return false;
    }
    return true;
}

// Runs from cp 0, never falling, each naming a record of the group.
bool runsAreSound(const KorvelDoc* doc, const MKArrayCP& runs, uint32_t group) {
    // For example, run cps 0, 0, 5 pass, since equal cps are allowed; 0, 5, 3 fails, and so does
    // any cp past totalLength.
    if (runs.count() == 0 || runs.cpAtIndex(0) != 0)
        return false;
    int32_t previous = 0;
    for (uint64_t i = 0; i < runs.count(); ++i) {
        const int32_t cp = runs.cpAtIndex(i);
        uint32_t index = 0;
        runs.getEntry(&index, i);
        if (cp < previous || cp > doc->totalLength || !isRecordOf(doc, index, group))
            return false;
        previous = cp;
    }
    return true;
}

// Knots on marker units in rising cp order, with indexes that resolve and
// no knot longer than a knot record holds.
bool knotsAreSound(const KorvelDoc* doc) {
    const MKArrayCP& knots = *doc->knots;
    // Each knot type has its own stack, which holds one marker count for each knot still open.
    std::array<std::vector<uint32_t>, kKnotTypeCount> open; // marker counts of open knots
    int64_t previous = -1;
    for (uint64_t i = 0; i < knots.count(); ++i) {
        const int32_t cp = knots.cpAtIndex(i);
        const KnotEntry& entry = KnotEntryAt(doc, i);
        // Knot cps must rise strictly and stay below totalLength, so each knot sits on a distinct
        // unit inside the text.
        if (cp <= previous || cp >= doc->totalLength || entry.type >= kKnotTypeCount ||
            entry.kink > kLastKink)
            return false;
        previous = cp;
        const char16_t unit = UnitAt(doc, uint32_t(cp));
        if (unit != kMarker0 && unit != kMarker1)
            return false;
        if (!IsNone(entry.propIndex) && entry.propIndex >= propertyCount(doc))
            return false;
        // A picture knot's a field must index a picture in the document.
        if (entry.type == kPictureKnot && (entry.a < 0 || size_t(entry.a) >= doc->pictures.size()))
            return false;
        std::vector<uint32_t>& stack = open[entry.type];
        switch (entry.kink) {
        // A first kink opens a count of 1, each middle or last kink adds one, and a last kink
        // closes the knot. For example, first, middle, last counts 3. A middle or last kink with
        // nothing open passes unchecked.
        case kFirstKink:
            stack.push_back(1);
            break;
        case kMiddleKink:
        case kLastKink:
            if (stack.empty())
                break;
            if (++stack.back() > kMaxKnotMarkers)
                return false;
            if (entry.kink == kLastKink)
                stack.pop_back();
            break;
        default:
            break;
        }
    }
    const MKArrayCP& chapters = *doc->chapterStarts;
    // The chapter starts must include cp 0.
    return chapters.count() > 0 && chapters.cpAtIndex(0) == 0;
}

// The number of columns a table knot's record (or the document's normal
// table record) gives it.
uint32_t tableColumns(const KorvelDoc* doc, const KnotEntry& table) {
    // Falls back to the normal table record; with neither record, the table gets 0 columns.
    const uint32_t index =
        isRecordOf(doc, table.propIndex, kTableGroup) ? table.propIndex : doc->normalTableProps;
    return isRecordOf(doc, index, kTableGroup) ? recordAt(doc, index).body.table.cols : 0;
}

// Rows lie directly inside tables (a cell may hold a table of its own),
// every table holds a row, and no row has more cells than its table has
// columns.
bool tablesAreSound(const KorvelDoc* doc) {
    struct Open {
        uint32_t type;
        uint32_t columns; // a table's columns
        uint32_t count;   // a table's rows, a row's markers
    };
    std::vector<Open> open;
    const MKArrayCP& knots = *doc->knots;
    for (uint64_t i = 0; i < knots.count(); ++i) {
        const KnotEntry& entry = KnotEntryAt(doc, i);
        if (entry.type != kTableKnot && entry.type != kRowKnot)
            continue;
        const bool first = entry.kink == kFirstKink;
        if (entry.type == kTableKnot && first) {
            open.push_back({kTableKnot, tableColumns(doc, entry), 0});
            continue;
        }
        // A row opens only directly inside a table. It adds one to the table's row count and
        // starts with one marker.
        if (entry.type == kRowKnot && first) {
            if (open.empty() || open.back().type != kTableKnot)
                return false;
            ++open.back().count;
            open.push_back({kRowKnot, open.back().columns, 1});
            continue;
        }
        // A closing kink must match the innermost open knot. Tables take only first and last
        // kinks; rows also take middle ones.
        if (open.empty() || open.back().type != entry.type ||
            (entry.kink != kMiddleKink && entry.kink != kLastKink) ||
            (entry.type == kTableKnot && entry.kink != kLastKink))
            return false;
        Open& knot = open.back();
        // A row may hold one more marker than its table has columns. With 3 columns, the fourth
        // marker passes (3 > 3 is false); the fifth fails.
        if (entry.type == kRowKnot && ++knot.count - 1 > knot.columns)
            return false;
        if (entry.kink == kLastKink) {
            // A table that closes without a row fails.
            if (entry.type == kTableKnot && knot.count == 0)
                return false;
            open.pop_back();
        }
    }
    return true;
}

bool cpTablesEndAtTotal(const KorvelDoc* doc) {
    // The greatest cp of every cp table must equal the document's total length.
    for (const MKArrayCP* table :
         {doc->pieces.get(), doc->knots.get(), doc->charRuns.get(), doc->paraRuns.get(),
          doc->bookmarkStarts.get(), doc->chapterStarts.get(), doc->listStarts.get(),
          doc->tableStarts.get(), doc->findMarks.get(), doc->markRanges.get(),
          doc->listNumberCache.get()}) {
        if (table->maxCp() != doc->totalLength)
            return false;
    }
    return true;
}

} // namespace

bool DocumentIsSound(const KorvelDoc* doc) {
    // The user text must run from 0 up to less than the total length, and the total must stay
    // within kMaxTotalLength.
    if (doc->userLength < 0 || doc->userLength >= doc->totalLength ||
        doc->totalLength > kMaxTotalLength)
        return false;
    return cpTablesEndAtTotal(doc) && recordsAreSound(doc) && stylesAreSound(doc) &&
           runsAreSound(doc, *doc->charRuns, kCharGroup) &&
           runsAreSound(doc, *doc->paraRuns, kParaGroup) && knotsAreSound(doc) &&
           tablesAreSound(doc);
}
