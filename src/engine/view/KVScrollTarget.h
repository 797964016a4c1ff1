// What the engine's scroll view asks of the document it shows: scroll the
// pane of a document view, and turn a wheel delta into a number of line steps.
// The document object answers it for the panes it owns.
#pragma once

#include "scroll/VerticalScroll.h"

#include <cstdint>

class QWidget;

class KVScrollTarget {
public:
    virtual ~KVScrollTarget() = default;
    // Moves the pane of `view` vertically by lines or pages (position is a
    // signed count) or, with kScrollToCp, to the cp `position` from the
    // pane's start; horizontally, redraws the pane at the scroll view's new x.
    virtual void scrollDraft(QWidget* view, int32_t position, int unit, bool vertical) = 0;
    // The line steps, 1 to 40, that a wheel delta of `delta` points is worth in
    // the pane of `view`; positive deltas move toward the start.
    virtual int64_t lineCountForDelta(double delta, QWidget* view) = 0;
    // The height in view units of the line one step toward the start (the
    // line above the top) or toward the end (the top line) moves by in the
    // pane of `view`; 0 when there is none to move by.
    virtual double lineStepHeight(QWidget* view, bool towardStart) = 0;
};
