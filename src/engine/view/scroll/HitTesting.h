// Hit testing and caret geometry over a pane's line cache: the cp under a
// point, the x and width of cps in their line, the rectangle of the
// character at a cp, and whether a cp's line is in view (scrolling it into
// view when asked). The functions work on a Locator that the caller starts
// and they fill.
#pragma once

#include "EngineTypes.h"

#include <QRectF>

#include <cstdint>

class MKArrayCP;
struct FormattedLine;
struct KnotRecord;
struct KorvelDoc;
struct Pane;

struct Locator {
    KorvelDoc* doc = nullptr;
    Pane* pane = nullptr;
    int32_t cp = -1;
    uint32_t line = kNone;     // index into the pane's line cache
    int32_t columnEdge = -1;   // in a table row: the cell whose right border is under the point
    int32_t headerColumn = -1; // in a table's first row: the cell under the point
    float baseline = 0;
    uint32_t kind = 0;
    // The located cp ends its line: the caret stays at this line's end.
    uint8_t atLineEnd = 0;
    // Locate the character under the point rather than the nearest caret position.
    uint8_t characterHit = 0;
    uint8_t onListCheckbox = 0;
    uint8_t onListMark = 0;
};

enum LocatorKind : uint32_t {
    kLocatedOutside = 0,
    kLocatedOnLine = 1,
    kLocatedLeftOfLine = 3,
    kLocatedRightOfLine = 4,
    kLocatedAboveFirstLine = 5,
    kLocatedBelowText = 6,
    kLocatedBetweenLines = 10,
};

// Options of LocatePointInDoc.
inline constexpr uint32_t kLocateAnyway = 1; // clamp to the nearest line and position
inline constexpr uint32_t kLocateCp = 4;     // work out the cp, not only the line's first cp

// Locates view point (x, y) in the pane: fills cp, line, kind and the flags.
// Answers true only for a point on a line.
bool LocatePointInDoc(Locator* locator, uint32_t options, double x, double y);
// The cp at (x, y) relative to the rectangle of cached line `line`; -1 for
// a strict point off the line or when no line record can be set up.
int32_t CpFromLineX(Locator* locator, MKArrayCP& cache, bool strict, double x, double y);
// The cp at x (relative to the line's left edge) in a formatted line with
// runs; y, from the line's top, tells the rows of a field's text that stand
// above the line's own row from that row (below 0: the line's own row).
void LocateCpInLine(Locator* locator, FormattedLine* line, double x, double y = -1);
// Moves the rectangle's x by the offset of the locator's cp in its line and
// makes its width that of [cp, limit); answers the new x.
double XAndWidthForCp(Locator* locator, int32_t limit, QRectF* rect);
// The x of cp in a formatted line plus `offset`; widthOut gets the width of [cp, limit).
double XAndWidthForCpOnLine(FormattedLine* line, int32_t cp, int32_t limit, double* widthOut,
                            double offset);
// The rectangle of the character at the locator's cp; with clip, whether
// it meets the text area of the view.
bool GetRectContainingCp(Locator* locator, QRectF* rect, bool clip);
// Whether the line of the locator's cp is in view (rect, may be null, gets
// the line's rectangle); with scroll, scrolls it into view and answers true.
bool IsLocationVisible(Locator* locator, QRectF* rect, bool scroll);
// Whether view point p lies on what the locator's cp shows, taken through
// the end of `knot` when it holds the cp: a link, picture or tag is hit as
// a whole at its first cp.
bool PointOnKnotCp(Locator* locator, const KnotRecord& knot, QPointF p);
