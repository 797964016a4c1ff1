// Plain-text extraction: the text a reader sees in a range of a document,
// as one string. Hidden text is left out, variables give their current
// value, links their shown text, paragraph ends become line feeds, and a
// table whose cells each hold one paragraph comes out one line per row with
// the cells separated by tabs. The copy, the speech and the find text of the
// help window, and the rich exports, all read a selection through it.
#pragma once

#include "EngineTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

// The visible text of the range; with `withAffixes`, each paragraph's
// prefix (when the range starts at the paragraph's first cp) and suffix
// (before its line feed). A paragraph's line feed is added only when the
// range holds the paragraph's end. Nullopt when nothing visible is there.
std::optional<QString> ExtractPlainText(const DocRange& range, bool withAffixes);

// Whether every cell of the table knot at `table` holds a single paragraph.
bool IsTabbedTable(const DocRange& table);

// The begin cp of the first table at or after cp; totalLength when none.
uint32_t NextTableCp(KorvelDoc* doc, uint32_t cp);
