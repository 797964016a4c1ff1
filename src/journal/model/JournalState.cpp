#include "JournalState.h"

#include "DateEntryList.h"
#include "PimFields.h"

#include <QDate>

QMap<int32_t, QString> g_anniversaries;
QMap<QString, QString> g_acronyms;
QList<FieldConfiguration> g_configurations;
QStringList g_fieldNames(kJournalFieldCount);
bool g_compactLayout = false;

QStringList g_foodAutoCompleteStrings;
QStringList g_videoAutoCompleteStrings;
QStringList g_project1AutoCompleteStrings;
QStringList g_project2AutoCompleteStrings;

std::optional<QStringList> g_pendingMovies;
std::optional<QStringList> g_pendingVideos;

QString g_databasePath;
QString g_picturesPath;
std::optional<QString> g_moviePath;
bool g_importLibrary = false;

namespace {
int32_t today() {
    const QDate date = QDate::currentDate();
    return date.year() * 10000 + date.month() * 100 + date.day();
}
} // namespace

int32_t g_dayIndex = today();
int32_t g_viewMode = 3;
bool g_dirty = false;
bool g_checkDeletedImages = false;
bool g_haveMovieDatabase = false;
bool g_haveBookDatabase = false;
bool g_fixedFile = false;
bool g_journalDamaged = false;

namespace {
void moveListEntry(int32_t oldDay, PimDateEntry& entry, int32_t newDay) {
    dateEntries().updateDayIndex(oldDay, entry, newDay);
}

DayIndexMover& moverSlot() {
    static DayIndexMover mover = moveListEntry;
    return mover;
}

JournalHooks& hooksSlot() {
    static JournalHooks hooks;
    return hooks;
}
} // namespace

QStringList* AutoCompleteList(int field) {
    switch (field) {
    case kFieldBreakfast:
    case kFieldDinner:
    case kFieldLunch:
        return &g_foodAutoCompleteStrings;
    case kFieldMovies:
    case kFieldVideos:
        return &g_videoAutoCompleteStrings;
    case kFieldProject1:
        return &g_project1AutoCompleteStrings;
    case kFieldProject2:
        return &g_project2AutoCompleteStrings;
    default:
        return nullptr;
    }
}

void SetDayIndexMover(DayIndexMover mover) {
    moverSlot() = std::move(mover);
}

const DayIndexMover& dayIndexMover() {
    return moverSlot();
}

void SetJournalHooks(JournalHooks hooks) {
    hooksSlot() = std::move(hooks);
}

const JournalHooks& journalHooks() {
    return hooksSlot();
}

void ResetJournalState() {
    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    g_compactLayout = false;
    g_foodAutoCompleteStrings.clear();
    g_videoAutoCompleteStrings.clear();
    g_project1AutoCompleteStrings.clear();
    g_project2AutoCompleteStrings.clear();
    g_pendingMovies.reset();
    g_pendingVideos.reset();
    dateEntries().clear();
    moverSlot() = moveListEntry;
    g_databasePath.clear();
    g_picturesPath.clear();
    g_moviePath.reset();
    g_importLibrary = false;
    g_dayIndex = today();
    g_viewMode = 3;
    g_dirty = false;
    g_checkDeletedImages = false;
    g_haveMovieDatabase = false;
    g_haveBookDatabase = false;
    g_fixedFile = false;
    g_journalDamaged = false;
    hooksSlot() = {};
}
