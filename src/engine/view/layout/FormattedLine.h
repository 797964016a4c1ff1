// The record of one laid-out line of a pane: the cps it covers, where it
// sits, how high it is, why it ended and, when asked for, the runs that
// drawing paints and hit testing measures. One caller-owned record is reused
// for many consecutive lines.
#pragma once

#include "Kolor.h"
#include "text/LineSegments.h"
#include "layout/BorderEdges.h"

#include <cstdint>
#include <memory>
#include <vector>

class MKArrayCP;
struct KorvelDoc;
struct Pane;

// FormatFlags.
inline constexpr uint32_t kFormatMeasurePass = 1;
inline constexpr uint32_t kFormatKeepRuns = 2;
inline constexpr uint32_t kFormatPlainRuns = 4;
inline constexpr uint32_t kFormatSmallPane = 8;
inline constexpr uint32_t kFormatIgnoreMultiple = 0x10;
inline constexpr uint32_t kFormatNoSelection = 0x20;
inline constexpr uint32_t kFormatTableCell = 0x40;

// Flow positions a line may use.
inline constexpr uint32_t kMaxLineSequence = 512;
// Hot spots a line records.
inline constexpr uint32_t kMaxHotSpots = 25;
// Room kept after a paragraph-ending line for its mark.
inline constexpr float kEndMarkWidth = 12.0f;

enum LineEndKind : uint32_t {
    kLineEndOpen = 0,
    kLineEndFull = 1,
    kLineEndRunLimit = 2,
    kLineEndTableRow = 4,
    kLineEndDocumentEnd = 6,
    kLineEndParagraphEnd = 7,
    kLineEndLineSeparator = 8,
    kLineEndFormFeed = 9,
    kLineEndVerticalTab = 10,
};

// Whether a line of this end kind ends with a paragraph mark.
constexpr bool LineEndsWithMark(uint32_t endKind) {
    return endKind >= kLineEndDocumentEnd && endKind <= kLineEndVerticalTab;
}

enum LineObjectKind : uint32_t {
    kLineObjectNone = 0,
    kLineObjectDivider = 2,
    kLineObjectTableRow = 3,
};

enum HotSpotKind : uint32_t {
    kHotSpotBookmark = 0,
    kHotSpotCheckbox = 1,
    kHotSpotDivider = 2,
    kHotSpotLink = 4,
    kHotSpotListEntry = 5,
    kHotSpotNote = 6,
    kHotSpotPicture = 8,
    kHotSpotContents = 9,
    kHotSpotContentsEntry = 10,
    kHotSpotVariable = 11,
};

struct HotSpot {
    int32_t cp; // the knot's first cp
    uint32_t kind;
};

enum LineRunKind : uint32_t {
    kRunBackground = 0,
    kRunBarTab = 1,
    kRunCheckbox = 2,
    kRunDecoration = 3,
    kRunFindMark = 4,
    kRunMark = 5,
    kRunTextSegment = 6,
    kRunPicture = 7,
    kRunSelection = 8,
    kRunTab = 9,
    kRunTag = 10,
};
inline constexpr uint32_t kLineRunKindCount = 11;

// The order in which runs are drawn: backgrounds, find marks, selection, the
// flow runs, then bar tabs, decorations and marks.
inline constexpr uint32_t kLineRunClasses[kLineRunKindCount] = {0, 4, 3, 4, 1, 4, 3, 3, 2, 3, 3};
// A kind the line does not make is drawn last.
constexpr uint32_t LineRunClass(uint32_t kind) {
    return kind < kLineRunKindCount ? kLineRunClasses[kind] : 4;
}

enum MarkClass : uint8_t {
    kMarkSingleKnot = 1,
    kMarkKnotBegin = 2,
    kMarkKnotEnd = 3,
    kMarkKnotMiddle = 4,
    kMarkCharacter = 5,
    kMarkVariableText = 6,
};

// Underline kinds as the line uses them; the formatter adds the mark-range
// and no-link kinds.
enum LineUnderline : uint32_t {
    kUnderlineNone = 0,
    kUnderlineSingle = 1,
    kUnderlineWord = 2,
    kUnderlineDouble = 3,
    kUnderlineDotted = 4,
    kUnderlineDashed = 5,
    kUnderlineThick = 6,
    kUnderlineMarkRange = 8,
    kUnderlineNoLink = 10,
};

// The background of text with the character flag `marked`.
inline constexpr Kolor kMarkedFillKolor = 0x64F6EDE5;
inline constexpr Kolor kMarkedFrameKolor = 0x64E7C5AD;

// One run of a line. The payload fields a kind does not use stay zero.
struct LineRun {
    uint32_t kind = kRunBackground;
    uint32_t sequence = 0;
    int32_t firstCp = 0; // -1 for prefix and list-marker text and for bar tabs
    int32_t limitCp = 0;
    float x = 0; // from the line's leftX; bar tabs from the text area's left edge
    float width = 0;

    // background: fill and frame (kNoKolor for none).
    Kolor fill = kNoKolor;
    Kolor frame = kNoKolor;
    // checkbox: checked; picture: inside the pane's plain selection.
    uint8_t checked = 0;
    uint8_t selected = 0;
    // decoration and text segment: underline kind; decoration: strike-through.
    uint32_t underline = kUnderlineNone;
    uint8_t strike = 0;
    // mark: its class and code (the character for class 5, else the knot type).
    uint8_t markClass = 0;
    uint16_t markCode = 0;
    // text segment: its typeset line, pieces and measures (a variable's or
    // link's display text is one piece covering one cp). The segment is
    // shared so that copying a run while the run list is sorted never
    // releases it. Prefix marks list-marker and paragraph-prefix text.
    std::shared_ptr<LineSegment> segment;
    uint8_t shadow = 0;
    uint8_t prefix = 0;
    // picture and tag: the knot's table index and height; picture: the
    // left plus right border thickness, included in width.
    uint32_t knotIndex = 0;
    float height = 0;
    float borderWidth = 0;
    // tab: the tab word of the stop used (0 for a default stop).
    uint32_t tabWord = 0;
    // selection: a band `height` high this far below the line's top (a
    // height of 0 takes the whole line).
    float top = 0;
};

struct FormattedLine {
    KorvelDoc* document = nullptr;
    Pane* pane = nullptr;
    MKArrayCP* listCache = nullptr;
    uint32_t flags = 0;
    uint32_t sequenceCount = 0;
    int32_t firstCp = 0;
    int32_t nextCp = 0;
    int32_t paneStart = 0;
    int32_t paneLimit = 0;
    int32_t scanStart = 0;
    int32_t scanLimit = 0;
    int32_t rowCp = 0;
    int32_t width = 0; // EMU
    float leftX = 0;
    float rightX = 0;
    float extent = 0;
    float naturalRightX = 0;
    float height = 0;
    float spaceAbove = 0;
    float spaceBelow = 0;
    float baseline = 0;
    float indentX = 0;
    float rightEdge = 0;
    uint32_t endKind = kLineEndOpen;
    uint32_t objectKind = kLineObjectNone;
    int32_t lookAhead = 0;
    uint8_t hasBorder = 0;
    uint8_t plainPane = 0;
    uint8_t pageFlags = 0;
    uint8_t overflow = 0;
    uint8_t endsAtKnotEnd = 0;
    uint8_t darkAdjust = 0;
    uint8_t darkInvert = 0;
    std::vector<LineRun> runs;
    float endMarkWidth = 0;
    uint32_t hotSpotCount = 0;
    HotSpot hotSpots[kMaxHotSpots] = {};
    BorderEdges borderEdges = {};
    Kolor groundColor = 0;
    // A field's or link's shown text too long for the line ends on the
    // line's own row, its first rows standing above it: its cp (-1 for
    // none), the count of rows above, the top of the first one below the
    // line's top, the distance from row to row, the widest of those rows'
    // width and their left edge from leftX.
    int32_t wrapCp = -1;
    uint32_t wrapRows = 0;
    float wrapTop = 0;
    float wrapPitch = 0;
    float wrapWidth = 0;
    float wrapX = 0;
};

// The text-segment run whose rows stand above the line's own row, if any.
const LineRun* WrappedRun(const FormattedLine& line);

// Clears every field, keeps the document, pane and flags (adding smallPane
// for a pane type below 2) and takes the document's list number cache.
// Answers whether the run list could be made.
bool InitFormatLine(KorvelDoc* document, Pane* pane, FormattedLine* line, uint32_t flags);
// Empties the run list, releasing every text segment, and keeps its memory.
void ReleaseLineRuns(FormattedLine* line);
// The drawing order: whether a must come after b (a higher drawing class, or
// the same class made later in the flow).
bool CompareLineRuns(const LineRun& a, const LineRun& b);
// Sorts the runs into drawing order; runs that compare equal keep their order.
void SortLineRuns(FormattedLine* line);
// Puts a finished line's runs into drawing order and places them: runs past
// the line's end go; adjoining backgrounds and decorations that look the same
// merge and lose the white space at their end; flow runs follow each other
// from x 0; tabs become relative to `leftXBeforeAlignment`; marks sit on
// their cps, the paragraph mark at `penX` (the pen's final x) with its width.
void OrderLineRuns(FormattedLine* line, float leftXBeforeAlignment, float penX);
// The x of cp relative to leftX, found through the flow runs (checkbox, text
// segment, picture, tab and tag); `rightOut` (may be null) gets the x of its
// right edge. A line without runs answers 0, with a right edge of the mark's
// width when the line ends a paragraph. Text-segment pieces past the fitted
// text are dropped on the way.
float LineXFromCpCore(FormattedLine* line, int32_t cp, float* rightOut);
