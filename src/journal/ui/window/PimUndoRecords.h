// What a journal undo record holds: its fixed bytes in the undo manager's
// ring and, kept by the window controller under the record's serial, the
// tables, shown days and entry it saved.
#pragma once

#include "JournalState.h"
#include "PimDateEntry.h"
#include "window/PimWindowController.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The fixed bytes of a record. Tables, shown days and entries do not fit
// there; they live in an UndoState found under the record's serial.
struct PimWindowController::UndoRecordData {
    bool dirty;              // g_dirty before the change
    bool checkDeletedImages; // g_checkDeletedImages before the change
    int32_t viewMode;        // kinds 1, 3, 4
    int32_t currentDay;      // kinds 1, 3, 4
    int32_t day;             // the added day (kind 1) or the current day (kinds 3, 4)
    int32_t field;           // the changed field of kinds 3 and 4
    bool discarded;          // kind 4: the text an Escape threw away, which Undo hands back
    uint64_t serial;
};

struct PimWindowController::UndoState {
    std::optional<QList<int32_t>> dayIndexes;
    std::optional<QMap<int32_t, QString>> anniversaries;
    // A copy of the entry before the change, or the entry taken out of the
    // journal while an added entry is undone.
    std::unique_ptr<PimDateEntry> entry;
    std::optional<QMap<QString, QString>> acronyms;
    std::optional<QList<FieldConfiguration>> configurations;
    std::optional<QStringList> fieldNames;
};
