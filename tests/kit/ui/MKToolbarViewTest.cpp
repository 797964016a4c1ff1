/*
 * Builds toolbars in test windows from a delegate's identifiers, then checks their stored
 * configuration, layout, overflow, context menu, clicks, tool tips and search field. A toolbar
 * keeps its display mode, visibility and identifiers in the standard defaults under a key formed
 * from its identifier, which storedConfig and storeConfig read and write directly. relayout sets
 * the mode, the tools and the width in that order and then asks for a new layout, so each check
 * reads rects and the overflow index computed for exactly those inputs. Mouse events go straight
 * to the toolbar widget, and the test delegate records the actions the toolbar sends.
 */
#include "Defaults.h"
#include "MKKernel.h"
#include "MKNotFound.h"
#include "TestSupport.h"
#include "ToolbarTestWindow.h"
#include "toolbar/MKToolbarSearchField.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Identifier strings of the built-in flexible space, space and print items, converted once for use
// in identifier lists.
const QString kFlex = QString::fromLatin1(kFlexibleSpaceItem);
const QString kSpace = QString::fromLatin1(kSpaceItem);
const QString kPrint = QString::fromLatin1(kPrintItem);

// Returns the map saved for guid. With nothing saved, toMap yields an empty map, so a missing key
// reads as an empty configuration.
QVariantMap storedConfig(const QString& guid = kTestGuid) {
    return Defaults::standard()
        .objectForKey(QStringLiteral("NSToolbar Configuration ") + guid)
        .toMap();
}

// Used before a window is built, so the toolbar reads this configuration when it is created.
void storeConfig(const QVariantMap& config, const QString& guid = kTestGuid) {
    Defaults::standard().setObject(QStringLiteral("NSToolbar Configuration ") + guid, config);
}

// The identifiers of the tools now laid out, in order, for comparing with expected lists.
QStringList identifiers(const MKToolbarView* toolbar) {
    QStringList ids;
    for (const ToolbarTool& tool : toolbar->tools())
        ids.append(tool.item->identifier);
    return ids;
}

// toPoint rounds the centre to whole pixels.
QPoint centreOf(const ToolbarTool& tool) {
    return tool.rect.center().toPoint();
}

// Lets a test send a move or release at any point, unlike a plain QTest click. The changing button
// is always the left one, and buttons is the state after the event.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class ToolbarTest : public ToolbarFixture {
protected:
    // Lays the toolbar out again at `width` in `mode` with `ids`.
    void relayout(MKToolbarView* toolbar, const QStringList& ids, uint64_t mode, int width) {
        toolbar->setDisplayMode(mode);
        toolbar->setToolsFromGuids(ids);
        toolbar->resize(width, toolbar->height());
        toolbar->updateLayout();
    }
};

TEST_F(ToolbarTest, AFirstRunStoresModeOneAndShownAndBuildsTheDefaultSet) {
    ToolbarTestWindow window(delegate);
    // With nothing stored, the window saves mode 1 and shown but no identifier list, and the
    // delegate's default set is used.
    const QVariantMap config = storedConfig();
    EXPECT_EQ(config.value(QStringLiteral("TB Display Mode")).toInt(), 1);
    EXPECT_TRUE(config.value(QStringLiteral("TB Is Shown")).toBool());
    EXPECT_FALSE(config.contains(QStringLiteral("TB Item Identifiers")));
    EXPECT_EQ(identifiers(window.toolbar), delegate.defaults);

    // The central widget's height is split between the toolbar and the container, so each toolbar
    // height is taken from the container. Mode 1 comes last, so every step is a real change from
    // the mode before it.
    const int total = window.centralWidget()->height();
    for (const auto& [mode, height] : {std::pair{2, 41}, {3, 21}, {1, 56}}) {
        window.toolbar->setDisplayMode(uint64_t(mode));
        EXPECT_EQ(window.toolbar->height(), height) << "mode " << mode;
        EXPECT_EQ(window.container->height(), total - height) << "mode " << mode;
        EXPECT_EQ(storedConfig().value(QStringLiteral("TB Display Mode")).toInt(), mode);
    }
}

TEST_F(ToolbarTest, StoredConfigurationsAreReadWithTheirFaults) {
    // Each case stores a configuration and builds a fresh window whose delegate's second argument
    // says whether customization is accepted. An empty stored list falls back to the defaults, but
    // a list of only unknown identifiers gives no tools. A mode of 7 becomes 1 and a missing shown
    // flag reads as shown. A toolbar refusing customization ignores stored identifiers yet still
    // reads its mode.
    const struct {
        const char* what;
        QVariantMap config;
        bool customizable;
        uint64_t mode;
        bool shown;
        QStringList ids;
    } cases[] = {
        {"empty identifiers",
         {{"TB Display Mode", 3}, {"TB Is Shown", false}, {"TB Item Identifiers", QStringList()}},
         true,
         3,
         false,
         delegate.defaults},
        {"mode out of range, unknown identifiers skipped",
         {{"TB Display Mode", 7},
          {"TB Item Identifiers", QStringList{"sort", "nothing", "missing", "add"}}},
         true,
         1,
         true,
         {"sort", "add"}},
        {"nothing known",
         {{"TB Display Mode", 2}, {"TB Item Identifiers", QStringList{"nothing"}}},
         true,
         2,
         true,
         {}},
        {"refuses customization",
         {{"TB Display Mode", 2}, {"TB Item Identifiers", QStringList{"sort"}}},
         false,
         2,
         true,
         delegate.defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeConfig(c.config);
        ToolbarTestDelegate d(kTestGuid, c.customizable);
        ToolbarTestWindow window(d);
        EXPECT_EQ(window.toolbar->displayMode(), c.mode);
        EXPECT_EQ(window.toolbar->isToolbarVisible(), c.shown);
        EXPECT_EQ(identifiers(window.toolbar), c.ids);
    }
}

TEST_F(ToolbarTest, FlexibleSpacesCentreTheToolsBetweenThemAndPushTheRestRight) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    // m, 40, is the width a flexible space takes when it does not stretch.
    const double m = 32 + 8;
    // Two flexible spaces in a row: the first takes half the width less its x.
    relayout(toolbar, {"add", kFlex, kFlex, "remove"}, MKToolbarView::IconOnly, 600);
    // Here the first flexible space starts at x 48, so it spans 300 - 48 = 252 and ends at the
    // middle of the 600 width.
    EXPECT_EQ(toolbar->tools()[1].rect.width(), 300 - 48);
    EXPECT_EQ(toolbar->tools()[2].rect.width(), m);
    // A flexible space at the end has no width.
    relayout(toolbar, {"add", "remove", kFlex}, MKToolbarView::IconOnly, 600);
    EXPECT_EQ(toolbar->tools()[2].rect.width(), 0);
    // A third flexible space in a row of tools takes the fixed width; the
    // second pushes the tools after it to the right end.
    relayout(toolbar, {"add", kFlex, "remove", kFlex, kPrint, kFlex, "add"},
             MKToolbarView::IconOnly, 600);
    // Index 5 is the third flexible space in this row.
    EXPECT_EQ(toolbar->tools()[5].rect.width(), m);
    // The tools between the first two flexible spaces are centred.
    const ToolbarTool& centred = toolbar->tools()[2];
    // The centre of remove must lie within 24 of x 300, the middle of the 600-wide toolbar.
    EXPECT_NEAR(centred.rect.center().x(), 300, 24);
    EXPECT_EQ(toolbar->overflowIndex(), kNotFound);
    // A row that does not fit is laid out with fixed flexible widths first.
    relayout(toolbar, {"add", kFlex, "remove", kFlex, kPrint}, MKToolbarView::IconOnly, 200);
    EXPECT_EQ(toolbar->tools()[1].rect.width(), 32);
    EXPECT_EQ(toolbar->overflowIndex(), 3u);
}

TEST_F(ToolbarTest, ToolsThatDoNotFitGoBehindTheOverflowToolOnlyWhenTheWindowCanBeMaximized) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    // Tool 1 fits before the overflow tool though tool 2 does not: it stays.
    relayout(toolbar, {"add", "remove", "search", kPrint}, MKToolbarView::IconOnly, 200);
    EXPECT_EQ(toolbar->overflowIndex(), 2u);
    // 200 - 8 - 32 = 160: the overflow tool is 32 square, 8 from the right edge and 4 from the
    // top.
    EXPECT_EQ(toolbar->overflowRect(), QRectF(200 - 8 - 32, 4, 32, 32));
    EXPECT_EQ(toolbar->visibleItems().size(), 2);
    // Tools past the overflow index are hidden both in the toolbar's own bookkeeping and as child
    // widgets.
    EXPECT_FALSE(toolbar->isViewToolVisible(toolbar->viewForGuid("search")));
    EXPECT_FALSE(toolbar->viewForGuid("search")->isVisibleTo(toolbar));

    // Only the overflow tool's room is given up: tools left of it stay.
    relayout(toolbar, {"add", "remove", kPrint, "add", "remove"}, MKToolbarView::IconOnly, 180);
    EXPECT_EQ(toolbar->overflowIndex(), 3u);
    // Tool 0 is always kept.
    relayout(toolbar, {"search", "add"}, MKToolbarView::IconOnly, 100);
    EXPECT_EQ(toolbar->overflowIndex(), 1u);

    // Trailing spaces never overflow.
    relayout(toolbar, {"add", "remove", kSpace, kSpace, kSpace}, MKToolbarView::IconOnly, 140);
    EXPECT_EQ(toolbar->overflowIndex(), kNotFound);

    // A window that cannot be maximized shows no overflow tool; tools vanish.
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    relayout(toolbar, {"add", "remove", "search", kPrint}, MKToolbarView::IconOnly, 200);
    EXPECT_EQ(toolbar->overflowIndex(), 2u);
    // The index is still reported, but the rect is empty because there is no overflow tool to
    // place.
    EXPECT_EQ(toolbar->overflowRect(), QRectF());
    relayout(toolbar, {"add", "remove", kPrint, "add", "remove"}, MKToolbarView::IconOnly, 180);
    // With no room to reserve for the overflow tool, one more tool fits, moving the index from 3
    // to 4.
    EXPECT_EQ(toolbar->overflowIndex(), 4u);
}

TEST_F(ToolbarTest, TheOverflowToolMaximizesTheWindow) {
    ToolbarTestWindow window(delegate, 300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.toolbar->updateLayout();
    // The default tools must not fit at this width; otherwise there would be no overflow tool to
    // click.
    ASSERT_NE(window.toolbar->overflowIndex(), kNotFound);
    const QPoint more = window.toolbar->overflowRect().center().toPoint();
    QTest::mouseClick(window.toolbar, Qt::LeftButton, {}, more);
    // Maximizing goes through the window system, so the test waits for it instead of checking at
    // once.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.isMaximized(); }));
    window.toolbar->updateLayout();
    // Once the window is maximized, the new layout has no overflow tool.
    EXPECT_EQ(window.toolbar->overflowRect(), QRectF());
}

TEST_F(ToolbarTest, WideLabelsGetSixteenPointsOnBothSidesAndCentreTheirTool) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    relayout(toolbar, {"add", "wide", "remove"}, MKToolbarView::IconAndText, 800);
    const ToolbarTool& wide = toolbar->tools()[1];
    ASSERT_GT(wide.labelWidth, 32);
    // A tool's slot is the wider of the 32-wide icon and its label, followed by a 16 gap. A label
    // 50 wide would put the icon floor((50 - 32) / 2) = 9 right of the tool's x and the next tool
    // at x + 50 + 16.
    EXPECT_EQ(wide.x, toolbar->tools()[0].x + std::max(32.0, toolbar->tools()[0].labelWidth) + 16);
    EXPECT_EQ(wide.rect.x(), wide.x + std::floor((wide.labelWidth - 32) / 2));
    EXPECT_EQ(toolbar->tools()[2].x, wide.x + wide.labelWidth + 16);
}

TEST_F(ToolbarTest, TheContextMenuOffersTheModesAndHidesAndShowsTheToolbar) {
    ToolbarTestWindow window(delegate);
    window.toolbar->setDisplayMode(MKToolbarView::IconOnly);
    // The test takes ownership of the returned menu.
    std::unique_ptr<QMenu> menu(window.toolbar->menuForEvent());
    ASSERT_TRUE(menu);
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 6);
    const QStringList titles = {"Icon and Text", "Icon Only",         "Text Only", "",
                                "Hide Toolbar",  "Customize Toolbar…"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i]->text(), titles[i]);
        // Only the current mode, Icon Only, is checked.
        EXPECT_EQ(items[i]->isChecked(), i == 1) << i;
    }
    EXPECT_TRUE(items[3]->isSeparator());

    const int containerHeight = window.container->height();
    items[4]->trigger();
    EXPECT_FALSE(window.toolbar->isToolbarVisible());
    EXPECT_FALSE(window.toolbar->isVisibleTo(&window));
    // Hiding gives the toolbar's 41 points to the container and saves shown as false.
    EXPECT_EQ(window.container->height(), containerHeight + 41);
    EXPECT_FALSE(storedConfig().value(QStringLiteral("TB Is Shown")).toBool());
    // Validation is what retitles the toggle item, so the title is read only after
    // validateMenuItem.
    EXPECT_TRUE(window.toolbar->validateMenuItem(items[4]));
    EXPECT_EQ(items[4]->text(), QStringLiteral("Show Toolbar"));
    items[4]->trigger();
    EXPECT_EQ(window.container->height(), containerHeight);
    window.toolbar->validateMenuItem(items[4]);
    EXPECT_EQ(items[4]->text(), QStringLiteral("Hide Toolbar"));

    items[2]->trigger();
    EXPECT_EQ(window.toolbar->displayMode(), uint64_t(MKToolbarView::TextOnly));
}

TEST_F(ToolbarTest, TheHelpToolbarHasNoMenuAndCannotBeHidden) {
    ToolbarTestDelegate help(QString::fromLatin1(kHelpToolbarGuid), false);
    ToolbarTestWindow window(help);
    EXPECT_EQ(window.toolbar->menuForEvent(), nullptr);
    // Both actions are identified only by the selector string set as their data. The help toolbar
    // offers no menu and validates neither action.
    QAction toggle;
    toggle.setData(QStringLiteral("toggleToolbar:"));
    EXPECT_FALSE(window.toolbar->validateMenuItem(&toggle));
    QAction customize;
    customize.setData(QStringLiteral("customizeToolbar:"));
    EXPECT_FALSE(window.toolbar->validateMenuItem(&customize));
    // Another toolbar may be hidden.
    EXPECT_TRUE(ToolbarTestWindow(delegate).toolbar->validateMenuItem(&toggle));
}

TEST_F(ToolbarTest, AClickSendsTheToolsActionWithTheToolbarAsSenderAndItsTag) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    relayout(toolbar, {"add", "remove", kPrint}, MKToolbarView::IconAndText, 600);
    const QPoint add = centreOf(toolbar->tools()[0]);
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, add);
    ASSERT_EQ(delegate.actions.size(), 1u);
    EXPECT_EQ(delegate.actions[0].action, QStringLiteral("addEntry:"));
    EXPECT_EQ(delegate.actions[0].sender, toolbar);
    // The action carries the tool's tag, 7, while the toolbar's own tag stays -1, so the tag comes
    // from the tool and not from the sender.
    EXPECT_EQ(delegate.actions[0].tag, 7);
    EXPECT_EQ(toolbar->tag(), -1);

    // A release away from the tool sends nothing; coming back before it does.
    const QPoint remove = centreOf(toolbar->tools()[1]);
    mouse(toolbar, QEvent::MouseButtonPress, remove, Qt::LeftButton);
    mouse(toolbar, QEvent::MouseMove, QPoint(500, 20), Qt::LeftButton);
    mouse(toolbar, QEvent::MouseButtonRelease, QPoint(500, 20), Qt::NoButton);
    EXPECT_EQ(delegate.actions.size(), 1u);
    mouse(toolbar, QEvent::MouseButtonPress, remove, Qt::LeftButton);
    mouse(toolbar, QEvent::MouseMove, QPoint(500, 20), Qt::LeftButton);
    mouse(toolbar, QEvent::MouseMove, remove, Qt::LeftButton);
    mouse(toolbar, QEvent::MouseButtonRelease, remove, Qt::NoButton);
    ASSERT_EQ(delegate.actions.size(), 2u);
    // Tag 8 shows the second action came from the remove tool.
    EXPECT_EQ(delegate.actions[1].tag, 8);

    // A disabled tool cannot be pressed.
    toolbar->setEnabledForToolWithAction(false, QStringLiteral("deleteEntry:"));
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, remove);
    EXPECT_EQ(delegate.actions.size(), 2u);
    toolbar->setEnabledForToolWithAction(true, QStringLiteral("deleteEntry:"));
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, remove);
    EXPECT_EQ(delegate.actions.size(), 3u);
}

TEST_F(ToolbarTest, AViewToolsLabelInTextOnlySwitchesEveryToolbarOfTheIdentifierToIconAndText) {
    ToolbarTestWindow first(delegate);
    // The first two windows use delegates with the same identifier and the third a different one,
    // so only the first two should change mode.
    ToolbarTestDelegate otherDelegate;
    ToolbarTestWindow second(otherDelegate);
    ToolbarTestDelegate stranger(QStringLiteral("another"));
    ToolbarTestWindow third(stranger);
    for (auto* window : {&first, &second, &third})
        window->toolbar->setDisplayMode(MKToolbarView::TextOnly);
    MKToolbarView* toolbar = first.toolbar;
    relayout(toolbar, {"add", "view"}, MKToolbarView::TextOnly, 600);
    // In Text Only the labels stand in a row from x = 16, 16 apart.
    const double x = 16 + toolbar->tools()[0].labelWidth + 16 + 4;
    // The click lands 4 points into the view tool's label. In Text Only this switches modes
    // instead of sending an action.
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, QPoint(int(x), 8));
    EXPECT_TRUE(delegate.actions.empty());
    EXPECT_EQ(first.toolbar->displayMode(), uint64_t(MKToolbarView::IconAndText));
    EXPECT_EQ(second.toolbar->displayMode(), uint64_t(MKToolbarView::IconAndText));
    EXPECT_EQ(third.toolbar->displayMode(), uint64_t(MKToolbarView::TextOnly));
}

TEST_F(ToolbarTest, ToolTipsComeFromTheToolUnderThePoint) {
    ToolbarTestWindow window(delegate);
    relayout(window.toolbar, {"add", "remove", "sort"}, MKToolbarView::IconAndText, 600);
    EXPECT_EQ(window.toolbar->toolTipAt(centreOf(window.toolbar->tools()[1])),
              QStringLiteral("Delete the entry"));
    // No tool lies at x 590 after the three tools, so there is no tip.
    EXPECT_EQ(window.toolbar->toolTipAt(QPoint(590, 50)), QString());
}

TEST_F(ToolbarTest, TheSearchFieldKeepsTwentyRecentSearches) {
    ToolbarTestWindow window(delegate);
    // The search view is looked up by identifier and must be a MKToolbarSearchField.
    auto* field = qobject_cast<MKToolbarSearchField*>(window.toolbar->viewForGuid("search"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search"));
    // The clear button shows with text and empties the field as typing does.
    ASSERT_TRUE(field->clearAction());
    QStringList edits;
    // QLineEdit emits textEdited for user edits but not for setText, so the single empty edit
    // shows the clear button acts like typing.
    QObject::connect(field, &QLineEdit::textEdited, [&](const QString& now) { edits << now; });
    field->setText(QStringLiteral("walked"));
    EXPECT_TRUE(field->clearAction()->isVisible());
    field->clearAction()->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(edits, QStringList{QString()});
    EXPECT_FALSE(field->clearAction()->isVisible());
    // Twenty-five searches are each entered with Return, then word 10 again. The list keeps the 20
    // newest, newest first, so words 0 to 4 drop out. The repeated search moves to the front
    // instead of appearing twice, leaving word 24 second.
    for (int i = 0; i < 25; ++i) {
        field->setText(QStringLiteral("word %1").arg(i));
        QTest::keyClick(field, Qt::Key_Return);
    }
    field->setText(QStringLiteral("word 10"));
    QTest::keyClick(field, Qt::Key_Return);
    const QStringList recents = Defaults::standard().stringListForKey("revudorer.search");
    ASSERT_EQ(recents.size(), 20);
    EXPECT_EQ(recents.first(), QStringLiteral("word 10"));
    EXPECT_EQ(recents[1], QStringLiteral("word 24"));
    EXPECT_EQ(recents.count(QStringLiteral("word 10")), 1);
    // One action per Return, 25 + 1 = 26; clearing the field sent none.
    EXPECT_EQ(delegate.actions.size(), 26u);
    EXPECT_EQ(delegate.actions.back().sender, field);
}

} // namespace
