// Process-wide notifications: a poster names an event, optionally the object
// it concerns and a user-info map; every observer of that name (and, when the
// observer asked for one, of that sender) is called at once, in the order the
// observers were added. Observers are tied to a QObject: once it is destroyed
// it is never called again. Adding and removing an observer take logarithmic
// time, so views that come and go by the thousand stay cheap.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <set>
#include <unordered_map>

struct Notification {
    QString name;
    const void* object = nullptr; // the sender, or null
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Calls `handler` for every notification named `name` (every name when
    // empty) whose object is `sender` (any object when null), for as long as
    // `observer` lives or until removeObserver. Returns a token for removal.
    quint64 addObserver(QObject* observer, const QString& name, Handler handler,
                        const void* sender = nullptr);
    // Removes the observer's registrations for `name`, or all of them when empty.
    void removeObserver(QObject* observer, const QString& name = {});
    void removeObserver(quint64 token);

    void post(const Notification& notification);
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    int observerCount(const QString& name) const;

private:
    struct Entry {
        QPointer<QObject> observer;
        const QObject* key; // the observer's address when it was added
        QString name;
        const void* sender;
        Handler handler;
    };
    void erase(std::map<quint64, Entry>::iterator it);

    // By token, which grows with every addition: the order of adding.
    std::map<quint64, Entry> m_entries;
    QHash<QString, std::set<quint64>> m_byName;
    std::unordered_map<const QObject*, std::set<quint64>> m_byObserver;
    quint64 m_nextToken = 1;
};
