// Attributed-string export: a range of an engine document as a rich-text
// QTextDocument built with QTextCursor, for the HTML flavour of a copy and
// the dictionary look-up. Each character run keeps its font, colours,
// underline, strike-through, outline, kerning, baseline shift and link; each
// paragraph its alignment, indents, spacing, line height and tab stops; list
// paragraphs join QTextLists (style, prefix and suffix from the list's
// markers) and tables become QTextTables with their column widths, cell
// colours and padding. Qt's rich text has no double or thick underline, no
// text shadow, no row heights and no list markers that repeat the enclosing
// levels': double and thick underlines become single ones, the rest is left
// out. A link keeps the text the reader sees, with its target as the anchor.
//
// The engine's baseline shift is kept as the number the engine computes
// (max(1, |sub| / 3) of its EMU value, positive for a raise): its sign picks
// QTextCharFormat::AlignSuperScript or AlignSubScript, and the number itself
// is stored with setBaselineOffset, so it is not Qt's percentage of the
// font height.
#pragma once

#include "EngineTypes.h"

#include <QColor>
#include <QTextDocument>

#include <memory>
#include <optional>

// The document's page attributes, in points.
struct ExportDocumentAttributes {
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double defaultTabInterval = 0;
    std::optional<QColor> background;
};

// The range as a rich-text document (never null; empty for an empty range).
// With `plainParagraphs` paragraphs lose their alignment, indents, spacing
// and line height. `attributes` (may be null) gets the page attributes.
// Fonts are scaled by `fontScale` when it is not 1.
std::unique_ptr<QTextDocument> ExportAttributedText(const DocRange& range, bool plainParagraphs,
                                                    ExportDocumentAttributes* attributes,
                                                    double fontScale);
