/*
 * Checks that the Edit menu's Undo and Redo items track the shared undo manager's history, using a
 * delegate whose document is one number. Menu validation goes through the action router to
 * UndoResponder, which has the manager title and enable the items, and triggering an item runs the
 * manager's undo or redo. SetUp resets the shared manager and popovers, and TearDown unhooks the
 * responder, because these live beyond a single test.
 */
#include "MKUndoMenu.h"

#include "ActionRouter.h"
#include "alerts/MKPopoverBaseVC.h"
#include "MKUndoManager.h"
#include "NotificationCenter.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The document is one number; a record keeps the number from before the
// change and applying it swaps the two.
class NumberDelegate : public MKUndoDelegate {
public:
    int32_t value = 0;

    // Copies the current value into the record. SetUp sets the buffer size to sizeof(int32_t), so
    // the 4 bytes fit.
    bool setUndoAction(int32_t, int32_t, void* data, uint64_t) override {
        std::memcpy(data, &value, sizeof value);
        return true;
    }
    // One swap both restores the old value and leaves the newer one in the record, so the same
    // record serves the following redo.
    bool undoOrRedo(int32_t*, int32_t, void* data, bool) override {
        std::swap(*static_cast<int32_t*>(data), value);
        return true;
    }
    // Descriptor 1 is named Typing and any other Delete Entry, and the item titles below are built
    // from these names.
    QString undoActionName(int32_t descriptor, const void*) override {
        return descriptor == 1 ? QStringLiteral("Typing") : QStringLiteral("Delete Entry");
    }
};

// A window controller answering the Edit menu's Undo and Redo.
class UndoResponder : public Responder {
public:
    UndoResponder() {
        setActionHandler(MKUndoManager::kUndoAction,
                         [](QObject*) { MKUndoManager::sharedInstance().undo(); });
        setActionHandler(MKUndoManager::kRedoAction,
                         [](QObject*) { MKUndoManager::sharedInstance().redo(); });
    }
    // Undo and Redo are validated by the manager, which sets their titles and enabled state; other
    // actions fall through to the base responder.
    bool validateAction(const QString& action, QAction* item) override {
        if (action == MKUndoManager::kUndoAction || action == MKUndoManager::kRedoAction)
            return validateMenuItem(MKUndoManager::sharedInstance(), action, item);
        return Responder::validateAction(action, item);
    }
};

class UndoMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPopovers();
        // The manager is a shared instance, so it is reset first. Its capacity and buffer size are
        // set before any record is made.
        manager.reset();
        manager.setDelegate(&delegate);
        manager.setCapacity(25);
        manager.setBufferSize(sizeof(int32_t));
        ActionRouter::setApplicationDelegate(&responder);
        undo = ActionRouter::addMenuAction(&menu, "Undo", MKUndoManager::kUndoAction);
        redo = ActionRouter::addMenuAction(&menu, "Redo", MKUndoManager::kRedoAction);
    }
    // The router's delegate is cleared before the fixture's responder is destroyed.
    void TearDown() override {
        ActionRouter::setApplicationDelegate(nullptr);
        manager.reset();
        ResetPopovers();
    }

    void change(int32_t newValue, int32_t descriptor) {
        // Coalescing is suppressed so each call makes its own undo step. The record must be taken
        // before the value changes, because setUndoAction copies the current value.
        manager.suppressCoalescing();
        ASSERT_TRUE(manager.setUndoAction(descriptor, descriptor, 0));
        delegate.value = newValue;
    }

    void expectItems(const QString& undoTitle, bool undoOn, const QString& redoTitle, bool redoOn) {
        // Validation refreshes titles and enabled state, so the items are read only after
        // validateMenu.
        ActionRouter::validateMenu(&menu);
        EXPECT_EQ(undo->text(), undoTitle);
        EXPECT_EQ(undo->isEnabled(), undoOn);
        EXPECT_EQ(redo->text(), redoTitle);
        EXPECT_EQ(redo->isEnabled(), redoOn);
    }

    MKUndoManager& manager = MKUndoManager::sharedInstance();
    NumberDelegate delegate;
    UndoResponder responder;
    QMenu menu;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
};

} // namespace

TEST_F(UndoMenuTest, ItemsShowTheHistorysTitlesAndState) {
    expectItems("Undo", false, "Redo", false);
    ASSERT_NO_FATAL_FAILURE(change(4, 1));
    ASSERT_NO_FATAL_FAILURE(change(0, 2));
    expectItems("Undo Delete Entry", true, "Redo", false);

    // Starting from 0, change(4, 1) recorded 0 and change(0, 2) recorded 4. Undo swaps that 4 back
    // in and leaves 0 in the record for redo.
    undo->trigger();
    EXPECT_EQ(delegate.value, 4);
    expectItems("Undo Typing", true, "Redo Delete Entry", true);
    // The first record swaps its 0 back, leaving nothing to undo.
    undo->trigger();
    EXPECT_EQ(delegate.value, 0);
    expectItems("Undo", false, "Redo Typing", true);

    redo->trigger();
    EXPECT_EQ(delegate.value, 4);
    expectItems("Undo Typing", true, "Redo Delete Entry", true);
}

TEST_F(UndoMenuTest, ValidationClosesOpenPopoversFirst) {
    int closeRequests = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer,
                                                    QString::fromLatin1(kClosePopoversNotification),
                                                    [&](const Notification&) { ++closeRequests; });
    ActionRouter::validateMenu(&menu);
    EXPECT_EQ(closeRequests, 0) << "no popover is registered";
    // Constructing a popover controller registers it, so validating the two-item menu now posts
    // one close request per item.
    const MKPopoverBaseVC controller;
    ActionRouter::validateMenu(&menu);
    EXPECT_EQ(closeRequests, 2) << "once for each item";
    // The callback captures a local counter, so the observer is removed before that counter goes
    // out of scope.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}
