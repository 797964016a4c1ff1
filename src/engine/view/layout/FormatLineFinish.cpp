// Finishing a line once its end is known: alignment, the paragraph's line
// height and spacing, the border's top and bottom, how far ahead a change
// can still move the break, and the find and selection runs laid over it.
#include "layout/LineFormatter.h"

#include "MKArrayCP.h"
#include "MKCharacters.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "layout/LineAlignment.h"
#include "layout/LineHeights.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// How far past a line's end a change can still move its break.
constexpr int32_t kLookAheadScan = 100;

bool isBreakCharacter(char16_t c) {
    return c == u'-' || c == u'/' || c == u'=' || c == 0x2013 || c == 0x2014 || c == u'|';
}

} // namespace

void LineFormatter::finishLine() {
    FormattedLine& line = *m_line;
    if (line.endKind == kLineEndOpen) {
        line.endKind = kLineEndRunLimit;
    }
    bool mayJustify = true;
    bool lastLine = false;
    if (line.endKind == kLineEndLineSeparator) {
        line.endMarkWidth = kEndMarkWidth;
        mayJustify = false;
    } else if (LineEndsWithMark(line.endKind)) {
        if (line.nextCp == int32_t(m_paragraph.range.limit) || line.endsAtKnotEnd) {
            line.endMarkWidth = kEndMarkWidth;
            lastLine = true;
        }
        mayJustify = false;
    }
    if (!lastLine && line.objectKind == kLineObjectNone) {
        line.lookAhead = lookAhead();
    }
    uint32_t spots = 0;
    while (spots < kMaxHotSpots && spots < line.hotSpotCount &&
           line.hotSpots[spots].cp < line.nextCp) {
        ++spots;
    }
    line.hotSpotCount = spots;

    const float leftXBeforeAlignment = line.leftX;
    if (line.objectKind == kLineObjectTableRow) {
        finishTableRow();
        return;
    }
    LinePen pen{m_penX, m_trimmedX};
    if (m_options.unlimited) {
        line.naturalRightX = m_penX;
    } else {
        AlignLine(m_line, para().align, mayJustify, m_rightLimit, &pen);
    }
    m_penX = pen.x;
    m_trimmedX = pen.trimmedX;

    const LineExtent extent =
        ApplyParagraphHeight(m_heights.ascent, m_heights.descent, para().height, para().multiple,
                             (line.flags & kFormatIgnoreMultiple) != 0);
    line.spaceAbove += extent.extraAbove;
    if (lastLine) {
        line.spaceBelow += float(para().after) / kEmuPerPointF;
    }
    if (m_paragraph.firstLine) {
        line.spaceAbove += float(para().before) / kEmuPerPointF;
    }
    const float penBeforeBorder = m_penX;
    finishBorder();
    line.height = extent.ascent + extent.descent + line.spaceAbove + line.spaceBelow;
    line.baseline = extent.ascent + line.spaceAbove;
    placeRows(extent, leftXBeforeAlignment);
    line.rightX = m_penX;
    line.extent = m_doc->fieldMode ? line.rightX
                                   : std::max(float(m_width) / kEmuPerPointF,
                                              penBeforeBorder + line.endMarkWidth);
    line.overflow = m_rightLimit < m_trimmedX;
    line.height = std::ceil(line.height);
    if (!m_options.keepRuns) {
        ReleaseLineRuns(m_line);
        return;
    }
    addFindRuns();
    addSelectionRun();
    OrderLineRuns(m_line, leftXBeforeAlignment, m_penX);
}

// A row keeps the height and place its layout gave it.
void LineFormatter::finishTableRow() {
    FormattedLine& line = *m_line;
    line.pageFlags = 0;
    line.lookAhead = 0;
    line.height = std::ceil(m_heights.row);
    line.extent = line.rightEdge;
    line.overflow = 0;
    if (!m_options.keepRuns) {
        ReleaseLineRuns(m_line);
        return;
    }
    addFindRuns();
    addSelectionRun();
    OrderLineRuns(m_line, line.leftX, m_penX);
}

// How many cps from the line's end on can still change where it breaks:
// up to the end of the word after the next one.
int32_t LineFormatter::lookAhead() {
    const int32_t from = m_line->nextCp;
    const int32_t limit = std::min(m_doc->userLength, from + kLookAheadScan);
    bool separatorMet = false;
    bool nextWord = false;
    int32_t stop = limit;
    for (int32_t cp = from; cp < limit; ++cp) {
        const char16_t c = unitAt(cp);
        if ((c >= 0x000A && c <= 0x000C) || c == 0x2028) {
            stop = cp;
            break;
        }
        if (c == 0x0000 || c == 0x0001) {
            KnotRecord knot;
            FetchKnot(m_doc, uint32_t(cp), &knot, 0);
            const uint32_t type = KnotFound(knot) ? knot.entry.type : kNoKnot;
            if (type == kBookmarkKnot || type == kLinkKnot || type == kNoteKnot ||
                type == kTagKnot) {
                cp = std::max(cp, int32_t(knot.range.limit) - 1);
            } else if (((type == kChapterKnot || type == kTableKnot) &&
                        KnotEntryAt(m_doc, KnotIndexAtCp(m_doc, uint32_t(cp))).kink !=
                            kMiddleKink) ||
                       type == kDividerKnot) {
                stop = cp + 1;
                break;
            }
            continue;
        }
        const bool breakCharacter = isBreakCharacter(c);
        if (breakCharacter || TypeOfChar(c) == kCharSpace) {
            if (nextWord) {
                stop = breakCharacter ? cp + 1 : cp;
                break;
            }
            separatorMet = true;
        } else if (separatorMet) {
            nextWord = true;
        }
    }
    return stop - from + 1;
}

// A span of the line from cp to limit as a run of `kind`, widened by the
// paragraph mark when it reaches past the line's end.
LineRun LineFormatter::spanRun(uint32_t kind, int32_t from, int32_t limit, bool overMark) {
    LineRun run;
    run.kind = kind;
    run.sequence = m_line->sequenceCount;
    run.firstCp = from;
    run.limitCp = std::min(limit, m_line->nextCp);
    run.x = LineXFromCpCore(m_line, from, nullptr);
    run.width = LineXFromCpCore(m_line, limit, nullptr) - run.x;
    if (overMark) {
        run.width += kMarkWidth;
    }
    return run;
}

void LineFormatter::addFindRuns() {
    MKArrayCP* marks = m_doc->findMarks.get();
    if (!marks || m_pane->flashImage) {
        return;
    }
    const FormattedLine& line = *m_line;
    std::vector<LineRun> found;
    for (uint64_t i = 0; i < marks->count(); ++i) {
        const int32_t start = marks->cpAtIndex(i);
        if (start >= line.nextCp) {
            break;
        }
        uint32_t length = 0;
        marks->cpGetEntry(&length, i);
        const int32_t end = start + int32_t(length);
        if (end <= line.firstCp) {
            continue;
        }
        const LineRun run = spanRun(kRunFindMark, std::max(start, line.firstCp), end,
                                    end >= line.nextCp && LineEndsWithMark(line.endKind));
        if (run.width > 0) {
            found.push_back(run);
        }
    }
    m_line->runs.insert(m_line->runs.end(), found.begin(), found.end());
}

void LineFormatter::addSelectionRun() {
    const FormattedLine& line = *m_line;
    const int32_t s = m_pane->selStart;
    const int32_t e = m_pane->selLimit;
    if (!IsNone(m_pane->selectedObject) || s >= e || s >= line.nextCp || e <= line.firstCp ||
        m_pane->granularity == 1 || m_pane->printing || !m_options.selectionMarks ||
        line.objectKind == kLineObjectDivider || m_pane->flashImage) {
        return;
    }
    // A selection that stops right before a list's end marker takes in
    // the marker that ends the list's last line.
    const bool overMark =
        (e >= line.nextCp && LineEndsWithMark(line.endKind)) ||
        (m_paragraph.listLimit > 0 && line.nextCp == m_paragraph.listLimit && e == line.nextCp - 1);
    LineRun run = spanRun(kRunSelection, std::max(s, line.firstCp), e, overMark);
    if (run.width == 0) {
        run.width = 4;
    }
    // A cell's last line in the table's last cell selects up to the
    // table's end, so that the selection takes in the closing markers.
    DocRange table;
    if ((line.flags & kFormatTableCell) &&
        CpIsWithinKnot(m_doc, uint32_t(line.firstCp), kTableKnot, &table) &&
        line.nextCp + 2 >= int32_t(table.limit)) {
        run.limitCp = int32_t(table.limit);
    }
    // Rows of a field's text above the line's row are selected with it, as
    // a whole; the rest of the selection keeps to the line's own row.
    if (line.wrapRows > 0) {
        run.top = line.wrapTop + float(line.wrapRows) * line.wrapPitch;
        run.height = line.height - run.top;
        if (s <= line.wrapCp && e > line.wrapCp) {
            LineRun rows = run;
            rows.firstCp = line.wrapCp;
            rows.limitCp = line.wrapCp + 1;
            rows.x = line.wrapX;
            rows.width = line.wrapWidth;
            rows.top = line.wrapTop;
            rows.height = float(line.wrapRows) * line.wrapPitch;
            m_line->runs.push_back(rows);
        }
    }
    m_line->runs.push_back(run);
}
