#include "NotificationQueue.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
bool matches(const Notification& a, const Notification& b, int coalesce) {
    if (coalesce == NotificationQueue::CoalesceNone)
        return false;
    if ((coalesce & NotificationQueue::CoalesceOnName) && a.name != b.name)
        return false;
    if ((coalesce & NotificationQueue::CoalesceOnSender) && a.object != b.object)
        return false;
    return true;
}
} // namespace

NotificationQueue& NotificationQueue::defaultQueue() {
    static NotificationQueue queue;
    return queue;
}

NotificationQueue::NotificationQueue() = default;

void NotificationQueue::schedule() {
    if (!m_timer) {
        // A zero-interval timer fires only once the loop has handled the
        // events already waiting, which is Qt's notion of idle.
        m_timer = new QTimer(QCoreApplication::instance());
        m_timer->setSingleShot(true);
        m_timer->setInterval(0);
        QObject::connect(m_timer, &QTimer::timeout, [this] { flush(); });
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [this] { m_timer = nullptr; });
    }
    if (!m_timer->isActive())
        m_timer->start();
}

void NotificationQueue::enqueue(const Notification& notification, int coalesce) {
    for (const Notification& waiting : m_pending) {
        if (matches(waiting, notification, coalesce))
            return;
    }
    m_pending.append(notification);
    if (QCoreApplication::instance())
        schedule();
}

void NotificationQueue::flush() {
    // Take the batch first: an observer may enqueue again, for the next turn.
    const QList<Notification> batch = std::exchange(m_pending, {});
    for (const Notification& n : batch)
        NotificationCenter::defaultCenter().post(n);
}
