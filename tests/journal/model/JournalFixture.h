// A journal folder in a temporary directory with the journal's paths set to
// it, the user-interface hooks and the log recorded, and helpers to compare
// whole journals.
#pragma once

#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct EntrySnapshot {
    int32_t day = 0;
    std::array<std::optional<QString>, kJournalFieldCount> values;
    std::optional<QString> imagePath;
    uint64_t weatherMask = 0;
    uint32_t fieldMask = 0;
    bool operator==(const EntrySnapshot&) const = default;
};

// Everything the journal file holds, taken from the process-wide state.
struct JournalSnapshot {
    std::vector<EntrySnapshot> entries;
    QMap<int32_t, QString> anniversaries;
    QMap<QString, QString> acronyms;
    QList<std::pair<uint32_t, QString>> configurations;
    QStringList fieldNames;
    int32_t dayIndex = 0;
    int32_t viewMode = 0;
    bool operator==(const JournalSnapshot&) const = default;

    static JournalSnapshot take(bool withFieldMasks = true);
};

void PrintTo(const JournalSnapshot& snapshot, std::ostream* out);

class JournalFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the journal folder.
    QString path(const QString& name) const { return m_folder + u'/' + name; }
    // Writes the journal file.
    void writeJournal(const QByteArray& xml) const;
    // Starts again from the start-up state with the same folder, then reads the file.
    bool readAgain();
    bool logged(const QString& part) const;
    // Records one undoable change.
    void recordUndo();

    QTemporaryDir m_dir;
    QString m_folder;
    QStringList m_alerts;
    QStringList m_log;
    std::unique_ptr<MKUndoDelegate> m_undoDelegate;
};
