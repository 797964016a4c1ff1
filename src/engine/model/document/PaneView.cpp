/*
 * Reports a pane's scroll position to the view that shows it through the PaneView interface.
 */
#include "document/PaneView.h"

#include "document/KorvelDoc.h"
#include "document/LineCacheEntry.h"
#include "document/Pane.h"

#include <QObject>

PaneView* PaneViewOf(const Pane* pane) {
    return pane ? dynamic_cast<PaneView*>(pane->view) : nullptr;
}

void NoteNewScrollPosition(KorvelDoc* doc, Pane* pane) {
    PaneView* view = PaneViewOf(pane);
    if (!doc || !view)
        return;
    view->setScrollLimits();
    DocRange range;
    GetPaneRange(doc, pane, &range);
    double position = double(pane->topCp) - double(range.start);
    if (pane->partialOffset != 0 && pane->lineCache && pane->lineCache->count() == 1) {
        const double height =
            static_cast<const LineCacheEntry*>(pane->lineCache->entryAtIndex(0))->height;
        if (height > 0)
            position += pane->partialOffset / height;
    }
    view->scrollToVertical(position, false, false);
}
