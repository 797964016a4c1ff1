/*
 * Supplies, through a factory, an accessible interface for each QComboBox. It reports the shown
 * item as the value and, when the box is named, also as the description. It lists the popup view
 * and any line edit as children, and either action opens the popup. A change of current text is
 * announced as a description change, so readers hear the new item.
 */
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
        // The combo box is the connection's context, so the connection ends when the box is
        // destroyed.
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [combo] {
            QAccessibleEvent changed(combo, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        });
    }

    // Named by its own name or label, else (as Qt names a pop-up here) by
    // its item; the item is its value and, with a name, its description.
    QString text(QAccessible::Text t) const override {
        QString name = QAccessibleWidget::text(QAccessible::Name);
        // A trailing colon from a label is dropped, so "Look in:" becomes "Look in".
        if (name.endsWith(u':'))
            name.chop(1);
        if (t == QAccessible::Value || (t == QAccessible::Name && name.isEmpty()))
            return combo()->currentText();
        if (t == QAccessible::Name)
            return name;
        // An explicit accessible description wins. Otherwise a named box reports its item here,
        // while an unnamed one already uses the item as its name.
        if (t == QAccessible::Description && !name.isEmpty() &&
            combo()->accessibleDescription().isEmpty())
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
        // Returns -1 for a null child or for one that is not among the children, because indexOf
        // gives -1 then.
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
    // Any other key yields null, which leaves the object to other factories or to Qt's default.
    if (key != QLatin1String("QComboBox"))
        return nullptr;
    return new ComboAccessible(static_cast<QComboBox*>(object));
}
