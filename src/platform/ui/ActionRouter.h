// Commands by name. A menu item or button names an action (such as
// "addEntry:") instead of holding a target; the action goes to the first
// responder that answers it: the focus widget and its parents, then the
// controller of the focus widget's window, then the application delegate.
// Just before a menu shows, each of its items asks that same responder
// whether it is enabled, and the responder may retitle it.
#pragma once

#include "Responder.h"

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace ActionRouter {

// The controller that answers for `window` after its widgets.
void setWindowController(QWidget* window, Responder* controller);
Responder* windowController(const QWidget* window);

// The widget the commands act on: the focus widget; while a menu holds the
// keyboard, the focus widget of the window under it; while a menu bar holds
// the keyboard, the widget it took the keyboard from.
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
// Makes the shortcut of `item` send its action from every window of the
// program. A menu bar belongs to one window: its shortcuts reach neither the
// program's other windows (panels, the help window, dialogs) nor its own
// window while a dialog blocks it. A shortcut of the window that has the
// keyboard still comes first.
void sendFromEveryWindow(QAction* item);
// The action name bound to a menu item, or empty.
QString actionOf(const QAction* item);
// Sets enabled state (and whatever the validator changes) of every item of `menu`.
void validateMenu(QMenu* menu);

} // namespace ActionRouter
