/*
 * Builds the help outline from chapter titles in one pass. Each title's leading tabs give its
 * level. The last level-0 and level-1 items made so far serve as parents for the titles after
 * them. Every title, shown or not, gets one entry in m_chapterMap at its own index. Lookups by
 * topic then index that vector, and the static helpers read the topic and level back from item
 * data, so code holding only an item can find its chapter.
 */
#include "HelpTopicOutline.h"

namespace {

QStandardItem* makeItem(const QString& name, int topic, int level) {
    auto* item = new QStandardItem(name);
    item->setEditable(false);
    item->setSelectable(true);
    item->setData(topic, HelpTopicOutline::kTopicRole);
    item->setData(level, HelpTopicOutline::kLevelRole);
    return item;
}

// Only two tabs count: a title starting with three tabs gets level 2 and keeps its third tab in
// its name.
int leadingTabs(const QString& title) {
    if (title.startsWith(QStringLiteral("\t\t")))
        return 2;
    return title.startsWith(u'\t') ? 1 : 0;
}

} // namespace

HelpTopicOutline::HelpTopicOutline(const QStringList& chapterTitles) {
    // The most recent level-0 and level-1 items. A new level-0 title clears levelOne, so a level-2
    // title right after it has no parent. Example: for titles "A", "\tB", "\t\tC", "D", "\t\tE", C
    // goes under B, while E finds levelOne null and gets no row.
    QStandardItem* levelZero = nullptr;
    QStandardItem* levelOne = nullptr;
    m_chapterMap.reserve(static_cast<size_t>(chapterTitles.size()));
    for (int topic = 0; topic < chapterTitles.size(); ++topic) {
        const QString& title = chapterTitles[topic];
        const int level = leadingTabs(title);
        const QString name = title.mid(level);
        QStandardItem* parent = nullptr;
        switch (level) {
        case 0:
            parent = m_model.invisibleRootItem();
            break;
        case 1:
            parent = levelZero;
            break;
        default:
            parent = levelOne;
            break;
        }
        // A title with no entry to stand under still has its chapter, shown
        // by number (the window's title and the previous and next topic),
        // but no row in the outline.
        QStandardItem* item = nullptr;
        if (parent) {
            item = makeItem(name, topic, level);
            parent->appendRow(item);
        }
        if (level == 0) {
            levelZero = item;
            levelOne = nullptr;
        } else if (level == 1) {
            levelOne = item;
        }
        // Pushed even when item is null, which keeps each vector index equal to its topic number.
        m_chapterMap.push_back({item, name, level});
    }
}

QStandardItem* HelpTopicOutline::item(int topic) const {
    if (topic < 0 || topic >= chapterCount())
        return nullptr;
    return m_chapterMap[static_cast<size_t>(topic)].item;
}

QString HelpTopicOutline::name(int topic) const {
    if (topic < 0 || topic >= chapterCount())
        return {};
    return m_chapterMap[static_cast<size_t>(topic)].name;
}

int HelpTopicOutline::topicOfItem(const QStandardItem* item) {
    return item ? item->data(kTopicRole).toInt() : -1;
}

int HelpTopicOutline::levelOfItem(const QStandardItem* item) {
    return item ? item->data(kLevelRole).toInt() : -1;
}

bool HelpTopicOutline::isExpandable(const QStandardItem* item) {
    // A level-2 item counts as not expandable even if it has children, and null counts as not
    // expandable.
    return item && levelOfItem(item) < 2 && item->hasChildren();
}

QList<QStandardItem*> HelpTopicOutline::topLevelEntries() const {
    QList<QStandardItem*> entries;
    const QStandardItem* root = m_model.invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row)
        entries.append(root->child(row));
    return entries;
}
