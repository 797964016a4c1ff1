// The process's undo history: a fixed ring of fixed-size records whose
// meaning belongs to a delegate. The manager decides when a record is made,
// merged with the previous one, dropped, undone or redone, and what the Undo
// and Redo menu items say; the delegate fills, applies, names and frees them.
#pragma once

#include "MKArray.h"

#include <QString>

#include <cstdint>
#include <memory>

// One record of the ring: the delegate's action code and descriptor,
// followed by the delegate's data bytes. A free record has both fields 0.
struct UndoRecord {
    int32_t action;
    int32_t descriptor;

    void* data() { return this + 1; }
};
static_assert(sizeof(UndoRecord) == 8);

// What a record means. The first three are required; the others have
// defaults that behave as if the delegate did not answer them.
class MKUndoDelegate {
public:
    virtual ~MKUndoDelegate() = default;

    // Fills the data of a new record, which arrives zeroed; false refuses it.
    virtual bool setUndoAction(int32_t action, int32_t descriptor, void* data,
                               uint64_t context) = 0;
    // Applies a record in either direction. It may rewrite `*action`, which
    // the record then carries for the opposite direction. False means the
    // history can no longer be trusted.
    virtual bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) = 0;
    // The name shown after "Undo " or "Redo ".
    virtual QString undoActionName(int32_t descriptor, const void* data) = 0;

    // Merges a new action into the current record's data; true when merged.
    virtual bool coalesceUndoAction(int32_t action, int32_t descriptor, void* data,
                                    uint64_t context);
    // Visited by MKUndoManager::enumerate.
    virtual void enumeratedUndoAction(int32_t action, int32_t descriptor, void* data,
                                      uint64_t context);
    // Releases what the data holds. The manager zeroes the record afterwards.
    virtual void freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll);
    // Told before the record just made is popped.
    virtual void didPopUndoAction(int32_t action, int32_t descriptor, void* data);
};

class MKUndoManager {
public:
    // The action names of the Edit menu's Undo and Redo items (validated
    // through validateMenuItem of MKUndoMenu.h).
    static constexpr const char* kUndoAction = "undoEdit:";
    static constexpr const char* kRedoAction = "redoEdit:";
    // A group ID that asks setUndoID for a new group.
    static constexpr uint32_t kNewGroup = 0xFFFFFFFF;

    static MKUndoManager& sharedInstance();
    MKUndoManager(const MKUndoManager&) = delete;
    MKUndoManager& operator=(const MKUndoManager&) = delete;

    // Configuration, given before the first record. Changing the capacity or
    // the buffer size once records exist empties the history and starts a
    // new ring with the next record.
    void setDelegate(MKUndoDelegate* delegate) { m_delegate = delegate; }
    MKUndoDelegate* delegate() const { return m_delegate; }
    // Records kept; 0 means unlimited (the ring starts with 25 and grows).
    void setCapacity(uint32_t capacity);
    uint32_t capacity() const { return m_capacity; }
    // Data bytes per record.
    void setBufferSize(uint32_t bufferSize);
    uint64_t bufferSize() const { return m_bufferSize; }

    // Records an undoable action, merging it into the current record when the
    // delegate agrees; false when there is no delegate or buffer size, when
    // memory runs out or when the delegate refuses (the history is then
    // emptied).
    bool setUndoAction(int32_t action, int32_t descriptor, uint64_t context);
    // Starts a new group and records with context 0.
    bool setNewUndoAction(int32_t action, int32_t descriptor);
    // Records only when `groupID` is not the current group (true without
    // recording when it is); kNewGroup takes the next group number.
    bool setUndoID(uint32_t groupID, int32_t action, int32_t descriptor, uint64_t context = 0);
    // Hands out the next group number.
    uint32_t newUndoID() { return m_nextUndoID++; }
    bool isUndoIDActive(uint32_t groupID) const { return groupID == m_currentUndoID; }
    // The next action gets a record of its own.
    void suppressCoalescing() { m_okToGroup = false; }
    bool okToGroup() const { return m_okToGroup; }

    // Apply one record; a beep when there is nothing to undo or redo.
    void undo();
    void redo();
    bool isUndoAvailable() const { return m_currentEntry != -1; }
    bool isRedoAvailable() const { return m_currentEntry + 1 < int64_t(m_inUseCount); }

    // Frees every record through the delegate and empties the history.
    void clearUndo();
    // Frees the redo records.
    void killRedo();
    // Asked by the delegate while it undoes a record that leaves nothing to
    // redo (it handed the change back to the user rather than reversing it):
    // once the delegate returns, that record and the redo records after it
    // are freed.
    void leaveNothingToRedo() { m_leaveNothingToRedo = true; }
    // Drops the record made by the last recording, when nothing has been
    // undone, redone or popped since.
    void popUndo();

    // Rewrite the record made by the last recording; nothing after an undo,
    // redo or pop.
    void updateCurrentAction(int32_t action);
    void updateCurrentDescriptor(int32_t descriptor);
    // The data of the record made by the last recording (and its action and
    // descriptor, when asked); null after an undo, redo or pop.
    void* dataForCurrentUndoAction(int32_t* action, int32_t* descriptor);
    // The same for the record before it; null when that record is the first.
    void* dataForPreviousUndoAction(int32_t* action, int32_t* descriptor);

    // Shows each record to the delegate: with `all`, every record of the
    // ring, free ones included; otherwise the undo then the redo records.
    void enumerate(bool all, uint64_t context);
    // Hands a record to the delegate to release and marks it free.
    void freeEntry(UndoRecord* record, bool freeAll);

    // Whether the Undo (`undo` true) or Redo item is enabled, and its title
    // in `title`: "Undo <name>" / "Redo <name>", or "Undo" / "Redo" when there
    // is nothing to do. Disabled while any modal window runs, a sheet (a
    // window-modal dialog) as well as an application-modal one.
    bool validateState(bool undo, QString* title) const;

    // Empties the history through the delegate and puts the manager back to
    // its start-up state: no delegate, no ring, default configuration.
    void reset();

private:
    MKUndoManager() = default;

    UndoRecord* record(int64_t index) const;
    uint64_t recordLength() const;
    // Makes the ring on the first record.
    bool makeRing();
    // Moves the oldest record to the end of the ring; false without memory.
    bool rotateRing();
    void dropRing();
    void apply(bool isRedo);

    MKUndoDelegate* m_delegate = nullptr;
    uint64_t m_bufferSize = 0;
    std::unique_ptr<MKArray> m_entries;
    uint32_t m_capacity = 0;
    uint32_t m_inUseCount = 0;
    int32_t m_currentEntry = -1;
    uint32_t m_currentUndoID = 0xFFFFFFFE;
    uint32_t m_nextUndoID = 1;
    bool m_okToGroup = false;
    bool m_undoSet = false;
    bool m_leaveNothingToRedo = false;
};
