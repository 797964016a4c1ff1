// Whether and in which colour a pane's selection is highlighted, and the
// filling of a highlighted span.
#pragma once

#include "Kolor.h"

#include <QRectF>

#include <cstdint>

class QPainter;
struct KorvelDoc;
struct Pane;

enum SelectionHighlight : uint32_t {
    kHighlightNone = 0,
    kHighlightActive = 1,
    kHighlightInactive = 23,
};

// The highlight of an inactive selection.
inline constexpr Kolor kInactiveSelectionKolor = 0x64C0C0C0;

// Active only for the current pane of an active document that asks to be
// highlighted always and whose view has the focus in the active window;
// none for an inactive document that hides its selection; else inactive.
SelectionHighlight ShouldHighlightSelection(KorvelDoc* doc, Pane* pane);
// The colour of the highlight; kNoKolor for none.
Kolor TextSelectionKolor(KorvelDoc* doc, Pane* pane);
// Fills rect with the highlight colour when there is one.
void DrawLineHighlight(QPainter& painter, KorvelDoc* doc, Pane* pane, const QRectF& rect);
