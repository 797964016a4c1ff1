// Makes a realistic journal in the process-wide journal state: one entry a
// day over many years with most fields filled, anniversaries, acronyms, field
// configurations and names. Shared by the benchmarks and the journal tests.
#pragma once

#include <cstdint>

// Fills the (reset) journal state with an entry for every day of `years`
// years from 1 January of `firstYear`; the same seed gives the same journal.
void GenerateJournal(int years, uint32_t seed, int32_t firstYear = 1986);
