// Lines are snapped to device pixels of the pane's zoom and drawn below their
// y, with dashes measured in points.
#include "draw/DecorationDrawing.h"

#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKCharacters.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/TextStore.h"
#include "draw/DrawingPrimitives.h"
#include "layout/FormattedLine.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Colours of the range-marking underlines, indexed in DrawDecorationSpan by the underline kind
// less kUnderlineMarkRange.
constexpr Kolor kMarkRangeKolors[] = {0x640000F0, 0x64F00000, 0x6400F000};

// True for a unit that belongs to a word: a character of type 1 to 3, or a unit 0 or 1 that is not
// inside a picture knot. A word is a maximal run of units for which this holds, since wordSegments
// uses it both to find a word's start and to extend over it.
bool startsWord(KorvelDoc* doc, char16_t unit, uint32_t cp) {
    const int type = TypeOfChar(unit);
    if (type >= 1 && type <= 3) {
        return true;
    }
    return (unit == 0 || unit == 1) && !CpIsWithinKnot(doc, cp, kPictureKnot, nullptr);
}

// One path segment per word of the span inside text segment `text`.
QPainterPath wordSegments(const FormattedLine& line, const LineRun& text, int32_t first,
                          int32_t limit, float left, float y) {
    QPainterPath path;
    const LineSegment& segment = *text.segment;
    if (!segment.line || !segment.pieces || !line.document) {
        return path;
    }
    const auto& pieces = *segment.pieces;
    const uint32_t length = static_cast<uint32_t>(segment.line->stringLength());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const LineSegmentPiece& piece = pieces[i];
        // Pieces with a negative firstCp map no text and are skipped, as are pieces that end at or
        // before the span's first cp.
        if (piece.firstCp < 0 || piece.limitCp <= first) {
            continue;
        }
        const int32_t from = std::max(piece.firstCp, first);
        const int32_t to = std::min(piece.limitCp, limit);
        if (from >= to) {
            continue;
        }
        // The units are fetched once per clipped piece and indexed by cp - from, so `at` is only
        // valid for cps in [from, to).
        const std::optional<QString> units =
            RawTextString(line.document, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
        if (!units) {
            continue;
        }
        // The segment index where this piece's units end: the next piece's start index, or the
        // line's string length for the last piece.
        const uint32_t pieceEnd = i + 1 < pieces.size() ? pieces[i + 1].index : length;
        int32_t cp = from;
        while (cp < to) {
            const auto at = [&](int32_t c) { return units->at(c - from).unicode(); };
            if (!startsWord(line.document, at(cp), static_cast<uint32_t>(cp))) {
                ++cp;
                continue;
            }
            const int32_t wordStart = cp;
            while (cp < to && startsWord(line.document, at(cp), static_cast<uint32_t>(cp))) {
                ++cp;
            }
            const uint32_t startIndex =
                piece.index + static_cast<uint32_t>(wordStart - piece.firstCp);
            // A word that runs to the piece's limit ends at pieceEnd, so it also covers any extra
            // units the piece maps to. For example, with piece index 10, firstCp 100, limitCp 105
            // and the next piece at index 20, a word over cps 102..105 spans indices 12 to 20, but
            // a word over cps 102..104 spans 12 to 14.
            const uint32_t endIndex = cp >= piece.limitCp
                                          ? pieceEnd
                                          : piece.index + static_cast<uint32_t>(cp - piece.firstCp);
            path.moveTo(left + PositionOfLineSegmentIndex(segment, startIndex), y);
            path.lineTo(left + PositionOfLineSegmentIndex(segment, endIndex), y);
        }
    }
    return path;
}

} // namespace

void DrawDecorationSpan(QPainter& painter, const FormattedLine& line, size_t index,
                        const QRectF& lineRect) {
    // The text segment is searched only among runs before `index`, so run 0 can never have one.
    if (index == 0 || index >= line.runs.size() || !line.document) {
        return;
    }
    const LineRun& span = line.runs[index];
    if (span.firstCp >= line.nextCp) {
        return;
    }
    const LineRun* text = nullptr;
    // Walks backward from index - 1 and takes the nearest text-segment run that starts at or
    // before the span's limit.
    for (size_t i = index; i-- > 0;) {
        const LineRun& candidate = line.runs[i];
        if (candidate.kind == kRunTextSegment && candidate.segment &&
            candidate.firstCp <= span.limitCp) {
            text = &candidate;
            break;
        }
    }
    if (!text || span.firstCp > text->limitCp) {
        return;
    }
    DocRange range;
    PropertyRecord chr;
    // Besides the properties, this fills `range` with the property run holding the span's first
    // cp. Word underlines are measured from range.start, not from the span's own start.
    FetchCharProps(line.document, static_cast<uint32_t>(span.firstCp), &range, &chr);
    float position = 0;
    // Returns the underline thickness and writes the underline's offset from the baseline into
    // `position`.
    const float thickness = FontUnderlineMetrics(chr, &position);
    // Falls back to a scale of 1 when there is no pane or its scale is not positive, so snapping
    // and the mark-range lengths (divided by scale) stay finite.
    const float scale = line.pane && line.pane->scale > 0 ? line.pane->scale : 1.0f;
    const float lineX = static_cast<float>(lineRect.x() + line.leftX);
    const float base = static_cast<float>(line.baseline + lineRect.y());
    const float offset = text->segment->baselineOffset;
    const Kolor color = chr.body.chr.color;
    const auto snap = [scale](float y) { return SnapToDevicePixel(y, scale); };
    const float t = thickness;
    const uint32_t kind = span.underline;
    // The strike-through and underline of [x1, x2) on the baseline `b`.
    const auto decorate = [&](float x1, float x2, float b, bool words) {
        if (span.strike) {
            // The strike-through sits a quarter of the segment's ascent above the shifted
            // baseline. For example, with an ascent of 12 it sits 3 points above.
            const float y = snap(b + offset - 0.25f * text->segment->ascent);
            DrawLineCore(painter, color, {}, x1, y, x2, y, thickness);
        }
        if (kind == kUnderlineNone) {
            return;
        }
        const float y = snap(b + position + offset);
        switch (kind) {
        case kUnderlineWord: {
            // Rows of wrapped field text are passed words = false and get a plain solid line.
            if (!words) {
                DrawLineCore(painter, color, {}, x1, y, x2, y, t);
                break;
            }
            // A stroked path is centred on its line, so moving it down half a thickness puts its
            // top at y, like the other lines, which are drawn below their y.
            const QPainterPath path = wordSegments(line, *text, static_cast<int32_t>(range.start),
                                                   span.limitCp, lineX + text->x, y + t / 2);
            // The save/restore pair keeps the pen and brush set here from reaching later drawing.
            painter.save();
            painter.setPen(
                QPen(ColorFromKolor(color), t, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            painter.restore();
            break;
        }
        case kUnderlineDouble:
            DrawLineCore(painter, color, {}, x1, y, x2, y, t);
            // With each line drawn t thick below its y, the lines cover y..y+t and y+2t..y+3t,
            // leaving a gap of one thickness.
            DrawLineCore(painter, color, {}, x1, y + 2 * t, x2, y + 2 * t, t);
            break;
        case kUnderlineDotted: {
            // Dash lengths scale with the thickness: at t = 1 this gives 1-point dots with 3-point
            // gaps. The dashed case below gives 5-point dashes with 2-point gaps.
            const std::array<double, 2> dots{t, 3 * t};
            DrawLineCore(painter, color, dots, x1, y, x2, y, t);
            break;
        }
        case kUnderlineDashed: {
            const std::array<double, 2> dashes{5 * t, 2 * t};
            DrawLineCore(painter, color, dashes, x1, y, x2, y, t);
            break;
        }
        case kUnderlineThick:
            DrawLineCore(painter, color, {}, x1, y, x2, y, 2 * t);
            break;
        case kUnderlineMarkRange:
        case kUnderlineMarkRange + 1:
        case kUnderlineNoLink:
            // Drawn only while the document is active. Width and dashes are divided by scale, so
            // they keep the same device size at any zoom: at scale 2, the width of 1 point is
            // still 2 device pixels.
            if (line.document->active) {
                const std::array<double, 2> dashes{3 / scale, 2 / scale};
                DrawLineCore(painter, kMarkRangeKolors[kind - kUnderlineMarkRange], dashes, x1, y,
                             x2, y, 2 / scale);
            }
            break;
        // Any other kind draws a single solid line.
        default:
            DrawLineCore(painter, color, {}, x1, y, x2, y, t);
            break;
        }
    };
    // A field's text whose first rows stand above the line is decorated on
    // every row, each without the white space at its end.
    const std::vector<std::unique_ptr<TypesetLine>>& rows = text->segment->rows;
    // The span straddles the line's wrap point and the segment has rows laid out above the line.
    const bool wrapped = !rows.empty() && span.firstCp <= line.wrapCp && span.limitCp > line.wrapCp;
    float x2 = lineX + span.x + span.width;
    if (wrapped) {
        // On a wrapped line the decoration stops at the segment's right edge, less its trailing
        // white space.
        x2 = std::min(x2, lineX + text->x + text->width - text->segment->trailingWhitespace);
    }
    decorate(lineX + span.x, x2, base, true);
    if (!wrapped) {
        return;
    }
    // Row i of n stands n - i pitches above the baseline. With 2 rows, row 0 sits at base -
    // 2·pitch and row 1 at base - pitch, each starting at wrapX.
    for (size_t row = 0; row < rows.size(); ++row) {
        const float width = static_cast<float>(rows[row]->typographicBounds() -
                                               rows[row]->trailingWhitespaceWidth());
        decorate(lineX + line.wrapX, lineX + line.wrapX + width,
                 base - static_cast<float>(rows.size() - row) * line.wrapPitch, false);
    }
}
