// Commands by name. A menu item or button names an action (such as
// "addEntry:") instead of holding a target; the action goes to the first
// responder that answers it: the focus widget and its parents, then the
// controller of the focus widget's window, then the application delegate.
// Just before a menu shows, each of its items asks that same responder
// whether it is enabled, and the responder may retitle it.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

class Responder {
public:
    virtual ~Responder();

    bool respondsToAction(const QString& action) const { return m_actions.contains(action); }
    void performAction(const QString& action, QObject* sender);
    // Whether `item`, bound to `action`, is enabled; may change its title or check mark.
    virtual bool validateAction(const QString& action, QAction* item);
    // A window controller that answers true holds back every command sent
    // in its window, whoever would receive it.
    virtual bool blocksCommands() const { return false; }

protected:
    void setActionHandler(const QString& action, std::function<void(QObject* sender)> handler);

private:
    QHash<QString, std::function<void(QObject*)>> m_actions;
};

namespace ActionRouter {

void setApplicationDelegate(Responder* delegate);
Responder* applicationDelegate();
// The controller that answers for `window` after its widgets.
void setWindowController(QWidget* window, Responder* controller);
Responder* windowController(const QWidget* window);

// The widget the commands act on: the focus widget, or, while a menu bar
// holds the keyboard, the widget it took the keyboard from.
QWidget* keyboardWidget();
// The responder that would receive `action` now, or null.
Responder* targetForAction(const QString& action);
// Whether a control of `window` that sends `action`, such as a tool, is
// enabled now: asked of the responder the action would reach from the
// window's focus widget, as a menu item asks. `item` stands for the control.
bool validateActionInWindow(const QString& action, QWidget* window, QAction* item);
// Sends `action` to its target; false (and a beep) when nobody answers or the target refuses.
bool sendAction(const QString& action, QObject* sender = nullptr);

// Adds an item to `menu` that sends `action`; the menu validates it before showing.
QAction* addMenuAction(QMenu* menu, const QString& title, const QString& action,
                       const QKeySequence& shortcut = {});
// The action name bound to a menu item, or empty.
QString actionOf(const QAction* item);
// Sets enabled state (and whatever the validator changes) of every item of `menu`.
void validateMenu(QMenu* menu);

} // namespace ActionRouter
