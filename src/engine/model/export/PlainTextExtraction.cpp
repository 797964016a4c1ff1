#include "export/PlainTextExtraction.h"

#include "text/Bookmarks.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/TableRows.h"
#include "text/TextStore.h"

#include <algorithm>

namespace {

struct ExtractContext {
    QString result;
    // Begin cp of the next table not dealt with yet; totalLength when none.
    uint32_t nextTableCp = 0;
    // The end of the walk in progress: a paragraph closed by a knot marker
    // (a table cell) ends its line only when the marker lies before it.
    uint32_t walkLimit = 0;
    bool withAffixes = false;
};

void appendAffix(QString* out, const AffixText& affix) {
    const uint16_t count = std::min<uint16_t>(affix.count, 4);
    out->append(QStringView(affix.units, count));
}

bool appendExtract(DocRange& piece, Pane* pane, const KnotRecord* knot, ExtractContext* state);

void walk(const DocRange& range, Pane* pane, ExtractContext* state) {
    const uint32_t outerLimit = state->walkLimit;
    state->walkLimit = range.limit;
    FetchVisibleText(range, pane, [&](DocRange& piece, Pane* p, const KnotRecord* k) {
        return appendExtract(piece, p, k, state);
    });
    state->walkLimit = outerLimit;
}

// One line per row: each cell's text, a tab between cells, the row's line
// feed after its last cell.
void appendTabbedTable(const DocRange& table, Pane* pane, ExtractContext* state) {
    KorvelDoc* doc = table.doc;
    TableRows rows(table);
    for (KnotRecord row; rows.next(&row);) {
        if (row.markerCount < 2)
            return;
        for (uint32_t i = 0; i + 1 < row.markerCount; ++i) {
            const uint32_t first = row.markers[i] + 1;
            const uint32_t close = row.markers[i + 1];
            walk({doc, first, close}, pane, state);
            if (i + 2 < row.markerCount) {
                state->result += u'\t';
            } else {
                PropertyRecord record{};
                FetchParaProps(doc, pane, first, nullptr, &record);
                if (state->withAffixes)
                    appendAffix(&state->result, record.body.para.suffix);
                state->result += u'\n';
            }
        }
    }
}

// Step 1 of a piece: a table the walk has just entered. Answers true when
// the whole table was extracted here and the piece now ends after it.
bool takeTable(DocRange& piece, Pane* pane, ExtractContext* state) {
    KorvelDoc* doc = piece.doc;
    DocRange table;
    const bool inTable = CpIsWithinKnot(doc, piece.start, kTableKnot, &table);
    const uint32_t following = NextTableCp(doc, inTable ? table.limit : piece.start);
    if (inTable && IsTabbedTable(table)) {
        state->nextTableCp = kNone;
        appendTabbedTable(table, pane, state);
        state->nextTableCp = following;
        piece.limit = std::max(piece.limit, table.limit);
        return true;
    }
    state->nextTableCp = following;
    return false;
}

void appendKnot(DocRange& piece, Pane* pane, const KnotRecord& knot, ExtractContext* state) {
    KorvelDoc* doc = piece.doc;
    switch (knot.entry.type) {
    case kVariableKnot: {
        const KnotEntry& entry = KnotEntryAt(doc, knot.tableIndex);
        state->result += VariableString(doc, pane, knot.range.start, uint32_t(entry.a), entry.c,
                                        uint32_t(entry.b));
        return;
    }
    case kLinkKnot:
        if (knot.markerCount >= 3) {
            const uint32_t shownStart = knot.markers[1] + 1;
            const uint32_t shownLimit = knot.markers[knot.markerCount - 1];
            state->result += RawTextString(doc, shownStart, shownLimit).value_or(QString());
        }
        break;
    default:
        break;
    }
    piece.limit = std::max(piece.limit, knot.range.limit);
}

void appendText(const DocRange& piece, Pane* pane, ExtractContext* state) {
    KorvelDoc* doc = piece.doc;
    for (uint32_t cp = piece.start; cp < piece.limit;) {
        DocRange para;
        PropertyRecord record{};
        FetchParaProps(doc, pane, cp, &para, &record);
        if (para.limit <= cp)
            return;
        const uint32_t lastCp = para.limit - 1;
        const uint32_t textEnd = std::min(piece.limit, lastCp);
        if (state->withAffixes && cp == para.start)
            appendAffix(&state->result, record.body.para.prefix);
        if (textEnd > cp)
            state->result += RawTextString(doc, cp, textEnd).value_or(QString());
        // A paragraph closed by a marker (a table cell) never has its mark
        // inside a visible piece; its end counts when the walk goes past it.
        const bool endsHere =
            lastCp < piece.limit ||
            (lastCp == piece.limit && UnitAt(doc, lastCp) < 0x0002 && lastCp < state->walkLimit);
        if (endsHere) {
            if (state->withAffixes)
                appendAffix(&state->result, record.body.para.suffix);
            state->result += u'\n';
        }
        cp = para.limit;
    }
}

bool appendExtract(DocRange& piece, Pane* pane, const KnotRecord* knot, ExtractContext* state) {
    if (state->nextTableCp < piece.start && takeTable(piece, pane, state))
        return true;
    if (knot)
        appendKnot(piece, pane, *knot, state);
    else
        appendText(piece, pane, state);
    return true;
}

} // namespace

std::optional<QString> ExtractPlainText(const DocRange& range, bool withAffixes) {
    KorvelDoc* doc = range.doc;
    if (!doc || range.limit <= range.start)
        return std::nullopt;
    ExtractContext state;
    state.nextTableCp = NextTableCp(doc, range.start);
    state.withAffixes = withAffixes;
    walk(range, CurrentPane(doc), &state);
    if (state.result.isEmpty())
        return std::nullopt;
    return state.result;
}

bool IsTabbedTable(const DocRange& table) {
    KorvelDoc* doc = table.doc;
    if (!doc || table.limit < table.start + 2)
        return false;
    TableRows rows(table);
    bool walked = false;
    for (KnotRecord row; rows.next(&row); walked = true) {
        if (row.markerCount < 2)
            return false;
        for (uint32_t i = 0; i + 1 < row.markerCount; ++i) {
            DocRange para;
            FetchParaProps(doc, nullptr, row.markers[i] + 1, &para, nullptr);
            if (para.limit - 1 < row.markers[i + 1])
                return false;
        }
    }
    // Tabbed only when its rows fill the table up to its closing marker.
    return walked && rows.cp() == table.limit - 1;
}

uint32_t NextTableCp(KorvelDoc* doc, uint32_t cp) {
    const MKArrayCP& starts = *doc->tableStarts;
    const uint64_t index = FirstIndexAtOrAfter(starts, cp);
    return index < starts.count() ? static_cast<uint32_t>(starts.cpAtIndex(index))
                                  : static_cast<uint32_t>(doc->totalLength);
}
