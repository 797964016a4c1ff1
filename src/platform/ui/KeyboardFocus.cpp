/*
 * Keeps the keyboard with the window it belongs to. GiveKeyboardTo activates a window in Qt and,
 * on X11, sets the server's input focus on it at the current time. The other two functions match
 * Qt's focus window against the top-level widgets, then either make that window Qt's active one or
 * hand the keyboard to the modal window that blocks it.
 */
#include "KeyboardFocus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QWidget>

#include <xcb/xcb.h>

void GiveKeyboardTo(QWidget* window) {
    window->activateWindow();
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window->windowHandle())
        return;
    // With the parent as revert-to, the server gives the keyboard to this window's parent if the
    // window becomes unviewable.
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
}

void TakeUpActivationLostToPopup() {
    if (QApplication::activePopupWidget() || QApplication::activeWindow())
        return;
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!focus)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == focus && window->isVisible() &&
            window->windowType() != Qt::Popup) {
            QApplication::setActiveWindow(window);
            return;
        }
    }
}

void PassKeyboardToBlockingModal(QWindow* focus) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!focus || !modal || modal->windowHandle() == focus)
        return;
    QWidget* focused = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == focus)
            focused = window;
    }
    if (!focused)
        return;
    // The modal window's own windows (its chooser, its pop-ups) are not
    // blocked by it.
    for (const QWidget* owner = focused; owner; owner = owner->parentWidget()) {
        if (owner == modal)
            return;
    }
    // A sheet blocks only the windows it belongs to.
    if (modal->windowModality() == Qt::WindowModal) {
        bool blocked = false;
        // The sheet blocks the focused window only when that window holds one of the sheet's
        // parent widgets, starting at its direct parent and going up.
        for (const QWidget* owner = modal->parentWidget(); owner && !blocked;
             owner = owner->parentWidget())
            blocked = owner->window() == focused;
        if (!blocked)
            return;
    }
    GiveKeyboardTo(modal);
}
