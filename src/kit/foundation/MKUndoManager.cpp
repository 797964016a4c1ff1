/*
 * Keeps the undo history in an MKArray of records, each an UndoRecord header followed by the
 * delegate's data padded to 8 bytes. m_currentEntry is the last applied record (-1 when none) and
 * m_inUseCount counts records holding data; those after the current one are redo records.
 * setUndoAction makes the ring on first use, frees redo records, then merges into the current
 * record or moves to a new slot, either rotating the oldest record out at a fixed capacity or
 * appending when unlimited. apply steps m_currentEntry around the delegate's undoOrRedo, and any
 * delegate failure empties the history through clearUndo.
 */
#include "MKUndoManager.h"

#include "MKMemory.h"
#include "SystemBeep.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Ring size while the capacity is unlimited; the ring grows past it.
constexpr uint64_t kUnlimitedRingStart = 25;

} // namespace

// By default nothing merges, so each recording takes a record of its own.
bool MKUndoDelegate::coalesceUndoAction(int32_t, int32_t, void*, uint64_t) {
    return false;
}

void MKUndoDelegate::enumeratedUndoAction(int32_t, int32_t, void*, uint64_t) {}

void MKUndoDelegate::freeUndoAction(int32_t, int32_t, void*, bool) {}

void MKUndoDelegate::didPopUndoAction(int32_t, int32_t, void*) {}

// A function-local static built on first call; the constructor is private, so this is the only
// manager.
MKUndoManager& MKUndoManager::sharedInstance() {
    static MKUndoManager manager;
    return manager;
}

// For example, a buffer size of 10 pads to 16 data bytes, giving 24-byte records.
uint64_t MKUndoManager::recordLength() const {
    // The data is padded to whole 8-byte words so that every record, and the
    // pointers a delegate keeps in its data, stay aligned.
    return sizeof(UndoRecord) + (m_bufferSize + 7) / 8 * 8;
}

UndoRecord* MKUndoManager::record(int64_t index) const {
    return static_cast<UndoRecord*>(m_entries->entryAtIndex(uint64_t(index)));
}

void MKUndoManager::setCapacity(uint32_t capacity) {
    if (capacity == m_capacity)
        return;
    // The ring is dropped before the new value is stored, because freeEntry zeroes recordLength()
    // bytes and must still use the old size.
    dropRing();
    m_capacity = capacity;
}

void MKUndoManager::setBufferSize(uint32_t bufferSize) {
    if (bufferSize == m_bufferSize)
        return;
    // As in setCapacity, emptied under the old buffer size before it changes.
    dropRing();
    m_bufferSize = bufferSize;
}

void MKUndoManager::dropRing() {
    if (!m_entries)
        return;
    clearUndo();
    m_entries.reset();
}

bool MKUndoManager::makeRing() {
    // An unlimited capacity starts at 25 records and grows one at a time in setUndoAction.
    const uint64_t size = m_capacity ? m_capacity : kUnlimitedRingStart;
    m_entries = MKArray::create(recordLength(), size, true);
    if (!m_entries)
        return false;
    // Zeroing gives every unused slot action and descriptor 0 and empty data before any delegate
    // sees it.
    std::memset(m_entries->firstEntry(), 0, size * recordLength());
    return true;
}

bool MKUndoManager::rotateRing() {
    // A scratch copy of one record, released by std::free when the function returns.
    const std::unique_ptr<void, decltype(&std::free)> oldest(AllocateMemory(recordLength()),
                                                             &std::free);
    if (!oldest)
        return false;
    // The ring is full, so taking one record out and adding it back never
    // needs new storage.
    m_entries->getEntry(oldest.get(), 0);
    m_entries->deleteEntryAtIndex(0);
    m_entries->addEntry(oldest.get());
    return true;
}

bool MKUndoManager::setUndoAction(int32_t action, int32_t descriptor, uint64_t context) {
    if (!m_delegate || m_bufferSize == 0)
        return false;
    if (!m_entries && !makeRing())
        return false;

    // Merging needs an undoable current record, grouping not suppressed (undo and redo suppress
    // it), and the same action and descriptor.
    const bool mayMerge = isUndoAvailable() && m_okToGroup &&
                          record(m_currentEntry)->action == action &&
                          record(m_currentEntry)->descriptor == descriptor;
    // Redo records are freed whether or not the new action merges.
    killRedo();
    m_undoSet = false;
    const bool merged =
        mayMerge &&
        m_delegate->coalesceUndoAction(action, descriptor, record(m_currentEntry)->data(), context);
    if (!merged) {
        ++m_currentEntry;
        // Reaching count means every slot is taken. With capacity 3 and current 2, the index goes
        // to 3, back to 2, and rotation moves the oldest record into slot 2; its data is then
        // released by freeEntry below before reuse, and m_inUseCount stays 3.
        if (uint64_t(m_currentEntry) == m_entries->count()) {
            bool made;
            if (m_capacity) {
                --m_currentEntry;
                made = rotateRing();
            } else {
                // Unlimited capacity appends one slot at the end and zeroes it so it starts out
                // free.
                made = m_entries->insertEntry(nullptr, m_entries->count());
                if (made)
                    std::memset(m_entries->lastEntry(), 0, recordLength());
            }
            if (!made) {
                clearUndo();
                return false;
            }
        }
        UndoRecord* slot = record(m_currentEntry);
        freeEntry(slot, false);
        slot->action = action;
        slot->descriptor = descriptor;
        if (!m_delegate->setUndoAction(action, descriptor, slot->data(), context)) {
            // The refused record is freed with the rest of the history, so
            // whatever the delegate stored before refusing is released.
            m_inUseCount = uint32_t(m_currentEntry + 1);
            clearUndo();
            return false;
        }
    }
    m_undoSet = true;
    m_okToGroup = true;
    m_inUseCount = uint32_t(m_currentEntry + 1);
    return true;
}

bool MKUndoManager::setNewUndoAction(int32_t action, int32_t descriptor) {
    // Each call starts a new group, so a later setUndoID with the old group records again.
    m_currentUndoID = newUndoID();
    return setUndoAction(action, descriptor, 0);
}

bool MKUndoManager::setUndoID(uint32_t groupID, int32_t action, int32_t descriptor,
                              uint64_t context) {
    // Repeated calls with the same group ID record only the first time, so a run of edits shares
    // one record.
    if (groupID == m_currentUndoID)
        return true;
    m_currentUndoID = groupID == kNewGroup ? newUndoID() : groupID;
    return setUndoAction(action, descriptor, context);
}

void MKUndoManager::undo() {
    apply(false);
}

void MKUndoManager::redo() {
    apply(true);
}

void MKUndoManager::apply(bool isRedo) {
    if (!m_entries || !m_delegate)
        return;
    if (!(isRedo ? isRedoAvailable() : isUndoAvailable())) {
        SystemBeep();
        return;
    }
    m_okToGroup = false;
    m_undoSet = false;
    // Undo applies the current record and steps back; redo steps forward first.
    const int32_t index = isRedo ? ++m_currentEntry : m_currentEntry--;
    UndoRecord* applied = record(index);
    m_leaveNothingToRedo = false;
    const bool applies =
        m_delegate->undoOrRedo(&applied->action, applied->descriptor, applied->data(), isRedo);
    // The flag is cleared on every apply so it never carries over; only an undo honours it, and
    // killRedo then frees the record just undone and those after it.
    const bool dropRedo = std::exchange(m_leaveNothingToRedo, false) && !isRedo;
    if (!applies)
        clearUndo();
    else if (dropRedo)
        killRedo();
}

void MKUndoManager::clearUndo() {
    // Only records that hold data are handed to the delegate; the remaining slots are already
    // zero.
    for (uint32_t i = 0; i < m_inUseCount; ++i)
        freeEntry(record(i), false);
    m_inUseCount = 0;
    m_currentEntry = -1;
    // No record is the one just made any more; without this a later pop or
    // data request would reach before the first record.
    m_undoSet = false;
}

void MKUndoManager::killRedo() {
    // The index is widened so that a current entry of -1 starts the loop at record 0.
    for (int64_t i = int64_t(m_currentEntry) + 1; i < int64_t(m_inUseCount); ++i)
        freeEntry(record(i), false);
    m_inUseCount = uint32_t(m_currentEntry + 1);
}

void MKUndoManager::popUndo() {
    if (!m_undoSet)
        return;
    UndoRecord* popped = record(m_currentEntry);
    if (m_delegate)
        m_delegate->didPopUndoAction(popped->action, popped->descriptor, popped->data());
    freeEntry(popped, false);
    // The popped record is the last in use, since recording already freed every redo record.
    m_inUseCount = uint32_t(m_currentEntry);
    --m_currentEntry;
    m_undoSet = false;
}

void MKUndoManager::updateCurrentAction(int32_t action) {
    if (m_undoSet)
        record(m_currentEntry)->action = action;
}

void MKUndoManager::updateCurrentDescriptor(int32_t descriptor) {
    if (m_undoSet)
        record(m_currentEntry)->descriptor = descriptor;
}

void* MKUndoManager::dataForCurrentUndoAction(int32_t* action, int32_t* descriptor) {
    if (!m_undoSet)
        return nullptr;
    UndoRecord* current = record(m_currentEntry);
    if (action)
        *action = current->action;
    if (descriptor)
        *descriptor = current->descriptor;
    return current->data();
}

void* MKUndoManager::dataForPreviousUndoAction(int32_t* action, int32_t* descriptor) {
    // A current entry of 0 has no record before it.
    if (!m_undoSet || m_currentEntry == 0)
        return nullptr;
    UndoRecord* previous = record(m_currentEntry - 1);
    if (action)
        *action = previous->action;
    if (descriptor)
        *descriptor = previous->descriptor;
    return previous->data();
}

void MKUndoManager::enumerate(bool all, uint64_t context) {
    if (!m_entries || !m_delegate)
        return;
    // With all, the loop runs over every slot of the array, free ones included.
    const uint64_t end = all ? m_entries->count() : m_inUseCount;
    for (uint64_t i = 0; i < end; ++i) {
        UndoRecord* visited = record(int64_t(i));
        m_delegate->enumeratedUndoAction(visited->action, visited->descriptor, visited->data(),
                                         context);
    }
}

void MKUndoManager::freeEntry(UndoRecord* record, bool freeAll) {
    if (m_delegate)
        m_delegate->freeUndoAction(record->action, record->descriptor, record->data(), freeAll);
    // A slot is freed again before it is reused (after killRedo or a refused
    // record); zeroed data keeps the delegate from releasing anything twice.
    std::memset(record, 0, recordLength());
}

bool MKUndoManager::validateState(bool undo, QString* title) const {
    // The title is set on both paths, so callers can always show it.
    const bool available = m_delegate && (undo ? isUndoAvailable() : isRedoAvailable());
    const QString verb = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    if (!available) {
        *title = verb;
        return false;
    }
    // Undo names the current record, redo the one after it.
    UndoRecord* shown = record(undo ? m_currentEntry : m_currentEntry + 1);
    *title = verb + QLatin1Char(' ') + m_delegate->undoActionName(shown->descriptor, shown->data());
    // Even with something to undo or redo, the item is disabled while a modal window is up.
    return QGuiApplication::modalWindow() == nullptr;
}

void MKUndoManager::reset() {
    // The history is dropped while the delegate is still set, so it can release each record before
    // it is forgotten.
    dropRing();
    m_delegate = nullptr;
    m_bufferSize = 0;
    m_capacity = 0;
    m_inUseCount = 0;
    m_currentEntry = -1;
    m_currentUndoID = 0xFFFFFFFE;
    m_nextUndoID = 1;
    m_okToGroup = false;
    m_undoSet = false;
}
