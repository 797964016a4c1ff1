// Pieces of a range that may be edited, copied or shown as one unit around
// knots, and which cps a pane shows and where a caret may stand.
#pragma once

#include "EngineTypes.h"

#include <cstdint>

struct KnotRecord;
struct Pane;

enum PieceMode : uint32_t {
    kReplaceAfterFirstPiece = 0,
    kReadForCopy = 1,
    kDeletePieces = 2,
    kVisiblePieces = 3,
    kReplaceWithSource = 7,
};

// The next piece of `work`, whose start moves past it. False when work is
// empty or, in the reading modes outside knots and in every mode after
// protection, when the piece starts at or past totalLength - 1.
bool NextEditRange(DocRange* work, DocRange* piece, Pane* pane, uint32_t mode,
                   const DocRange* source);
// May lower the piece's limit by one to keep a paragraph mark.
void ProtectParaMark(DocRange* piece, const DocRange* work, Pane* pane, const KnotRecord& record,
                     uint32_t k, uint32_t mode, const DocRange* source);
// Whether cp of the knot is shown in the pane; `out` gets the shown or hidden stretch.
bool ShouldShowKnot(const KnotRecord& record, uint32_t cp, const Pane& pane, DocRange* out);
uint32_t FirstVisibleCpInPara(KorvelDoc* doc, Pane* pane, uint32_t cp);
// The nearest cp in the pane range, forward or backward, where a caret may stand.
uint32_t VisibleCpCore(KorvelDoc* doc, Pane* pane, uint32_t cp, bool forward, bool wrap);
bool IsKinkVisible(KorvelDoc* doc, Pane* pane, uint32_t* cp, const KnotRecord& record,
                   bool forward);
