/*
 * Routes key presses in order. A mouse selection swallows all but Escape; then come the action
 * keys, then the desktop bindings when the service asks for them, and otherwise the engine's own
 * map of arrow, page, Home and End keys to selection keys.
 */
#include "KVDraftView.h"

#include "KVDocument.h"
#include "KVViewService.h"
#include "select/KeyboardSelection.h"

#include <QKeyEvent>

namespace {

// The selection key of a Qt key; -1 for a key that moves nothing.
int32_t selectionKeyOf(int key) {
    switch (key) {
    case Qt::Key_Down:
        return kSelectDown;
    case Qt::Key_Left:
        return kSelectLeft;
    case Qt::Key_Right:
        return kSelectRight;
    case Qt::Key_Up:
        return kSelectUp;
    case Qt::Key_PageDown:
        return kSelectPageDown;
    case Qt::Key_PageUp:
        return kSelectPageUp;
    case Qt::Key_End:
        return kSelectEnd;
    case Qt::Key_Home:
        return kSelectHome;
    default:
        // -1 leaves the key to QWidget's handling, which ignores it so it can go on to the parent.
        return -1;
    }
}

} // namespace

void KVDraftView::keyPressEvent(QKeyEvent* event) {
    // Keys do not disturb a selection the mouse is making; Escape still
    // cancels.
    if (selectionInProgress() && event->key() != Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (performActionKey(event)) {
        event->accept();
        return;
    }
    if (m_viewService && m_document && m_korvelDoc && m_viewService->useStandardKeys()) {
        // With standard keys on, an unbound key is not tried against the engine's map.
        if (performStandardKey(event))
            event->accept();
        else
            QWidget::keyPressEvent(event);
        return;
    }
    const int32_t key = selectionKeyOf(event->key());
    if (key < 0 || !m_document || !m_korvelDoc) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_document->performSelectionKey(key, KVDocument::convertModifiers(event->modifiers()), this);
    event->accept();
}
