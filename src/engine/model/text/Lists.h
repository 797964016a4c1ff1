// Lists: the list knot around paragraphs whose styles "list 1" to "list 9"
// give their levels, the per-document cache of paragraph levels from which
// entry numbers are counted, the marker text put before a list entry, and
// moving paragraphs between levels.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

class MKArrayCP;
struct KnotRecord;
struct Pane;

// Style ids of the list levels.
inline constexpr uint32_t kFirstListStyleId = 21;
inline constexpr uint32_t kLastListStyleId = 29;

// Marks the list numbers from the range's start up to its limit invalid
// and flags the lists that hold them for renumbering.
void InvalListCache(const DocRange& range);
// The innermost list knot holding cp and (when asked) a copy of its list
// record; false when cp is in no list.
bool FetchList(KorvelDoc* doc, uint32_t cp, KnotRecord* knot, PropertyRecord* record);
// Moves the paragraphs from *cp (up to the smaller limit) one level deeper
// or shallower: "list 9" stays, "list 1" made shallower becomes Normal, a
// paragraph of another style made deeper becomes "list 1". At the top
// (bound kAnyListLevel) each moved entry takes its sub-entries along; below
// it the walk stops at an entry at or above `bound`. *cp ends where the
// walk stopped. A moved paragraph keeps its own differences from its style.
inline constexpr uint32_t kAnyListLevel = 255;
void ChangeIndent(KorvelDoc* doc, uint32_t* cp, uint32_t limit, uint32_t selectionLimit,
                  bool deeper, uint32_t bound);
// The marker text of the list entry whose first visible cp is cp, at level
// 0-8 of the list that begins at listBegin; nullopt when the entry shows
// no marker text (pictures and checks).
std::optional<QString> ListEntryMarker(KorvelDoc* doc, Pane* pane, MKArrayCP* cache, uint32_t cp,
                                       uint32_t listBegin, uint32_t level, const ListBody& body);
