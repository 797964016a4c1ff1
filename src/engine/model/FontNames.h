// The engine's font names: the process-wide list that character records
// index by number, and the default font of character records.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct KorvelDoc;
struct PropertyRecord;

// Made empty by the start-up; null before. Only ever grows.
extern std::unique_ptr<QStringList> g_fontNames;

// The index of a family name in g_fontNames, appending it when absent; an
// empty name stands for "Helvetica". 0 when there is no list.
uint32_t IndexOfFont(const QString& name);
// Fills the font index and size of a character record: index 0, 48
// quarter points (12 pt).
void SetDefaultFont(KorvelDoc* doc, PropertyRecord* chr);
// Forgets the list (start-up state), for tests.
void ResetFontNames();
