// The journal's undo records, as the window controller keeps them for the
// undo manager. A record saves the state a change will alter before the
// change is made; applying it swaps that state with the current one, so the
// same record serves undo and redo.
#include "window/PimUndoRecords.h"

#include "DateEntryList.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimPrefController.h"
#include "day/PimDayView.h"
#include "window/PimAppController.h"

#include <new>

// Snapshots what the change of kind `action` will alter into an UndoState and fills the fixed
// record in the undo manager's buffer `data`. `context` is the added day for kUndoAddEntry and the
// changed field for delete and change. It returns false for any other kind, or when the current
// day has no entry; in that case nothing is stored and g_dirty is left alone.
bool PimWindowController::setUndoAction(int32_t action, int32_t descriptor, void* data,
                                        uint64_t context) {
    Q_UNUSED(descriptor);
    // The record is copied into a fixed-size slot owned by the undo manager, so it must fit in
    // kUndoDataSize bytes.
    static_assert(sizeof(UndoRecordData) <= kUndoDataSize);
    auto state = std::make_unique<UndoState>();
    UndoRecordData record{};
    switch (action) {
    case kUndoAcronyms:
        // Only the table this kind changes is copied; the other members of the state stay empty.
        state->acronyms = g_acronyms;
        break;
    case kUndoConfigurations:
        state->configurations = g_configurations;
        break;
    case kUndoFieldNames:
        state->fieldNames = g_fieldNames;
        break;
    case kUndoAddEntry:
        record.viewMode = g_viewMode;
        record.currentDay = g_dayIndex;
        record.day = int32_t(context);
        state->dayIndexes = m_dayIndexes;
        break;
    case kUndoDeleteEntry:
    case kUndoChangeEntry: {
        const PimDateEntry* entry = dateEntries().findDay(g_dayIndex);
        if (!entry)
            return false;
        record.viewMode = g_viewMode;
        record.currentDay = record.day = g_dayIndex;
        record.field = int32_t(context);
        state->dayIndexes = m_dayIndexes;
        // The entry is copied as it is before the change, since the live entry will be edited in
        // place.
        state->entry = std::make_unique<PimDateEntry>(*entry);
        if (action == kUndoChangeEntry)
            state->anniversaries = g_anniversaries;
        break;
    }
    default:
        return false;
    }
    // The flags are saved before g_dirty is set below, so applying the record later puts back the
    // state from before the change.
    record.dirty = g_dirty;
    record.checkDeletedImages = g_checkDeletedImages;
    // Every record gets its own serial, which keys its UndoState until freeUndoAction erases it.
    record.serial = m_nextUndoSerial++;
    m_undoStates[record.serial] = std::move(state);
    // Builds the record in the manager's raw bytes; the readers reach it again through
    // std::launder.
    new (data) UndoRecordData(record);
    g_dirty = true;
    forgetDontSave();
    updateEditedMark();
    return true;
}

// Swaps rather than assigns, so applying this twice leaves everything as it was. Only kinds that
// stored dayIndexes may call it.
void PimWindowController::swapViewState(UndoRecordData& record, UndoState& state) {
    std::swap(g_viewMode, record.viewMode);
    std::swap(g_dayIndex, record.currentDay);
    state.dayIndexes->swap(m_dayIndexes);
}

// Switches to the record's view so the discarded text can be reopened in its field. If the day
// view does not accept it, the second swap puts the view back as it was, and the caller applies
// the record normally.
bool PimWindowController::resumeDiscardedEdit(UndoRecordData& record, UndoState& state) {
    // Anniversaries are keyed by the day modulo 10000; a day of 123456 reads key 3456.
    const QString text = record.field == kFieldAnniversaries
                             ? state.anniversaries->value(record.day % 10000)
                             : state.entry->fieldValue(record.field).value_or(QString());
    swapViewState(record, state);
    layoutScrollView();
    ensureDayVisible();
    PimDayView* day = currentDayView();
    if (day && day->dayIndex() == record.day && day->resumeDiscardedEdit(record.field, text))
        return true;
    swapViewState(record, state);
    layoutScrollView();
    return false;
}

// Applies the record by swapping the saved state with the live one. Adding and deleting an entry
// are inverses, so the kind in *action is flipped: an undone add leaves a delete record, which
// applied again reinserts the entry and becomes an add record once more. It returns false,
// changing nothing, when the state is gone or the journal no longer matches.
bool PimWindowController::undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) {
    Q_UNUSED(descriptor);
    UndoRecordData& record = *std::launder(static_cast<UndoRecordData*>(data));
    const auto found = m_undoStates.find(record.serial);
    if (found == m_undoStates.end())
        return false;
    UndoState& state = *found->second;
    DateEntryList& entries = dateEntries();
    uint64_t position = 0;
    switch (*action) {
    case kUndoAcronyms:
        state.acronyms->swap(g_acronyms);
        layoutEntries(true);
        break;
    case kUndoAddEntry:
        if (!entries.findDay(record.day, &position))
            return false;
        state.entry = entries.removeAt(position);
        // Clears the pointer if it pointed at the entry just taken out, so it never refers to an
        // entry that is no longer in the list.
        if (m_showAllDateEntry == state.entry.get())
            m_showAllDateEntry = nullptr;
        swapViewState(record, state);
        layoutScrollView();
        *action = kUndoDeleteEntry;
        break;
    case kUndoDeleteEntry: {
        // Refuses to insert when the day already holds an entry, because the list keeps at most
        // one entry per day.
        if (!state.entry || entries.findDay(state.entry->dayIndex()))
            return false;
        const int32_t day = state.entry->dayIndex();
        entries.insert(std::move(state.entry));
        swapViewState(record, state);
        layoutScrollView();
        ensureDayVisible();
        *action = kUndoAddEntry;
        // Keeps the day so that the next application, now an undo of the add, can find and remove
        // this entry.
        record.day = day;
        break;
    }
    case kUndoChangeEntry: {
        if (!state.entry || !entries.findDay(record.day, &position))
            return false;
        // The text an Escape threw away comes back into its field, still
        // being edited: Return stores it, the field's own Undo drops it.
        // Nothing is left to redo, and the journal is as unchanged as before.
        if (record.discarded && !isRedo && resumeDiscardedEdit(record, state)) {
            MKUndoManager::sharedInstance().leaveNothingToRedo();
            return true;
        }
        const int32_t restoredDay = state.entry->dayIndex();
        // The saved copy belongs to another day when the entry was moved after the record was
        // made. The record then follows that day, and the operation is refused if another entry
        // already holds it.
        if (restoredDay != record.day) {
            if (entries.findDay(restoredDay))
                return false;
            record.currentDay = record.day = restoredDay;
        }
        std::unique_ptr<PimDateEntry> replaced = entries.removeAt(position);
        if (m_showAllDateEntry == replaced.get())
            m_showAllDateEntry = nullptr;
        entries.insert(std::move(state.entry));
        // The entry taken out becomes the saved state, so the next application swaps it back.
        state.entry = std::move(replaced);
        swapViewState(record, state);
        state.anniversaries->swap(g_anniversaries);
        layoutScrollView();
        ensureDayVisible();
        break;
    }
    case kUndoConfigurations:
        state.configurations->swap(g_configurations);
        PimAppController::sharedInstance().updateFieldsMenu();
        break;
    case kUndoFieldNames:
        state.fieldNames->swap(g_fieldNames);
        PimAppController::sharedInstance().updateFieldsMenu();
        layoutScrollView();
        break;
    default:
        return false;
    }
    // Swapping the flags restores the edited mark as it was before on undo and as it was after on
    // redo.
    std::swap(g_checkDeletedImages, record.checkDeletedImages);
    std::swap(g_dirty, record.dirty);
    forgetDontSave();
    updateEditedMark();
    return true;
}

// Only the most recent record is updated, and only when it is a change record, so Undo afterwards
// finds the entry under its new day.
void PimWindowController::noteEntryMoved(int32_t newDay) {
    int32_t action = 0;
    void* data = MKUndoManager::sharedInstance().dataForCurrentUndoAction(&action, nullptr);
    if (!data || action != kUndoChangeEntry)
        return;
    UndoRecordData& record = *std::launder(static_cast<UndoRecordData*>(data));
    record.currentDay = record.day = newDay;
}

// Writes the text an Escape threw away into the stored copy of the entry, so that applying the
// record brings the text back.
void PimWindowController::noteEditDiscarded(int32_t field, const QString& text, bool wasDirty) {
    int32_t action = 0;
    void* data = MKUndoManager::sharedInstance().dataForCurrentUndoAction(&action, nullptr);
    if (!data || action != kUndoChangeEntry)
        return;
    UndoRecordData& record = *std::launder(static_cast<UndoRecordData*>(data));
    const auto found = m_undoStates.find(record.serial);
    if (found == m_undoStates.end() || !found->second->entry)
        return;
    // The record holds the state that applying it swaps in: here the entry
    // with the discarded text, so that Undo brings the text back and Redo
    // takes it away again.
    UndoState& state = *found->second;
    if (field == kFieldAnniversaries) {
        const int32_t date = record.day % 10000;
        if (text.isEmpty())
            state.anniversaries->remove(date);
        else
            state.anniversaries->insert(date, text);
    } else {
        // Text that was thrown away is no word to complete with.
        QStringList* words = AutoCompleteList(field);
        // The completion list is copied and restored around setValue, so writing the discarded
        // text into the copy leaves no trace in that list.
        const QStringList kept = words ? *words : QStringList();
        state.entry->setValue(text, field);
        if (words)
            *words = kept;
    }
    // Should the field not open again, Undo stores the text and Redo takes
    // it away, giving back the edited mark the journal had.
    record.discarded = true;
    record.dirty = true;
    // The discard left the journal as it was, so the live flag goes back to wasDirty, while the
    // record's flag makes applying it mark the journal edited.
    g_dirty = wasDirty;
    updateEditedMark();
}

// Titles a record by its descriptor. The typing, copy and replace titles name the changed field
// using the journal's own field names; an unknown descriptor gets an empty title.
QString PimWindowController::undoActionName(int32_t descriptor, const void* data) {
    const auto& record = *std::launder(static_cast<const UndoRecordData*>(data));
    const auto inField = [&record](const QString& format) {
        return format.arg(PimPrefController::sharedInstance().fieldName(record.field));
    };
    switch (descriptor) {
    case kUndoTyping:
        return inField(tr("Typing in %1"));
    case kUndoCopy:
        return inField(tr("Copy in %1"));
    case kUndoReplace:
        return inField(tr("Replace in %1"));
    case kUndoPicture:
        return tr("Change Picture");
    case kUndoWeather:
        return tr("Change Weather");
    case kUndoAddName:
        return tr("Add Entry");
    case kUndoDeleteName:
        return tr("Delete Entry");
    case kUndoFieldNamesName:
        return tr("Field Names");
    case kUndoAcronymsName:
        return tr("Acronyms");
    case kUndoConfigurationsName:
        return tr("Field Configurations");
    default:
        return QString();
    }
}

// Drops the state saved under the record's serial. The fixed bytes themselves stay with the undo
// manager.
void PimWindowController::freeUndoAction(int32_t action, int32_t descriptor, void* data,
                                         bool freeAll) {
    Q_UNUSED(action);
    Q_UNUSED(descriptor);
    Q_UNUSED(freeAll);
    m_undoStates.erase(std::launder(static_cast<UndoRecordData*>(data))->serial);
}
