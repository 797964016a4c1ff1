/*
 * Drives the shared MKUndoManager through TestDelegate, which writes a Saved record into each
 * buffer the manager hands it. The fixture resets the singleton before and after every test,
 * because its state outlives a test. It then sets the delegate, a capacity of 25 and a buffer size
 * of sizeof(Saved) before anything is recorded. The delegate logs frees, pops, merges and
 * enumeration visits so each test can see which records the manager kept, merged or let go.
 */
#include "MKUndoManager.h"

#include <QDialog>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A record of the test document: which record it is, and the document's
// value before the change, which applying the record swaps with the current
// one (so the same record serves undo and redo).
struct Saved {
    // Numbered from 1 as records are written; it names records in titles and in the freed and
    // popped logs.
    uint32_t serial;
    int32_t value;
};

constexpr int32_t kTyping = 1;
constexpr int32_t kDelete = 2;

class TestDelegate : public MKUndoDelegate {
public:
    int32_t value = 0; // the document
    uint32_t serial = 0;
    bool coalesce = true;
    // Makes the next setUndoAction write its record and then return false, once.
    bool refuseNext = false;
    bool failApply = false;
    bool handBack = false; // undoing gives the change back instead of reversing it
    // Serials handed to freeUndoAction, in order.
    std::vector<uint32_t> freed;
    std::vector<uint32_t> popped;
    std::vector<std::pair<int32_t, uint32_t>> visited; // action, serial + context
    // Counts only the merges the delegate accepted.
    int merges = 0;

    bool setUndoAction(int32_t, int32_t, void* data, uint64_t context) override {
        Saved saved{++serial, value};
        if (refuseNext) {
            refuseNext = false;
            std::memcpy(data, &saved, sizeof saved); // stored, then refused
            return false;
        }
        // Every record in these tests is made with context 0.
        EXPECT_EQ(context, 0u);
        std::memcpy(data, &saved, sizeof saved);
        return true;
    }
    bool undoOrRedo(int32_t* action, int32_t, void* data, bool) override {
        if (failApply)
            return false;
        if (handBack) {
            // Leaves the document as it is and tells the manager to drop everything that could be
            // redone.
            MKUndoManager::sharedInstance().leaveNothingToRedo();
            return true;
        }
        auto* saved = static_cast<Saved*>(data);
        // The record now holds the state just replaced, ready for the opposite direction. The
        // negated action is what enumeration reports after an undo.
        std::swap(saved->value, value);
        *action = -*action;
        return true;
    }
    QString undoActionName(int32_t descriptor, const void* data) override {
        const auto* saved = static_cast<const Saved*>(data);
        // The title takes the serial from the buffer, so rewriting the buffer changes it.
        return (descriptor == kTyping ? QStringLiteral("Typing #%1") : QStringLiteral("Delete #%1"))
            .arg(saved->serial);
    }
    bool coalesceUndoAction(int32_t, int32_t, void*, uint64_t) override {
        merges += coalesce;
        return coalesce;
    }
    void enumeratedUndoAction(int32_t action, int32_t, void* data, uint64_t context) override {
        // Adding the context lets a test see which context enumerate passed.
        visited.emplace_back(action, static_cast<Saved*>(data)->serial + uint32_t(context));
    }
    void freeUndoAction(int32_t, int32_t, void* data, bool freeAll) override {
        EXPECT_FALSE(freeAll);
        // A serial of 0 is not logged; records this delegate writes start at 1.
        if (const uint32_t s = static_cast<Saved*>(data)->serial)
            freed.push_back(s);
    }
    void didPopUndoAction(int32_t, int32_t, void* data) override {
        popped.push_back(static_cast<Saved*>(data)->serial);
    }

    // Changes the document after recording it, as every caller does.
    bool type(int32_t newValue, int32_t descriptor = kTyping) {
        // Recording comes before the change, so the record keeps the earlier state. The descriptor
        // also serves as the action, with context 0.
        if (!MKUndoManager::sharedInstance().setUndoAction(descriptor, descriptor, 0))
            return false;
        value = newValue;
        return true;
    }
};

class MKUndoManagerTest : public testing::Test {
protected:
    void SetUp() override {
        manager.reset();
        manager.setDelegate(&delegate);
        manager.setCapacity(25);
        manager.setBufferSize(sizeof(Saved));
    }
    void TearDown() override { manager.reset(); }

    // Records each value as a change of its own.
    bool typeSeparately(std::initializer_list<int32_t> values) {
        for (const int32_t v : values) {
            // Suppressing before each record keeps it from merging with the one before.
            manager.suppressCoalescing();
            if (!delegate.type(v))
                return false;
        }
        return true;
    }

    QString title(bool undo) const {
        QString text;
        // validateState writes a title such as "Undo Typing #1" whether or not the item is
        // enabled.
        manager.validateState(undo, &text);
        return text;
    }

    MKUndoManager& manager = MKUndoManager::sharedInstance();
    TestDelegate delegate;
};

} // namespace

TEST_F(MKUndoManagerTest, UndoThenRedoRestoresBothStates) {
    ASSERT_TRUE(typeSeparately({5, 9}));
    // The records hold 0 and 5: undoing goes to 5 then 0, and redoing goes to 5 then 9.
    manager.undo();
    EXPECT_EQ(delegate.value, 5);
    manager.undo();
    EXPECT_EQ(delegate.value, 0);
    EXPECT_FALSE(manager.isUndoAvailable());
    manager.redo();
    EXPECT_EQ(delegate.value, 5);
    manager.redo();
    EXPECT_EQ(delegate.value, 9);
    EXPECT_FALSE(manager.isRedoAvailable());
    manager.undo();
    EXPECT_EQ(delegate.value, 5);
}

TEST_F(MKUndoManagerTest, CapacityDropsTheOldestAndHasTheDelegateFreeIt) {
    manager.reset();
    manager.setDelegate(&delegate);
    // Repeats the fixture's setup with room for three records.
    manager.setCapacity(3);
    manager.setBufferSize(sizeof(Saved));
    for (int32_t i = 1; i <= 4; ++i) {
        ASSERT_TRUE(manager.setUndoAction(kTyping, i, 0)); // different descriptors: no merging
        delegate.value = i * 10;
    }
    // The fourth record pushes out serial 1. Record 2 kept the value 10 from before it, so three
    // undos end at 10 and a fourth finds nothing.
    EXPECT_EQ(delegate.freed, std::vector<uint32_t>{1});
    for (int i = 0; i < 3; ++i)
        manager.undo();
    EXPECT_EQ(delegate.value, 10) << "the state before the second action";
    EXPECT_FALSE(manager.isUndoAvailable());
    manager.undo();
    EXPECT_EQ(delegate.value, 10);
}

TEST_F(MKUndoManagerTest, UnlimitedHistoryGrowsPastTheFirstRing) {
    manager.setCapacity(0);
    for (int32_t i = 1; i <= 60; ++i)
        ASSERT_TRUE(typeSeparately({i}));
    for (int i = 0; i < 60; ++i)
        manager.undo();
    EXPECT_EQ(delegate.value, 0);
    EXPECT_TRUE(delegate.freed.empty());
}

TEST_F(MKUndoManagerTest, CoalescedTypingMakesOneRecord) {
    ASSERT_TRUE(delegate.type(1));
    ASSERT_TRUE(delegate.type(2));
    ASSERT_TRUE(delegate.type(3));
    // The first call starts a record and the next two merge into it.
    EXPECT_EQ(delegate.merges, 2);
    manager.undo();
    EXPECT_EQ(delegate.value, 0);
    EXPECT_FALSE(manager.isUndoAvailable());
}

TEST_F(MKUndoManagerTest, NoMergingAcrossKindsAfterSuppressionOrAfterUndo) {
    ASSERT_TRUE(delegate.type(1));
    ASSERT_TRUE(delegate.type(2, kDelete));
    manager.suppressCoalescing();
    EXPECT_FALSE(manager.okToGroup());
    ASSERT_TRUE(delegate.type(3, kDelete));
    manager.undo();
    ASSERT_TRUE(delegate.type(4, kDelete));
    // A change of kind, a suppression and an undo each force a new record. Undone record 3 is
    // dropped when record 4 is made, so undos step through 2 and 1 to 0.
    EXPECT_EQ(delegate.merges, 0);
    manager.undo();
    manager.undo();
    manager.undo();
    EXPECT_EQ(delegate.value, 0);
}

TEST_F(MKUndoManagerTest, DeclinedMergeMakesANewRecord) {
    delegate.coalesce = false;
    ASSERT_TRUE(delegate.type(1));
    ASSERT_TRUE(delegate.type(2));
    // Once declined, the second change is its own record, and one undo returns to 1.
    EXPECT_EQ(delegate.merges, 0);
    manager.undo();
    EXPECT_EQ(delegate.value, 1);
}

TEST_F(MKUndoManagerTest, RecordingAfterAnUndoFreesTheRedoRecord) {
    ASSERT_TRUE(typeSeparately({1, 2}));
    manager.undo();
    EXPECT_TRUE(manager.isRedoAvailable());
    // Recording now discards record 2, which redo would have used.
    ASSERT_TRUE(delegate.type(3, kDelete));
    EXPECT_EQ(delegate.freed, std::vector<uint32_t>{2}) << "freed once, not again on reuse";
    EXPECT_FALSE(manager.isRedoAvailable());
    manager.undo();
    EXPECT_EQ(delegate.value, 1);
}

TEST_F(MKUndoManagerTest, ARecordHandedBackLeavesNothingToRedo) {
    ASSERT_TRUE(typeSeparately({1, 2, 3}));
    manager.undo();
    EXPECT_EQ(delegate.value, 2);
    delegate.handBack = true;
    // With handBack set, applying record 2 drops records 2 and 3 and frees both, while the
    // document stays at 2.
    manager.undo();
    EXPECT_EQ(delegate.freed, (std::vector<uint32_t>{2, 3}));
    EXPECT_FALSE(manager.isRedoAvailable());
    EXPECT_EQ(title(false), "Redo");
    delegate.handBack = false;
    manager.undo();
    EXPECT_EQ(delegate.value, 0);
    // Record 1 was undone from 2, so redo restores 2 and nothing remains to redo.
    manager.redo();
    EXPECT_EQ(delegate.value, 2);
    EXPECT_FALSE(manager.isRedoAvailable());
}

TEST_F(MKUndoManagerTest, GroupIDsRecordABurstOnce) {
    delegate.coalesce = false;
    const uint32_t group = manager.newUndoID();
    // A second setUndoID with the same group records nothing, so the serial stays 1.
    ASSERT_TRUE(manager.setUndoID(group, kTyping, kTyping));
    EXPECT_TRUE(manager.isUndoIDActive(group));
    ASSERT_TRUE(manager.setUndoID(group, kTyping, kTyping));
    EXPECT_EQ(delegate.serial, 1u);
    // kNewGroup records every time and ends the earlier group; setNewUndoAction records too.
    ASSERT_TRUE(manager.setUndoID(MKUndoManager::kNewGroup, kTyping, kTyping, 0));
    ASSERT_TRUE(manager.setUndoID(MKUndoManager::kNewGroup, kTyping, kTyping));
    EXPECT_EQ(delegate.serial, 3u);
    EXPECT_FALSE(manager.isUndoIDActive(group));
    ASSERT_TRUE(manager.setNewUndoAction(kTyping, kTyping));
    EXPECT_EQ(delegate.serial, 4u);
}

TEST_F(MKUndoManagerTest, ARefusedRecordEmptiesTheHistoryAndIsFreed) {
    ASSERT_TRUE(delegate.type(1));
    delegate.refuseNext = true;
    manager.suppressCoalescing();
    // Refusing frees the new record and the one before and empties the history; the next change
    // records with no further frees.
    EXPECT_FALSE(delegate.type(2));
    EXPECT_FALSE(manager.isUndoAvailable());
    EXPECT_FALSE(manager.isRedoAvailable());
    EXPECT_EQ(delegate.freed, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(manager.dataForCurrentUndoAction(nullptr, nullptr), nullptr);
    ASSERT_TRUE(delegate.type(3));
    EXPECT_EQ(delegate.freed, (std::vector<uint32_t>{1, 2}));
}

TEST_F(MKUndoManagerTest, AFailedApplyEmptiesTheHistory) {
    ASSERT_TRUE(typeSeparately({1, 2}));
    delegate.failApply = true;
    // A failed apply also empties the history and frees both records.
    manager.undo();
    EXPECT_FALSE(manager.isUndoAvailable());
    EXPECT_FALSE(manager.isRedoAvailable());
    EXPECT_EQ(delegate.freed, (std::vector<uint32_t>{1, 2}));
}

TEST_F(MKUndoManagerTest, NothingIsRecordedWithoutADelegateOrABufferSize) {
    manager.setDelegate(nullptr);
    EXPECT_FALSE(manager.setUndoAction(kTyping, kTyping, 0));
    manager.setDelegate(&delegate);
    manager.setBufferSize(0);
    EXPECT_FALSE(manager.setUndoAction(kTyping, kTyping, 0));
    manager.undo(); // nothing before the first record
    EXPECT_EQ(title(true), "Undo");
}

TEST_F(MKUndoManagerTest, PopDropsOnlyTheRecordJustMade) {
    ASSERT_TRUE(typeSeparately({1, 2}));
    // popUndo acts only right after a record is made: it reports the record to didPopUndoAction
    // and frees it. It does nothing on a second call or after a redo.
    manager.popUndo();
    EXPECT_EQ(delegate.popped, std::vector<uint32_t>{2});
    EXPECT_EQ(delegate.freed, std::vector<uint32_t>{2});
    manager.popUndo();
    EXPECT_EQ(delegate.popped.size(), 1u) << "the earlier record was not just made";
    manager.undo();
    EXPECT_EQ(delegate.value, 0);
    manager.redo();
    manager.popUndo();
    EXPECT_EQ(delegate.popped.size(), 1u) << "nothing after a redo";
}

TEST_F(MKUndoManagerTest, TheRecordJustMadeCanBeReadAndRewritten) {
    ASSERT_TRUE(delegate.type(1));
    // With a single record there is no previous one.
    EXPECT_EQ(manager.dataForPreviousUndoAction(nullptr, nullptr), nullptr);
    manager.suppressCoalescing();
    ASSERT_TRUE(delegate.type(2, kDelete));
    int32_t action = 0;
    int32_t descriptor = 0;
    auto* current = static_cast<Saved*>(manager.dataForCurrentUndoAction(&action, &descriptor));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->serial, 2u);
    EXPECT_EQ(action, kDelete);
    EXPECT_EQ(descriptor, kDelete);
    auto* previous = static_cast<Saved*>(manager.dataForPreviousUndoAction(&action, nullptr));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->serial, 1u);
    EXPECT_EQ(action, kTyping);

    // Descriptor and action of the current record can be changed after it is made, and the title
    // follows.
    manager.updateCurrentDescriptor(kTyping);
    EXPECT_EQ(title(true), "Undo Typing #2");
    manager.updateCurrentAction(7);
    manager.dataForCurrentUndoAction(&action, nullptr);
    EXPECT_EQ(action, 7);

    // After clearUndo there is no current record and popUndo reports nothing.
    manager.clearUndo();
    EXPECT_EQ(manager.dataForCurrentUndoAction(nullptr, nullptr), nullptr);
    manager.popUndo();
    EXPECT_EQ(delegate.popped.size(), 0u);
}

TEST_F(MKUndoManagerTest, TheDelegateMayRewriteTheActionForTheOppositeDirection) {
    using Visit = std::pair<int32_t, uint32_t>;
    ASSERT_TRUE(delegate.type(1));
    manager.undo();
    // Only history is visited, showing the action as the delegate last wrote it.
    manager.enumerate(false, 0);
    EXPECT_EQ(delegate.visited, std::vector<Visit>{Visit(-kTyping, 1)});
    manager.redo();
    manager.enumerate(false, 0);
    EXPECT_EQ(delegate.visited.back(), Visit(kTyping, 1));
}

TEST_F(MKUndoManagerTest, EnumerationVisitsHistoryOrTheWholeRing) {
    ASSERT_TRUE(typeSeparately({1, 2}));
    manager.undo();
    manager.enumerate(false, 100);
    // Each visit adds context 100 to the serial; the undone record 2 shows the negated action.
    EXPECT_EQ(delegate.visited,
              (std::vector<std::pair<int32_t, uint32_t>>{{kTyping, 101}, {-kTyping, 102}}));
    delegate.visited.clear();
    manager.enumerate(true, 0);
    // With true, all 25 slots of the ring are visited, used or not.
    EXPECT_EQ(delegate.visited.size(), 25u) << "free records too";
}

TEST_F(MKUndoManagerTest, ChangingTheBufferSizeStartsANewRing) {
    ASSERT_TRUE(delegate.type(1));
    manager.setBufferSize(64);
    // A new buffer size frees record 1 and empties the history.
    EXPECT_EQ(delegate.freed, std::vector<uint32_t>{1});
    EXPECT_FALSE(manager.isUndoAvailable());
    ASSERT_TRUE(delegate.type(2));
    manager.suppressCoalescing();
    ASSERT_TRUE(delegate.type(3, kDelete));
    // The whole new buffer of the earlier record is the delegate's to write.
    std::memset(manager.dataForPreviousUndoAction(nullptr, nullptr), 0xAB, 64);
    EXPECT_EQ(title(true), "Undo Delete #3");
    manager.undo();
    // The buffer now reads serial 0xABABABAB, yet the title still says Typing, because the 0xAB
    // fill did not change the descriptor.
    EXPECT_EQ(title(true), "Undo Typing #" + QString::number(0xABABABABu));
}

TEST_F(MKUndoManagerTest, TitlesFollowTheDelegatesNames) {
    QString text;
    // With no history both items are disabled and the titles carry no name.
    EXPECT_FALSE(manager.validateState(true, &text));
    EXPECT_EQ(text, "Undo");
    EXPECT_FALSE(manager.validateState(false, &text));
    EXPECT_EQ(text, "Redo");

    ASSERT_TRUE(delegate.type(1));
    manager.suppressCoalescing();
    ASSERT_TRUE(delegate.type(2, kDelete));
    EXPECT_TRUE(manager.validateState(true, &text));
    EXPECT_EQ(text, "Undo Delete #2");
    manager.undo();
    EXPECT_EQ(title(true), "Undo Typing #1");
    EXPECT_TRUE(manager.validateState(false, &text));
    // After an undo, the redo title names the undone record.
    EXPECT_EQ(text, "Redo Delete #2");
    manager.undo();
    EXPECT_EQ(title(true), "Undo");
    EXPECT_EQ(title(false), "Redo Typing #1");
}

TEST_F(MKUndoManagerTest, ItemsAreDisabledWhileAModalWindowRuns) {
    ASSERT_TRUE(delegate.type(1));
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QString text;
    // An application-modal dialog disables the item despite the history, but the title is still
    // written.
    EXPECT_FALSE(manager.validateState(true, &text));
    EXPECT_EQ(text, "Undo Typing #1");
    dialog.hide();
    EXPECT_TRUE(manager.validateState(true, &text));
}
