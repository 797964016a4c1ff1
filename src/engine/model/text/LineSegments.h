// Line segments: the text of one or more character runs that the line
// formatter typesets into a single line and measures, with the pieces that
// map the segment's text back to cps; and the fonts and text formats that
// character records stand for.
#pragma once

#include "properties/PropertyRecord.h"
#include "Typesetter.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct LineSegmentPiece {
    uint32_t index;  // where the piece starts in the segment's text
    int32_t firstCp; // -1 for prefix text
    int32_t limitCp;
};

// The segment's text with the formats of its runs; it lives until the line
// is made.
struct SegmentString {
    QString text;
    QList<TypesetFormat> formats;
};

struct LineSegment {
    std::optional<SegmentString> string;
    std::unique_ptr<TypesetLine> line;
    std::optional<std::vector<LineSegmentPiece>> pieces;
    int32_t firstCp = -1;
    uint32_t sequence = 0; // 0: the first item of its line
    float ascent = 0;
    float descent = 0;
    float baselineOffset = 0;
    float trailingWhitespace = 0;
    uint32_t fittedLength = 0;
    uint8_t noLeading = 0;
    float width = 0;
    // The room of a whole line. A one-cp piece of many units (a field's or a
    // link's shown text) that does not fit breaks between its words into
    // rows of this width: the last one is the segment's line, the others
    // stand above the line; 0 keeps such a piece whole.
    float rowWidth = 0;
    // Those rows above the line, in order.
    std::vector<std::unique_ptr<TypesetLine>> rows;
    // The index in the segment's text where its line begins: the start of
    // the piece's last row when the piece went on in rows (the text after
    // the piece follows on that row), else 0.
    uint32_t lineStart = 0;
};

// A segment with an empty string and piece list.
std::unique_ptr<LineSegment> NewLineSegment(int32_t firstCp, uint32_t sequence);
// Appends `count` units of text in the look of `chr`, as one piece covering
// [firstCp, limitCp). Nothing for a null segment, no units, or a segment
// without string or pieces.
void AddRunToLineSegment(LineSegment* segment, const char16_t* text, uint32_t count,
                         int32_t firstCp, int32_t limitCp, const PropertyRecord& chr);
// Typesets as much of the segment as fits in `width` points on the line that
// starts at `lineStartCp` and measures it; true when all of it fits. The
// string is released. `outFlag`, when given, is set to 0. With a row width,
// a one-cp piece that breaks is laid out to its end in rows, and fits.
bool EndLineSegment(LineSegment* segment, int32_t lineStartCp, uint8_t* outFlag, float width);
// The widest of a segment's rows, without their trailing white space.
float LineSegmentRowsWidth(const LineSegment& segment);
// Releases the string, the line, the rows and the pieces.
void FreeLineSegment(LineSegment* segment);
// The x of string index `index` in a segment's line.
float PositionOfLineSegmentIndex(const TypesetLine* line, uint32_t index);
// The x of index `index` of the segment's text on its line: 0 for the text
// of rows above the line.
float PositionOfLineSegmentIndex(const LineSegment& segment, uint32_t index);
// A line holding one character in the look of `chr`.
std::unique_ptr<TypesetLine> CreateLineForSingleCharacter(char16_t character,
                                                          const PropertyRecord& chr);

// The font of a character record at its size: its g_fontNames name when
// installed (else the default user font), made bold and italic as asked.
QFont FontForProperties(const PropertyRecord& chr);
// The typesetter format of a character record.
TypesetFormat CharPropertyFormat(const PropertyRecord& chr);
// Underline thickness of the record's font without bold, and the underline
// position below the baseline, in points.
float FontUnderlineMetrics(const PropertyRecord& chr, float* position);
// The style among a family's `styles` that a bold request takes when the
// family has no bold face: the first whose name holds "bold", "black" or
// "demi" (but not "semibold"); with `italic` it must also be an italic one
// to be preferred. Empty when there is none.
QString BoldMemberStyle(const QStringList& styles, bool italic);

// Forgets the colours kept for dark mode and the fonts looked up by name.
void ResetLineSegments();
