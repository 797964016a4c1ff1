/*
 * Checks how HelpTopicOutline turns a list of topic titles into a tree. Leading tabs set each
 * title's level, and a title hangs under the last title one level above it. A title with no such
 * parent gets no row. describe() prints the model as indented text, so each whole tree is compared
 * with one string; each row must then map back to its topic and name.
 */
#include "HelpTopicOutline.h"

#include <gtest/gtest.h>

namespace {

// The outline as text: one line per item, indented two spaces a level,
// "name #topic", entries marked "+" and plain items "-".
QString describe(const QStandardItem* parent, int depth = 0) {
    QString out;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem* item = parent->child(row);
        // Levels 0 and 1 print "+" and deeper levels "-". A row's topic is its index among the
        // titles, so a title without a row leaves a gap in the numbers.
        out += QString(depth * 2, u' ') + (HelpTopicOutline::levelOfItem(item) < 2 ? u'+' : u'-') +
               item->text() + u'#' + QString::number(HelpTopicOutline::topicOfItem(item)) + u'\n';
        out += describe(item, depth + 1);
    }
    return out;
}

} // namespace

TEST(HelpTopicOutline, LeadingTabsGiveTheLevels) {
    const struct {
        const char* name;
        QStringList titles;
        QString outline;
    } cases[] = {
        {"one tab under the last level 0, two tabs under the last level 1",
         {"A", "\tB", "\t\tC", "\t\tD", "\tE", "F", "\tG"},
         "+A#0\n  +B#1\n    -C#2\n    -D#3\n  +E#4\n+F#5\n  +G#6\n"},
        {"a level-1 entry belongs to the level 0 before it only",
         {"A", "\tB", "F", "\t\tC", "\tG", "\t\tH"},
         "+A#0\n  +B#1\n+F#2\n  +G#4\n    -H#5\n"},
        {"a title without a level above it has no row",
         {"\tB", "\t\tC", "A", "\tD"},
         "+A#2\n  +D#3\n"},
        {"a third tab stays in the name; empty titles are level 0",
         {"", "\t\t", "\tB", "\t\t\tC"},
         "+#0\n  +B#2\n    -\tC#3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HelpTopicOutline outline(c.titles);
        EXPECT_EQ(describe(outline.model().invisibleRootItem()), c.outline);
        // chapterCount counts every title, rowless ones included. For those, item() is null and
        // only the name is checked, as the end of its title once the tabs are taken off.
        ASSERT_EQ(outline.chapterCount(), c.titles.size());
        for (int topic = 0; topic < c.titles.size(); ++topic) {
            const QStandardItem* item = outline.item(topic);
            if (item) {
                EXPECT_EQ(HelpTopicOutline::topicOfItem(item), topic);
                EXPECT_EQ(item->text(), outline.name(topic));
            }
            EXPECT_TRUE(c.titles[topic].endsWith(outline.name(topic)));
        }
    }
}

TEST(HelpTopicOutline, OnlyEntriesWithChildrenExpandAndItemsCannotBeEdited) {
    HelpTopicOutline outline({"A", "\tB", "\t\tC", "D", "\tE"});
    // Items 0, 1 and 3 have children and expand; 2 and 4 do not. A null item does not expand, and
    // topics outside 0 to 4 give null.
    EXPECT_TRUE(HelpTopicOutline::isExpandable(outline.item(0)));
    EXPECT_TRUE(HelpTopicOutline::isExpandable(outline.item(1)));
    EXPECT_FALSE(HelpTopicOutline::isExpandable(outline.item(2)));
    EXPECT_TRUE(HelpTopicOutline::isExpandable(outline.item(3)));
    EXPECT_FALSE(HelpTopicOutline::isExpandable(outline.item(4)));
    EXPECT_FALSE(HelpTopicOutline::isExpandable(nullptr));
    EXPECT_EQ(outline.topLevelEntries().size(), 2);
    EXPECT_EQ(outline.item(5), nullptr);
    EXPECT_EQ(outline.item(-1), nullptr);
    for (int topic = 0; topic < 5; ++topic) {
        EXPECT_FALSE(outline.item(topic)->isEditable());
        EXPECT_TRUE(outline.item(topic)->isSelectable());
    }
}
