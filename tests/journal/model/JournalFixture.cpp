/*
 * Supports the journal tests with snapshots of the global journal state, a long run of generated
 * day entries and the JournalFolder fixture. The fixture points the database and pictures paths
 * into a temporary folder and gathers alerts and log lines into lists. readAgain is the central
 * step: it clears the journal state but keeps the paths, hooks and a few settings, then reads the
 * file. readAfresh, savesTwiceAlike and alertReading each build on it.
 */
#include "JournalFixture.h"

#include "DateEntryList.h"
#include "JournalFile.h"
#include "MKMemory.h"

#include <QDate>
#include <QDir>

#include "TestSupport.h"

// With withFieldMasks false every mask is recorded as 0, so a state that never had masks can equal
// one read from a file.
JournalSnapshot JournalSnapshot::take(bool withFieldMasks) {
    JournalSnapshot snapshot;
    for (const auto& entry : dateEntries()) {
        EntrySnapshot item;
        item.day = entry->dayIndex();
        for (int field = 0; field < kJournalFieldCount; ++field)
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

// One entry per day from 1900-01-01 through 1974-12-31, which makes 75 × 365 + 18 leap days =
// 27393 entries. Each lunch names its own date, so no two values repeat.
QByteArray DaysFillingParts() {
    QByteArray days;
    for (QDate date(1900, 1, 1); date.year() < 1975; date = date.addDays(1))
        days += "\t\t<entry date=\"" + date.toString(u"yyyyMMdd").toLatin1() +
                "\"><lunch>Lunch of " + date.toString(u"yyyyMMdd").toLatin1() +
                "</lunch></entry>\n";
    return days;
}

// Lets the test library print a short count summary of unequal snapshots.
void PrintTo(const JournalSnapshot& snapshot, std::ostream* out) {
    *out << snapshot.entries.size() << " entries, " << snapshot.anniversaries.size()
         << " anniversaries, " << snapshot.acronyms.size() << " acronyms, day "
         << snapshot.dayIndex;
}

// Both state layers are reset before the paths are set, so nothing from an earlier test remains.
// The alert hook joins message and detail with a newline, which the tests match against.
void JournalFolder::SetUp() {
    ResetJournalState();
    ResetJournalFileState();
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.path() + QStringLiteral("/TesslyWren/Duderud.REvudorer");
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/Pictures")));
    g_databasePath = path(QStringLiteral("Duderud.xml"));
    g_picturesPath = path(QStringLiteral("Pictures"));
    JournalHooks hooks;
    hooks.alert = [this](const QString& message, const QString& moreInfo) {
        m_alerts << message + u'\n' + moreInfo;
    };
    SetJournalHooks(hooks);
    SetLogSink([this](const QString& message) { m_log << message; });
}

void JournalFolder::TearDown() {
    // Cleared because recordUndo gives the shared manager a delegate owned by this fixture.
    MKUndoManager::sharedInstance().reset();
    // The sink captures this fixture, so it is removed before the fixture goes away.
    SetLogSink({});
    ResetJournalState();
    ResetJournalFileState();
}

void JournalFolder::writeJournal(const QByteArray& xml) const {
    ASSERT_TRUE(WriteFileBytes(g_databasePath, xml));
}

// The whole folder is deleted, including pictures and damaged copies, and Pictures is made again
// before the new file is read.
bool JournalFolder::readAfresh(const QByteArray& xml) {
    ResetJournalFileState();
    QDir(m_folder).removeRecursively();
    if (!QDir().mkpath(path(QStringLiteral("Pictures"))))
        return false;
    m_alerts.clear();
    m_log.clear();
    writeJournal(xml);
    return readAgain();
}

// g_dirty is set before each save, and the second save must match the first byte for byte. Each
// save is read back, and that read must raise no alert.
void JournalFolder::savesTwiceAlike(const std::function<void(const QByteArray& written)>& check) {
    QByteArray saved;
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray written = ReadFileBytes(g_databasePath);
        check(written);
        if (save == 2) {
            EXPECT_EQ(written, saved);
        }
        saved = written;
        ASSERT_TRUE(readAgain());
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
    }
}

// Every file in the folder is removed first, so no earlier damaged copy can be reused. The result
// is an empty string when no alert came.
QString JournalFolder::alertReading(const QByteArray& file) {
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        QFile::remove(path(name));
    m_alerts.clear();
    writeJournal(file);
    EXPECT_TRUE(readAgain());
    EXPECT_EQ(m_alerts.size(), 1) << m_alerts.join('\n').toStdString();
    return m_alerts.value(0);
}

QString JournalFolder::shortDate(int32_t day) {
    const PimDateEntry* entry = dateEntries().findDay(day);
    return entry ? entry->shortDate() : QString();
}

// ResetJournalState also clears the database path, hooks, movie path and layout settings, so these
// are kept and put back before the read. The pictures path is rebuilt from the folder.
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

namespace {
// Records that restore nothing: enough to see the history emptied.
class PlainUndoDelegate : public MKUndoDelegate {
public:
    // Each method reports success without restoring anything, which is enough for the manager to
    // record actions.
    bool setUndoAction(int32_t, int32_t, void*, uint64_t) override { return true; }
    bool undoOrRedo(int32_t*, int32_t, void*, bool) override { return true; }
    QString undoActionName(int32_t, const void*) override { return QStringLiteral("Typing"); }
};
} // namespace

// The delegate is made and installed only once per test, with a buffer of 8. Each call then
// records one new action.
void JournalFolder::recordUndo() {
    if (!m_undoDelegate) {
        m_undoDelegate = std::make_unique<PlainUndoDelegate>();
        MKUndoManager::sharedInstance().setDelegate(m_undoDelegate.get());
        MKUndoManager::sharedInstance().setBufferSize(8);
    }
    ASSERT_TRUE(MKUndoManager::sharedInstance().setNewUndoAction(1, 1));
}

std::optional<QString> JournalFolder::fieldOf(int32_t day, int field) {
    const PimDateEntry* const entry = dateEntries().findDay(day);
    // Gives no value when the day has no entry.
    return entry ? entry->fieldValue(field) : std::nullopt;
}

// Matches any part of a log line, not the whole line.
bool JournalFolder::logged(const QString& part) const {
    for (const QString& line : m_log) {
        if (line.contains(part))
            return true;
    }
    return false;
}
