// What the pane functions need of the view that shows a pane: its bounds
// and visible part in view units, requests to redraw, and the scroll view
// around it. The document view implements it; a pane's `view` that does not
// is treated as having no view.
#pragma once

#include <QRectF>

class QObject;
struct KorvelDoc;
struct Pane;

class PaneView {
public:
    virtual ~PaneView() = default;

    // The view's bounds and the part of them in sight, in view units
    // (points at the pane's scale), top-left coordinates.
    virtual QRectF bounds() const = 0;
    virtual QRectF visibleRect() const = 0;
    // Marks part of the view, or all of it, as needing drawing.
    virtual void setNeedsDisplayInRect(const QRectF& rect) = 0;
    virtual void setNeedsDisplay() = 0;
    // Lets the view recompute how far it may scroll after the top line moved.
    virtual void setScrollLimits() = 0;
    // The horizontal scroll position of the scroll view, in view units.
    virtual double horizontalScrollPosition() const = 0;
    // Moves the scroll view's vertical knob to `position` (cps from the
    // pane's start, with a fraction for a partly scrolled line).
    virtual void scrollToVertical(double position, bool relative, bool redraw) = 0;
};

// The pane's view as a PaneView; null when the pane has none.
PaneView* PaneViewOf(const Pane* pane);
// Tells the view and its scroll view the pane's position: cps from the
// pane's start, plus the fraction of a partly scrolled single line.
void NoteNewScrollPosition(KorvelDoc* doc, Pane* pane);
