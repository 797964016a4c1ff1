// The edges of one line of a bordered paragraph: whether the line starts
// or ends a group of paragraphs that share one border, turned into the
// position codes of the border's kind.
#pragma once

#include "EngineTypes.h"
#include "properties/PropertyRecord.h"
#include "layout/BorderEdges.h"

#include <cstdint>

struct KorvelDoc;
struct Pane;

// Whether two neighbouring paragraphs share one border: equal left and
// right indents and equal borders in everything but the background colour.
bool ShareParagraphBorder(const ParaBody& paragraph, const ParaBody& neighbour);
// Fills `edges` for the line from lineFirstCp of `paragraph` (with its
// properties `body`), whose end is lineEnd (the scan limit while the line is
// not laid out yet), in the scan range [scanStart, scanLimit). Neighbours
// are looked at even outside the scan range; a cell of a table bounds the
// group. Answers the top code.
uint32_t GetParagraphBorderEdges(KorvelDoc* doc, Pane* pane, const DocRange& paragraph,
                                 const ParaBody& body, int32_t lineFirstCp, int32_t lineEnd,
                                 int32_t scanStart, int32_t scanLimit, BorderEdges* edges);
