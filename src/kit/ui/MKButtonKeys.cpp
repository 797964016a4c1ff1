/*
 * Installs one application-wide filter that turns an unmodified Return or Enter on a focused,
 * enabled, visible push or tool button into a click, and consumes the key.
 */
#include "MKButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

class ReturnPressesButtonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Only the keypad flag may be held, so number-pad Enter counts, while Ctrl+Return or
        // Shift+Return pass on.
        if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        // Push and tool buttons; a check box or a radio button is set with Space.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // Auto-repeated presses are still consumed but click nothing, so holding Return presses
        // the button once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void PressFocusedButtonsWithReturn() {
    static QPointer<ReturnPressesButtonFilter> filter;
    if (filter || !qApp)
        return;
    filter = new ReturnPressesButtonFilter(qApp);
    qApp->installEventFilter(filter);
}
