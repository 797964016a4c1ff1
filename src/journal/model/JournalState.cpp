#include "JournalState.h"

#include "PimFields.h"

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

namespace {
DayIndexMover& moverSlot() {
    static DayIndexMover mover;
    return mover;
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
    moverSlot() = nullptr;
}
