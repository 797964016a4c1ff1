// The selection highlight: the pane's view stands for the first responder,
// the active window for the key window.
#include "draw/SelectionHighlight.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

// True only when the pane's view is a QWidget that holds keyboard focus in the active window; a
// null view, or a view that is not a widget, counts as unfocused.
bool viewHasKeyFocus(const Pane& pane) {
    const auto* view = qobject_cast<const QWidget*>(pane.view);
    return view && view->hasFocus() && view->isActiveWindow();
}

} // namespace

SelectionHighlight ShouldHighlightSelection(KorvelDoc* doc, Pane* pane) {
    if (!doc || !pane) {
        return kHighlightInactive;
    }
    // For the current pane of an active document, highlightAlways gates the active colour: without
    // it the selection is drawn inactive, and it is never hidden here.
    if (doc->active && CurrentPane(doc) == pane) {
        if (!pane->highlightAlways) {
            return kHighlightInactive;
        }
        return viewHasKeyFocus(*pane) ? kHighlightActive : kHighlightInactive;
    }
    // Reached for any other pane, or for a document that is not active: the selection is hidden
    // only when the document hides inactive selections and the pane does not ask to be highlighted
    // always.
    if (doc->hideInactiveSelection && !pane->highlightAlways) {
        return kHighlightNone;
    }
    return kHighlightInactive;
}

Kolor TextSelectionKolor(KorvelDoc* doc, Pane* pane) {
    switch (ShouldHighlightSelection(doc, pane)) {
    case kHighlightNone:
        return kNoKolor;
    case kHighlightActive: {
        const Kolor kolor = KolorFromColorCore(
            QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        // When the converted palette colour is not a colour by IsKolorColor, the answer is no
        // highlight rather than the inactive one.
        return IsKolorColor(kolor) ? kolor : kNoKolor;
    }
    case kHighlightInactive:
        break;
    }
    return kInactiveSelectionKolor;
}

void DrawLineHighlight(QPainter& painter, KorvelDoc* doc, Pane* pane, const QRectF& rect) {
    const Kolor kolor = TextSelectionKolor(doc, pane);
    if (IsKolorColor(kolor)) {
        painter.fillRect(rect, ColorFromKolor(kolor));
    }
}
