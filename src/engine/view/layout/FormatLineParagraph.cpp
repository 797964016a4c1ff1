// The paragraph's part in a line: a private copy of the paragraph's props
// with its list's indents and tabs, the prefix or list marker before its
// first line, the page flags, and the border's room beside every line and
// above and below the paragraph.
#include "layout/LineFormatter.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "layout/BorderGeometry.h"
#include "layout/ParagraphBorderEdges.h"
#include "layout/TabStops.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
            LineRun box = newRun(kRunCheckbox, -1, -1);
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

void LineFormatter::setPageFlags() {
    const ParaBody& p = para();
    m_line->pageFlags = (p.pagetop || p.pagebot || p.keep || p.keepnext) ? 1 : 0;
}
