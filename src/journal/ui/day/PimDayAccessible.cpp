/*
 * Presents a day view to assistive technology as a group. Its children are the shown fields in
 * reading order, then the weather and picture columns, then the visible child widgets. Each field
 * or column interface looks up its slot in the day view's current layout on every call, so it
 * turns invalid as soon as the layout stops showing it. While the day view edits a field, that
 * field's text, selection and caret come from the field editor; otherwise they come from the
 * laid-out slot. The group creates each child interface once, registers it with Qt and deletes
 * them all when it is destroyed.
 */
#include "day/PimDayAccessible.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "MKAccessiblePart.h"
#include "MKAccessibleText.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "day/PimDayMenus.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "day/PimWeatherSymbols.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>

namespace {

// One shown field of a day, found by its number for as long as the day
// view shows it.
class FieldAccessible : public MKAccessiblePart<PimDayView>, public QAccessibleTextInterface {
public:
    FieldAccessible(PimDayView* day, int field) : MKAccessiblePart(day), m_field(field) {}

    // The interface is valid only while the current layout has a slot for this field.
    bool isValid() const override { return slot() != nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            // Over Date the day shows a holiday's name instead of the field's.
            return m_field == kFieldDate ? PimPrefController::sharedInstance().fieldName(m_field)
                                         : m_owner->labelForField(m_field);
        case QAccessible::Value:
            return value();
        // Only Date has a description, and only when its label differs from its name. This way the
        // label drawn over Date is still reported.
        case QAccessible::Description:
            return m_field == kFieldDate &&
                           m_owner->labelForField(m_field) != text(QAccessible::Name)
                       ? m_owner->labelForField(m_field)
                       : QString();
        default:
            return {};
        }
    }
    QRect rect() const override {
        const PimFieldSlot* shown = slot();
        if (!shown)
            return {};
        // The slot's rect is in day-view coordinates. Its top left is mapped to the screen and its
        // size is kept.
        const QRect area = shown->rect.toAlignedRect();
        return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override {
        const PimFieldSlot* shown = slot();
        // Date counts as editable text even when its slot is not marked editable.
        return shown && (shown->editable || m_field == kFieldDate) ? QAccessible::EditableText
                                                                   : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const PimFieldSlot* shown = slot();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        // Focusable, editable and read-only all follow the role. Focused is set only while the
        // field editor is open on this field and has the keyboard focus.
        state.focusable = role() == QAccessible::EditableText;
        state.editable = state.focusable;
        state.readOnly = !state.editable;
        state.multiLine = shown->wraps;
        state.focused = editor() != nullptr && editor()->hasFocus();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : nullptr;
    }

    // The text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // Outside an edit the cursor is null and has no selection, so both offsets stay 0.
        const QTextCursor cursor = editorCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return editorCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override {
        if (MKCompletionFieldEditor* field = editor()) {
            QTextCursor cursor = field->textCursor();
            cursor.clearSelection();
            field->setTextCursor(cursor);
        }
    }
    void setSelection(int, int startOffset, int endOffset) override {
        // Setting a selection opens the field for editing when its role allows it. A read-only
        // field, or one that does not open, is left unchanged. The offsets are clamped to the
        // text, so for a 5-character text, -2 and 9 select 0 to 5.
        MKCompletionFieldEditor* field = openEditor();
        if (!field)
            return;
        const int length = int(field->toPlainText().size());
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(std::clamp(startOffset, 0, length));
        cursor.setPosition(std::clamp(endOffset, 0, length), QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
    }
    int cursorPosition() const override {
        // Outside an edit the caret stands where an edit would begin.
        return editor() ? editorCursor().position() : 0;
    }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int startOffset, int endOffset) const override {
        return AccessibleTextRange(value(), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                             int* endOffset) const override {
        return AccessibleUnitBefore(value(), offset, unit, MKTextUnits::UpToWords, startOffset,
                                    endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                            int* endOffset) const override {
        return AccessibleUnitAfter(value(), offset, unit, MKTextUnits::UpToWords, startOffset,
                                   endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                         int* endOffset) const override {
        return AccessibleUnitAtOffset(value(), offset, unit, MKTextUnits::UpToWords, startOffset,
                                      endOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int offset) const override {
        // Only an open editor can place a single character. Otherwise the whole field's rect
        // stands in for every character.
        if (MKCompletionFieldEditor* field = editor()) {
            QTextCursor cursor = field->textCursor();
            cursor.setPosition(std::clamp(offset, 0, int(field->toPlainText().size())));
            const QRect caret = field->cursorRect(cursor);
            return QRect(field->viewport()->mapToGlobal(caret.topLeft()), caret.size());
        }
        return rect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        // Outside the editor no character position is known, so -1 is returned.
        if (MKCompletionFieldEditor* field = editor())
            return field->cursorForPosition(field->viewport()->mapFromGlobal(point)).position();
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return {};
    }

private:
    const PimFieldSlot* slot() const {
        // Returns null for a missing owner, for a field number outside the slot table, or for a
        // field the layout does not show.
        if (!m_owner || m_field < 0 || m_field >= kFieldSlotCount)
            return nullptr;
        const std::optional<PimFieldSlot>& shown = m_owner->layout().slots[size_t(m_field)];
        return shown ? &*shown : nullptr;
    }
    // The field editor while it edits this field.
    MKCompletionFieldEditor* editor() const {
        // Returns null unless the day view is editing exactly this field, so another field's edit
        // never answers for this one.
        if (!m_owner || m_owner->editingField() != m_field)
            return nullptr;
        return m_owner->fieldEditor();
    }
    // The editor, opening the field first when it is not being edited.
    MKCompletionFieldEditor* openEditor() const {
        // editField may not open the editor. editor() is checked again afterwards, so callers
        // still get null in that case.
        if (!editor() && role() == QAccessible::EditableText)
            m_owner->editField(m_field);
        return editor();
    }
    QTextCursor editorCursor() const {
        MKCompletionFieldEditor* field = editor();
        return field ? field->textCursor() : QTextCursor();
    }
    QString value() const {
        // The field's own characters: a long line is laid out in
        // paragraphs whose breaks stand for blanks.
        if (MKCompletionFieldEditor* field = editor())
            return field->text();
        const PimFieldSlot* shown = slot();
        if (!shown)
            return {};
        // The Date field reads as the locale's long date rather than the slot's text.
        if (m_field == kFieldDate)
            return AccessibleDayName(m_owner->dayIndex());
        return shown->text;
    }

    int m_field;
};

// The weather column or the picture of a day, for as long as the day view
// shows it: the weather names its symbols and opens the weather menu, the
// picture says whether there is one and opens the picture sheet.
class ColumnAccessible : public MKAccessiblePart<PimDayView>, public QAccessibleActionInterface {
public:
    ColumnAccessible(PimDayView* day, int slot) : MKAccessiblePart(day), m_slot(slot) {}

    bool isValid() const override { return shown() != nullptr; }
    QString text(QAccessible::Text t) const override {
        // The day may have no entry. Then the picture reads "No picture" and the weather reads
        // "Weather: none".
        const PimDateEntry* day = m_owner ? dateEntries().findDay(m_owner->dayIndex()) : nullptr;
        if (t != QAccessible::Name || !isValid())
            return {};
        if (m_slot == kSlotPictureColumn)
            return day && day->imagePath() ? QObject::tr("Picture") : QObject::tr("No picture");
        QStringList symbols;
        // Each set bit of the weather mask below kWeatherSymbolCount adds its symbol's name. With
        // bits 0 and 2 set, the text lists the names of symbols 0 and 2, joined by ", ".
        for (int bit = 0; bit < kWeatherSymbolCount; ++bit) {
            if (day && (day->weatherMask() & (uint64_t(1) << bit)))
                symbols << WeatherSymbolName(bit);
        }
        return symbols.isEmpty()
                   ? QObject::tr("Weather: none")
                   : QObject::tr("Weather: %1").arg(symbols.join(QStringLiteral(", ")));
    }
    QRect rect() const override {
        const PimFieldSlot* slot = shown();
        if (!slot)
            return {};
        const QRect area = slot->rect.toAlignedRect();
        return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override {
        return m_slot == kSlotPictureColumn ? QAccessible::Graphic : QAccessible::ButtonMenu;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.hasPopup = m_slot == kSlotWeatherColumn;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // The weather opens its menu, the picture its sheet, as a click does.
    QStringList actionNames() const override {
        return m_slot == kSlotWeatherColumn ? QStringList{showMenuAction(), pressAction()}
                                            : QStringList{pressAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const PimFieldSlot* slot = shown();
        // Any listed action does the same thing. Both weather actions pop up the weather menu at
        // the column's top left on screen, and Press on the picture opens the picture dialog.
        if (!slot || !actionNames().contains(name))
            return;
        if (m_slot == kSlotWeatherColumn)
            m_owner->popUpWeatherMenu(m_owner->mapToGlobal(slot->rect.topLeft().toPoint()));
        else
            PimImageDialog::editImage(*m_owner);
    }

private:
    const PimFieldSlot* shown() const {
        if (!m_owner)
            return nullptr;
        const std::optional<PimFieldSlot>& slot = m_owner->layout().slots[size_t(m_slot)];
        return slot ? &*slot : nullptr;
    }

    int m_slot;
};

class DayAccessible : public QAccessibleWidget {
public:
    explicit DayAccessible(PimDayView* day) : QAccessibleWidget(day, QAccessible::Grouping) {}
    // The child interfaces are registered once and kept by id. They are deleted here, so they live
    // exactly as long as this group.
    ~DayAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_fields))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return AccessibleDayName(day()->dayIndex());
        return QAccessibleWidget::text(t);
    }
    // The shown fields and columns come first, then the visible child widgets. child() indexes
    // them in the same order.
    int childCount() const override { return int(shownFields().size() + widgets().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<int> fields = shownFields();
        // Numbers above kFieldHome can only be the column slots that shownFields appends. This
        // branch relies on the column slot numbers being greater than kFieldHome.
        if (index >= 0 && index < fields.size())
            return fields[index] > kFieldHome ? column(fields[index]) : field(fields[index]);
        const QList<QWidget*> others = widgets();
        index -= int(fields.size());
        return index >= 0 && index < others.size()
                   ? QAccessible::queryAccessibleInterface(others[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexOfAccessibleChild(*this, child);
    }

private:
    PimDayView* day() const { return static_cast<PimDayView*>(object()); }
    // The shown fields in reading order, row by row, left to right; then
    // the weather column and the picture when they show.
    QList<int> shownFields() const {
        QList<int> fields;
        const PimDayLayout& layout = day()->layout();
        for (int f = 0; f <= kFieldHome; ++f) {
            if (layout.slots[size_t(f)])
                fields << f;
        }
        // The sort is stable and keyed on (top, left). A slot at top 10, left 50 comes before one
        // at top 10, left 200, and both come before one at top 30, left 0. Slots at the same point
        // keep field-number order.
        std::stable_sort(fields.begin(), fields.end(), [&layout](int a, int b) {
            const QRectF& first = layout.slots[size_t(a)]->rect;
            const QRectF& second = layout.slots[size_t(b)]->rect;
            return std::make_pair(first.top(), first.left()) <
                   std::make_pair(second.top(), second.left());
        });
        for (const int slot : {kSlotWeatherColumn, kSlotPictureColumn}) {
            if (layout.slots[size_t(slot)])
                fields << slot;
        }
        return fields;
    }
    QAccessibleInterface* column(int slot) const {
        // The first request registers a new interface and stores its id; later requests reuse it.
        // Field numbers and column slot numbers share m_fields as keys, and the hash is mutable so
        // const accessors can fill it.
        QAccessible::Id& id = m_fields[slot];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ColumnAccessible(day(), slot));
        return QAccessible::accessibleInterface(id);
    }
    QList<QWidget*> widgets() const {
        QList<QWidget*> shown;
        for (QWidget* widget : day()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only direct children that are visible and are not windows count, so a popup owned by
            // the day view is not a child.
            if (!widget->isWindow() && !widget->isHidden())
                shown << widget;
        }
        return shown;
    }
    QAccessibleInterface* field(int number) const {
        QAccessible::Id& id = m_fields[number];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new FieldAccessible(day(), number));
        return QAccessible::accessibleInterface(id);
    }

    mutable QHash<int, QAccessible::Id> m_fields;
};

} // namespace

QString AccessibleDayName(int dayIndex) {
    // Uses the default QLocale's long date format, which spells out the date in that locale's
    // order.
    return QLocale().toString(DateForDayIndex(dayIndex).date(), QLocale::LongFormat);
}

QAccessibleInterface* PimDayAccessibleFactory(const QString& key, QObject* object) {
    // The day view has no meta-object of its own: it is asked for under
    // its base's name.
    if (key != QLatin1String("PimBaseEntryView"))
        return nullptr;
    // dynamic_cast picks out day views among the objects asked for under the base's name. Any
    // other object gets null and is left to other factories.
    if (auto* day = dynamic_cast<PimDayView*>(object))
        return new DayAccessible(day);
    return nullptr;
}
