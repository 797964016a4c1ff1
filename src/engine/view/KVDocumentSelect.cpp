#include "KVDocument.h"

#include "KeyboardSelection.h"
#include "Pane.h"

#include <QGuiApplication>

uint32_t KVDocument::convertModifiers(Qt::KeyboardModifiers modifiers) {
    uint32_t bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= kModCommand;
    if (modifiers & Qt::MetaModifier)
        bits |= kModControl;
    if (modifiers & Qt::KeypadModifier)
        bits |= kModNumericPad;
    if (modifiers & Qt::AltModifier)
        bits |= kModOption;
    if (modifiers & Qt::ShiftModifier)
        bits |= kModShift;
    return bits;
}

void KVDocument::performSelectionKey(int32_t key, uint32_t modifiers, QObject* view) {
    Pane* pane = paneForView(view);
    if (!pane)
        return;
    if (modifiers == 0)
        modifiers = convertModifiers(QGuiApplication::queryKeyboardModifiers());
    KorvelDoc* doc = m_doc.get();
    if (!doc->overridePane)
        doc->currentPaneIndex = uint32_t(pane - doc->panes);
    SelectKeyDraft(doc, key, modifiers);
}
