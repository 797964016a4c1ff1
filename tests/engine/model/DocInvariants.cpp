/*
 * Checks a KorvelDoc against its structural rules and reports the first one broken as a message,
 * or an empty string. In order it checks the length relation, each cp table's end and ordering,
 * that every knot marker sits on unit 0 or 1, that the bookmark, chapter, list and table start
 * tables match the first markers of their knots, that rows nest directly in tables and tables have
 * rows, and that bookmark GUID entries point at bookmark starts. Each check returns as soon as it
 * finds a fault, so the message always names the earliest fault in this order.
 */
#include "DocInvariants.h"

#include "text/TextStore.h"

#include <sstream>
#include <vector>

namespace {

// Each table must end exactly at `total`. With fromZero, the table must also be non-empty, start
// at cp 0 and strictly increase, so every cp begins at most one entry; without it, entries may
// share a cp but may not go backwards.
std::string runsFault(const char* name, const MKArrayCP& runs, int32_t total, bool fromZero) {
    std::ostringstream fault;
    if (runs.maxCp() != total)
        fault << name << " end at " << runs.maxCp() << ", not " << total;
    else if (fromZero && (runs.count() == 0 || runs.cpAtIndex(0) != 0))
        fault << name << " do not start at 0";
    // The loop stops as soon as any fault has been written, so the message names a single problem.
    for (uint64_t i = 0; fault.str().empty() && i < runs.count(); ++i) {
        const bool increases = fromZero ? runs.cpAtIndex(i + 1) > runs.cpAtIndex(i)
                                        : runs.cpAtIndex(i + 1) >= runs.cpAtIndex(i);
        if (!increases)
            fault << name << " entry " << i << " at " << runs.cpAtIndex(i) << " is not before "
                  << runs.cpAtIndex(i + 1);
    }
    return fault.str();
}

// Gives the cps in index order, so whole tables can be compared with the marker-derived start
// lists using vector equality.
std::vector<int32_t> cpsOf(const MKArrayCP& table) {
    std::vector<int32_t> cps;
    for (uint64_t i = 0; i < table.count(); ++i)
        cps.push_back(table.cpAtIndex(i));
    return cps;
}

} // namespace

std::string DocumentFault(KorvelDoc* doc) {
    std::ostringstream fault;
    // Every later check measures tables against totalLength, so a wrong length is reported alone
    // and first.
    if (doc->totalLength != doc->userLength + 1) {
        fault << "totalLength " << doc->totalLength << " is not userLength " << doc->userLength
              << " + 1";
        return fault.str();
    }
    const int32_t total = doc->totalLength;
    // Pieces and runs each tile the text from cp 0, so they use the strict, from-zero check.
    for (const auto& [name, table] :
         {std::pair{"pieces", doc->pieces.get()}, std::pair{"character runs", doc->charRuns.get()},
          std::pair{"paragraph runs", doc->paraRuns.get()}}) {
        const std::string runs = runsFault(name, *table, total, true);
        if (!runs.empty())
            return runs;
    }
    // Knots and start tables may hold several entries at one cp, for example adjacent markers, so
    // they only need to be non-decreasing.
    for (const auto& [name, table] : {std::pair{"knots", doc->knots.get()},
                                      std::pair{"bookmark starts", doc->bookmarkStarts.get()},
                                      std::pair{"chapter starts", doc->chapterStarts.get()},
                                      std::pair{"list starts", doc->listStarts.get()},
                                      std::pair{"table starts", doc->tableStarts.get()},
                                      std::pair{"list numbers", doc->listNumberCache.get()}}) {
        const std::string entries = runsFault(name, *table, total, false);
        if (!entries.empty())
            return entries;
    }
    // One list of first-marker cps per knot type, filled in knot order so it is already sorted;
    // types at or past kKnotTypeCount are left out.
    std::vector<int32_t> starts[kKnotTypeCount];
    const MKArrayCP& knots = *doc->knots;
    for (uint64_t i = 0; i < knots.count(); ++i) {
        const int32_t cp = knots.cpAtIndex(i);
        const char16_t unit = UnitAt(doc, static_cast<uint32_t>(cp));
        // A marker must sit on U+0000 or U+0001; any other unit means the knot table and the text
        // have drifted apart.
        if (unit > 0x0001) {
            fault << "knot entry " << i << " at " << cp << " sits on U+" << std::hex
                  << static_cast<int>(unit);
            return fault.str();
        }
        const auto* entry = static_cast<const KnotEntry*>(knots.entryAtIndex(i));
        if (entry->kink == kFirstKink && entry->type < kKnotTypeCount)
            starts[entry->type].push_back(cp);
    }
    for (const auto& [name, type, table] :
         {std::tuple{"bookmark", kBookmarkKnot, doc->bookmarkStarts.get()},
          std::tuple{"chapter", kChapterKnot, doc->chapterStarts.get()},
          std::tuple{"list", kListKnot, doc->listStarts.get()},
          std::tuple{"table", kTableKnot, doc->tableStarts.get()}}) {
        // The start table must list exactly the cps of its type's first markers, no more and no
        // fewer, in the same order.
        if (cpsOf(*table) != starts[type]) {
            fault << name << " starts differ from the begin markers";
            return fault.str();
        }
    }
    // Rows lie directly inside tables (or inside a table in a cell).
    std::vector<uint32_t> containers;
    std::vector<uint32_t> rows; // rows seen in each open table
    for (uint64_t i = 0; i < knots.count(); ++i) {
        const auto* entry = static_cast<const KnotEntry*>(knots.entryAtIndex(i));
        if (entry->type != kTableKnot && entry->type != kRowKnot)
            continue;
        if (entry->kink == kFirstKink) {
            if (entry->type == kRowKnot && (containers.empty() || containers.back() != kTableKnot)) {
                fault << "the row at " << knots.cpAtIndex(i) << " lies outside a table";
                return fault.str();
            }
            if (entry->type == kRowKnot)
                ++rows.back();
            containers.push_back(entry->type);
            rows.push_back(0);
            continue;
        }
        if (containers.empty() || containers.back() != entry->type) {
            fault << "the " << (entry->type == kRowKnot ? "row" : "table") << " marker at "
                  << knots.cpAtIndex(i) << " closes nothing of its kind";
            return fault.str();
        }
        // A table with no rows is only reported at its last marker, when its count is known to be
        // final.
        if (entry->kink == kLastKink && entry->type == kTableKnot && rows.back() == 0) {
            fault << "the table ending at " << knots.cpAtIndex(i) << " has no rows";
            return fault.str();
        }
        if (entry->kink == kLastKink) {
            containers.pop_back();
            rows.pop_back();
        }
    }
    // Anything left on the stack was opened and never closed; the message names the innermost open
    // knot.
    if (!containers.empty()) {
        fault << "a " << (containers.back() == kRowKnot ? "row" : "table") << " is never closed";
        return fault.str();
    }
    const MKArrayString& guids = *doc->bookmarkGuids;
    for (uint64_t i = 0; i < guids.count(); ++i) {
        uint32_t value = 0;
        guids.getEntry(&value, i);
        // Each GUID entry must be 0xFFFFFFFF or a valid index into bookmarkStarts.
        if (value != 0xFFFFFFFF && value >= doc->bookmarkStarts->count()) {
            fault << "bookmark GUID entry " << i << " holds " << static_cast<int32_t>(value);
            return fault.str();
        }
    }
    return {};
}
