// Makes realistic journals for the benchmarks and the journal tests: one
// entry a day over many years, either as journal XML or in the process-wide
// journal state with anniversaries, acronyms, field configurations and names.
#pragma once

#include <QByteArray>

#include <cstdint>

// The journal's XML, as MKXmlEncoder writes it, in UTF-8. The same years give the
// same bytes.
QByteArray GenerateJournalXml(int years);

// Fills the (reset) journal state with an entry for every day of `years`
// years from 1 January of `firstYear`; the same seed gives the same journal.
void GenerateJournal(int years, uint32_t seed, int32_t firstYear = 1986);
