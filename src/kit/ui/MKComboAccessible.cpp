#include "MKComboAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    // Named by its own name, else (as Qt names a pop-up here) by its item.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && combo()->accessibleName().isEmpty()))
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    // The list, and the text field of an editable pop-up.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = combo()->view() && combo()->view()->isVisible();
        state.editable = combo()->isEditable();
        return state;
    }
    // Pressing or asking for the menu opens the list, as a click does.
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction())
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(object()); }
    QList<QWidget*> children() const {
        QList<QWidget*> all;
        if (combo()->view())
            all << combo()->view();
        if (combo()->lineEdit())
            all << static_cast<QWidget*>(combo()->lineEdit());
        return all;
    }
};

} // namespace

QAccessibleInterface* MKComboAccessibleFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("QComboBox"))
        return nullptr;
    return new ComboAccessible(static_cast<QComboBox*>(object));
}
