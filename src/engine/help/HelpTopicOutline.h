// The help window's topic outline: one item per chapter of the guide, built
// from the chapter titles, whose leading tabs give the level. Level-0 and
// level-1 titles make topic entries (a level-1 entry under the last level-0
// entry); level-2 titles are plain items under the last level-1 entry.
#pragma once

#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <vector>

class HelpTopicOutline {
public:
    // Item data: the chapter an item stands for, and its level (0 and 1 are
    // topic entries, 2 a plain item).
    static constexpr int kTopicRole = Qt::UserRole + 1;
    static constexpr int kLevelRole = Qt::UserRole + 2;

    explicit HelpTopicOutline(const QStringList& chapterTitles);

    QStandardItemModel& model() { return m_model; }
    int chapterCount() const { return static_cast<int>(m_chapterMap.size()); }
    // The item standing for `topic`; null out of range and for a title that
    // found no entry to stand under, which the outline does not show.
    QStandardItem* item(int topic) const;
    // What the outline shows for `topic`: the title without its leading tabs.
    QString name(int topic) const;
    // The topic an item stands for; -1 for null.
    static int topicOfItem(const QStandardItem* item);
    static int levelOfItem(const QStandardItem* item);
    // A topic entry with children.
    static bool isExpandable(const QStandardItem* item);
    // The level-0 entries in order.
    QList<QStandardItem*> topLevelEntries() const;

private:
    struct Chapter {
        QStandardItem* item; // in m_model, or null
        QString name;
        int level;
    };
    QStandardItemModel m_model;
    std::vector<Chapter> m_chapterMap;
};
