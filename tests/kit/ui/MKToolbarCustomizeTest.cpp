/*
 * Drives a toolbar's customization panel from start to finish: opening it, choosing a display
 * mode, moving tools by keyboard and by simulated drags, dropping the default set, and reading
 * what Done, Escape or closing the window saves in the stored configuration for the test
 * identifier. Each test builds a ToolbarTestWindow around a ToolbarTestDelegate. The fixture gives
 * each test its own settings folder, and on teardown it flushes queued notifications before
 * resetting the kernel. Drags are simulated by calling the toolbar's drag handlers in the order a
 * real drag would: beginToolDrag when the tool already sits on the toolbar, then draggingUpdated,
 * draggingExited, prepareForDragOperation, performDragOperation, concludeDragOperation, and
 * finally draggingEnded on the source.
 */
#include "AccessibleEvents.h"
#include "Defaults.h"
#include "MKKernel.h"
#include "MKNotFound.h"
#include "NotificationQueue.h"
#include "TestSupport.h"
#include "ToolbarTestWindow.h"
#include "toolbar/MKToolbarAccessible.h"
#include "toolbar/MKToolbarEditAccessible.h"
#include "toolbar/MKToolbarEditView.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The flexible-space identifier and the drag value of the default set, as QStrings, so they can be
// compared with identifier lists and passed to the drag calls.
const QString kFlex = QString::fromLatin1(kFlexibleSpaceItem);
const QString kDefault = QString::fromLatin1(kDefaultSetDragValue);

// Reads the map the toolbar saves under the prefix plus kTestGuid. If nothing was saved, the map
// is empty, so its values read as 0, false or empty.
QVariantMap storedConfig() {
    return Defaults::standard()
        .objectForKey(QStringLiteral("NSToolbar Configuration ") + kTestGuid)
        .toMap();
}

// The identifiers in the toolbar's current order, including a dragged tool for as long as it sits
// on the toolbar.
QStringList identifiers(const MKToolbarView* toolbar) {
    QStringList ids;
    for (const ToolbarTool& tool : toolbar->tools())
        ids.append(tool.item->identifier);
    return ids;
}

// The point just left of the tool at `index`, or right of the last tool.
QPointF pointAt(const MKToolbarView* toolbar, int index) {
    // The point lies 4 pixels past the last tool's right edge for any index at or beyond the end,
    // so pointAt(toolbar, 99) means "after the last tool". A y of 20 falls inside the
    // 56-pixel-high toolbar.
    const auto& tools = toolbar->tools();
    if (index >= tools.size())
        return QPointF(tools.last().rect.right() + 4, 20);
    return QPointF(tools[index].rect.x() + 1, 20);
}

// Views taken off the toolbar vanish only once deferred deletions run. Flushing them here lets a
// QPointer show whether a view was destroyed or kept.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class CustomizeTest : public ::testing::Test {
protected:
    void SetUp() override { MKKernel::sharedInstance(); }
    void TearDown() override {
        NotificationQueue::defaultQueue().flush();
        ResetKernel();
    }

    ScopedSettingsFolder settings;
    ToolbarTestDelegate delegate;
};

TEST_F(CustomizeTest, CustomizingAHiddenTextOnlyToolbarShowsItInIconAndText) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    toolbar->setDisplayMode(MKToolbarView::TextOnly);
    toolbar->setToolbarVisible(false);
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(&window));

    // Customizing from a hidden TextOnly toolbar shows the toolbar and switches it to IconAndText
    // at 56 pixels high, while TextOnly is kept as originalDisplayMode for the popup. The panel
    // fills the 900x400 window below the toolbar, which gives a rectangle of 0,56,900,344.
    toolbar->customizeToolbar();
    EXPECT_TRUE(toolbar->isToolbarVisible());
    EXPECT_EQ(toolbar->displayMode(), uint64_t(MKToolbarView::IconAndText));
    EXPECT_EQ(toolbar->height(), 56);
    EXPECT_EQ(toolbar->originalDisplayMode(), uint64_t(MKToolbarView::TextOnly));
    MKToolbarEditView* panel = toolbar->customizingView();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(MKToolbarEditView::isCustomizingOver(&window));
    EXPECT_TRUE(MKToolbarEditView::isCustomizingOver(window.container));
    EXPECT_EQ(panel->modePopup()->currentText(), QStringLiteral("Text Only"));
    EXPECT_EQ(panel->geometry(), QRect(0, 56, 900, 400 - 56));
    // The views rest while tools wiggle; the panel keeps every other menu.
    EXPECT_FALSE(toolbar->viewForGuid("view")->isVisibleTo(toolbar));
    EXPECT_EQ(toolbar->menuForEvent(), nullptr);
    // The wiggle index advances only while events are processed, so the loop must run until at
    // least two steps have passed.
    EXPECT_TRUE(ProcessEventsUntil([&] { return toolbar->wiggleIndex() >= 2; }));

    // Choosing a mode changes nothing before Done.
    panel->setMode(MKToolbarView::IconOnly);
    EXPECT_EQ(toolbar->displayMode(), uint64_t(MKToolbarView::IconAndText));
    // Escape ends customization and applies the IconOnly mode that was chosen earlier. The saved
    // map then holds mode 2 and the shown flag. It has no identifier list, because no tool was
    // moved.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(toolbar->isCustomizing());
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(&window));
    EXPECT_EQ(toolbar->displayMode(), uint64_t(MKToolbarView::IconOnly));
    const QVariantMap config = storedConfig();
    EXPECT_EQ(config.value("TB Display Mode").toInt(), 2);
    EXPECT_TRUE(config.value("TB Is Shown").toBool());
    EXPECT_FALSE(config.contains("TB Item Identifiers"));
    // A layout pass is needed before the view that rested during customization is visible again.
    toolbar->layoutIfNeeded();
    EXPECT_TRUE(toolbar->viewForGuid("view")->isVisibleTo(toolbar));
}

TEST_F(CustomizeTest, TheKeysMarkAToolAndMoveItAlongTheToolbar) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    const QStringList before = identifiers(toolbar);
    ASSERT_GE(before.size(), 3);
    toolbar->customizeToolbar();
    MKToolbarEditView* panel = toolbar->customizingView();
    ASSERT_NE(panel, nullptr);
    // The first tool is marked on opening, and Left at index 0 stays there. Right marks index 1,
    // and Control+Right moves that tool one step right, so it becomes index 2: for example,
    // [a,b,c] becomes [a,c,b]. Return then saves that order.
    EXPECT_EQ(toolbar->markedTool(), 0u);
    QTest::keyClick(panel, Qt::Key_Left);
    EXPECT_EQ(toolbar->markedTool(), 0u);
    QTest::keyClick(panel, Qt::Key_Right);
    QTest::keyClick(panel, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(toolbar->markedTool(), 2u);
    QStringList moved = before;
    moved.move(1, 2);
    EXPECT_EQ(identifiers(toolbar), moved);
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_FALSE(toolbar->isCustomizing());
    EXPECT_EQ(storedConfig().value(QStringLiteral("TB Item Identifiers")).toStringList(), moved);
}

// A reader finds the panel's parts in reading order, hears the palette and
// the default set take the keyboard, and the tool the arrows mark.
TEST_F(CustomizeTest, ThePanelsPartsAreInTheTreeAndTheirFocusAndTheMarkedToolAreTold) {
    // The factories are installed before the window exists so that its interfaces come from them,
    // and they are removed at the end so later tests get the default interfaces.
    QAccessible::installFactory(MKToolbarEditAccessibleFactory);
    QAccessible::installFactory(MKToolbarAccessibleFactory);
    ToolbarTestWindow window(delegate);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MKToolbarView* toolbar = window.toolbar;
    toolbar->customizeToolbar();
    MKToolbarEditView* panel = toolbar->customizingView();
    ASSERT_NE(panel, nullptr);
    panel->setFocus();
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Customize Toolbar"));
    QStringList names;
    for (int i = 0; i < pane->childCount(); ++i)
        names << pane->child(i)->text(QAccessible::Name);
    EXPECT_EQ(
        names.mid(0, 5),
        (QStringList{MKToolbarEditView::partText(MKToolbarEditView::FirstHeading), "Toolbar items",
                     MKToolbarEditView::partText(MKToolbarEditView::SecondHeading), "Default set",
                     "Show"}));
    // The first five children are text parts; the mode popup and the Done button follow as the
    // last two, seven in all.
    ASSERT_EQ(pane->childCount(), 7);
    EXPECT_EQ(pane->child(5)->object(), panel->modePopup());
    EXPECT_EQ(pane->child(6)->object(), panel->doneButton());
    EXPECT_FALSE(pane->child(1)->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(pane->indexOfChild(pane->child(3)), 3);

    AccessibleEvents events;
    // Tab moves the panel's focus to the default set and posts exactly one Focus event, about
    // child 3. Child 3 then reports itself focused and child 1 no longer does.
    QTest::keyClick(panel, Qt::Key_Tab);
    ASSERT_EQ(panel->focusedPart(), MKToolbarEditView::DefaultSet);
    QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1);
    EXPECT_EQ(focus.front().about, pane->child(3));
    EXPECT_TRUE(pane->child(3)->state().focused);
    EXPECT_FALSE(pane->child(1)->state().focused);

    events.clear();
    // Right marks tool 1 and posts one Selection event whose subject is named after that tool's
    // label.
    QTest::keyClick(panel, Qt::Key_Right);
    ASSERT_EQ(toolbar->markedTool(), 1u);
    const QList<AccessibleEvents::Event> marked = events.ofType(QAccessible::Selection);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.front().about->text(QAccessible::Name), toolbar->tools()[1].item->label);
    QAccessible::removeFactory(MKToolbarAccessibleFactory);
    QAccessible::removeFactory(MKToolbarEditAccessibleFactory);
}

TEST_F(CustomizeTest, ClosingTheWindowEndsCustomizationWithTheChosenMode) {
    ToolbarTestWindow window(delegate);
    window.toolbar->customizeToolbar();
    window.toolbar->customizingView()->setMode(MKToolbarView::TextOnly);
    // Closing the window ends customization as Done does, so the mode chosen in the popup is
    // applied.
    window.close();
    EXPECT_FALSE(window.toolbar->isCustomizing());
    EXPECT_EQ(window.toolbar->displayMode(), uint64_t(MKToolbarView::TextOnly));
}

TEST_F(CustomizeTest, AToolDraggedOutOfTheToolbarIsRemovedAndOneDraggedBackStays) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    toolbar->customizeToolbar();
    QPointer<QWidget> view = toolbar->viewForGuid("view");
    ASSERT_TRUE(view);

    // Out and dropped anywhere else: gone, and its view with it.
    const QPointF start = pointAt(toolbar, 3);
    // Tool 3 is "view". While the pointer stays where the drag began, the order is unchanged.
    // Exiting takes the tool off the toolbar, and ending with IgnoreAction leaves it off, clears
    // the dragging tool, and lets its view be destroyed once deferred deletes run.
    toolbar->beginToolDrag(3, start, false);
    EXPECT_EQ(toolbar->draggingUpdated(toolbar, "view", start), Qt::MoveAction);
    EXPECT_EQ(identifiers(toolbar), delegate.defaults);
    toolbar->draggingExited(toolbar);
    EXPECT_FALSE(identifiers(toolbar).contains("view"));
    toolbar->draggingEnded(Qt::IgnoreAction);
    EXPECT_EQ(toolbar->draggingTool().toolType, ToolbarTool::None);
    processDeferredDeletes();
    EXPECT_FALSE(view);

    // Out and back in before the release: it stands where it was dropped.
    toolbar->beginToolDrag(1, pointAt(toolbar, 1), false);
    toolbar->draggingExited(toolbar);
    EXPECT_FALSE(toolbar->prepareForDragOperation(toolbar));
    EXPECT_EQ(toolbar->draggingUpdated(toolbar, "remove", pointAt(toolbar, 0)), Qt::MoveAction);
    ASSERT_TRUE(toolbar->prepareForDragOperation(toolbar));
    EXPECT_TRUE(toolbar->performDragOperation("remove"));
    toolbar->concludeDragOperation();
    toolbar->draggingEnded(Qt::MoveAction);
    EXPECT_EQ(identifiers(toolbar), (QStringList{"remove", "add", kFlex, kFlex, "search"}));

    // Done saves whatever order the toolbar shows.
    toolbar->customizingView()->done();
    EXPECT_EQ(storedConfig().value("TB Item Identifiers").toStringList(), identifiers(toolbar));
}

TEST_F(CustomizeTest, TheDefaultSetDroppedFromThePanelRestoresTheDefaults) {
    Defaults::standard().setObject(
        QStringLiteral("NSToolbar Configuration ") + kTestGuid,
        QVariantMap{{"TB Display Mode", 1}, {"TB Item Identifiers", QStringList{"sort", "add"}}});
    // The saved set of sort and add is what the new window starts with. The panel's default-set
    // value offers a copy without touching the tools, and only a drop replaces them with the
    // delegate's defaults.
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    ASSERT_EQ(identifiers(toolbar), (QStringList{"sort", "add"}));
    toolbar->customizeToolbar();
    MKToolbarEditView* panel = toolbar->customizingView();

    // Passing over the toolbar changes nothing; a drop replaces the set.
    EXPECT_EQ(toolbar->draggingUpdated(panel, kDefault, QPointF(10, 20)), Qt::CopyAction);
    EXPECT_EQ(identifiers(toolbar), (QStringList{"sort", "add"}));
    // A drop from anything else is refused.
    QWidget stranger;
    EXPECT_EQ(toolbar->draggingUpdated(&stranger, kDefault, QPointF(10, 20)), Qt::IgnoreAction);
    EXPECT_FALSE(toolbar->prepareForDragOperation(&stranger));
    ASSERT_TRUE(toolbar->prepareForDragOperation(panel));
    toolbar->performDragOperation(kDefault);
    toolbar->concludeDragOperation();
    EXPECT_EQ(identifiers(toolbar), delegate.defaults);

    panel->done();
    EXPECT_EQ(storedConfig().value("TB Item Identifiers").toStringList(), delegate.defaults);
}

TEST_F(CustomizeTest, APanelDragOfAToolbarToolThatEndsElsewherePutsItBack) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    toolbar->customizeToolbar();
    MKToolbarEditView* panel = toolbar->customizingView();
    QPointer<QWidget> view = toolbar->viewForGuid("view");

    // For a tool already on the toolbar, a panel drag moves the existing tool to the end rather
    // than adding a second copy. Exiting removes it, and a drag that ends nowhere puts the
    // defaults back in their old order. Afterwards the view of "view" survives the deferred
    // deletes as the same widget.
    for (const QString& id : {QStringLiteral("add"), QStringLiteral("view")}) {
        SCOPED_TRACE(id.toStdString());
        // Moved to the end, then out of the toolbar, then dropped nowhere.
        EXPECT_EQ(toolbar->draggingUpdated(panel, id, pointAt(toolbar, 99)), Qt::CopyAction);
        EXPECT_EQ(identifiers(toolbar).last(), id);
        toolbar->draggingExited(panel);
        EXPECT_FALSE(identifiers(toolbar).contains(id));
        panel->draggingEnded(Qt::IgnoreAction);
        EXPECT_EQ(identifiers(toolbar), delegate.defaults);
        EXPECT_EQ(toolbar->draggingTool().toolType, ToolbarTool::None);
    }
    processDeferredDeletes();
    EXPECT_TRUE(view);
    EXPECT_EQ(toolbar->viewForGuid("view"), view.data());

    // A tool the toolbar lacks that enters, leaves and is dropped nowhere is
    // not added, and its view goes.
    EXPECT_EQ(toolbar->draggingUpdated(panel, "sort", pointAt(toolbar, 1)), Qt::CopyAction);
    QPointer<QWidget> sortView = toolbar->viewForGuid("sort");
    ASSERT_TRUE(sortView);
    toolbar->draggingExited(panel);
    panel->draggingEnded(Qt::IgnoreAction);
    processDeferredDeletes();
    EXPECT_EQ(identifiers(toolbar), delegate.defaults);
    EXPECT_FALSE(sortView);

    // Dropped on the toolbar it is added; a flexible space is always added anew.
    for (const QString& id : {QStringLiteral("sort"), kFlex}) {
        // Both are dropped at tool 1, starting from add, remove, flex, view, flex, search. "sort"
        // goes in at index 1, then the new flex goes in before it, which gives the expected list.
        toolbar->draggingUpdated(panel, id, pointAt(toolbar, 1));
        ASSERT_TRUE(toolbar->prepareForDragOperation(panel));
        toolbar->performDragOperation(id);
        toolbar->concludeDragOperation();
        panel->draggingEnded(Qt::CopyAction);
    }
    EXPECT_EQ(identifiers(toolbar),
              (QStringList{"add", kFlex, "sort", "remove", kFlex, "view", kFlex, "search"}));
}

TEST_F(CustomizeTest, AToolPassesAToolOfAnotherWidthOnlyOnceThePointerCrossesTheNarrowerWidth) {
    ToolbarTestWindow window(delegate);
    MKToolbarView* toolbar = window.toolbar;
    toolbar->setToolsFromGuids({"add", "sort"});
    toolbar->customizeToolbar();
    const ToolbarTool sort = toolbar->tools()[1];
    toolbar->beginToolDrag(0, pointAt(toolbar, 0), false);
    // The dragged tool's width is taken as at least 32 or its label width, and sort's as its
    // rectangle or its label width, whichever is wider. The smaller of the two is the threshold.
    // For example, with 40 and 60, the pointer at sort.x+38 leaves the order alone, while
    // sort.x+41 swaps the tools.
    const double narrower = std::min(std::max(32.0, toolbar->tools()[0].labelWidth),
                                     std::max(sort.rect.width(), sort.labelWidth));
    toolbar->draggingUpdated(toolbar, "add", QPointF(sort.rect.x() + narrower - 2, 20));
    EXPECT_EQ(identifiers(toolbar), (QStringList{"add", "sort"}));
    toolbar->draggingUpdated(toolbar, "add", QPointF(sort.rect.x() + narrower + 1, 20));
    EXPECT_EQ(identifiers(toolbar), (QStringList{"sort", "add"}));
}

TEST_F(CustomizeTest, AnotherToolbarOfTheIdentifierFollowsWhenIdleButNotWhileItCustomizes) {
    ToolbarTestWindow first(delegate);
    ToolbarTestDelegate secondDelegate;
    ToolbarTestWindow second(secondDelegate);
    ToolbarTestDelegate thirdDelegate;
    ToolbarTestWindow third(thirdDelegate);
    // The three windows share an identifier. The third is customizing when the first finishes, so
    // it keeps the defaults and its delegate hears no change.
    third.toolbar->customizeToolbar();

    first.toolbar->customizeToolbar();
    MKToolbarEditView* panel = first.toolbar->customizingView();
    first.toolbar->draggingUpdated(panel, "sort", pointAt(first.toolbar, 0));
    first.toolbar->performDragOperation("sort");
    first.toolbar->concludeDragOperation();
    panel->setMode(MKToolbarView::IconOnly);
    panel->done();
    const QStringList expected = {"sort", "add", "remove", kFlex, "view", kFlex, "search"};
    EXPECT_EQ(storedConfig().value("TB Item Identifiers").toStringList(), expected);
    EXPECT_EQ(storedConfig().value("TB Display Mode").toInt(), 2);
    // Nothing follows before the event loop is idle.
    EXPECT_EQ(identifiers(second.toolbar), delegate.defaults);

    // The second toolbar takes up both the new order and IconOnly only once the event loop runs,
    // and the first and second delegates are each told of one change.
    EXPECT_TRUE(ProcessEventsUntil([&] { return identifiers(second.toolbar) == expected; }));
    EXPECT_EQ(second.toolbar->displayMode(), uint64_t(MKToolbarView::IconOnly));
    EXPECT_EQ(first.toolbar->displayMode(), uint64_t(MKToolbarView::IconOnly));
    EXPECT_EQ(identifiers(first.toolbar), expected);
    EXPECT_EQ(secondDelegate.itemsChanged, 1);
    EXPECT_EQ(delegate.itemsChanged, 1);
    EXPECT_EQ(identifiers(third.toolbar), delegate.defaults);
    EXPECT_EQ(thirdDelegate.itemsChanged, 0);
}

// A subclass is used only to have a panel that is not created by customizeToolbar; its Q_OBJECT
// needs the moc include further down.
class PanelSubclass : public MKToolbarEditView {
    Q_OBJECT
public:
    using MKToolbarEditView::MKToolbarEditView;
};

TEST_F(CustomizeTest, OnlyAPanelDirectlyInTheContentCountsAsCustomizing) {
    ToolbarTestWindow window(delegate);
    window.toolbar->customizeToolbar();
    MKToolbarEditView* panel = window.toolbar->customizingView();
    // Whatever other children follow it.
    new QWidget(window.centralWidget());
    // A panel placed directly in the central widget counts for the window and for the toolbar.
    // Moved into the container, it no longer counts, and a plain QObject or nullptr never counts.
    EXPECT_TRUE(MKToolbarEditView::isCustomizingOver(&window));
    EXPECT_TRUE(MKToolbarEditView::isCustomizingOver(window.toolbar));
    // Deeper down it does not count.
    panel->setParent(window.container);
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(&window));
    panel->setParent(window.centralWidget());
    QObject plain;
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(&plain));
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(nullptr));
    panel->done();

    ToolbarTestDelegate otherDelegate(QStringLiteral("other"));
    ToolbarTestWindow other(otherDelegate);
    // A subclass panel parented to the toolbar of a window with another identifier does not make
    // that window count as customizing.
    PanelSubclass subclass(other.toolbar);
    EXPECT_FALSE(MKToolbarEditView::isCustomizingOver(&other));
}

TEST_F(CustomizeTest, ThePanelOffersEveryBuildableToolAndTheDefaultSetAndWraps) {
    ToolbarTestWindow window(delegate, 1280, 600);
    window.toolbar->customizeToolbar();
    MKToolbarEditView* panel = window.toolbar->customizingView();
    QStringList palette;
    for (const ToolbarTool& tool : panel->paletteTools())
        palette.append(tool.item->identifier);
    // The palette lists the delegate's tools, with a flexible space and a space at the end, and
    // the default set holds as many tools as the delegate's defaults.
    EXPECT_EQ(palette,
              (QStringList{"add", "remove", QString::fromLatin1(kPrintItem), "wide", "view",
                           "search", "sort", kFlex, QString::fromLatin1(kSpaceItem)}));
    EXPECT_EQ(panel->defaultTools().size(), delegate.defaults.size());

    panel->layoutPanel();
    const QImage shot = panel->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    QRectF frame;
    QImage picture;
    // At the default set's centre, the drag value is kDefault and the frame is the whole
    // default-set rectangle. Palette tool rectangles are relative to the palette, so its top-left
    // is added to hit the first tool. A point outside any part gives an empty value.
    EXPECT_EQ(panel->dragValueAtPoint(panel->panelRect(MKToolbarEditView::DefaultSet).center(),
                                      &frame, &picture),
              kDefault);
    EXPECT_EQ(frame, panel->panelRect(MKToolbarEditView::DefaultSet));
    const ToolbarTool& first = panel->paletteTools().first();
    const QPointF onFirst =
        first.rect.center() + panel->panelRect(MKToolbarEditView::Palette).topLeft();
    EXPECT_EQ(panel->dragValueAtPoint(onFirst, &frame, &picture), QStringLiteral("add"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(panel->dragValueAtPoint(QPointF(2, 2), &frame, &picture), QString());
    EXPECT_EQ(panel->toolRowCount(), 1u);

    window.resize(420, 500);
    window.centralWidget()->resize(420, 500);
    // Grabbing renders the panel at the new 420-pixel width, so the row counts read afterwards
    // reflect the wrap. The panel still keeps at least 313 pixels of width.
    panel->grab();
    EXPECT_GT(panel->toolRowCount(), 1u);
    EXPECT_GT(panel->defaultRowCount(), 1u);
    EXPECT_GE(panel->panelRect(MKToolbarEditView::Panel).width(), 275 + 38);
    panel->done();
}

} // namespace

#include "MKToolbarCustomizeTest.moc"

TEST_F(CustomizeTest, DoneGivesTheKeyboardToTheWindowsFirstField) {
    ToolbarTestWindow window(delegate);
    auto* layout = new QVBoxLayout(window.container);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    second->setFocus();
    // The second field has the keyboard before customizing begins. After Escape, the focus goes to
    // the window's first field, not back to the second.
    window.toolbar->customizeToolbar();
    ASSERT_EQ(window.focusWidget(), second);
    QTest::keyClick(window.toolbar->customizingView(), Qt::Key_Escape);
    ASSERT_FALSE(window.toolbar->isCustomizing());
    ASSERT_TRUE(window.focusWidget());
    EXPECT_EQ(window.focusWidget(), first);
}
