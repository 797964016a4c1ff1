// The view's standard text actions and the keys that stand for them.
#include "KVDraftView.h"

#include "KVDocument.h"
#include "KVViewService.h"
#include "select/KeyboardSelection.h"

#include <QKeyEvent>

namespace {

// Keys that edit the text. The engine's documents are shown, not written,
// so the view takes these keys and nothing happens: they reach no other
// widget either.
bool isEditingKey(int key) {
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Clear:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

void KVDraftView::selectAll() {
    if (m_viewService)
        m_viewService->selectAll(this);
}

void KVDraftView::centerSelectionInVisibleArea() {
    if (m_document)
        m_document->showSelection();
}

void KVDraftView::scrollPageDown() {
    if (m_document)
        m_document->performSelectionKey(kSelectPageDown, 0, this);
}

void KVDraftView::scrollPageUp() {
    if (m_document)
        m_document->performSelectionKey(kSelectPageUp, 0, this);
}

bool KVDraftView::performActionKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        return true;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        if (m_viewService)
            m_viewService->plain(this);
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && followFocusedLink())
        return true;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    return isEditingKey(event->key()) && m_document;
}
