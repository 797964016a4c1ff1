#include "JournalListFixture.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "PimDateEntry.h"
#include "PimPrefController.h"

int32_t TestDaySource::dayAtIndex(uint64_t index) const {
    // An index past the end answers 0: with three days, index 3 gives 0.
    return index < uint64_t(days.size()) ? days[qsizetype(index)] : 0;
}

bool TestDaySource::shouldShowField(int field, const PimDateEntry& entry) const {
    return !filter || filter(field, entry);
}

void TestDaySource::setDayIndex(int32_t day) {
    g_dayIndex = day;
}

void JournalList::SetUp() {
    ResetKernel();
    ResetPrefController();
    ResetJournalState();
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.setFont(FontWithPointSize(QStringLiteral("DejaVu Sans"), 12));
    // The line height follows the font, so it is recomputed after setting it.
    prefs.recomputeLineHeight();
}

void JournalList::TearDown() {
    // Resets in the reverse order of SetUp.
    ResetJournalState();
    ResetPrefController();
    ResetKernel();
}

PimDateEntry& JournalList::addEntry(int32_t day) {
    // An existing entry is returned, so this helper never adds a second entry for a day.
    if (PimDateEntry* existing = dateEntries().findDay(day))
        return *existing;
    return dateEntries().insert(std::make_unique<PimDateEntry>(day));
}
