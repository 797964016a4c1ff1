/*
 * Presents each MKStatusLine to accessibility as a notification named by its label text. The
 * factory is registered once per process. setStatus raises name-change and show events so that a
 * reader announces every non-empty status.
 */
#include "MKStatusLine.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A notification named by its text. The desktop's bridge tells a reader of
// a notification that starts showing, and of a new name.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(MKStatusLine* line)
        : QAccessibleWidget(line, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const QLabel*>(object())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* statusLineFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("MKStatusLine"))
        return nullptr;
    return new StatusLineAccessible(static_cast<MKStatusLine*>(object));
}

} // namespace

MKStatusLine::MKStatusLine(QWidget* parent) : QLabel(parent) {
    // The static initializer runs only for the first status line constructed, so the factory is
    // installed once.
    static const bool installed = [] {
        QAccessible::installFactory(statusLineFactory);
        return true;
    }();
    (void)installed;
}

void MKStatusLine::setStatus(const QString& text) {
    setText(text);
    if (text.isEmpty())
        return;
    // The name change goes out before the show event, so the new text is already the line's name
    // when the line is reported as shown.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
