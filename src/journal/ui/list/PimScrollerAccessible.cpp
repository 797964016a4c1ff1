/*
 * Gives the date scroller a slider interface for assistive tools, through a factory keyed on the
 * scroller's class name. The value is the scroller's position, read and written through Qt's value
 * interface. The text names the day or month that position stands for, using the list's controller
 * when one is set.
 */
#include "list/PimScrollerAccessible.h"

#include "DayIndex.h"
#include "PimFields.h"
#include "day/PimDayAccessible.h"
#include "list/PimDayListSource.h"
#include "list/PimScrollView.h"
#include "list/PimScroller.h"

#include <QAccessibleWidget>

namespace {

class ScrollerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ScrollerAccessible(PimScroller* scroller, PimScrollView* list)
        : QAccessibleWidget(scroller, QAccessible::Slider), m_list(list) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return QObject::tr("Date");
        case QAccessible::Value:
            return shownDate();
        case QAccessible::Description:
            return source() ? source()->viewModeString() : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Adds only the value interface; every other interface type falls back to the widget's own.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    // The value: the scroller's position.
    QVariant currentValue() const override { return scroller()->value(); }
    // Qt's slider keeps a set value within its minimum and maximum.
    void setCurrentValue(const QVariant& value) override { scroller()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return scroller()->maximum(); }
    QVariant minimumValue() const override { return scroller()->minimum(); }
    QVariant minimumStepSize() const override { return scroller()->singleStep(); }

private:
    PimScroller* scroller() const { return static_cast<PimScroller*>(object()); }
    PimDayListSource* source() const { return m_list ? m_list->windowController() : nullptr; }
    QString shownDate() const {
        const PimDayListSource* controller = source();
        if (!controller)
            return {};
        // A negative position is read as 0, and a day of 0 at that index gives no text.
        const int32_t day = controller->dayAtIndex(uint64_t(std::max(scroller()->value(), 0)));
        if (day == 0)
            return {};
        // In month modes the position is a month column, so it is read as the month's name and
        // year rather than as a single day.
        if (controller->showingMonths())
            return QStringLiteral("%1 %2")
                .arg(monthName(MonthOfDayIndex(day)))
                .arg(YearOfDayIndex(day));
        return AccessibleDayName(day);
    }

    PimScrollView* m_list;
};

} // namespace

QAccessibleInterface* PimScrollerAccessibleFactory(const QString& key, QObject* object) {
    // Other class names get nullptr, so Qt tries its other factories. This key check is what makes
    // the static_cast below hold.
    if (key != QLatin1String("PimScroller"))
        return nullptr;
    auto* scroller = static_cast<PimScroller*>(object);
    return new ScrollerAccessible(scroller, scroller->list());
}
