// What a screen reader finds in the kit's widgets: a toolbar's tools in
// order, each named, the icon tools pressable; the search field named;
// a colour swatch named by its colour; pop-ups named by their labels with
// their items as descriptions; the about box's links; the Fonts panel's
// fields; the status lines that tell how something went.
#include "AccessibleEvents.h"
#include "MKAboutController.h"
#include "MKComboAccessible.h"
#include "MKKernel.h"
#include "MKStatusLine.h"
#include "OpenedLinks.h"
#include "TestSupport.h"
#include "ToolbarTestWindow.h"
#include "UnnamedFocusable.h"
#include "fields/MKColorNames.h"
#include "fields/MKColorSwatchCell.h"
#include "fields/MKFontPanel.h"
#include "toolbar/MKToolbarAccessible.h"
#include "toolbar/MKToolbarSearchField.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "updates/MKPaneWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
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

// A pop-up without a name of its own is named by its label, not by its
// item ("Date order" rather than "Day / Month / Year"). The desktop's bridge
// passes a reader names and descriptions only: the item is the description
// too, and each new item is told as a change of it.
TEST(MKComboAccessible, APopUpIsNamedByItsLabelAndToldItsNewItem) {
    QAccessible::installFactory(MKComboAccessibleFactory);
    QWidget form;
    auto* layout = new QFormLayout(&form);
    auto* order = new QComboBox;
    order->addItems({QStringLiteral("Month / Day / Year"), QStringLiteral("Day / Month / Year")});
    layout->addRow(QStringLiteral("Date &order:"), order);
    QAccessibleInterface* popUp = QAccessible::queryAccessibleInterface(order);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->text(QAccessible::Name), QStringLiteral("Date order"));
    EXPECT_EQ(popUp->text(QAccessible::Description), QStringLiteral("Month / Day / Year"));
    {
        AccessibleEvents events;
        order->setCurrentIndex(1);
        const QList<AccessibleEvents::Event> told = events.ofType(QAccessible::DescriptionChanged);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.front().about, popUp);
    }
    EXPECT_EQ(popUp->text(QAccessible::Description), QStringLiteral("Day / Month / Year"));
    QAccessible::removeFactory(MKComboAccessibleFactory);
}

// Named pop-ups and fields of the kit's windows: the Fonts panel's family
// and style fields and its writing-system pop-up (not "Any"), the update
// check's interval (not "Every week").
TEST(KitWindowNames, EveryFieldAndPopUpHasAName) {
    QAccessible::installFactory(MKComboAccessibleFactory);
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    QStringList fieldNames;
    for (QLineEdit* field : panel.findChildren<QLineEdit*>())
        fieldNames << QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    fieldNames.sort();
    EXPECT_EQ(fieldNames, (QStringList{"Font", "Font style", "Sample", "Size"}));
    QStringList popUpNames;
    for (QComboBox* popUp : panel.findChildren<QComboBox*>())
        popUpNames << QAccessible::queryAccessibleInterface(popUp)->text(QAccessible::Name);
    EXPECT_EQ(popUpNames, QStringList{"Writing System"});
    // The shared panel goes with the test, as every test leaves no panel.
    delete MKFontPanel::existingPanel();

    MKAppUpdater updater;
    auto* interval = updater.paneView(MKAppUpdater::Pane::Main)->findChild<QComboBox*>();
    ASSERT_NE(interval, nullptr);
    QAccessibleInterface* often = QAccessible::queryAccessibleInterface(interval);
    EXPECT_EQ(often->text(QAccessible::Name), QStringLiteral("How often"));
    EXPECT_EQ(often->text(QAccessible::Description), QStringLiteral("Every week"));
    QAccessible::removeFactory(MKComboAccessibleFactory);
}

// Every pane of the update and news checks, as it shows: what a reader
// reaches there that takes the keyboard has a name (the panes' texts, the
// news itself).
TEST(KitWindowNames, EverythingTakingTheKeyboardInEachPaneIsNamed) {
    MKAppUpdater updater;
    MKNewsUpdater news;
    for (MKPaneWindow* window : {updater.window(), news.window()}) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        auto* stack = window->findChild<QStackedWidget*>();
        ASSERT_NE(stack, nullptr);
        ASSERT_GT(stack->count(), 4);
        for (int i = 0; i < stack->count(); ++i) {
            SCOPED_TRACE(i);
            // A pane whose sentence is filled in as it comes (the download's
            // end) never shows without it.
            auto* sentence = stack->widget(i)->findChild<QLabel*>();
            if (sentence && sentence->text().isEmpty())
                continue;
            window->setPane(stack->widget(i));
            const QStringList unnamed =
                UnnamedFocusable(QAccessible::queryAccessibleInterface(window));
            EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
        }
        window->hide();
    }
}

// The about box's two links are links: Tab reaches each and Return follows
// it, a reader finds a link named by its text that it can press, and Ctrl+W
// closes the box as it closes every window.
TEST(MKAboutController, ItsLinksAreLinksAndCtrlWClosesIt) {
    OpenedLinks opened;
    MKAboutController::introduceTesslyApp(QStringLiteral("A journal."));
    QPointer<MKAboutController> about = MKAboutController::aboutWindow();
    ASSERT_NE(about, nullptr);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QList<QWidget*> reached;
    for (int tab = 0; tab < 4; ++tab) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && !reached.contains(focus))
            reached << focus;
        QTest::keyClick(focus ? focus : about.data(), Qt::Key_Tab);
    }
    EXPECT_TRUE(reached.contains(about->linkView()));
    EXPECT_TRUE(reached.contains(about->licenseLinkView()));
    // Return follows the link Tab reached, as a click does.
    const auto onLicenseLink = [&about] {
        return QApplication::focusWidget() == about->licenseLinkView() &&
               about->licenseLinkView()->hasSelectedText();
    };
    for (int tab = 0; tab < 6 && !onLicenseLink(); ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(onLicenseLink());
    QTest::keyClick(about->licenseLinkView(), Qt::Key_Return);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(MKAboutController::licenseAddress())});
    const struct {
        QLabel* label;
        const char* name;
        QString address;
    } links[] = {
        {about->linkView(), "tesslywren.com", MKAboutController::webSiteAddress()},
        {about->licenseLinkView(), "License", MKAboutController::licenseAddress()},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(link.label);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Link);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(link.name));
        read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(opened.urls.value(opened.urls.size() - 1), QUrl(link.address));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&about] { return !about || !about->isVisible(); }));
}

// A status line is a notification named by its text, told to a reader each
// time it says something, the same words again too; clearing it is silent.
TEST(MKStatusLine, EachTextItSaysIsToldToAReader) {
    MKStatusLine line;
    line.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Notification);
    AccessibleEvents events;
    for (const char* text : {"Password is incorrect", "Password is incorrect", ""}) {
        SCOPED_TRACE(text);
        line.setStatus(QString::fromLatin1(text));
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(text));
        const QList<AccessibleEvents::Event> shown = events.ofType(QAccessible::ObjectShow);
        EXPECT_EQ(shown.size(), *text ? 1 : 0);
        for (const AccessibleEvents::Event& event : shown)
            EXPECT_EQ(event.about, read);
        events.clear();
    }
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
