#include "MKMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWindow>

namespace {

// A menu the window system asked for with the Menu key.
struct Asked {
    QPointer<QWindow> window;
    QPoint pos;
    QPoint globalPos;
    Qt::KeyboardModifiers modifiers;
};

// Sees the Menu key's press where it is delivered: in the window, after
// every filter of the application, so that a press a screen reader's bridge
// takes to hand on later is seen when it is handed on.
class MenuKeyPresses : public QObject {
public:
    QList<Asked> asked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Menu || asked.isEmpty() ||
            asked.front().window != watched)
            return false;
        const Asked menu = asked.takeFirst();
        QContextMenuEvent again(QContextMenuEvent::Keyboard, menu.pos, menu.globalPos,
                                menu.modifiers);
        QCoreApplication::sendEvent(watched, &again);
        // Qt gave the press to the menu opened for it, which has no use for
        // it.
        return true;
    }
};

// The window system asks for the menu as it reads the Menu key, ahead of
// the key's press, and a screen reader's bridge holds that press and the
// keys typed before it until the reader has heard them: the menu would open
// and take the keyboard before those keys reached the field. The request
// waits for the press instead.
class MenuKeyOrder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu || !event->spontaneous() ||
            !watched->isWindowType())
            return false;
        const auto* menu = static_cast<const QContextMenuEvent*>(event);
        if (menu->reason() != QContextMenuEvent::Keyboard)
            return false;
        auto* window = static_cast<QWindow*>(watched);
        // A window gone before its press came takes no press.
        m_presses.asked.removeIf([](const Asked& asked) { return !asked.window; });
        m_presses.asked.append({window, menu->pos(), menu->globalPos(), menu->modifiers()});
        window->installEventFilter(&m_presses);
        return true;
    }

private:
    MenuKeyPresses m_presses;
};

} // namespace

void OpenMenuKeyMenusInKeyOrder() {
    static QPointer<MenuKeyOrder> order;
    if (order || !qApp)
        return;
    order = new MenuKeyOrder(qApp);
    qApp->installEventFilter(order);
}
