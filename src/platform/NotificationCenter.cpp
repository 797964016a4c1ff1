#include "NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

quint64 NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler,
                                        const void* sender) {
    const quint64 token = m_nextToken++;
    m_entries.push_back(Entry{token, observer, name, sender, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    for (Entry& e : m_entries) {
        if (e.observer == observer && (name.isEmpty() || e.name == name))
            e.handler = nullptr;
    }
    prune();
}

void NotificationCenter::removeObserver(quint64 token) {
    for (Entry& e : m_entries) {
        if (e.token == token)
            e.handler = nullptr;
    }
    prune();
}

void NotificationCenter::prune() {
    // While a post walks the list, removals only clear the handler; the
    // entries themselves go once no post is running.
    if (m_posting > 0)
        return;
    std::erase_if(m_entries, [](const Entry& e) { return !e.handler || e.observer.isNull(); });
}

void NotificationCenter::post(const Notification& notification) {
    ++m_posting;
    // Observers added while posting are not called for this notification.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        // Index every time: a handler may add observers and grow the vector.
        const Entry& e = m_entries[i];
        if (!e.handler || e.observer.isNull())
            continue;
        if (!e.name.isEmpty() && e.name != notification.name)
            continue;
        if (e.sender && e.sender != notification.object)
            continue;
        Handler handler = e.handler; // the entry may be removed by the call
        handler(notification);
    }
    --m_posting;
    prune();
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

int NotificationCenter::observerCount(const QString& name) const {
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.handler && !e.observer.isNull() && e.name == name;
    }));
}
