// Process-wide notifications: a poster names an event, optionally the object
// it concerns and a user-info map; every observer of that name (and, when the
// observer asked for one, of that sender) is called at once, in the order the
// observers were added. Observers are tied to a QObject: once it is destroyed
// it is never called again.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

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
        quint64 token;
        QPointer<QObject> observer;
        QString name;
        const void* sender;
        Handler handler;
    };
    void prune();

    std::vector<Entry> m_entries;
    quint64 m_nextToken = 1;
    int m_posting = 0;
};
