/*
 * Fixture methods for the dialog tests. SetUp starts an empty journal and clears the undo stack.
 * TearDown deletes any modal waits still pending and fails the test if there were any. The menu
 * lookups first check that the journal window is active, then validate the menu before reading its
 * items.
 */
#include "DialogFixture.h"

#include "ActionRouter.h"
#include "MKUndoManager.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// A function-local static, so WhenModal's timers and TearDown share one list that is created on
// first use.
QList<QTimer*>& detail::pendingModalWaits() {
    static QList<QTimer*> waits;
    return waits;
}

void DialogApp::SetUp() {
    JournalApp::SetUp();
    ASSERT_TRUE(startWithEmptyJournal());
    MKUndoManager::sharedInstance().clearUndo();
}

void DialogApp::TearDown() {
    // Counted before deleting, because the clear empties the list; a nonzero count means a
    // WhenModal timer never saw its dialog.
    const qsizetype pending = detail::pendingModalWaits().size();
    qDeleteAll(detail::pendingModalWaits());
    detail::pendingModalWaits().clear();
    EXPECT_EQ(pending, 0) << "a dialog the test waited for never opened";
    JournalApp::TearDown();
}

void DialogApp::expectJournalWindowActive() {
    EXPECT_TRUE(QTest::qWaitForWindowActive(controller().window()));
}

void DialogApp::choose(QAction* item) {
    ASSERT_NE(item, nullptr);
    expectJournalWindowActive();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
}

QAction* DialogApp::menuItem(const QString& menuTitle, const QString& title) {
    QMenu* found = menu(menuTitle);
    if (!found)
        return nullptr;
    expectJournalWindowActive();
    ActionRouter::validateMenu(found);
    for (QAction* action : found->actions()) {
        // Compares plain titles, so the first item whose plain title matches wins; null when no
        // item matches.
        if (plainTitle(action->text()) == title)
            return action;
    }
    return nullptr;
}

QString DialogApp::undoTitle() {
    QMenu* edit = menu(QStringLiteral("Edit"));
    expectJournalWindowActive();
    ActionRouter::validateMenu(edit);
    for (QAction* action : edit->actions()) {
        // Found by its routed action rather than its text, since the text is what this returns;
        // empty when there is no such item.
        if (ActionRouter::actionOf(action) == QLatin1String(MKUndoManager::kUndoAction))
            return action->text();
    }
    return QString();
}
