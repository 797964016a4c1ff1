// The rich-text engine's document vocabulary: the name-to-key table its
// native reader works with. The numbers are the contract with that reader;
// the journal's start-up registers the table, and the journal's own files
// use tables of their own.
#pragma once

#include "MKXmlDecoder.h"

#include <memory>

// The table once registered; null before.
extern std::shared_ptr<MKXmlKeyTable> g_documentKeyDecoder;

// Makes the table, installs it as MKXmlDecoder's shared table and fills it:
// 222 names with the keys 1000-1224 (1021, 1078 and 1182 carry none).
void RegisterDocumentVocabulary();

// Forgets the table and uninstalls it, when installed.
void ResetDocumentVocabulary();
