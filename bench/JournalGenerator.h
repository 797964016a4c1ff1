// Makes a plausible journal file for the benchmarks: one entry a day with a dozen
// text fields, some of them non-ASCII or holding characters the writer escapes.
#pragma once

#include <QByteArray>

// The journal's XML, as MKXmlEncoder writes it, in UTF-8. The same years give the
// same bytes.
QByteArray GenerateJournalXml(int years);
