// The help window's navigation history: the selections the reader jumped
// to, and the place of the current one. Recording after stepping back drops
// the entries ahead; the history keeps the newest kMaxEntries entries.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

struct KorvelDoc;

struct HelpNavigationEntry {
    KorvelDoc* doc = nullptr; // not owned
    uint32_t selStart = 0;
    uint32_t selEnd = 0;
};

class HelpHistory {
public:
    static constexpr int64_t kMaxEntries = 1000;

    HelpHistory();

    // Drops the entries after the current one, appends `entry` and makes it
    // current; past kMaxEntries the oldest entry goes.
    void record(const HelpNavigationEntry& entry);
    // Moves one entry back or forward and answers it; nothing at either end.
    std::optional<HelpNavigationEntry> step(bool back);

    bool canGoBack() const { return m_position > 0; }
    bool canGoForward() const { return m_position + 1 < count(); }
    // The index of the current entry; -1 while the history is empty.
    int64_t currentStackPosition() const { return m_position; }
    int64_t count() const { return m_entries.size(); }
    const HelpNavigationEntry& at(int64_t index) const { return m_entries[index]; }

private:
    QList<HelpNavigationEntry> m_entries;
    int64_t m_position = -1;
};
