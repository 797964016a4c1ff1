// Texts that stand for a knot: a link's display text and a variable's value
// go on the line as one piece of one position; a piece longer than the line
// ends on the line's row, its first rows standing above it, each as high as
// the line, so that the text after it goes on from its last row.
#include "layout/LineFormatter.h"

#include "layout/LineHeights.h"
#include "layout/TextCase.h"
#include "text/Bookmarks.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/TextStore.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr uint32_t kMaxPieceUnits = 255;

} // namespace

// A link shows its display text, or its target when that is empty, as
// one piece: it moves whole to the next line, where a text longer than
// the line breaks into rows that end on the line's row.
void LineFormatter::linkText(const KnotRecord& knot) {
    const int32_t first = int32_t(knot.range.start);
    finishSegment();
    if (m_line->endKind != kLineEndOpen || m_cp < first) {
        return;
    }
    QString text;
    if (knot.markerCount >= 3) {
        text = RawTextString(m_doc, knot.markers[1] + 1, knot.markers[2]).value_or(QString());
        if (text.isEmpty()) {
            text = RawTextString(m_doc, knot.markers[0] + 1, knot.markers[1]).value_or(QString());
        }
    }
    text.truncate(int(kMaxPieceUnits));
    std::array<char16_t, kMaxPieceUnits> units{};
    const auto count = uint32_t(text.size());
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, units.begin());
    if (chr().caps != kCaseAsTyped) {
        EnforceCase(units.data(), count, chr().caps, true);
    }
    if (count == 0) {
        m_cp = int32_t(knot.range.limit);
        return;
    }
    AddRunToLineSegment(currentSegment(m_sequence, m_cp), units.data(), count, m_cp, m_cp + 1,
                        m_chr);
    m_sequence += count;
    m_cp = int32_t(knot.range.limit);
    finishSegment();
}

void LineFormatter::variable(const KnotRecord& knot) {
    VariableText text{};
    GetVariableUstring(knot, m_pane, &text);
    const uint32_t count = std::min<uint32_t>(text[0], kMaxVariableUnits);
    if (chr().caps != kCaseAsTyped) {
        EnforceCase(text.data() + 1, count, chr().caps, true);
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotVariable);
    if (count > 0) {
        AddRunToLineSegment(currentSegment(m_sequence, m_cp), text.data() + 1, count, m_cp,
                            m_cp + 1, m_chr);
    }
    if (m_options.showMarks) {
        addMark(kMarkVariableText, kVariableKnot, m_cp);
    }
    ++m_cp;
    m_sequence += count;
}

// Rows of a field's or link's text before its last take the line's own
// height each, above the line's row, from the line's left before
// alignment: the line grows by them and its baseline moves down.
void LineFormatter::placeRows(const LineExtent& extent, float leftXBeforeAlignment) {
    FormattedLine& line = *m_line;
    const LineRun* wrapped = nullptr;
    for (const LineRun& run : line.runs) {
        if (run.kind == kRunTextSegment && run.segment && !run.segment->rows.empty()) {
            wrapped = &run;
        }
    }
    if (!wrapped || !wrapped->segment->pieces || wrapped->segment->pieces->empty()) {
        return;
    }
    const LineSegment& segment = *wrapped->segment;
    // The piece that went on in rows holds the start of the line's own row;
    // text after it may follow in the segment.
    const std::vector<LineSegmentPiece>& pieces = *segment.pieces;
    const auto piece =
        std::find_if(pieces.rbegin(), pieces.rend(), [&segment](const LineSegmentPiece& p) {
            return p.index <= segment.lineStart;
        });
    line.wrapCp = piece != pieces.rend() ? piece->firstCp : pieces.front().firstCp;
    line.wrapRows = uint32_t(segment.rows.size());
    line.wrapPitch = extent.extraAbove + extent.ascent + extent.descent;
    line.wrapTop = line.baseline - extent.ascent - extent.extraAbove;
    line.wrapWidth = LineSegmentRowsWidth(segment);
    line.wrapX = leftXBeforeAlignment - line.leftX;
    const float rowsHeight = float(line.wrapRows) * line.wrapPitch;
    line.baseline += rowsHeight;
    line.height += rowsHeight;
}
