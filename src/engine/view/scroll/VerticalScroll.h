// Vertical scrolling of a pane: by lines, by pages or to the line holding a
// cp, with lines taller than the view scrolled in font-sized steps through
// the pane's partial offset, and the repair of the line cache afterwards
// that redraws only what moved.
#pragma once

#include <cstdint>

struct FormattedLine;
struct KorvelDoc;
struct Pane;

enum ScrollUnit : int {
    kScrollByLine = 0, // amount's sign gives the direction, one line a call
    kScrollByPage = 1, // amount's sign gives the direction
    kScrollToCp = 2,   // the line holding cp `amount` becomes the top line
};
void ScrollVertDraft(KorvelDoc* doc, Pane* pane, int32_t amount, int unit);

// Brings the line cache back in line with the top cp and partial offset,
// asking the view to redraw only the lines that moved or changed.
void PostScrollCheck(KorvelDoc* doc, Pane* pane);

// Sets up `line` (keeping runs) for a backward scroll; the top cp of the
// cache goes to topOut, and lookBackOut gets the cp where measuring the
// lines above must start (one before the top when the top line opens a
// paragraph, row or table that is not the pane's first). False when the
// line record cannot be set up. Either out may be null.
bool SetupBackwardScroll(KorvelDoc* doc, Pane* pane, FormattedLine* line, int32_t* lookBackOut,
                         int32_t* topOut);
// The step by which a line at cp of `lineHeight` points scrolls, the height
// of a line of its font; 0 when the line is not tall (below 56 points, or
// less than two steps once its paragraph's extra spacing is taken away).
float TallLinePartialScroll(KorvelDoc* doc, Pane* pane, int32_t cp, float lineHeight);
// Shifts a tall top line up by one step while more than a step of it stays
// in view; answers whether it did.
bool IsTallFirstLine(KorvelDoc* doc, Pane* pane);
// Where a pane stands: its top line and how far that line is scrolled up.
struct PaneScrollPosition {
    int32_t topCp = 0;
    float partialOffset = 0;
};
// The position that puts the pane's last line at the view's bottom: the top
// line is the one that line's bottom reaches up to, shifted up by what of it
// lies above the view, whatever the heights of the lines (pictures, table
// rows). The pane's start when all of it fits. False on failure.
bool LastPagePosition(KorvelDoc* doc, Pane* pane, PaneScrollPosition* out);
// Whether the line cache holds the pane's last line and that line ends at
// or above the view's bottom: nothing lies further on to scroll to.
bool PaneEndIsInView(KorvelDoc* doc, Pane* pane);

// The first cp of the line that, as the new top line, puts `target` points
// of lines above the old top `limit` (measuring back from cp). With usedOut
// the answer is a line and usedOut gets the height it puts in view (at least
// one line is gained); without it the answer is a paragraph start. The
// pane's start when the walk reaches it; -1 on failure.
int32_t PrecedingPageCpCore(KorvelDoc* doc, Pane* pane, int32_t cp, int32_t limit,
                            FormattedLine* line, float* usedOut, float target);
