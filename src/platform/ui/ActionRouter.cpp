#include "ActionRouter.h"
#include "SystemBeep.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kActionProperty = "duderud.action";

// The widget a menu bar took the keyboard from. A menu opened by its
// mnemonic, and Alt alone, leave the bar holding the keyboard for a while;
// the commands still belong to the widget that had it.
QPointer<QWidget>& widgetBeforeMenuBar() {
    static QPointer<QWidget> widget;
    return widget;
}

void watchMenuBarFocus() {
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        if (qobject_cast<QMenuBar*>(now) && old && !qobject_cast<QMenuBar*>(old))
            widgetBeforeMenuBar() = old;
    });
}

QWidget* currentWindowWidget() {
    if (QWidget* focus = ActionRouter::keyboardWidget())
        return focus;
    return QApplication::activeWindow();
}

} // namespace

namespace ActionRouter {

QWidget* keyboardWidget() {
    QWidget* focus = QApplication::focusWidget();
    // A menu moved through by keys holds the keyboard while it shows, so
    // that its submenus would otherwise ask the menu itself; the window
    // under it keeps its own focus widget, the one the commands are for.
    if (qobject_cast<QMenu*>(focus)) {
        if (QWidget* window = QApplication::activeWindow())
            focus = window->focusWidget() ? window->focusWidget() : window;
    }
    if (qobject_cast<QMenuBar*>(focus)) {
        QWidget* before = widgetBeforeMenuBar();
        if (before && before->isVisible() && before->window() == focus->window())
            return before;
    }
    return focus;
}

void setWindowController(QWidget* window, Responder* controller) {
    QHash<const QObject*, Responder*>& controllers = windowControllers();
    if (!controller) {
        controllers.remove(window);
        return;
    }
    if (!controllers.contains(window)) {
        QObject::connect(window, &QObject::destroyed,
                         [window] { windowControllers().remove(window); });
    }
    controllers.insert(window, controller);
}

Responder* windowController(const QWidget* window) {
    return windowControllers().value(window);
}

namespace {

Responder* targetFrom(QWidget* start, const QString& action) {
    for (QWidget* w = start; w; w = w->parentWidget()) {
        if (auto* responder = dynamic_cast<Responder*>(w);
            responder && responder->respondsToAction(action))
            return responder;
    }
    if (start) {
        if (Responder* c = windowController(start->window()); c && c->respondsToAction(action))
            return c;
    }
    Responder* app = applicationDelegate();
    if (app && app->respondsToAction(action))
        return app;
    return nullptr;
}

} // namespace

Responder* targetForAction(const QString& action) {
    return targetFrom(currentWindowWidget(), action);
}

bool validateActionInWindow(const QString& action, QWidget* window, QAction* item) {
    if (!window)
        return false;
    window = window->window();
    if (const Responder* controller = windowController(window);
        controller && controller->blocksCommand(action))
        return false;
    QWidget* focus = window->focusWidget();
    Responder* target = targetFrom(focus ? focus : window, action);
    return target && target->validateAction(action, item);
}

namespace {

bool commandBlocked(const QString& action) {
    const QWidget* start = currentWindowWidget();
    const Responder* controller = start ? windowController(start->window()) : nullptr;
    return controller && controller->blocksCommand(action);
}

} // namespace

bool sendAction(const QString& action, QObject* sender) {
    Responder* target = commandBlocked(action) ? nullptr : targetForAction(action);
    auto* item = qobject_cast<QAction*>(sender);
    // A shortcut can fire while the item's enabled state is stale; ask again.
    if (!target || (item && !target->validateAction(action, item))) {
        SystemBeep();
        return false;
    }
    target->performAction(action, sender);
    return true;
}

QAction* addMenuAction(QMenu* menu, const QString& title, const QString& action,
                       const QKeySequence& shortcut) {
    watchMenuBarFocus();
    QAction* item = menu->addAction(title);
    item->setProperty(kActionProperty, action);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, item, [item, action] { sendAction(action, item); });
    if (!menu->property("duderud.validates").toBool()) {
        menu->setProperty("duderud.validates", true);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { validateMenu(menu); });
        // Shortcuts must not depend on when the menu last showed: once it
        // closes its items are enabled again and sendAction validates each
        // press afresh.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction* a : menu->actions()) {
                if (!actionOf(a).isEmpty())
                    a->setEnabled(true);
            }
        });
    }
    return item;
}

namespace {

// Sends the actions of the items whose keys reached a window without a
// shortcut for them: a key that a shortcut takes never arrives as a press.
class EveryWindowKeys : public QObject {
public:
    QList<QPointer<QAction>> items;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || m_sending)
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->isAutoRepeat())
            return false;
        const QKeySequence keys(press->keyCombination());
        for (const QPointer<QAction>& item : std::as_const(items)) {
            if (!item || item->shortcut() != keys)
                continue;
            // Quitting may ask a question whose window gets the same keys.
            m_sending = true;
            sendAction(actionOf(item), item);
            m_sending = false;
            return true;
        }
        return false;
    }

private:
    bool m_sending = false;
};

} // namespace

void sendFromEveryWindow(QAction* item) {
    static QPointer<EveryWindowKeys> keys;
    if (!keys) {
        keys = new EveryWindowKeys;
        keys->setParent(qApp);
        qApp->installEventFilter(keys);
    }
    keys->items.removeIf([](const QPointer<QAction>& known) { return !known; });
    keys->items << item;
}

QString actionOf(const QAction* item) {
    return item->property(kActionProperty).toString();
}

void validateMenu(QMenu* menu) {
    for (QAction* item : menu->actions()) {
        const QString action = actionOf(item);
        if (action.isEmpty())
            continue;
        Responder* target = commandBlocked(action) ? nullptr : targetForAction(action);
        item->setEnabled(target && target->validateAction(action, item));
    }
}

} // namespace ActionRouter
