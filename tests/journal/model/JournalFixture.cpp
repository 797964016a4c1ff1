#include "JournalFixture.h"

#include "DateEntryList.h"
#include "JournalFile.h"
#include "MKMemory.h"

#include <QDir>

#include "TestSupport.h"

JournalSnapshot JournalSnapshot::take(bool withFieldMasks) {
    JournalSnapshot snapshot;
    for (const auto& entry : dateEntries()) {
        EntrySnapshot item;
        item.day = entry->dayIndex();
        for (int field = 0; field < 24; ++field)
            item.values[size_t(field)] = entry->fieldValue(field);
        item.imagePath = entry->imagePath();
        item.weatherMask = entry->weatherMask();
        item.fieldMask = withFieldMasks ? entry->fieldMask() : 0;
        snapshot.entries.push_back(item);
    }
    snapshot.anniversaries = g_anniversaries;
    snapshot.acronyms = g_acronyms;
    for (const FieldConfiguration& configuration : g_configurations)
        snapshot.configurations.append({configuration.mask, configuration.string});
    snapshot.fieldNames = g_fieldNames;
    snapshot.dayIndex = g_dayIndex;
    snapshot.viewMode = g_viewMode;
    return snapshot;
}

void PrintTo(const JournalSnapshot& snapshot, std::ostream* out) {
    *out << snapshot.entries.size() << " entries, " << snapshot.anniversaries.size()
         << " anniversaries, " << snapshot.acronyms.size() << " acronyms, day "
         << snapshot.dayIndex;
}

void JournalFolder::SetUp() {
    ResetJournalState();
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.path() + QStringLiteral("/TesslyWren/Duderud.REvudorer");
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/Pictures")));
    g_databasePath = path(QStringLiteral("Duderud.xml"));
    g_picturesPath = path(QStringLiteral("Pictures"));
    SetJournalHooks({[this](const QString& message, const QString& moreInfo) {
                         m_alerts << message + u'\n' + moreInfo;
                     },
                     [this] { ++m_undoClears; }});
    SetLogSink([this](const QString& message) { m_log << message; });
}

void JournalFolder::TearDown() {
    SetLogSink({});
    ResetJournalState();
}

void JournalFolder::writeJournal(const QByteArray& xml) const {
    ASSERT_TRUE(WriteFileBytes(g_databasePath, xml));
}

bool JournalFolder::readAgain() {
    const QString databasePath = g_databasePath;
    const JournalHooks hooks = journalHooks();
    const std::optional<QString> moviePath = g_moviePath;
    const bool importLibrary = g_importLibrary;
    const bool compact = g_compactLayout;
    ResetJournalState();
    g_databasePath = databasePath;
    g_picturesPath = path(QStringLiteral("Pictures"));
    g_moviePath = moviePath;
    g_importLibrary = importLibrary;
    g_compactLayout = compact;
    SetJournalHooks(hooks);
    return ReadCurrentFile();
}

bool JournalFolder::logged(const QString& part) const {
    for (const QString& line : m_log) {
        if (line.contains(part))
            return true;
    }
    return false;
}
