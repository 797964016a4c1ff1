#include "layout/TableColumnWords.h"

#include "document/KorvelDoc.h"
#include "properties/Properties.h"
#include "text/KnotTypes.h"
#include "text/LineSegments.h"
#include "text/LiveRanges.h"
#include "text/TableRows.h"
#include "text/TextStore.h"
#include "Typesetter.h"
#include "layout/Tables.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// More measured tables than a document shows at once; past it the cache
// starts again.
constexpr size_t kMostCachedTables = 256;

// The shown text of one cell with the look of each of its runs.
struct CellText {
    QString text;
    QList<TypesetFormat> formats;
};

void appendRun(KorvelDoc* doc, CellText& cell, uint32_t start, uint32_t limit) {
    for (uint32_t cp = start; cp < limit;) {
        DocRange run;
        PropertyRecord chr;
        FetchCharProps(doc, cp, &run, &chr);
        const uint32_t end = std::clamp(run.limit, cp + 1, limit);
        QString units = RawTextString(doc, cp, end).value_or(QString());
        // Markers show nothing; breaks inside a cell end a word as a space does.
        units.remove(QChar(kMarker0)).remove(QChar(kMarker1));
        for (QChar& unit : units)
            if (unit.unicode() < 0x20)
                unit = u' ';
        if (!units.isEmpty()) {
            TypesetFormat format = CharPropertyFormat(chr);
            format.start = int(cell.text.size());
            format.length = int(units.size());
            cell.formats.push_back(format);
            cell.text += units;
        }
        cp = end;
    }
}

CellText shownText(KorvelDoc* doc, const DocRange& range) {
    CellText cell;
    FetchVisibleText(range, CurrentPane(doc), [&](DocRange& piece, Pane*, const KnotRecord* knot) {
        // A reference shows a title that goes on in rows of its own.
        if (!knot || knot->entry.type != kVariableKnot)
            appendRun(doc, cell, piece.start, piece.limit);
        return true;
    });
    return cell;
}

// The widest piece of the cell that a line may not break inside, trailing
// white space left out.
float longestWord(const CellText& cell) {
    if (cell.text.isEmpty())
        return 0;
    const Typesetter setter(cell.text, cell.formats);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, cell.text);
    float widest = 0;
    int start = 0;
    while (start < cell.text.size()) {
        breaks.setPosition(start);
        int limit = int(breaks.toNextBoundary());
        if (limit <= start)
            limit = int(cell.text.size());
        int shown = limit;
        while (shown > start && cell.text.at(shown - 1).isSpace())
            --shown;
        if (shown > start) {
            const std::unique_ptr<TypesetLine> line = setter.createLine(start, limit - start);
            widest = std::max(widest, float(line->offsetForStringIndex(shown - start)));
        }
        start = limit;
    }
    return widest;
}

// What the widths depend on: the table's text and the look of its runs.
size_t tableKey(KorvelDoc* doc, const DocRange& range) {
    size_t key = qHash(RawTextString(doc, range.start, range.limit).value_or(QString()));
    for (uint32_t cp = range.start; cp < range.limit;) {
        DocRange run;
        PropertyRecord chr;
        FetchCharProps(doc, cp, &run, &chr);
        key = qHashMulti(key, cp, qHashBits(&chr.body.chr, sizeof(chr.body.chr)));
        cp = std::max(run.limit, cp + 1);
    }
    return key;
}

struct CachedTable {
    size_t key = 0;
    std::vector<float> widths;
};

std::unordered_map<const void*, std::unordered_map<uint32_t, CachedTable>>& cache() {
    static std::unordered_map<const void*, std::unordered_map<uint32_t, CachedTable>> tables;
    return tables;
}

size_t cachedCount() {
    size_t count = 0;
    for (const auto& [doc, tables] : cache())
        count += tables.size();
    return count;
}

} // namespace

bool LongestColumnWords(const KnotRecord& table, std::span<float> widths) {
    KorvelDoc* doc = table.range.doc;
    if (!doc || !KnotFound(table) || table.range.limit <= table.range.start + 2)
        return false;
    CachedTable* entry = nullptr;
    size_t key = 0;
    if (OnEngineThread()) {
        key = tableKey(doc, table.range);
        if (cachedCount() >= kMostCachedTables)
            cache().clear();
        entry = &cache()[doc][table.range.start];
        if (entry->key == key && entry->widths.size() == widths.size()) {
            std::copy(entry->widths.begin(), entry->widths.end(), widths.begin());
            return true;
        }
    }
    std::fill(widths.begin(), widths.end(), 0.0f);
    TableRows rows(table.range);
    for (KnotRecord row; rows.next(&row);) {
        const uint32_t count = row.markerCount > 1 ? row.markerCount - 1 : 0;
        for (uint32_t column = 0; column < count && column < widths.size(); ++column) {
            DocRange range;
            if (IndexAndRangeForCell(&table, row, -1, int32_t(column), &range) >= 0)
                widths[column] = std::max(widths[column], longestWord(shownText(doc, range)));
        }
    }
    // A walk that stopped short of the closing marker met no row where one
    // should start.
    if (rows.cp() + 1 < table.range.limit)
        return false;
    if (entry)
        *entry = {key, std::vector<float>(widths.begin(), widths.end())};
    return true;
}

void ResetTableColumnWords() {
    cache().clear();
}
