// A pane's cache of laid-out lines: the line width, filling the cache from
// the top cp down to the view's bottom, line starts, the line heights of one
// paragraph and keeping the top cp on a line start (trashing the cache is
// TrashDraft, noting the position NoteNewScrollPosition, in the model). The cache
// keeps only each line's first cp and rectangle; lines are formatted again
// whenever they are drawn or measured.
#pragma once

#include "document/LineCacheEntry.h"

#include <QRectF>

#include <cstdint>
#include <memory>

class MKArrayCP;
class QPainter;
struct FormattedLine;
struct KorvelDoc;
struct Pane;

// Lines are never narrower than this, so an empty line can still be hit.
float MinimumLineWidth();
// The pane's scale, 1 when it has none.
float PaneScale(const Pane* pane);
// How far below the view's top the first line starts: the help inset at
// the pane's scale for help documents (or every document when the switch
// block asks), else 0.
float TopInset(const KorvelDoc* doc, const Pane* pane);
// The left edge of every line in view units: the side margin at the pane's
// scale, from the view's left, less the horizontal scroll position.
double LineLeftEdge(const Pane* pane);
// The view's bounds, empty for a pane without a view.
QRectF PaneBounds(const Pane* pane);
// The cache entry at `index` (the last one for an index past the count).
LineCacheEntry* CacheEntryAt(const Pane* pane, uint64_t index);
// An entry's rectangle.
QRectF CacheEntryRect(const LineCacheEntry& entry);

// The line width in EMU (the current pane when pane is null): the view's
// width less both side margins when the document wraps to the window, else
// the paper width less the document's margins. Never negative.
int32_t DraftWidth(KorvelDoc* doc, Pane* pane);

// Formats and caches the lines from *cpInOut while they start above
// `bottom`, the first one just below `above`'s rectangle. With `fillAbove`
// and a non-empty cache the lines go in before the cached ones, up to the
// first cached cp; otherwise after them, up to the pane's limit. Lines whose
// top lies above the clip's bottom are drawn at once when a painter is
// given (the line record then keeps its runs). The reached cp is written
// back; the answer is the index after the last new line. When the new lines
// reach the bottom, the cache ends after them.
uint64_t DrawNewLines(KorvelDoc* doc, Pane* pane, FormattedLine* line, int32_t* cpInOut,
                      const LineCacheEntry& above, bool fillAbove, QRectF clip, double bottom,
                      QPainter* painter);
// Empties the cache and fills it from the top cp to the view's bottom;
// countOut (may be null) gets the number of lines. False only when no line
// record can be set up.
bool CalculateLines(KorvelDoc* doc, Pane* pane, uint32_t* countOut);

enum DraftLineMode : int {
    kLineFirstCp = 0, // the first cp of the line holding cp
    kNextLineCp = 1,  // the first cp of the following line
    kLineEndCp = 2,   // where the caret stands at the line's end
};
// A line position of the line holding cp (moved forward to a visible cp); -1 on failure.
int32_t DraftLineStart(KorvelDoc* doc, Pane* pane, int32_t cp, int mode);

// Formats every line of the paragraph (or table row) at cp, ending at its
// limit or at `limit`, whichever comes first, into `heights` (made on first
// use, emptied on reuse): one float height per line start, the final
// position the cp after the last line. totalOut (may be null) gets the sum.
// Answers the paragraph's first cp, -1 on failure. `line` is set up by the
// caller.
int32_t GetParaLineHeights(KorvelDoc* doc, Pane* pane, int32_t cp, int32_t limit,
                           FormattedLine* line, float* totalOut,
                           std::unique_ptr<MKArrayCP>& heights);

// Keeps the top cp on a line start inside [start, limit). Answers whether
// it moved it (the partial offset then goes to 0; with `update` the first
// cache entry is keyed to the new top cp).
bool ShouldSetNewFirstCp(KorvelDoc* doc, Pane* pane, int32_t start, int32_t limit, bool update);
