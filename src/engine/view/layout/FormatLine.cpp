// The line is built in one pass: text is gathered into segments that are
// typeset against the room left, tabs move the pen, and a break character,
// a full line or the flow-position limit ends it. A table row is one line
// of its own; inside a cell the cell's closing marker ends the line. Other
// knot markers that show nothing are stepped over one position each.
#include "layout/FormatLine.h"
#include "layout/LineFormatter.h"

#include "MKArrayCP.h"
#include "MKCharacters.h"
#include "MKKernel.h"
#include "MKMemory.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "draw/SelectionHighlight.h"
#include "layout/BorderGeometry.h"
#include "layout/FormattedLine.h"
#include "layout/LineAlignment.h"
#include "layout/LineHeights.h"
#include "layout/ParagraphBorderEdges.h"
#include "layout/TabStops.h"
#include "layout/TableRowLayout.h"
#include "layout/TextCase.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/Bookmarks.h"
#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"
#include "text/TextStore.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace {

constexpr float kSingleCharacterRoom = 1000.0f;
constexpr uint32_t kUnlimitedPaneType = 1;
constexpr int32_t kSmallCapsMinimum = 16; // quarter points
constexpr uint32_t kMaxPieceUnits = 255;
// The hot-spot kind of knots that record none.
constexpr uint32_t kNoHotSpot = 12;
constexpr float kShownMarkerWidth = 20.0f;
constexpr float kTagSize = 16.0f;
constexpr Kolor kOpaqueWhiteKolor = 0x64FFFFFF;
// How far past a line's end a change can still move its break.
constexpr int32_t kLookAheadScan = 100;

bool isSeparator(char16_t c) {
    const int type = TypeOfChar(c);
    return type == kCharSpace || type == kCharPunctuation;
}

bool isWordCharacter(char16_t c) {
    const int type = TypeOfChar(c);
    return type >= kCharUpper && type <= kCharDigit;
}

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

bool isBreakCharacter(char16_t c) {
    return c == u'-' || c == u'/' || c == u'=' || c == 0x2013 || c == 0x2014 || c == u'|';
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
    while (m_sequence < kMaxLineSequence && m_line->endKind == kLineEndOpen) {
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
        if (m_run.limit <= m_run.start) {
            m_line->endKind = kLineEndParagraphEnd;
            break;
        }
        scanRun();
    }
    finishSegment();
    if (m_tabs.pending) {
        adjustTab();
    }
    m_line->sequenceCount = m_sequence;
    m_line->nextCp = m_cp;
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
    line.darkInvert = line.darkAdjust &&
                      (!IsKolorColor(line.groundColor) || line.groundColor == kOpaqueWhiteKolor);
    m_options.keepRuns = (line.flags & kFormatKeepRuns) != 0;
    m_options.showMarks = m_options.keepRuns && m_pane->showMarks && !m_pane->printing &&
                          !m_doc->hideSelectionAtBreaks && !(line.flags & kFormatPlainRuns);
    m_options.unlimited = m_pane->paneType == kUnlimitedPaneType && m_doc->docProps.nowrap &&
                          !(line.flags & kFormatTableCell);
    m_options.selectionMarks = !(line.flags & kFormatNoSelection);
    m_options.highlightSelection = ShouldHighlightSelection(m_doc, m_pane) != kHighlightNone;
    m_marks.active = m_doc->markRanges && !m_pane->printing && m_doc->active &&
                     (line.flags & kFormatKeepRuns) && !(line.flags & kFormatPlainRuns);
    if (m_marks.active) {
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_startCp);
    }
    ReleaseLineRuns(m_line);

    DocRange paneRange;
    GetPaneRange(m_doc, m_pane, &paneRange);
    line.paneStart = line.scanStart = int32_t(paneRange.start);
    line.paneLimit = line.scanLimit = int32_t(paneRange.limit);
    DocRange table;
    if (!(line.flags & kFormatTableCell) &&
        CpIsWithinKnot(m_doc, uint32_t(m_startCp), kTableKnot, &table) &&
        m_startCp <= int32_t(table.start) + 1) {
        line.scanLimit = int32_t(table.limit);
    }

    fetchParagraph(m_startCp);
    m_paragraph.firstLine = m_startCp <= m_paragraph.firstVisible;
    const int32_t first = para().indent1;
    const int32_t left = para().indentl;
    const int32_t start = m_paragraph.firstLine ? std::max(0, first + left) : left;
    if (m_paragraph.firstLine) {
        setPageFlags();
    }
    line.leftX = float(start) / kEmuPerPointF;
    m_rightLimit = float(m_width - para().indentr) / kEmuPerPointF;
    line.indentX = float(std::min(first, 0) + left) / kEmuPerPointF;
    line.rightEdge = std::max(m_rightLimit, std::max(line.indentX, line.leftX) + 36.0f);
    setUpBorder();

    m_cp = m_startCp;
    m_penX = m_trimmedX = line.leftX;
    m_tabs.interval = m_doc->docProps.deftab > 0 ? float(m_doc->docProps.deftab) / kEmuPerPointF
                                                 : kDefaultTabInterval;
    placePrefix();
}

// A document that hides the chapter heading's rule in print counts a
// Top border only below the chapter knot.
bool LineFormatter::borderCounts() {
    if (para().border.btype != kBorderTop || !m_doc->docProps.nixprint) {
        return true;
    }
    DocRange chapter;
    PropertyRecord record;
    FetchChapterProps(m_doc, uint32_t(m_startCp), &chapter, &record);
    KnotRecord knot;
    FetchKnot(m_doc, chapter.start, &knot, kChapterKnot);
    return !KnotFound(knot) || m_startCp >= int32_t(knot.range.limit);
}

// The border takes its room on the left and right of every line of
// the paragraph; its top and bottom room are added once the line's end
// is known.
void LineFormatter::setUpBorder() {
    FormattedLine& line = *m_line;
    line.hasBorder = 0;
    line.borderEdges = {};
    m_border.counted = false;
    const BorderProps& border = para().border;
    if (border.btype != kBorderNone && borderCounts()) {
        m_border.counted = true;
        m_border.firstLine = m_paragraph.firstLine;
        m_border.range = m_paragraph.range;
        m_border.para = para();
        line.hasBorder = 1;
        GetParagraphBorderEdges(m_doc, m_pane, m_paragraph.range, para(), m_startCp, line.scanLimit,
                                line.scanStart, line.scanLimit, &line.borderEdges);
        const BorderRoom room = BorderThickness(border, line.borderEdges);
        line.leftX += room.left;
        line.indentX += room.left;
        m_rightLimit -= room.right;
        line.rightEdge -= room.right;
        m_border.left = room.left;
    }
    if (IsKolorColor(border.back)) {
        line.hasBorder = 1;
    }
}

// The final edges of an ordinary bordered line: the top only on the
// paragraph's first line (or at the scan start), the bottom only where
// the paragraph ends; their room goes above and below the line.
void LineFormatter::finishBorder() {
    FormattedLine& line = *m_line;
    if (!m_border.counted || line.objectKind != kLineObjectNone) {
        return;
    }
    BorderEdges& edges = line.borderEdges;
    GetParagraphBorderEdges(m_doc, m_pane, m_border.range, m_border.para, m_startCp, line.nextCp,
                            line.scanStart, line.scanLimit, &edges);
    if (!m_border.firstLine && m_startCp != line.scanStart) {
        edges.top = kEdgeNone;
    }
    if (line.nextCp < int32_t(m_border.range.limit)) {
        edges.bottom = kEdgeNone;
    }
    const BorderRoom room = BorderThickness(m_border.para.border, edges);
    line.spaceAbove += room.top;
    line.spaceBelow += room.bottom;
    m_penX = std::max(m_penX, line.rightEdge + room.right);
}

// Takes a private copy of the paragraph holding cp and prepares its tab
// list once for this line.
void LineFormatter::fetchParagraph(int32_t cp) {
    FetchParaProps(m_doc, m_pane, uint32_t(cp), &m_paragraph.range, &m_paragraph.record);
    m_paragraph.firstVisible =
        int32_t(FirstVisibleCpInPara(m_doc, m_pane, m_paragraph.range.start));
    m_paragraph.lineFirstVisible =
        int32_t(m_paragraph.range.start) < m_startCp
            ? int32_t(VisibleCpCore(m_doc, m_pane, uint32_t(m_startCp), true, false))
            : m_paragraph.firstVisible;
    m_tabs.next = 0;
    m_paragraph.listMarker.reset();
    KnotRecord list;
    PropertyRecord listRecord;
    if (FetchList(m_doc, uint32_t(m_paragraph.lineFirstVisible), &list, &listRecord)) {
        prepareListParagraph(list, listRecord.body.list);
        return;
    }
    if (para().hdrtab) {
        AddHeaderTabs(HeaderTabsContext{m_doc, {}}, &para());
    }
    skipBarTabs();
}

// A paragraph of a list level takes the list's indents, and its first
// line the entry's marker (or a checkbox where the marker has no text).
void LineFormatter::prepareListParagraph(const KnotRecord& list, const ListBody& body) {
    const auto first = int32_t(list.range.start);
    m_paragraph.listLimit = int32_t(list.range.limit);
    const bool tableCell = (m_line->flags & kFormatTableCell) != 0;
    if (m_paragraph.lineFirstVisible <= first + 1 && !m_pane->printing &&
        (tableCell || !CpIsWithinKnot(m_doc, uint32_t(first), kTableKnot, nullptr))) {
        addHotSpot(first, kHotSpotListEntry);
    }
    const uint32_t styleId = StyleEntryAt(m_doc, para().style).id;
    if (styleId < kFirstListStyleId || styleId > kLastListStyleId) {
        return;
    }
    const uint32_t level = styleId - kFirstListStyleId + 1;
    if (body.indent != 0) {
        ParaBody& p = para();
        p.indentl = int32_t(level) * body.indent + (body.left ? 0 : body.indent);
        p.indent1 = -body.indent;
        const float left = float(p.indentl) / kEmuPerPointF;
        uint16_t kept = 0;
        for (uint16_t i = 0; i < p.tabCount && i < kMaxTabs; ++i) {
            if (TabTypeOf(p.tabs[i]) == kTabBar || TabPosition(p.tabs[i]) >= left) {
                p.tabs[kept++] = p.tabs[i];
            }
        }
        p.tabCount = kept;
    }
    if (m_paragraph.lineFirstVisible == m_paragraph.firstVisible) {
        m_paragraph.listMarker =
            ListEntryMarker(m_doc, m_pane, m_line->listCache, uint32_t(m_paragraph.firstVisible),
                            uint32_t(first), level - 1, body);
        if (!m_paragraph.listMarker) {
            para().prefix = AffixText{2, {0x0000, 0x0009, 0, 0}};
        }
    }
    skipBarTabs();
}

// The paragraph's prefix or list marker before its first line.
void LineFormatter::placePrefix() {
    const bool tableCell = (m_line->flags & kFormatTableCell) != 0;
    const AffixText prefix = para().prefix;
    if (m_paragraph.lineFirstVisible != m_paragraph.firstVisible ||
        (prefix.count == 0 && !m_paragraph.listMarker) ||
        (!tableCell && CpIsWithinKnot(m_doc, uint32_t(m_cp), kTableKnot, nullptr))) {
        return;
    }
    FetchCharProps(m_doc, uint32_t(m_paragraph.lineFirstVisible), nullptr, &m_chr);
    applyRunSize();
    chr().underline = kUnderlineNone;
    chr().strike = 0;
    chr().expand = 0;
    chr().sub = 0;
    const auto openPrefix = [this] {
        currentSegment(m_sequence, -1);
        m_line->runs[*m_openSegment].prefix = 1;
        return m_line->runs[*m_openSegment].segment.get();
    };
    if (m_paragraph.listMarker) {
        const QString& text = *m_paragraph.listMarker;
        if (!text.isEmpty()) {
            AddRunToLineSegment(openPrefix(), reinterpret_cast<const char16_t*>(text.utf16()),
                                uint32_t(text.size()), -1, -1, m_chr);
            finishSegment();
        }
        moveToTabStop(false);
        return;
    }
    const uint32_t count = std::min<uint32_t>(prefix.count, 4);
    if (prefix.units[0] == 0x0000) {
        if (m_options.keepRuns) {
            LineRun box;
            box.kind = kRunCheckbox;
            box.sequence = m_sequence;
            box.firstCp = -1;
            box.limitCp = -1;
            box.x = m_penX;
            box.checked = para().check;
            m_line->runs.push_back(box);
        }
        const float pen = m_penX;
        const char16_t space = 0x200B;
        AddRunToLineSegment(openPrefix(), &space, 1, -1, -1, m_chr);
        finishSegment();
        m_penX = m_trimmedX = pen;
        moveToTabStop(false);
        return;
    }
    const bool tab = prefix.units[count - 1] == 0x0009;
    const uint32_t textCount = tab ? count - 1 : count;
    if (textCount > 0) {
        std::array<char16_t, 4> units{};
        std::copy_n(prefix.units, textCount, units.begin());
        AddRunToLineSegment(openPrefix(), units.data(), textCount, -1, -1, m_chr);
        finishSegment();
    }
    if (tab) {
        moveToTabStop(false);
    }
}

void LineFormatter::skipBarTabs() {
    ParaBody& p = para();
    uint16_t kept = 0;
    for (uint16_t i = 0; i < p.tabCount && i < kMaxTabs; ++i) {
        const uint32_t word = p.tabs[i];
        if (TabTypeOf(word) != kTabBar) {
            p.tabs[kept++] = word;
            continue;
        }
        m_tabs.barPosition = TabPosition(word);
        if (m_options.keepRuns) {
            LineRun bar;
            bar.kind = kRunBarTab;
            bar.sequence = m_sequence;
            bar.firstCp = -1;
            bar.x = m_tabs.barPosition;
            m_line->runs.push_back(bar);
        }
    }
    p.tabCount = kept;
}

// Starts a run at cp; answers whether closing the open segment ended the line.
bool LineFormatter::startRun() {
    m_run.start = m_cp;
    DocRange range;
    FetchCharProps(m_doc, uint32_t(m_cp), &range, &m_chr);
    applyRunSize();
    if (m_options.showMarks && chr().nolink && !(m_line->flags & kFormatPlainRuns)) {
        chr().underline = kUnderlineNoLink;
    }
    setDarkInversion();
    m_run.limit = std::min(
        {int32_t(m_paragraph.range.limit), int32_t(range.limit), m_cp + int32_t(kMaxRunLength)});
    const int32_t s = m_pane->selStart;
    const int32_t e = m_pane->selLimit;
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
    if ((separate || m_run.previousUnleaded) && m_openSegment) {
        finishSegment();
        if (m_line->endKind != kLineEndOpen) {
            return true;
        }
    }
    m_run.previousUnleaded = chr().unleaded != 0;
    if (chr().underline == kUnderlineThick || chr().underline == kUnderlineDouble) {
        m_heights.underlineRecord = m_chr;
    }
    m_run.count = uint32_t(std::max(0, m_run.limit - m_run.start));
    FetchText(m_doc, nullptr, uint32_t(m_run.start), uint32_t(m_run.limit), m_run.text.data(),
              &m_run.count);
    if (chr().caps != kCaseAsTyped) {
        EnforceCase(m_run.text.data(), m_run.count, chr().caps, isSeparator(m_run.previous));
    }
    if (m_options.keepRuns) {
        addSpanRuns();
    }
    return false;
}

void LineFormatter::setPageFlags() {
    const ParaBody& p = para();
    m_line->pageFlags = (p.pagetop || p.pagebot || p.keep || p.keepnext) ? 1 : 0;
}

// Dark text on a light ground is drawn in the system text colour in
// dark mode.
void LineFormatter::setDarkInversion() {
    const Kolor back = chr().back;
    const BorderProps& border = para().border;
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
    return {m_doc->totalLength, 0};
}

// Runs stop where a mark range starts or ends, and text inside one gets
// the mark underline.
void LineFormatter::cutAtMarkRanges() {
    if (m_cp > m_marks.next) {
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_cp);
    }
    bool inside = false;
    if (m_cp == m_marks.next) {
        m_marks.limit = m_marks.next + m_marks.nextLength;
        std::tie(m_marks.next, m_marks.nextLength) = markRangeFrom(m_cp + 1);
        inside = true;
    } else if (m_cp < m_marks.limit) {
        inside = true;
    }
    if (inside) {
        m_run.limit = std::min(m_run.limit, m_marks.limit);
        if (chr().underline != kUnderlineNoLink) {
            chr().underline = kUnderlineMarkRange;
        }
    }
    m_run.limit = std::min(m_run.limit, m_marks.next);
}

void LineFormatter::addSpanRuns() {
    if (chr().marked || IsKolorColor(chr().back)) {
        LineRun background;
        background.kind = kRunBackground;
        background.sequence = m_sequence;
        background.firstCp = m_run.start;
        background.limitCp = m_run.limit;
        background.fill = chr().marked ? kMarkedFillKolor : chr().back;
        background.frame = chr().marked ? kMarkedFrameKolor : kNoKolor;
        m_line->runs.push_back(background);
    }
    if (chr().underline != kUnderlineNone || chr().strike) {
        LineRun decoration;
        decoration.kind = kRunDecoration;
        decoration.sequence = m_sequence;
        decoration.firstCp = m_run.start;
        decoration.limitCp = m_run.limit;
        decoration.underline = chr().underline;
        decoration.strike = chr().strike;
        m_line->runs.push_back(decoration);
    }
}

void LineFormatter::addMark(uint8_t markClass, uint16_t code, int32_t cp) {
    LineRun mark;
    mark.kind = kRunMark;
    mark.sequence = m_sequence;
    mark.firstCp = cp;
    mark.limitCp = cp + 1;
    mark.width = kMarkWidth;
    mark.markClass = markClass;
    mark.markCode = code;
    m_line->runs.push_back(mark);
}

// The open text segment, made when none is open.
LineSegment* LineFormatter::currentSegment(uint32_t sequence, int32_t cp) {
    if (!m_openSegment) {
        LineRun run;
        run.kind = kRunTextSegment;
        run.sequence = sequence;
        run.firstCp = cp;
        run.limitCp = cp;
        run.segment = std::shared_ptr<LineSegment>(NewLineSegment(cp, sequence));
        run.segment->baselineOffset = float(chr().sub) / kEmuPerPointF;
        run.segment->noLeading = chr().unleaded;
        run.shadow = chr().shadow;
        run.underline = chr().underline;
        m_line->runs.push_back(std::move(run));
        m_openSegment = m_line->runs.size() - 1;
    }
    return m_line->runs[*m_openSegment].segment.get();
}

void LineFormatter::addStretch(uint32_t from, uint32_t to, uint32_t sequence, int32_t cp) {
    if (to <= from) {
        return;
    }
    LineSegment* segment = currentSegment(sequence, cp);
    AddRunToLineSegment(segment, m_run.text.data() + from, to - from, cp, cp + int32_t(to - from),
                        m_chr);
}

// Scans the run's text; stops early when the line ends or a knot marker
// moved cp.
void LineFormatter::scanRun() {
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
        case 0x0000:
        case 0x0001:
            flush(i);
            knotMarker();
            return;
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
            flush(i);
            finishSegment();
            if (m_line->endKind == kLineEndOpen) {
                handleLineBreak(breakKind(c), c);
            }
            return;
        }
        case u'.':
        case u':':
            m_tabs.decimalCp = m_cp;
            break;
        case 0x00A0:
        case 0x2011:
        case u' ':
            if (m_options.showMarks) {
                addMark(kMarkCharacter, c, m_cp);
            }
            break;
        default:
            break;
        }
        ++m_cp;
        ++m_sequence;
        m_run.previous = c;
        if (c == 0x2192) {
            flush(i + 1);
            finishSegment();
            return;
        }
    }
    flush(m_run.count);
}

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
    const float room = m_options.unlimited ? kUnlimitedRoom : m_rightLimit - m_penX;
    segment.rowWidth = m_options.unlimited ? 0 : m_rightLimit - m_line->leftX;
    if (EndLineSegment(&segment, m_paragraph.lineFirstVisible, nullptr, room)) {
        account(run);
        return;
    }
    m_line->endKind = kLineEndFull;
    const uint32_t fitted = segment.fittedLength;
    if (fitted == 0 && segment.sequence != 0) {
        dropOpenSegment();
        return;
    }
    if (fitted == 0 || !segment.pieces) {
        nothingFits(segment.firstCp);
        return;
    }
    std::vector<LineSegmentPiece>& pieces = *segment.pieces;
    std::erase_if(pieces, [fitted](const LineSegmentPiece& p) { return p.index >= fitted; });
    int32_t breakCp = -1;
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
        const uint32_t knotLimit = KnotLimitCp(m_doc, uint32_t(breakCp - 1));
        m_cp = IsNone(knotLimit) ? breakCp : std::max(breakCp, int32_t(knotLimit));
        account(run);
        return;
    }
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
    m_cp = m_paragraph.lineFirstVisible;
    m_sequence = 0;
    m_penX = m_trimmedX = m_line->leftX;
    FetchCharProps(m_doc, uint32_t(m_cp), nullptr, &m_chr);
    m_options.unlimited = true;
    static const char16_t kError[] = u"[error]";
    AddRunToLineSegment(currentSegment(0, -1), kError, 7, -1, -1, m_chr);
    finishSegment();
    para().suffix.count = 0;
    m_cp = int32_t(m_paragraph.range.limit) - 1;
    handleLineBreak(kLineEndParagraphEnd, 0x000A);
}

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

void LineFormatter::moveToTabStop(bool consume) {
    if (m_tabs.pending) {
        adjustTab();
    }
    const float hanging = float(para().indentl) / kEmuPerPointF + m_border.left;
    const TabChoice choice = ChooseTabStop(
        std::span<const uint32_t>(para().tabs, std::min<uint32_t>(para().tabCount, kMaxTabs)),
        m_tabs.next, m_penX, hanging, m_tabs.barPosition, m_tabs.interval);
    m_tabs.next = choice.nextIndex;
    LineRun tab;
    tab.kind = kRunTab;
    tab.sequence = m_sequence;
    tab.firstCp = consume ? m_cp : -1;
    tab.limitCp = consume ? m_cp + 1 : -1;
    tab.x = m_penX;
    tab.width = choice.width;
    tab.tabWord = choice.tabWord;
    if (choice.pending) {
        m_tabs.pending = PendingTab{m_sequence, m_line->runs.size(), choice.tabWord, m_penX};
        m_tabs.decimalCp = -1;
    }
    m_line->runs.push_back(tab);
    m_penX += choice.width;
    m_trimmedX = m_penX;
    ++m_sequence;
    if (consume) {
        ++m_cp;
    }
}

void LineFormatter::adjustTab() {
    const PendingTab pending = *m_tabs.pending;
    m_tabs.pending.reset();
    std::optional<float> separatorX;
    if (m_tabs.decimalCp >= 0 && m_tabs.decimalCp < m_cp) {
        separatorX = m_line->leftX + LineXFromCpCore(m_line, m_tabs.decimalCp, nullptr);
    }
    m_tabs.decimalCp = -1;
    const float shift = PendingTabShift(pending.tabWord, pending.penX, m_penX, separatorX);
    if (shift <= 0) {
        return;
    }
    m_penX += shift;
    m_trimmedX += shift;
    m_line->runs[pending.runIndex].width = shift;
    if (limited() && m_penX >= m_rightLimit && !LineEndsWithMark(m_line->endKind)) {
        m_line->endKind = kLineEndFull;
    }
}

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

// Whether an object `width` wide may go on this line after what it
// holds; when it may not, the line ends full before it.
bool LineFormatter::fitsOrEndsLine(float width) {
    if (m_sequence == 0 || m_cp <= m_paragraph.lineFirstVisible || m_penX + width <= m_rightLimit ||
        m_options.unlimited) {
        return true;
    }
    m_line->endKind = kLineEndFull;
    return false;
}

void LineFormatter::knotMarker() {
    KnotRecord knot;
    FetchKnot(m_doc, uint32_t(m_cp), &knot, 0);
    if (!KnotFound(knot) || knot.part >= knot.markerCount ||
        int32_t(knot.markers[knot.part]) != m_cp) {
        ++m_cp;
        return;
    }
    if (m_pane->showHidden) {
        showMarker(knot);
        return;
    }
    switch (knot.shape) {
    case kSingleShape:
        objectMarker(knot);
        break;
    case kRangeShape:
        rangeMarker(knot);
        break;
    case kCellShape:
        tableMarker(knot);
        break;
    default:
        stepOverShown();
        break;
    }
}

// Inside a cell a table's markers only open or close the cell's text;
// elsewhere the line becomes the whole row.
void LineFormatter::tableMarker(const KnotRecord& knot) {
    if (m_line->flags & kFormatTableCell) {
        if (knot.part == 0) {
            m_cp += knot.entry.type == kTableKnot ? 2 : 1;
            return;
        }
        // A cell's closing marker ends its last line, as a paragraph
        // mark would.
        finishSegment();
        if (m_line->endKind != kLineEndOpen) {
            return;
        }
        if (m_sequence == 0 || m_heights.ascent == 0) {
            ensureLineHeightSet();
        }
        ++m_cp;
        ++m_sequence;
        m_line->endKind = kLineEndParagraphEnd;
        return;
    }
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    // A row starts a line of its own, as a divider does.
    if (m_sequence != 0) {
        m_line->endKind = kLineEndFull;
        return;
    }
    const TableRowLayout row =
        LayOutTableRow(m_doc, m_pane, knot, m_width, m_line->paneStart, m_line->paneLimit);
    if (!row.found) {
        stepOverShown();
        return;
    }
    FormattedLine& line = *m_line;
    line.rowCp = row.rowCp;
    line.objectKind = kLineObjectTableRow;
    line.spaceAbove = line.spaceBelow = line.baseline = 0;
    line.leftX = row.leftX;
    line.indentX = row.indentX;
    line.rightX = row.leftX + row.width;
    line.rightEdge = row.rightEdge;
    m_heights.row = row.height;
    m_penX = m_trimmedX = row.rightEdge;
    m_cp = row.resumeCp;
    ++m_sequence;
    line.endKind = kLineEndTableRow;
}

// With hidden text shown, a marker shows as a fixed-width blank and
// means nothing more.
void LineFormatter::showMarker(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    const int32_t cp = m_cp;
    const char16_t unit = unitAt(cp);
    const char16_t figureSpace = 0x2007;
    AddRunToLineSegment(currentSegment(m_sequence, cp), &figureSpace, 1, cp, cp + 1, m_chr);
    const size_t index = *m_openSegment;
    const float pen = m_penX;
    ++m_cp;
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    m_line->runs[index].width = kShownMarkerWidth;
    m_line->runs[index].segment->width = kShownMarkerWidth;
    m_penX = m_trimmedX = pen + kShownMarkerWidth;
    if (m_options.showMarks) {
        uint8_t markClass = kMarkKnotMiddle;
        if (knot.shape == kSingleShape) {
            markClass = kMarkSingleKnot;
        } else if (knot.part == 0) {
            markClass = kMarkKnotBegin;
        } else if (knot.part + 1 == knot.markerCount) {
            markClass = kMarkKnotEnd;
        }
        addMark(markClass, uint16_t(knot.entry.type), cp);
    }
    if (unit == 0x0001) {
        m_line->endKind = kLineEndParagraphEnd;
    }
}

// A tag shows as a box in place of its content.
void LineFormatter::tagBox(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    if (!fitsOrEndsLine(kTagSize)) {
        return;
    }
    if (m_options.keepRuns) {
        LineRun tag;
        tag.kind = kRunTag;
        tag.sequence = m_sequence;
        tag.firstCp = m_cp;
        tag.limitCp = int32_t(knot.range.limit);
        tag.x = m_penX;
        tag.width = kTagSize;
        tag.height = kTagSize;
        tag.knotIndex = knot.tableIndex;
        m_line->runs.push_back(tag);
    }
    m_penX += kTagSize;
    m_trimmedX = m_penX;
    ++m_sequence;
    m_cp = int32_t(knot.range.limit);
    m_heights.ascent = std::max(m_heights.ascent, kTagSize + raise() - lower());
    m_heights.descent = std::max(m_heights.descent, lower());
}

// A marker the line shows nothing for still takes one position, so that
// the line always moves on.
void LineFormatter::stepOverShown() {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    ++m_cp;
    ++m_sequence;
}

void LineFormatter::rangeMarker(const KnotRecord& knot) {
    const uint32_t type = knot.entry.type;
    const int32_t first = int32_t(knot.range.start);
    const int32_t limit = int32_t(knot.range.limit);
    const uint32_t spotKind = type < kKnotTypeCount ? kKnotDescs[type].hotSpot : kNoHotSpot;
    if (m_cp == first && !m_pane->printing && spotKind != kHotSpotListEntry &&
        spotKind != kNoHotSpot && (m_pane->paneType < 2 || type != kNoKnot)) {
        addHotSpot(first, spotKind);
    }
    if (type == kLinkKnot) {
        linkText(knot);
        return;
    }
    if (type == kTagKnot && m_cp == first) {
        tagBox(knot);
        return;
    }
    const bool endMarker = knot.part + 1 == knot.markerCount && knot.markerCount > 1;
    if (endMarker) {
        ++m_cp;
        m_knotEndAfterBreak = -1;
        return;
    }
    DocRange stretch;
    if (ShouldShowKnot(knot, uint32_t(m_cp) + 1, *m_pane, &stretch)) {
        ++m_cp;
        if (type == kBookmarkKnot || type == kTagKnot) {
            m_knotEndAfterBreak = limit;
        }
        return;
    }
    m_cp = std::max(m_cp + 1, int32_t(stretch.limit));
    m_knotEndAfterBreak =
        (type == kNoteKnot && knot.part == 0 && m_pane->paneType == kNotesPane) ? limit : -1;
}

// A link shows its display text, or its target when that is empty, as
// one piece: it moves whole to the next line, where a text longer than
// the line goes on in rows below it.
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

void LineFormatter::objectMarker(const KnotRecord& knot) {
    switch (knot.entry.type) {
    case kCheckboxKnot:
        checkbox(knot);
        break;
    case kDividerKnot:
        divider(knot);
        break;
    case kPictureKnot:
        picture(knot);
        break;
    case kVariableKnot:
        variable(knot);
        break;
    default:
        stepOverShown();
        break;
    }
}

void LineFormatter::checkbox(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotCheckbox);
    if (m_options.keepRuns) {
        LineRun box;
        box.kind = kRunCheckbox;
        box.sequence = m_sequence;
        box.firstCp = m_cp;
        box.limitCp = m_cp + 1;
        box.x = m_penX;
        box.checked = uint8_t(knot.entry.a & 0xFF);
        m_line->runs.push_back(box);
    }
    m_heights.ascent = std::max(m_heights.ascent, raise() - lower());
    m_heights.descent = std::max(m_heights.descent, lower());
    ++m_cp;
    ++m_sequence;
}

void LineFormatter::divider(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    if (m_sequence != 0 && m_cp != m_paragraph.lineFirstVisible) {
        m_line->endKind = kLineEndFull;
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotDivider);
    m_cp = int32_t(knot.range.start) + 1;
    m_line->objectKind = kLineObjectDivider;
    ensureLineHeightSet();
    m_line->endKind = kLineEndParagraphEnd;
}

void LineFormatter::picture(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    const KnotEntry& entry = knot.entry;
    QSizeF image(32, 32);
    if (entry.a >= 0 && size_t(entry.a) < m_doc->pictures.size() &&
        !m_doc->pictures[size_t(entry.a)].image.isNull()) {
        const QImage& picture = m_doc->pictures[size_t(entry.a)].image;
        image = QSizeF(picture.size()) / std::max(0.01, picture.devicePixelRatio());
    }
    float roomWidth = m_line->rightEdge - m_line->indentX;
    const float firstIndent = float(para().indent1) / kEmuPerPointF;
    if (firstIndent > 0) {
        roomWidth -= firstIndent;
    } else if (!m_paragraph.firstLine) {
        roomWidth += firstIndent;
    }
    const float roomHeight = float(m_doc->paperHeight) -
                             float(m_doc->docProps.top + m_doc->docProps.bottom) / kEmuPerPointF;
    // A side without room (no paper, or indents wider than the line)
    // does not limit the picture.
    const QSizeF size = PictureLayoutSize(image, entry.c,
                                          QSizeF(roomWidth > 0 ? roomWidth : kUnlimitedRoom,
                                                 roomHeight > 0 ? roomHeight : kUnlimitedRoom));
    BorderRoom border;
    if (!IsNone(entry.propIndex)) {
        if (const PropertyRecord* record = PropertiesAt(m_doc, entry.propIndex)) {
            BorderEdges edges{};
            SetBorderDisplay(record->body.border.btype, 0, 1, 0, 1, &edges);
            border = BorderThickness(record->body.border, edges);
        }
    }
    const float width = float(size.width()) + border.left + border.right;
    if (!fitsOrEndsLine(width)) {
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotPicture);
    if (m_options.keepRuns) {
        LineRun run;
        run.kind = kRunPicture;
        run.sequence = m_sequence;
        run.firstCp = m_cp;
        run.limitCp = m_cp + 1;
        run.x = m_penX;
        run.width = width;
        run.height = float(size.height());
        run.borderWidth = border.left + border.right;
        run.knotIndex = knot.tableIndex;
        run.selected = !m_pane->printing && !m_pane->flashImage &&
                       !(m_line->flags & kFormatPlainRuns) && IsNone(m_pane->selectedObject) &&
                       m_pane->granularity != 1 && m_cp >= m_pane->selStart &&
                       m_cp < m_pane->selLimit;
        m_line->runs.push_back(run);
    }
    m_penX += width;
    m_trimmedX = m_penX;
    ++m_cp;
    ++m_sequence;
    const float h = float(size.height()) + border.top + border.bottom;
    switch (entry.b) {
    case 0:
        m_heights.ascent = std::max(m_heights.ascent, h);
        break;
    case 1:
        m_heights.descent = std::max(m_heights.descent, h);
        break;
    case 2:
        m_heights.ascent = std::max(m_heights.ascent, h / 2 + raise() - lower());
        m_heights.descent = std::max(m_heights.descent, h - h / 2 - raise() + lower());
        break;
    default:
        m_heights.ascent = std::max(m_heights.ascent, h + raise() - lower());
        m_heights.descent = std::max(m_heights.descent, lower());
        break;
    }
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

// Rows of a field's or link's text that went on below the line take
// the line's own height each, below its first row, from the line's left
// before alignment.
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
    line.wrapCp = segment.pieces->back().firstCp;
    line.wrapRows = uint32_t(segment.rows.size());
    line.wrapPitch = extent.extraAbove + extent.ascent + extent.descent;
    line.wrapTop = line.baseline + extent.descent;
    line.wrapWidth = LineSegmentRowsWidth(segment);
    line.wrapX = leftXBeforeAlignment - line.leftX;
    line.height += float(line.wrapRows) * line.wrapPitch;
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
    // Rows of a field's text below the line are selected with it, as a
    // whole.
    if (line.wrapRows > 0) {
        run.height = line.wrapTop;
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

void FormatLine(int32_t startCp, int32_t widthEMU, FormattedLine* line) {
    if (!line || !line->document || !line->pane) {
        return;
    }
    const ChapterStoryForLine story(line->document, line->pane, startCp);
    LineFormatter(line, startCp, widthEMU).run();
}
