// The selection side of KVDocument: activation, and the selection as its
// views and windows see it, on the engine's selection functions.
#include "KVDocument.h"

#include "EngineTypes.h"
#include "Pane.h"
#include "Selection.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>

void KVDocument::setActive(bool active) {
    KorvelDoc* doc = m_doc.get();
    doc->active = active ? 1 : 0;
    m_loading = false;
    if (!active) {
        InvalidateSel(doc);
        return;
    }
    currentPane()->caretShown = 0;
    TurnOnSel(doc);
}

void KVDocument::activate() {
    if (!m_loading)
        InvalidateSel(m_doc.get());
}

void KVDocument::deactivate() {
    if (!m_loading)
        InvalidateSel(m_doc.get());
}

KVDocument::PaneSpan KVDocument::selectionRange() const {
    const Pane* pane = currentPane();
    if (!IsNone(pane->selectedObject))
        return {kNone, 0};
    return {uint32_t(pane->selStart), uint32_t(pane->selLimit - pane->selStart)};
}

void KVDocument::setSelection(uint32_t location, uint32_t length) {
    const int64_t limit = int64_t(location) + length;
    SelectCpsCore(m_doc.get(), int32_t(std::min<int64_t>(location, int64_t(INT32_MAX))),
                  int32_t(std::min<int64_t>(limit, int64_t(INT32_MAX))), true, false);
}

void KVDocument::showSelection() {
    const bool collapse = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    ShowSelection(m_doc.get(), collapse, true);
}
