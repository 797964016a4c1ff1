// FormatLine and the walk over runs: the line is set up from its paragraph,
// then built in one pass, run by run. Each run's text is gathered into
// segments that are typeset against the room left (FormatLineBreak.cpp);
// tabs move the pen (FormatLineTabs.cpp), knot markers hand over to the
// objects (FormatLineObjects.cpp), and a break character, a full line or
// the flow-position limit ends the line, which is then finished
// (FormatLineFinish.cpp).
#include "layout/FormatLine.h"
#include "layout/LineFormatter.h"

#include "MKArrayCP.h"
#include "MKCharacters.h"
#include "MKKernel.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "draw/SelectionHighlight.h"
#include "layout/TextCase.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/TextStore.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// 16 quarter points is 4 points, the smallest size that small capitals are shrunk to.
constexpr int32_t kSmallCapsMinimum = 16; // quarter points
// A ground of this value is treated like a ground with no colour in the dark-mode tests.
constexpr Kolor kOpaqueWhiteKolor = 0x64FFFFFF;

// This decides whether a run starts after a space or punctuation, for the case rules applied to
// its text.
bool isSeparator(char16_t c) {
    const int type = TypeOfChar(c);
    return type == kCharSpace || type == kCharPunctuation;
}

// A paragraph mark, 0x000A, falls to the default.
uint32_t breakKind(char16_t c) {
    switch (c) {
    case 0x000B:
        return kLineEndVerticalTab;
    case 0x000C:
        return kLineEndFormFeed;
    case 0x2028:
        return kLineEndLineSeparator;
    default:
        return kLineEndParagraphEnd;
    }
}

// A pane of type 3 has no story of its own: each line is laid out in the
// chapter it starts in, and the pane's story is given back afterwards.
class ChapterStoryForLine {
public:
    ChapterStoryForLine(KorvelDoc* doc, Pane* pane, int32_t startCp) {
        const MKArrayCP* chapters = doc->chapterStarts.get();
        if (pane->paneType != kPaneType3 || !chapters || chapters->count() == 0) {
            return;
        }
        m_pane = pane;
        m_saved = pane->storyIndex;
        // A cp before the first chapter start is raised to that start, so the line counts as
        // chapter 0. A missing index also gives 0, and the index is capped at the last chapter.
        const uint64_t index = chapters->indexOfCp(std::max(startCp, chapters->cpAtIndex(0)));
        pane->storyIndex = uint32_t(IsNone(index) ? 0 : std::min(index, chapters->count() - 1));
    }
    ~ChapterStoryForLine() {
        if (m_pane) {
            m_pane->storyIndex = m_saved;
        }
    }
    ChapterStoryForLine(const ChapterStoryForLine&) = delete;
    ChapterStoryForLine& operator=(const ChapterStoryForLine&) = delete;

private:
    Pane* m_pane = nullptr;
    uint32_t m_saved = 0;
};

} // namespace

void LineFormatter::run() {
    setUp();
    // Runs are started until the sequence limit is reached or something ends the line.
    while (m_sequence < kMaxLineSequence && m_line->endKind == kLineEndOpen) {
        // When cp passes the paragraph's end, the next paragraph is fetched. If this line began at
        // or before that paragraph's first visible cp, the line counts as that paragraph's first
        // line.
        if (m_cp >= int32_t(m_paragraph.range.limit)) {
            fetchParagraph(m_cp);
            if (m_startCp <= m_paragraph.firstVisible) {
                m_paragraph.firstLine = true;
                setPageFlags();
            }
        }
        if (startRun()) {
            break;
        }
        // A run with no units ends the line as a paragraph end.
        if (m_run.limit <= m_run.start) {
            m_line->endKind = kLineEndParagraphEnd;
            break;
        }
        scanRun();
    }
    // The last segment is closed before a pending tab is adjusted, so the tab sees the text that
    // follows it measured.
    finishSegment();
    if (m_tabs.pending) {
        adjustTab();
    }
    m_line->sequenceCount = m_sequence;
    m_line->nextCp = m_cp;
    // A line that stops on a list knot's last cp steps over it. For example, with listLimit 120
    // and nextCp 119, nextCp becomes 120 and endsAtKnotEnd is set.
    if (m_paragraph.listLimit > 0 && m_line->nextCp == m_paragraph.listLimit - 1) {
        if (m_pane->showHidden && m_options.showMarks) {
            addMark(kMarkKnotEnd, kListKnot, m_line->nextCp);
        }
        ++m_line->nextCp;
        m_line->endsAtKnotEnd = 1;
    }
    finishLine();
}

void LineFormatter::setUp() {
    FormattedLine& line = *m_line;
    line.width = m_width;
    line.firstCp = line.nextCp = m_startCp;
    line.leftX = line.rightX = line.spaceAbove = line.spaceBelow = line.baseline = 0;
    line.indentX = line.rightEdge = 0;
    line.objectKind = kLineObjectNone;
    line.hotSpotCount = 0;
    line.endsAtKnotEnd = 0;
    line.pageFlags = 0;
    line.endKind = kLineEndOpen;
    line.endMarkWidth = 0;
    line.wrapCp = -1;
    line.wrapRows = 0;
    line.wrapTop = line.wrapPitch = line.wrapWidth = line.wrapX = 0;
    line.plainPane = m_pane->printing;
    // The engine always adjusts text and table colours in dark mode.
    line.darkAdjust = g_darkMode && !line.plainPane;
    // Text is inverted only in dark mode, on screen, and on a ground that has no colour or is
    // opaque white.
    line.darkInvert = line.darkAdjust &&
                      (!IsKolorColor(line.groundColor) || line.groundColor == kOpaqueWhiteKolor);
    m_options.keepRuns = (line.flags & kFormatKeepRuns) != 0;
    // Marks are shown only when runs are kept, and only on screen.
    m_options.showMarks = m_options.keepRuns && m_pane->showMarks && !m_pane->printing &&
                          !m_doc->hideSelectionAtBreaks && !(line.flags & kFormatPlainRuns);
    m_options.unlimited = m_pane->paneType == kMainPane && m_doc->docProps.nowrap &&
                          !(line.flags & kFormatTableCell);
    m_options.selectionMarks = !(line.flags & kFormatNoSelection);
    m_options.highlightSelection = ShouldHighlightSelection(m_doc, m_pane) != kHighlightNone;
    m_marks.active = m_doc->markRanges && !m_pane->printing && m_doc->active &&
                     (line.flags & kFormatKeepRuns) && !(line.flags & kFormatPlainRuns);
    if (m_marks.active) {
        // The first mark range at or after the line's start is found once here. cutAtMarkRanges
        // moves it forward as runs go by.
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_startCp);
    }
    // The runs of any earlier layout are released before new ones are added.
    ReleaseLineRuns(m_line);

    DocRange paneRange;
    GetPaneRange(m_doc, m_pane, &paneRange);
    line.paneStart = line.scanStart = int32_t(paneRange.start);
    line.paneLimit = line.scanLimit = int32_t(paneRange.limit);
    DocRange table;
    // A line outside a table cell that starts at a table's first or second cp scans up to the
    // table's limit.
    if (!(line.flags & kFormatTableCell) &&
        CpIsWithinKnot(m_doc, uint32_t(m_startCp), kTableKnot, &table) &&
        m_startCp <= int32_t(table.start) + 1) {
        line.scanLimit = int32_t(table.limit);
    }

    fetchParagraph(m_startCp);
    m_paragraph.firstLine = m_startCp <= m_paragraph.firstVisible;
    const int32_t first = para().indent1;
    const int32_t left = para().indentl;
    // The first-line indent is counted from the left indent and clamped at 0. For example, indentl
    // 25400 with indent1 -50800 gives a start of 0, and an indentX of -25400 EMU, which is -2
    // points.
    const int32_t start = m_paragraph.firstLine ? std::max(0, first + left) : left;
    if (m_paragraph.firstLine) {
        setPageFlags();
    }
    line.leftX = float(start) / kEmuPerPointF;
    m_rightLimit = float(m_width - para().indentr) / kEmuPerPointF;
    line.indentX = float(std::min(first, 0) + left) / kEmuPerPointF;
    // The right edge lies at least 36 points past the larger of the indent and the line's left.
    line.rightEdge = std::max(m_rightLimit, std::max(line.indentX, line.leftX) + 36.0f);
    setUpBorder();

    m_cp = m_startCp;
    m_penX = m_trimmedX = line.leftX;
    m_tabs.interval = m_doc->docProps.deftab > 0 ? float(m_doc->docProps.deftab) / kEmuPerPointF
                                                 : kDefaultTabInterval;
    placePrefix();
}

// Starts a run at cp; answers whether closing the open segment ended the line.
bool LineFormatter::startRun() {
    m_run.start = m_cp;
    DocRange range;
    // This fetches the character properties at cp and the range over which they hold.
    FetchCharProps(m_doc, uint32_t(m_cp), &range, &m_chr);
    applyRunSize();
    if (m_options.showMarks && chr().nolink && !(m_line->flags & kFormatPlainRuns)) {
        chr().underline = kUnderlineNoLink;
    }
    setDarkInversion();
    // A run ends at the paragraph end, at the end of the character properties, or after
    // kMaxRunLength units, whichever comes first.
    m_run.limit = std::min(
        {int32_t(m_paragraph.range.limit), int32_t(range.limit), m_cp + int32_t(kMaxRunLength)});
    const int32_t s = m_pane->selStart;
    const int32_t e = m_pane->selLimit;
    // With the selection highlighted in dark mode, runs are cut at the selection's start and end.
    // Selected text thus forms its own runs, with its inversion flag cleared.
    if (m_line->darkAdjust && m_options.highlightSelection && s < e && m_cp < e &&
        s <= int32_t(range.limit)) {
        if (m_cp >= s) {
            chr().formatScratch = 0;
            m_run.limit = std::min(m_run.limit, e);
        } else {
            m_run.limit = std::min(m_run.limit, s);
        }
    }
    if (m_marks.active) {
        cutAtMarkRanges();
    }
    const bool separate = chr().sub != 0 || chr().shadow || chr().unleaded;
    // Subscripts, shadowed text, unleaded text and the run after an unleaded run each start a
    // segment of their own. Closing the open segment may end the line.
    if ((separate || m_run.previousUnleaded) && m_openSegment) {
        finishSegment();
        if (m_line->endKind != kLineEndOpen) {
            return true;
        }
    }
    m_run.previousUnleaded = chr().unleaded != 0;
    // A thick or double underline's properties are kept for the line's height measures.
    if (chr().underline == kUnderlineThick || chr().underline == kUnderlineDouble) {
        m_heights.underlineRecord = m_chr;
    }
    m_run.count = uint32_t(std::max(0, m_run.limit - m_run.start));
    FetchText(m_doc, nullptr, uint32_t(m_run.start), uint32_t(m_run.limit), m_run.text.data(),
              &m_run.count);
    if (chr().caps != kCaseAsTyped) {
        // The case rule is told whether the unit before this run was a separator.
        EnforceCase(m_run.text.data(), m_run.count, chr().caps, isSeparator(m_run.previous));
    }
    if (m_options.keepRuns) {
        addSpanRuns();
    }
    return false;
}

// Dark text on a light ground is drawn in the system text colour in
// dark mode.
void LineFormatter::setDarkInversion() {
    const Kolor back = chr().back;
    const BorderProps& border = para().border;
    // `back` with no colour, or opaque white, counts here as light.
    const bool lightText = !IsKolorColor(back) || back == kOpaqueWhiteKolor;
    const bool lightGround =
        !IsKolorColor(border.back) || (border.back == kOpaqueWhiteKolor && border.btype == 0);
    chr().formatScratch = m_line->darkInvert && lightText && lightGround;
}

// A size relative to the paragraph style's, and small capitals.
void LineFormatter::applyRunSize() {
    if (chr().relsize != 0) {
        const PropertyRecord* base =
            PropertiesAt(m_doc, StyleEntryAt(m_doc, para().style).charProps);
        if (base && base->group == kCharGroup) {
            chr().size =
                uint16_t(StepOffsetFontSize(int32_t(base->body.chr.size) / 4, chr().relsize) * 4);
        }
    }
    if (chr().caps == kCaseSmallCaps) {
        // Small capitals take 75 percent of the size, truncated, with a floor of 16. For example,
        // 40 becomes 30, and 20 becomes 16 rather than 15.
        chr().size = uint16_t(std::max(kSmallCapsMinimum, int32_t(std::trunc(chr().size * 0.75))));
    }
}

// The start of the first mark range at or after cp, and its length.
std::pair<int32_t, int32_t> LineFormatter::markRangeFrom(int32_t cp) const {
    MKArrayCP& table = *m_doc->markRanges;
    for (uint64_t i = 0; i < table.count(); ++i) {
        const int32_t start = table.cpAtIndex(i);
        if (start >= cp) {
            uint32_t length = 0;
            table.cpGetEntry(&length, i);
            return {start, int32_t(length)};
        }
    }
    // With no range ahead, the answer is the document end with length 0, so the cut at the next
    // range start leaves the run's limit alone.
    return {m_doc->totalLength, 0};
}

// Runs stop where a mark range starts or ends, and text inside one gets
// the mark underline.
void LineFormatter::cutAtMarkRanges() {
    // Once cp has passed the stored next range, it is looked up again from cp.
    if (m_cp > m_marks.next) {
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_cp);
    }
    bool inside = false;
    // At a range start, the range's limit is recorded and the next range is looked up from the
    // following cp.
    if (m_cp == m_marks.next) {
        m_marks.limit = m_marks.next + m_marks.nextLength;
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_cp + 1);
        inside = true;
    } else if (m_cp < m_marks.limit) {
        inside = true;
    }
    if (inside) {
        m_run.limit = std::min(m_run.limit, m_marks.limit);
        // The no-link underline is kept over the mark underline.
        if (chr().underline != kUnderlineNoLink) {
            chr().underline = kUnderlineMarkRange;
        }
    }
    m_run.limit = std::min(m_run.limit, m_marks.next);
}

void LineFormatter::addSpanRuns() {
    // A background run is added for marked text, or for text with a coloured background.
    if (chr().marked || IsKolorColor(chr().back)) {
        LineRun background = newRun(kRunBackground, m_run.start, m_run.limit);
        background.fill = chr().marked ? kMarkedFillKolor : chr().back;
        background.frame = chr().marked ? kMarkedFrameKolor : kNoKolor;
        m_line->runs.push_back(background);
    }
    if (chr().underline != kUnderlineNone || chr().strike) {
        LineRun decoration = newRun(kRunDecoration, m_run.start, m_run.limit);
        decoration.underline = chr().underline;
        decoration.strike = chr().strike;
        m_line->runs.push_back(decoration);
    }
}

void LineFormatter::addMark(uint8_t markClass, uint16_t code, int32_t cp) {
    LineRun mark = newRun(kRunMark, cp, cp + 1);
    mark.width = kMarkWidth;
    mark.markClass = markClass;
    mark.markCode = code;
    m_line->runs.push_back(mark);
}

// The open text segment, made when none is open.
LineSegment* LineFormatter::currentSegment(uint32_t sequence, int32_t cp) {
    // The segment is made on first use, with the properties of the run it starts in. It is held as
    // an index because later push_back calls may move the stored runs.
    if (!m_openSegment) {
        LineRun run;
        run.kind = kRunTextSegment;
        run.sequence = sequence;
        run.firstCp = cp;
        run.limitCp = cp;
        run.segment = std::shared_ptr<LineSegment>(NewLineSegment(cp, sequence));
        // The subscript offset is stored in EMU and turned into points for the baseline.
        run.segment->baselineOffset = float(chr().sub) / kEmuPerPointF;
        run.segment->noLeading = chr().unleaded;
        run.shadow = chr().shadow;
        run.underline = chr().underline;
        m_line->runs.push_back(std::move(run));
        m_openSegment = m_line->runs.size() - 1;
    }
    return m_line->runs[*m_openSegment].segment.get();
}

// Scans the run's text; stops early when the line ends or a knot marker
// moved cp.
void LineFormatter::scanRun() {
    // A stretch is the stretch of run units since the last break, together with the sequence and
    // cp at its start. flush hands it to addStretch.
    uint32_t stretchStart = 0;
    uint32_t stretchSequence = m_sequence;
    int32_t stretchCp = m_cp;
    const auto flush = [&](uint32_t end) {
        addStretch(stretchStart, end, stretchSequence, stretchCp);
    };
    const auto restart = [&](uint32_t at) {
        stretchStart = at;
        stretchSequence = m_sequence;
        stretchCp = m_cp;
    };
    for (uint32_t i = 0; i < m_run.count; ++i) {
        if (m_sequence >= kMaxLineSequence) {
            flush(i);
            return;
        }
        const char16_t c = m_run.text[i];
        switch (c) {
        // The text ends at a knot marker, and knotMarker takes over and moves cp itself.
        case 0x0000:
        case 0x0001:
            flush(i);
            knotMarker();
            return;
        // The segment is closed before the pen moves to the tab stop. A line height is set if none
        // exists yet, so a line that holds only tabs still gets one.
        case 0x0009:
            flush(i);
            finishSegment();
            if (m_line->endKind != kLineEndOpen) {
                return;
            }
            moveToTabStop(true);
            if (m_heights.ascent == 0) {
                ensureLineHeightSet();
            }
            restart(i + 1);
            continue;
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x2028: {
            // The break is handled only if closing the segment did not already end the line.
            flush(i);
            finishSegment();
            if (m_line->endKind == kLineEndOpen) {
                handleLineBreak(breakKind(c), c);
            }
            return;
        }
        // The last decimal point or colon is remembered for a decimal tab.
        case u'.':
        case u':':
            m_tabs.decimalCp = m_cp;
            break;
        case 0x00A0:
        case 0x2011:
        case u' ':
            // A space, a no-break space or a no-break hyphen gets a mark when marks are shown.
            if (m_options.showMarks) {
                addMark(kMarkCharacter, c, m_cp);
            }
            break;
        default:
            break;
        }
        // Every unit that reaches here moves cp and the sequence count forward by one.
        ++m_cp;
        ++m_sequence;
        m_run.previous = c;
        // An arrow, the glyph that marks a tab, ends its segment as a tab
        // does, so that what follows it is measured and placed on its own.
        if (c == 0x2192) {
            flush(i + 1);
            finishSegment();
            return;
        }
    }
    flush(m_run.count);
}

void FormatLine(int32_t startCp, int32_t widthEMU, FormattedLine* line) {
    if (!line || !line->document || !line->pane) {
        return;
    }
    // The story that the line is laid out in stays set while the line is formatted, and is given
    // back when this returns.
    const ChapterStoryForLine story(line->document, line->pane, startCp);
    LineFormatter(line, startCp, widthEMU).run();
}
