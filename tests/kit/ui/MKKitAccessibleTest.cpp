// What a screen reader finds in the kit's widgets: a toolbar's tools in
// order, each named, the icon tools pressable; the search field named;
// a colour swatch named by its colour.
#include "MKComboAccessible.h"
#include "MKKernel.h"
#include "TestSupport.h"
#include "ToolbarTestWindow.h"
#include "fields/MKColorNames.h"
#include "fields/MKColorSwatchCell.h"
#include "toolbar/MKToolbarAccessible.h"
#include "toolbar/MKToolbarSearchField.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class KitAccessibleTest : public ToolbarFixture {
protected:
    static void SetUpTestSuite() { QAccessible::installFactory(MKToolbarAccessibleFactory); }
    static void TearDownTestSuite() { QAccessible::removeFactory(MKToolbarAccessibleFactory); }
};

TEST_F(KitAccessibleTest, EveryToolIsAChildOfTheToolbarWithItsNameAndRole) {
    ToolbarTestWindow window(delegate);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window.toolbar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    // The default set: Add, Delete, space, View, space, Search.
    const struct {
        QAccessible::Role role;
        const char* name;
    } expected[] = {{QAccessible::Button, "Add"},
                    {QAccessible::Button, "Delete"},
                    {QAccessible::NoRole, "View"}, // the segments' own role
                    {QAccessible::EditableText, "Search"}};
    ASSERT_EQ(bar->childCount(), int(std::size(expected)));
    for (int i = 0; i < bar->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* tool = bar->child(i);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->text(QAccessible::Name), QLatin1String(expected[i].name));
        if (expected[i].role != QAccessible::NoRole) {
            EXPECT_EQ(tool->role(), expected[i].role);
        }
        EXPECT_EQ(tool->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(tool), i);
        EXPECT_FALSE(tool->rect().isEmpty());
    }
    // An icon tool has its tool tip as description and is pressed as a
    // click presses it.
    QAccessibleInterface* add = bar->child(0);
    EXPECT_EQ(add->text(QAccessible::Description), QStringLiteral("Add an entry"));
    QAccessibleActionInterface* press = add->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(delegate.actions.size(), 1u);
    EXPECT_EQ(delegate.actions[0].action, QStringLiteral("addEntry:"));
}

// A segmented tool's tabs are buttons named by their text; pressing one
// clicks it, and in a control that keeps a selection it is checked.
TEST_F(KitAccessibleTest, ASegmentedToolsTabsArePressableButtons) {
    ToolbarTestWindow window(delegate);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window.toolbar)->child(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Grouping);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("View"));
    ASSERT_EQ(view->childCount(), 4);
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        EXPECT_EQ(view->child(i)->role(), QAccessible::Button);
        EXPECT_EQ(view->indexOfChild(view->child(i)), i);
        names << view->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Month", "Year", "Date", "Weekday"}));
    QAccessibleInterface* date = view->child(2);
    EXPECT_TRUE(date->state().checkable);
    EXPECT_FALSE(date->state().checked);
    date->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(delegate.tabs, std::vector<int64_t>{2});
    EXPECT_TRUE(date->state().checked);
}

TEST(MKToolbarSearchField, IsNamedSearch) {
    MKToolbarSearchField field;
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("Search"));
}

// The field's own buttons, drawn inside it, are named by what they do.
TEST(MKToolbarSearchField, ItsButtonsAreNamed) {
    MKToolbarSearchField field;
    field.setText(QStringLiteral("soup"));
    QStringList names;
    for (QToolButton* button : field.findChildren<QToolButton*>())
        names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Clear", "Recent Searches"}));
}

// A pop-up with a name of its own is read by that name, its item as its
// value; Qt's own interface would name it by the item ("100%"). One without
// a name is still named by its item.
TEST(MKComboAccessible, APopUpWithANameIsReadByItAndItsItemAsItsValue) {
    QAccessible::installFactory(MKComboAccessibleFactory);
    QComboBox zoom;
    zoom.addItems({QStringLiteral("100%"), QStringLiteral("125%")});
    zoom.setAccessibleName(QStringLiteral("Zoom"));
    QComboBox unnamed;
    unnamed.addItem(QStringLiteral("All Fields"));
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&zoom);
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&unnamed);
    QAccessible::removeFactory(MKComboAccessibleFactory);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->role(), QAccessible::ComboBox);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("Zoom"));
    EXPECT_EQ(named->text(QAccessible::Value), QStringLiteral("100%"));
    EXPECT_TRUE(named->state().hasPopup);
    ASSERT_EQ(named->childCount(), 1);
    EXPECT_EQ(named->child(0)->object(), zoom.view());
    EXPECT_TRUE(named->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("All Fields"));
}

TEST(SpokenColorName, NamesTheNearestEverydayColourWithItsCode) {
    const struct {
        QColor color;
        const char* spoken;
    } cases[] = {
        {QColor(255, 255, 255), "white (#FFFFFF)"},
        {QColor(255, 248, 196), "pale yellow (#FFF8C4)"},
        {QColor(0, 0, 0), "black (#000000)"},
        {QColor(220, 40, 35), "red (#DC2823)"},
        {QColor(30, 100, 220), "blue (#1E64DC)"},
        {QColor(200, 240, 200, 128), "pale green (#C8F0C8), 50% opaque"},
        // Neutral colours are greys, whatever tint lies nearer by the metric.
        {QColor(0xE0, 0xE0, 0xE0), "light grey (#E0E0E0)"},
        {QColor(0xEE, 0xEE, 0xF2), "white (#EEEEF2)"},
        {QColor(120, 122, 126), "grey (#787A7E)"},
        {QColor(), "no colour"},
        {QColor(10, 20, 30, 0), "no colour"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpokenColorName(c.color), QString::fromUtf8(c.spoken)) << c.spoken;
}

TEST(MKColorSwatchCell, IsNamedByItsColour) {
    MKColorSwatchCell swatch;
    swatch.setKolor(MakeKolor(255, 248, 196));
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&swatch);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("pale yellow (#FFF8C4)"));
}

} // namespace
