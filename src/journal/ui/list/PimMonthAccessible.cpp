/*
 * Describes each month column to screen readers as a one-column table with one row per day of its
 * month. MonthAccessible wraps the column. It creates a DayCellAccessible for a row only when that
 * row is first asked for, registers it with QAccessible, caches its id in m_cells and deletes
 * every cached id when it goes. A cell keeps just its owner and row and reads every answer from
 * the owner when asked. So when the column is given another month, the cells follow it, and
 * isValid turns off rows past the new month's last day. AnnounceFocusedDay sends selection and
 * focus events for the focused day's cell. The factory hands QAccessible a table for PimMonthView
 * objects only.
 */
#include "list/PimMonthAccessible.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "MKAccessiblePart.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "day/PimDayAccessible.h"
#include "day/PimDayMenus.h"
#include "list/PimDayListSource.h"
#include "list/PimMonthView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

int DaysInColumn(const PimMonthView* month) {
    // A missing column has no rows, which makes every cell whose owner is gone invalid.
    return month ? LastDayOfMonth(month->dayIndex()) : 0;
}

// The day index of row `row` (from 0) of the column.
int32_t DayOfRow(const PimMonthView* month, int row) {
    // Steps back to the first of the column's month, then forward by the row. Example: a column on
    // day 15 of its month at index D gives D - 15 + 0 + 1 = D - 14 for row 0, the 1st.
    return month->dayIndex() - DayOfDayIndex(month->dayIndex()) + row + 1;
}

// What the column shows of a day besides its number and weekday: the
// special event, else the milestone, else the anniversary.
QString MainEvent(int32_t day) {
    const PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry)
        return {};
    // The first non-empty field wins in this order, so a special event hides any milestone or
    // anniversary on that day.
    for (const int field : {kFieldSpecialEvents, kFieldMilestones, kFieldAnniversaries}) {
        const std::optional<QString> text = entry->fieldValue(field);
        if (text && !text->isEmpty())
            return *text;
    }
    return {};
}

// What the column shows of a day, in its order, as words: the check mark
// of a Fun value (read as the field's name), the flags and the main event.
// A symbol of the Flags menu is read by its name; what else the person typed
// into Flags is read as typed, after the field's name as the day view reads
// the field ("Flags: T").
QString ShownText(int32_t day) {
    const PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry)
        return {};
    QStringList parts;
    // Any value in Fun, even an empty one, counts as the check mark.
    if (entry->fieldValue(kFieldFun))
        parts << PimPrefController::sharedInstance().fieldName(kFieldFun);
    const QString flagsName = PimPrefController::sharedInstance().fieldName(kFieldFlags);
    QString typed;
    // Flushes a run of unnamed characters as one "Flags: …" part. simplified() drops a run that is
    // only whitespace.
    const auto endTyped = [&parts, &typed, &flagsName] {
        if (const QString letters = typed.simplified(); !letters.isEmpty())
            parts << QStringLiteral("%1: %2").arg(flagsName, letters);
        typed.clear();
    };
    for (const QChar flag : entry->fieldValue(kFieldFlags).value_or(QString())) {
        // The ditto mark shows as shading and the star as the date background.
        if (flag == u'"' || flag == u'*')
            continue;
        if (const QString name = FlagName(flag); !name.isEmpty()) {
            // A named symbol ends the current run, so typed text and symbols are read in the order
            // they appear.
            endTyped();
            parts << name;
        } else {
            typed += flag;
        }
    }
    endTyped();
    const QString event = MainEvent(day);
    if (!event.isEmpty())
        parts << event;
    return parts.join(QStringLiteral(", "));
}

class DayCellAccessible : public MKAccessiblePart<PimMonthView>,
                          public QAccessibleTableCellInterface,
                          public QAccessibleActionInterface {
public:
    DayCellAccessible(PimMonthView* month, int row) : MKAccessiblePart(month), m_row(row) {}

    // Rows are checked against the column's current month, because the column can change its month
    // while the cell lives on.
    bool isValid() const override { return m_owner && m_row < DaysInColumn(m_owner); }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const int32_t day = DayOfRow(m_owner, m_row);
        if (t == QAccessible::Name)
            return AccessibleDayName(day);
        // The desktop's bridge passes a reader a cell's name and
        // description, never its value: what the column shows is both.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return ShownText(day);
        return {};
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect row =
            PimMonthView::metrics().rowRect(m_row + 1, m_owner->width()).toAlignedRect();
        // Screen coordinates, as accessibility clients expect.
        return QRect(m_owner->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.readOnly = true;
        // A day without an entry reads as disabled; an invalid cell is not also marked disabled.
        state.disabled = isValid() && !dateEntries().findDay(DayOfRow(m_owner, m_row));
        state.focusable = true;
        state.selectable = true;
        state.selected = isSelected();
        // Focused only while the column itself has the keyboard, matching what AnnounceFocusedDay
        // reports.
        state.focused = state.selected && m_owner->hasFocus();
        // A column kept in the list but clipped entirely out of view has an empty visible region
        // and counts as invisible.
        state.invisible = !m_owner || !m_owner->isVisible() || m_owner->visibleRegion().isEmpty();
        state.offscreen = state.invisible;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The cell: the day with the column's focus is selected.
    bool isSelected() const override {
        return isValid() && m_owner->focusedDay() == DayOfRow(m_owner, m_row);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Pressing opens the day, as a click on it does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && m_owner->windowController())
            m_owner->windowController()->addEntryForDay(DayOfRow(m_owner, m_row));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int m_row;
};

class MonthAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit MonthAccessible(PimMonthView* month) : QAccessibleWidget(month, QAccessible::Table) {}
    ~MonthAccessible() override {
        // Cells are registered with QAccessible, so they are freed by id and not with delete.
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::State state() const override {
        // A column the list keeps out of sight is not showing.
        QAccessible::State state = QAccessibleWidget::state();
        if (month()->visibleRegion().isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const int32_t day = month()->dayIndex();
            // Month name then year, for example "March 2021".
            return QStringLiteral("%1 %2")
                .arg(monthName(MonthOfDayIndex(day)))
                .arg(YearOfDayIndex(day));
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return DaysInColumn(month()); }
    QAccessibleInterface* child(int index) const override { return cellAt(index, 0); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            // Cached cells past the end of the column's current month are reported as not being
            // children.
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < DaysInColumn(month()) ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QRectF row;
        // dayForPoint gives 0 when the point is on no day, which yields no child.
        const int32_t day = month()->dayForPoint(month()->mapFromGlobal(QPoint(x, y)), &row);
        return day ? cellAt(DayOfDayIndex(day) - 1, 0) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (column != 0 || row < 0 || row >= DaysInColumn(month()))
            return nullptr;
        // m_cells is mutable so this const lookup can create and cache the cell on its first
        // request.
        QAccessible::Id& id = m_cells[row];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new DayCellAccessible(month(), row));
        return QAccessible::accessibleInterface(id);
    }
    // Exactly one cell, the focused day's, is always reported as selected.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override {
        // The focused day's row is its day of the month minus one.
        return {cellAt(DayOfDayIndex(month()->focusedDay()) - 1, 0)};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int row) const override {
        return row >= 0 && row < DaysInColumn(month()) ? AccessibleDayName(DayOfRow(month(), row))
                                                       : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 1; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return DaysInColumn(month()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {DayOfDayIndex(month()->focusedDay()) - 1}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return row == DayOfDayIndex(month()->focusedDay()) - 1;
    }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    PimMonthView* month() const { return static_cast<PimMonthView*>(object()); }

    mutable QHash<int, QAccessible::Id> m_cells;
};

} // namespace

void AnnounceFocusedDay(PimMonthView* month) {
    // QAccessible creates the table through the factory when the column has none yet.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(month);
    QAccessibleTableInterface* days = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell =
        days ? days->cellAt(DayOfDayIndex(month->focusedDay()) - 1, 0) : nullptr;
    if (!cell)
        return;
    // Selection is always announced; focus only while the column has the keyboard.
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    if (month->hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

QAccessibleInterface* PimMonthAccessibleFactory(const QString& key, QObject* object) {
    // Qt passes the object's class name as the key, so only PimMonthView objects get this table.
    if (key != QLatin1String("PimMonthView"))
        return nullptr;
    return new MonthAccessible(static_cast<PimMonthView*>(object));
}
