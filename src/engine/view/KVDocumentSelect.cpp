// The selection side of KVDocument: activation, the selection as its views
// and windows see it, and the keys and mouse that change it, on the
// engine's selection functions.
#include "KVDocument.h"

#include "EngineTypes.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"
#include "layout/Tables.h"
#include "select/KeyboardSelection.h"
#include "select/MouseSelection.h"
#include "select/Selection.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>

// Turns Qt key, mouse and activation events into calls on the engine's selection functions for
// this document's KorvelDoc, and reports the current selection back as a range or a bit mask. The
// key and mouse paths first make the view's pane current, unless an override pane is set, and then
// call the engine. A mouse selection is a three-call sequence: startSelection creates a
// SelectionTracking, continueSelection feeds it points, and endSelection hands it to
// EndTextSelection; m_selectionBegun and m_tracking carry it between calls. convertModifiers maps
// Qt's Control to kModCommand and Meta to kModControl.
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
    // A zero set means no modifiers were passed, so the keyboard's live state is read instead.
    if (modifiers == 0)
        modifiers = convertModifiers(QGuiApplication::queryKeyboardModifiers());
    KorvelDoc* doc = m_doc.get();
    // pane - doc->panes is the pane's index in the doc's pane array; with an override pane set,
    // the current index is left alone.
    if (!doc->overridePane)
        doc->currentPaneIndex = uint32_t(pane - doc->panes);
    // The bounds are saved first so that only a key that actually moves the selection offers it as
    // the primary selection.
    const int32_t start = pane->selStart;
    const int32_t limit = pane->selLimit;
    SelectKeyDraft(doc, key, modifiers);
    if (pane->selStart != start || pane->selLimit != limit)
        offerPrimarySelection();
}

void KVDocument::startSelection(QPointF point, QObject* view, int32_t type, uint32_t modifiers) {
    KorvelDoc* doc = m_doc.get();
    // Cleared before the pane check so that a missing pane or a failed start leaves no drag marked
    // as started.
    doc->selectionStarted = 0;
    Pane* pane = paneForView(view);
    if (!pane)
        return;
    m_loading = false;
    m_selectionBegun = true;
    if (!doc->overridePane)
        doc->currentPaneIndex = uint32_t(pane - doc->panes);
    auto tracking = std::make_unique<SelectionTracking>();
    // The old tracking is dropped before the engine call, and the new one is stored only on
    // success, so continueSelection does nothing after a failed start.
    m_tracking.reset();
    if (!StartTextSelection(doc, tracking.get(), point, type, modifiers))
        return;
    m_tracking = std::move(tracking);
    doc->selectionStarted = 1;
}

void KVDocument::continueSelection(QPointF point) {
    if (m_selectionBegun && m_tracking)
        ContinueTextSelectionTracking(m_doc.get(), m_tracking.get(), point);
}

void KVDocument::endSelection() {
    if (!m_selectionBegun)
        return;
    m_selectionBegun = false;
    // Moved out so m_tracking is already empty while EndTextSelection runs; a second endSelection
    // stops at the m_selectionBegun check.
    std::unique_ptr<SelectionTracking> tracking = std::move(m_tracking);
    m_doc->selectionStarted = 0;
    if (tracking)
        EndTextSelection(m_doc.get(), tracking.get());
    offerPrimarySelection();
}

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

// activate and deactivate do the same thing: they redraw the selection unless the document is
// still loading.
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
    // An object selection reports kNone with length 0; text reports (start, limit - start), so
    // selStart 10 and selLimit 14 give {10, 4}.
    if (!IsNone(pane->selectedObject))
        return {kNone, 0};
    return {uint32_t(pane->selStart), uint32_t(pane->selLimit - pane->selStart)};
}

uint32_t KVDocument::selectionMaskCore(SelectionSlots* slots) const {
    // Every slot starts at -1, so a loading document, or a property that isn't fetched, reads as
    // -1.
    if (slots)
        slots->fill(-1);
    if (m_loading)
        return 0;
    KorvelDoc* doc = m_doc.get();
    Pane* pane = currentPane();
    uint32_t mask = doc->fieldMode ? kSelectionAny | kSelectionFieldMode : kSelectionAny;
    const bool empty = SelectionIsEmpty(*pane);
    const uint32_t start = uint32_t(pane->selStart);
    const auto within = [&](uint32_t type, DocRange* range = nullptr) {
        return CpIsWithinKnot(doc, start, type, range);
    };
    // Exactly one of the empty, picture and text bits is set; marker knots are checked only for
    // text.
    if (empty) {
        mask |= kSelectionEmpty;
    } else if (IsSelectionPicture(doc, nullptr)) {
        mask |= kSelectionPicture;
    } else {
        mask |= kSelectionText;
        for (const uint32_t type :
             {kBookmarkKnot, kCheckboxKnot, kDividerKnot, kTagKnot, kVariableKnot}) {
            if (within(type)) {
                mask |= kSelectionInMarkerKnot;
                break;
            }
        }
    }
    DocRange table{};
    const bool tableSelected = isTableSelected(pane, &table);
    if (tableSelected) {
        mask |= kSelectionTable;
        if (pane->granularity == 1)
            mask |= kSelectionColumns;
    }
    const bool inList = within(kListKnot);
    if (inList)
        mask |= kSelectionList;
    // The link bit needs a non-empty selection, while the list bit is checked even for an empty
    // one.
    if (!empty && within(kLinkKnot))
        mask |= kSelectionLink;

    if (slots) {
        // kNone indices become -1 and the others are widened to int64_t; slot 3 is never written
        // here, so it stays -1.
        const auto slot = [](uint32_t index) { return IsNone(index) ? -1 : int64_t(index); };
        PropertyRecord record{};
        SetBaseProperties(kCharGroup, &record);
        FetchCharPropsFromSelection(doc, &record.body.chr);
        (*slots)[0] = slot(IndexForProperties(doc, record));
        FetchParaProps(doc, pane, start, nullptr, &record);
        (*slots)[1] = slot(record.ownIndex);
        FetchChapterProps(doc, start, nullptr, &record);
        (*slots)[2] = slot(record.ownIndex);
        // The innermost knot at the start may be a row, a link or a list
        // inside the table: each record is fetched from a knot of its kind.
        KnotRecord knot;
        if (tableSelected && FetchTable(doc, int32_t(start), &knot, nullptr, nullptr))
            (*slots)[4] = slot(knot.entry.propIndex);
        if (inList && FetchList(doc, start, &knot, nullptr))
            (*slots)[5] = slot(knot.entry.propIndex);
    }
    return mask;
}

void KVDocument::setSelection(uint32_t location, uint32_t length) {
    // The limit is summed in 64 bits so that it cannot wrap; both ends are then capped at
    // INT32_MAX, so location 0xFFFFFFF0 with length 0x20 gives INT32_MAX for both.
    const int64_t limit = int64_t(location) + length;
    SelectCpsCore(m_doc.get(), int32_t(std::min<int64_t>(location, int64_t(INT32_MAX))),
                  int32_t(std::min<int64_t>(limit, int64_t(INT32_MAX))), true, false);
}

void KVDocument::showSelection() {
    // Holding Alt when this is called passes collapse as true.
    const bool collapse = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    ShowSelection(m_doc.get(), collapse, true);
}
