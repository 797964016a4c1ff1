// An accessible part of a widget that has no object of its own (a toolbar
// tool, a day's field, a day of a month, a link of the help text): read in
// its widget's window as a child of the widget's interface, with no
// children of its own and no text to set.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>
#include <QWindow>

template <typename Owner> class MKAccessiblePart : public QAccessibleInterface {
public:
    explicit MKAccessiblePart(Owner* owner) : m_owner(owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_owner ? m_owner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_owner.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // The widget the part belongs to; null once it is gone.
    QPointer<Owner> m_owner;
};

// The index of `child` among the children `parent` lists; -1 when it is none
// of them.
inline int IndexOfAccessibleChild(const QAccessibleInterface& parent,
                                  const QAccessibleInterface* child) {
    for (int i = 0; i < parent.childCount(); ++i) {
        if (parent.child(i) == child)
            return i;
    }
    return -1;
}
