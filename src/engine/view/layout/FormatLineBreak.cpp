// Closing the open segment against the room left on the line: what fits
// is kept and the pen moves on; where it does not, the line breaks after
// the last piece that fits, or before a word it would cut. The line's
// height grows with each closed segment, and a break character ends it.
#include "layout/LineFormatter.h"

#include "MKCharacters.h"
#include "MKMemory.h"
#include "document/KorvelDoc.h"
#include "layout/LineHeights.h"
#include "properties/Properties.h"
#include "text/Knots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr float kSingleCharacterRoom = 1000.0f;

bool isWordCharacter(char16_t c) {
    const int type = TypeOfChar(c);
    return type >= kCharUpper && type <= kCharDigit;
}

} // namespace

// Closes the open segment as a finished run. The run ends at the current m_cp, and the pen moves
// on by the segment's width. m_sequence continues after the units that fitted. The trimmed end
// leaves out trailing whitespace: pen 100, width 40 and 5 of trailing space give m_penX 140 and
// m_trimmedX 135.
void LineFormatter::account(LineRun& run) {
    LineSegment& segment = *run.segment;
    run.limitCp = m_cp;
    run.width = segment.width;
    m_penX += segment.width;
    m_sequence = segment.sequence + segment.fittedLength;
    m_trimmedX = m_penX - segment.trailingWhitespace;
    m_openSegment.reset();
    updateLineHeight(segment, run.underline);
}

// Undoes the open segment so the line ends before it. m_cp and m_sequence go back to where its run
// began, and the run is erased by its stored index. The next line then starts with this segment.
void LineFormatter::dropOpenSegment() {
    LineRun& run = m_line->runs[*m_openSegment];
    m_cp = run.firstCp;
    m_sequence = run.sequence;
    m_line->runs.erase(m_line->runs.begin() + std::ptrdiff_t(*m_openSegment));
    m_openSegment.reset();
}

void LineFormatter::finishSegment() {
    if (!m_openSegment) {
        return;
    }
    LineRun& run = m_line->runs[*m_openSegment];
    LineSegment& segment = *run.segment;
    // Room is what lies between the pen and the right limit, or kUnlimitedRoom when the line may
    // grow without bound.
    const float room = m_options.unlimited ? kUnlimitedRoom : m_rightLimit - m_penX;
    segment.rowWidth = m_options.unlimited ? 0 : m_rightLimit - m_line->leftX;
    if (EndLineSegment(&segment, m_paragraph.lineFirstVisible, nullptr, room)) {
        account(run);
        return;
    }
    // From here on, only part of the segment fits, so the line is full.
    m_line->endKind = kLineEndFull;
    const uint32_t fitted = segment.fittedLength;
    // Nothing fits, but the segment is not the line's first item, so it moves whole to the next
    // line.
    if (fitted == 0 && segment.sequence != 0) {
        dropOpenSegment();
        return;
    }
    // Nothing fits and the segment opens the line, so the line shows the error text instead.
    if (fitted == 0 || !segment.pieces) {
        nothingFits(segment.firstCp);
        return;
    }
    std::vector<LineSegmentPiece>& pieces = *segment.pieces;
    // Pieces that start at or past the fitted length are dropped.
    std::erase_if(pieces, [fitted](const LineSegmentPiece& p) { return p.index >= fitted; });
    int32_t breakCp = -1;
    // Walks back to the last piece backed by document text; pieces with a negative firstCp carry
    // none. For example, a piece at index 10 with firstCp 200 and limitCp 230, with 17 units
    // fitted, gives breakCp 207.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (piece->firstCp >= 0) {
            breakCp = std::min(piece->firstCp + int32_t(fitted - piece->index), piece->limitCp);
            piece->limitCp = breakCp;
            break;
        }
    }
    if (breakCp < 0) {
        nothingFits(segment.firstCp);
        return;
    }
    if (!segment.rows.empty()) {
        // The field's or link's text went on in rows: the line ends after
        // its knot.
        m_cp = std::max(breakCp, int32_t(CpAfterKnot(m_doc, uint32_t(breakCp - 1))));
        account(run);
        return;
    }
    // A break between two word characters would cut a word. When earlier items exist, the whole
    // segment moves on instead. A segment that opens the line is still cut mid-word.
    if (segment.sequence != 0 && breakCp > 0 && isWordCharacter(unitAt(breakCp - 1)) &&
        isWordCharacter(unitAt(breakCp))) {
        dropOpenSegment();
        return;
    }
    m_cp = breakCp;
    account(run);
}

// Shows "[error]" in place of a line whose first item cannot be typeset,
// and leaves a trace of every such line in the log.
void LineFormatter::nothingFits(int32_t cp) {
    LogString("Nothing fit at start of line (cp=%d)", cp);
    ReleaseLineRuns(m_line);
    m_openSegment.reset();
    m_tabs.pending.reset();
    m_line->endKind = kLineEndOpen;
    // The line restarts at its first visible cp with no runs and unlimited room, so the 7-unit
    // "[error]" run always fits.
    m_cp = m_paragraph.lineFirstVisible;
    m_sequence = 0;
    m_penX = m_trimmedX = m_line->leftX;
    FetchCharProps(m_doc, uint32_t(m_cp), nullptr, &m_chr);
    m_options.unlimited = true;
    static const char16_t kError[] = u"[error]";
    AddRunToLineSegment(currentSegment(0, -1), kError, 7, -1, -1, m_chr);
    finishSegment();
    // The suffix is cleared so that handleLineBreak appends nothing. m_cp moves to the paragraph's
    // last cp, so the line ends the paragraph.
    para().suffix.count = 0;
    m_cp = int32_t(m_paragraph.range.limit) - 1;
    handleLineBreak(kLineEndParagraphEnd, 0x000A);
}

// A negative baseline offset adds to the ascent, and a positive one to the descent. Ascent 10 with
// offset -3 gives 13. Thick and double underlines add room below the line.
void LineFormatter::updateLineHeight(const LineSegment& segment, uint32_t underline) {
    const float o = segment.baselineOffset;
    m_heights.ascent = std::max(m_heights.ascent, o < 0 ? segment.ascent - o : segment.ascent);
    m_heights.descent = std::max(m_heights.descent, o > 0 ? segment.descent + o : segment.descent);
    if ((underline == kUnderlineThick || underline == kUnderlineDouble) &&
        m_heights.underlineRecord) {
        float position = 0;
        const float thickness = FontUnderlineMetrics(*m_heights.underlineRecord, &position);
        const auto kind =
            underline == kUnderlineThick ? UnderlineRoomKind::Thick : UnderlineRoomKind::Double;
        m_heights.descent += UnderlineRoom(kind, position, thickness, segment.descent);
    }
}

// Measures one space in the current character properties through a scratch segment. This gives a
// line with no text the current font's height. The scratch segment is freed afterwards.
void LineFormatter::ensureLineHeightSet() {
    LineSegment scratch;
    scratch.firstCp = m_cp;
    scratch.string.emplace();
    scratch.pieces.emplace();
    const char16_t space = u' ';
    AddRunToLineSegment(&scratch, &space, 1, m_cp, m_cp + 1, m_chr);
    EndLineSegment(&scratch, m_paragraph.lineFirstVisible, nullptr, kSingleCharacterRoom);
    updateLineHeight(scratch, kUnderlineNone);
    FreeLineSegment(&scratch);
}

// At the paragraph's last cp, up to 4 suffix units go on the line as a run at that cp. The last
// user cp marks the document's end. When a knot end was recorded two cps on, the break steps over
// it: a break at 50 with 52 recorded resumes at 52, not 51.
void LineFormatter::handleLineBreak(uint32_t kind, char16_t code) {
    if (m_cp >= int32_t(m_paragraph.range.limit) - 1 && para().suffix.count > 0) {
        const uint32_t count = std::min<uint32_t>(para().suffix.count, 4);
        std::array<char16_t, 4> units{};
        std::copy_n(para().suffix.units, count, units.begin());
        AddRunToLineSegment(currentSegment(m_sequence, m_cp), units.data(), count, m_cp, m_cp + 1,
                            m_chr);
    }
    if (m_sequence == 0 || (m_heights.ascent == 0 && !m_openSegment)) {
        ensureLineHeightSet();
    }
    if (m_options.selectionMarks && !m_doc->fieldMode && m_options.showMarks) {
        addMark(kMarkCharacter, code, m_cp);
    }
    m_line->endKind = m_cp == m_doc->userLength - 1 ? uint32_t(kLineEndDocumentEnd) : kind;
    ++m_sequence;
    m_cp = m_knotEndAfterBreak == m_cp + 2 ? m_knotEndAfterBreak : m_cp + 1;
}
