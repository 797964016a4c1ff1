/*
 * Keeps the entries in a list with m_position indexing the current one; record cuts off everything
 * after it before appending, and step moves only within bounds.
 */
#include "HelpHistory.h"

HelpHistory::HelpHistory() {
    m_entries.reserve(100);
}

void HelpHistory::record(const HelpNavigationEntry& entry) {
    // With an empty history the position is -1, so the list is cut to zero entries.
    m_entries.resize(m_position + 1);
    m_entries.append(entry);
    ++m_position;
    if (m_entries.size() > kMaxEntries) {
        const int64_t excess = m_entries.size() - kMaxEntries;
        m_entries.remove(0, excess);
        m_position -= excess;
    }
}

std::optional<HelpNavigationEntry> HelpHistory::step(bool back) {
    const int64_t next = back ? m_position - 1 : m_position + 1;
    if (next < 0 || next >= count())
        return std::nullopt;
    m_position = next;
    return m_entries[next];
}
