// The desktop's standard key bindings, for a service that asks for them in
// place of the engine's own keys: each binding stands for one of the
// standard text actions, which moves or extends the selection with a
// selection key and the engine's modifier bits.
#include "KVDraftView.h"

#include "KVDocument.h"
#include "select/KeyboardSelection.h"

#include <QKeyEvent>

namespace {

// No bits: the modifiers of the key itself.
constexpr uint32_t kEventModifiers = 0;
constexpr uint32_t kWord = kModCommand;
constexpr uint32_t kLine = kModOption;

struct Binding {
    QKeySequence::StandardKey key;
    int32_t selectionKey;
    uint32_t modifiers;
};

constexpr Binding kBindings[] = {
    {QKeySequence::MoveToNextChar, kSelectRight, kEventModifiers},
    {QKeySequence::MoveToPreviousChar, kSelectLeft, kEventModifiers},
    {QKeySequence::MoveToNextLine, kSelectDown, kEventModifiers},
    {QKeySequence::MoveToPreviousLine, kSelectUp, kEventModifiers},
    {QKeySequence::SelectNextChar, kSelectRight, kModShift},
    {QKeySequence::SelectPreviousChar, kSelectLeft, kModShift},
    {QKeySequence::SelectNextLine, kSelectDown, kModShift},
    {QKeySequence::SelectPreviousLine, kSelectUp, kModShift},
    {QKeySequence::MoveToNextWord, kSelectRight, kWord},
    {QKeySequence::MoveToPreviousWord, kSelectLeft, kWord},
    {QKeySequence::SelectNextWord, kSelectRight, kWord | kModShift},
    {QKeySequence::SelectPreviousWord, kSelectLeft, kWord | kModShift},
    {QKeySequence::MoveToStartOfLine, kSelectLeft, kLine},
    {QKeySequence::MoveToEndOfLine, kSelectRight, kLine},
    {QKeySequence::SelectStartOfLine, kSelectLeft, kLine | kModShift},
    {QKeySequence::SelectEndOfLine, kSelectRight, kLine | kModShift},
    {QKeySequence::MoveToStartOfBlock, kSelectUp, kWord},
    {QKeySequence::MoveToEndOfBlock, kSelectDown, kWord},
    {QKeySequence::SelectStartOfBlock, kSelectUp, kWord | kModShift},
    {QKeySequence::SelectEndOfBlock, kSelectDown, kWord | kModShift},
    {QKeySequence::MoveToStartOfDocument, kSelectHome, kEventModifiers},
    {QKeySequence::MoveToEndOfDocument, kSelectEnd, kEventModifiers},
    {QKeySequence::SelectStartOfDocument, kSelectHome, kModShift},
    {QKeySequence::SelectEndOfDocument, kSelectEnd, kModShift},
    {QKeySequence::MoveToNextPage, kSelectPageDown, kEventModifiers},
    {QKeySequence::MoveToPreviousPage, kSelectPageUp, kEventModifiers},
    {QKeySequence::SelectNextPage, kSelectPageDown, kModShift},
    {QKeySequence::SelectPreviousPage, kSelectPageUp, kModShift},
};

} // namespace

bool KVDraftView::performStandardKey(QKeyEvent* event) {
    for (const Binding& binding : kBindings) {
        if (!event->matches(binding.key))
            continue;
        const uint32_t modifiers = binding.modifiers != kEventModifiers
                                       ? binding.modifiers
                                       : KVDocument::convertModifiers(event->modifiers());
        m_document->performSelectionKey(binding.selectionKey, modifiers, this);
        return true;
    }
    // Alt+Shift with Down or Up extends the selection by paragraphs.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == (Qt::AltModifier | Qt::ShiftModifier) &&
        (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        m_document->performSelectionKey(event->key() == Qt::Key_Down ? kSelectDown : kSelectUp,
                                        kWord | kModShift, this);
        return true;
    }
    return false;
}
