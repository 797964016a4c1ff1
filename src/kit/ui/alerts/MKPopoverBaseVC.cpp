/*
 * Keeps the registration count and the last closing popover as file-wide state shared by every
 * controller. A controller registers in its constructor and unregisters the first time its watched
 * popover hides, which the event filter turns into popoverWillClose(). closePopovers() reaches
 * every registered controller through one notification that each of them observes.
 */
#include "alerts/MKPopoverBaseVC.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Never drops below zero: popoverWillClose() only decrements a positive count, and ResetPopovers()
// sets it back to zero.
uint64_t s_popoverCount = 0;
// A QPointer, so it reads null once the popover it names is destroyed.
QPointer<QObject> s_lastClose;

} // namespace

MKPopoverBaseVC::MKPopoverBaseVC(QObject* parent) : QObject(parent) {
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kClosePopoversNotification),
        [this](const Notification&) { closePopover(); });
    ++s_popoverCount;
    forgetLastCloseEvent();
}

MKPopoverBaseVC::~MKPopoverBaseVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
    detachPopover();
}

void MKPopoverBaseVC::setPopover(QWidget* popover) {
    detachPopover();
    m_popover = popover;
    if (popover)
        popover->installEventFilter(this);
}

void MKPopoverBaseVC::detachPopover() {
    if (m_popover)
        m_popover->removeEventFilter(this);
    m_popover = nullptr;
}

bool MKPopoverBaseVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_popover && event->type() == QEvent::Hide)
        popoverWillClose();
    // The hide is only watched; the base filter's answer lets the popover still get the event.
    return QObject::eventFilter(watched, event);
}

void MKPopoverBaseVC::popoverWillClose() {
    if (m_popover)
        s_lastClose = m_popover.data();
    // The application, not this controller, forgets it, so that it is
    // forgotten even when the controller goes first.
    QTimer::singleShot(0, qApp, &MKPopoverBaseVC::forgetLastCloseEvent);
    if (!m_popover)
        return;
    if (m_dependent)
        m_dependent->popoverWillClose();
    // Once the observer is removed, a later close-all notification no longer reaches this
    // controller.
    NotificationCenter::defaultCenter().removeObserver(this);
    detachPopover();
    if (s_popoverCount > 0)
        --s_popoverCount;
}

void MKPopoverBaseVC::closePopover() {
    if (m_popover)
        m_popover->close();
}

uint64_t MKPopoverBaseVC::popoverCount() {
    return s_popoverCount;
}

void MKPopoverBaseVC::closePopovers() {
    if (s_popoverCount != 0)
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kClosePopoversNotification));
}

const QObject* MKPopoverBaseVC::lastCloseEvent() {
    return s_lastClose.data();
}

void MKPopoverBaseVC::forgetLastCloseEvent() {
    s_lastClose = nullptr;
}

void ResetPopovers() {
    s_popoverCount = 0;
    s_lastClose = nullptr;
}
