// Commands by name are answered by responders: a widget, a window's
// controller or the application delegate that holds a handler for the
// action. ActionRouter (platform_ui) finds the responder for the widget with
// the keyboard; this part needs no widgets, so the data layers can ask for
// the application delegate.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QObject;

class Responder {
public:
    virtual ~Responder();

    bool respondsToAction(const QString& action) const { return m_actions.contains(action); }
    void performAction(const QString& action, QObject* sender);
    // Whether `item`, bound to `action`, is enabled; may change its title or check mark.
    virtual bool validateAction(const QString& action, QAction* item);
    // A window controller that answers true holds back `action` when it is
    // sent in its window, whoever would receive it.
    virtual bool blocksCommand(const QString& /*action*/) const { return false; }

protected:
    void setActionHandler(const QString& action, std::function<void(QObject* sender)> handler);

private:
    QHash<QString, std::function<void(QObject*)>> m_actions;
};

namespace ActionRouter {

void setApplicationDelegate(Responder* delegate);
Responder* applicationDelegate();

// The controllers that answer for windows after their widgets, by window. A
// responder that is deleted leaves it, and the application delegate's place.
QHash<const QObject*, Responder*>& windowControllers();

} // namespace ActionRouter
