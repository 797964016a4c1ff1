/*
 * Keeps one process-wide registry that holds the application delegate and, for each window, its
 * controller. Each Responder keeps its own action handlers by name. Destroying a responder removes
 * it from both places, so the router never finds a dangling pointer.
 */
#include "Responder.h"

namespace {

struct Registry {
    Responder* appDelegate = nullptr;
    QHash<const QObject*, Responder*> controllers;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Responder::~Responder() {
    Registry& r = registry();
    if (r.appDelegate == this)
        r.appDelegate = nullptr;
    // One responder may be the controller for several windows, so every entry that points at it is
    // removed.
    r.controllers.removeIf([this](auto it) { return it.value() == this; });
}

void Responder::performAction(const QString& action, QObject* sender) {
    const auto it = m_actions.constFind(action);
    if (it != m_actions.constEnd())
        it.value()(sender);
}

bool Responder::validateAction(const QString&, QAction*) {
    return true;
}

void Responder::setActionHandler(const QString& action, std::function<void(QObject*)> handler) {
    m_actions.insert(action, std::move(handler));
}

namespace ActionRouter {

void setApplicationDelegate(Responder* delegate) {
    registry().appDelegate = delegate;
}

Responder* applicationDelegate() {
    return registry().appDelegate;
}

QHash<const QObject*, Responder*>& windowControllers() {
    return registry().controllers;
}

} // namespace ActionRouter
