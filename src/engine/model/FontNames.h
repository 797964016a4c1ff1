// The engine's default font for character records.
#pragma once

struct KorvelDoc;
struct PropertyRecord;

// Fills the font index and size of a character record: index 0, 48
// quarter points (12 pt).
void SetDefaultFont(KorvelDoc* doc, PropertyRecord* chr);
