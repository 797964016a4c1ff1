// A started program with an empty journal for the tests of the journal's
// dialogs: its menu items by title, the Undo item's title, and a way to
// drive an application-modal dialog from inside its modal run.
#pragma once

#include "JournalAppFixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;

class DialogApp : public JournalApp {
protected:
    void SetUp() override;
    // Fails the test when a dialog it waited for never opened.
    void TearDown() override;

    // Menu items are validated and sent to the active window's controller,
    // so the journal window must be active again once a dialog has ended.
    static void expectJournalWindowActive();
    // Triggers a menu item as a person choosing it does.
    static void choose(QAction* item);

    // The item of that title in that menu, validated first, or null.
    static QAction* menuItem(const QString& menuTitle, const QString& title);
    // The Undo item's title as the Edit menu shows it.
    static QString undoTitle();
};

namespace detail {
// The waits for dialogs still pending, so that none outlives its test.
QList<QTimer*>& pendingModalWaits();
} // namespace detail

// Once a visible dialog of type T is the active modal widget, `drive` gets
// it. A dialog that `drive` left open is then cancelled, so that a failed
// check cannot leave the test waiting.
template <class T> void WhenModal(std::function<void(T&)> drive) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    detail::pendingModalWaits().append(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        detail::pendingModalWaits().removeOne(timer);
        timer->stop();
        timer->deleteLater();
        drive(*dialog);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    timer->start();
}
