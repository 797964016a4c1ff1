#include "NotificationCenter.h"

#include <algorithm>
#include <iterator>
#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

quint64 NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler,
                                        const void* sender) {
    const quint64 token = m_nextToken++;
    // A dead observer's registrations may still sit under this address, which
    // a new object can reuse; they go now so the address's set stays small.
    if (const auto found = m_byObserver.find(observer); found != m_byObserver.end()) {
        const std::set<quint64> tokens = found->second;
        for (const quint64 old : tokens) {
            const auto it = m_entries.find(old);
            if (it != m_entries.end() && it->second.observer.isNull())
                erase(it);
        }
    }
    m_entries.emplace(token, Entry{observer, observer, name, sender, std::move(handler)});
    m_byName[name].insert(token);
    m_byObserver[observer].insert(token);
    return token;
}

void NotificationCenter::erase(std::map<quint64, Entry>::iterator it) {
    const quint64 token = it->first;
    const Entry& entry = it->second;
    if (const auto named = m_byName.find(entry.name); named != m_byName.end()) {
        named->erase(token);
        if (named->empty())
            m_byName.erase(named);
    }
    if (const auto owned = m_byObserver.find(entry.key); owned != m_byObserver.end()) {
        owned->second.erase(token);
        if (owned->second.empty())
            m_byObserver.erase(owned);
    }
    m_entries.erase(it);
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    const auto found = m_byObserver.find(observer);
    if (found == m_byObserver.end())
        return;
    // Copied: erasing changes the set.
    const std::set<quint64> tokens = found->second;
    for (const quint64 token : tokens) {
        const auto it = m_entries.find(token);
        if (it != m_entries.end() && (name.isEmpty() || it->second.name == name))
            erase(it);
    }
}

void NotificationCenter::removeObserver(quint64 token) {
    if (const auto it = m_entries.find(token); it != m_entries.end())
        erase(it);
}

void NotificationCenter::post(const Notification& notification) {
    // The observers of this name and of every name, in the order they were
    // added. Observers added while posting are not called for this
    // notification; each one is looked up again before its call, so one
    // removed (or destroyed) by an earlier handler is skipped.
    std::vector<quint64> tokens;
    const auto named = m_byName.constFind(notification.name);
    const auto all = notification.name.isEmpty() ? m_byName.constEnd() : m_byName.constFind({});
    if (named != m_byName.constEnd() && all != m_byName.constEnd()) {
        tokens.reserve(named->size() + all->size());
        std::merge(named->begin(), named->end(), all->begin(), all->end(),
                   std::back_inserter(tokens));
    } else if (named != m_byName.constEnd()) {
        tokens.assign(named->begin(), named->end());
    } else if (all != m_byName.constEnd()) {
        tokens.assign(all->begin(), all->end());
    }
    for (const quint64 token : tokens) {
        const auto it = m_entries.find(token);
        if (it == m_entries.end())
            continue;
        const Entry& e = it->second;
        if (e.observer.isNull()) {
            erase(it);
            continue;
        }
        if (e.sender && e.sender != notification.object)
            continue;
        Handler handler = e.handler; // the entry may be removed by the call
        handler(notification);
    }
}

void NotificationCenter::post(const QString& name, const void* object,
                              const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

int NotificationCenter::observerCount(const QString& name) const {
    const auto named = m_byName.constFind(name);
    if (named == m_byName.constEnd())
        return 0;
    return int(std::count_if(named->begin(), named->end(), [&](quint64 token) {
        const auto it = m_entries.find(token);
        return it != m_entries.end() && !it->second.observer.isNull();
    }));
}
