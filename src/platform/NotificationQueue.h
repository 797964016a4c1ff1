// Notifications posted when the event loop has nothing else to do. A
// notification enqueued with coalescing replaces nothing and is dropped when
// an equal one (same name, and same sender when coalescing on the sender
// too) is already waiting, so a burst of posts is delivered once.
#pragma once

#include "NotificationCenter.h"

#include <QList>

class QTimer;

class NotificationQueue {
public:
    enum Coalesce { CoalesceNone = 0, CoalesceOnName = 1, CoalesceOnSender = 2 };

    static NotificationQueue& defaultQueue();

    void enqueue(const Notification& notification, int coalesce = CoalesceOnName | CoalesceOnSender);

    int pendingCount() const { return int(m_pending.size()); }
    // Posts everything waiting now; the tests and shut-down use it.
    void flush();

private:
    NotificationQueue();
    void schedule();

    QList<Notification> m_pending;
    QTimer* m_timer = nullptr;
};
