// The one instance of a QObject class that the whole program shares. It is
// made at the first call and deleted when the application's event loop
// ends, while the application's windows still exist; deleting windows once
// the application object is being torn down is not safe.
#pragma once

#include <QCoreApplication>
#include <QPointer>

template <class T> T& AppSingleton() {
    static QPointer<T> instance;
    if (!instance) {
        instance = new T();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         instance.data(), [] { delete instance.data(); });
    }
    return *instance;
}
