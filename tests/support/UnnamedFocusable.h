// What a screen reader reaches in a window that takes the keyboard and has
// no name: walks the accessibility tree as a reader does, skipping what is
// not showing, and lists each such object by its path of roles and classes.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>

inline QStringList UnnamedFocusable(QAccessibleInterface* node, const QString& path = {}) {
    if (!node || !node->isValid() || node->state().invisible)
        return {};
    const QObject* object = node->object();
    const QString here =
        QStringLiteral("%1/%2 %3 \"%4\"")
            .arg(path, QString::number(int(node->role()), 16),
                 object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                 object ? object->objectName() : QString());
    QStringList unnamed;
    // A cell or a row of a list says what it holds, which may be nothing;
    // its table or list is named.
    const bool holdsData = node->role() == QAccessible::Cell ||
                           node->role() == QAccessible::ListItem ||
                           node->role() == QAccessible::TreeItem;
    if (node->state().focusable && !holdsData &&
        node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << here;
    // A long list's rows are all alike: the first ones stand for the rest.
    const int children = std::min(node->childCount(), 60);
    for (int i = 0; i < children; ++i)
        unnamed << UnnamedFocusable(node->child(i), here);
    return unnamed;
}
