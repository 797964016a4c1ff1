// Tabs on a line: bar tabs taken out of the paragraph's stops and drawn,
// the pen moved to the next stop, and a right, centre or decimal stop
// widened once the text after it is known.
#include "layout/LineFormatter.h"

#include "layout/TabStops.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

// Compacts the paragraph's private tab list in place, keeping the other stops in their order; each
// bar tab leaves it, sets barPosition (the last one wins) and, with runs kept, becomes a bar-tab
// run with firstCp -1.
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

// A waiting right, centre or decimal tab is settled first. With consume false the tab follows a
// prefix or list marker and covers no cp; with it true the run covers the tab character and m_cp
// steps past it.
void LineFormatter::moveToTabStop(bool consume) {
    if (m_tabs.pending) {
        adjustTab();
    }
    const float hanging = float(para().indentl) / kEmuPerPointF + m_border.left;
    const TabChoice choice = ChooseTabStop(
        std::span<const uint32_t>(para().tabs, std::min<uint32_t>(para().tabCount, kMaxTabs)),
        m_tabs.next, m_penX, hanging, m_tabs.barPosition, m_tabs.interval);
    m_tabs.next = choice.nextIndex;
    LineRun tab = newRun(kRunTab, consume ? m_cp : -1, consume ? m_cp + 1 : -1);
    tab.x = m_penX;
    tab.width = choice.width;
    tab.tabWord = choice.tabWord;
    if (choice.pending) {
        // runs.size() is the index this tab run gets once pushed, and decimalCp restarts so only a
        // separator after this tab counts.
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

// Clears the pending tab before measuring; a positive shift becomes the tab run's width and moves
// the pen, which can end a limited line as full.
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
