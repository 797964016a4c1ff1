// Property records in use: interning into a document's property table, the
// records in effect at a cp (character runs, paragraphs with their range
// scan and cache, chapters), the base and default records of each group,
// and the font-size steps.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <QString>

#include <cstdint>
#include <functional>

struct Pane;

// What AddHeaderTabs needs besides the paragraph: the document, and how to
// get the draft width (EMU) of a document that wraps to its window; without
// it such a document counts as 0 wide.
struct HeaderTabsContext {
    KorvelDoc* doc = nullptr;
    std::function<int32_t()> draftWidth;
};

// Interns a record: the index of an earlier equal record, or of the record
// appended; kNone when the table cannot grow. Records compare by their
// group's body bytes; own index and reserved word play no part.
uint32_t IndexForProperties(KorvelDoc* doc, const PropertyRecord& record);
// The character run in effect at cp: its range and a copy of its record
// (size outside 16-8000 quarter points reads as 48). Either out may be null.
void FetchCharProps(KorvelDoc* doc, uint32_t cp, DocRange* range, PropertyRecord* record);
// The character body that typing at the current pane's selection would use.
void FetchCharPropsFromSelection(KorvelDoc* doc, CharBody* body);
// The paragraph holding cp as the pane (null: the current pane) shows it,
// and a copy of its paragraph record. Either out may be null. Writes
// nothing into the text, so it may run off the main thread (then without
// the pane's cache).
void FetchParaProps(KorvelDoc* doc, Pane* pane, uint32_t cp, DocRange* range,
                    PropertyRecord* record);
// Computes the paragraph range; answers whether the pane may cache it. A
// marker unit that no knot owns is ordinary text to the scan.
bool SetParaRange(KorvelDoc* doc, Pane* pane, uint32_t cp, DocRange* out);
// The chapter holding cp and its chapter record; answers the chapter's limit.
uint32_t FetchChapterProps(KorvelDoc* doc, uint32_t cp, DocRange* range, PropertyRecord* record);
// The title of chapter n (the text of its first part); empty past the last.
QString ChapterName(KorvelDoc* doc, uint32_t n);
// The size `steps` steps from `points` on the engine's size scale: any
// positive count gives the first scale value above the size; each negative
// step goes down one scale value (from 25 on, to the multiple of 12 below
// the size reached); clamped to 4-2000.
int32_t StepOffsetFontSize(int32_t points, int32_t steps);
// Appends the centre and right stops of a header or footer paragraph to
// its tab stops (never more than 25).
void AddHeaderTabs(const HeaderTabsContext& context, ParaBody* para);
// Puts a border of kind 0 of a paragraph, frame, table or border record
// in its canonical form, so records without a border compare equal.
void SanitizeBorder(PropertyRecord* record);
void SetBaseProperties(uint32_t group, PropertyRecord* record);
void SetDefaultProperties(KorvelDoc* doc, uint32_t group, PropertyRecord* record);
// Appends the document's normal list record and stores its index.
bool SetNormalListProps(KorvelDoc* doc);

// The record at a property index, in place; null past the table.
const PropertyRecord* PropertiesAt(const KorvelDoc* doc, uint32_t index);
