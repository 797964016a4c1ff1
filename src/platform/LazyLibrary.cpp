/*
 * Opens a library by trying each name with dlopen in turn, at most once per object under
 * call_once, and collects each dlerror text. When none opens, it keeps a message naming the first
 * name, the package and every reason. symbol() loads first and then looks the name up with dlsym.
 */
#include "LazyLibrary.h"

#include <QDebug>

#include <dlfcn.h>

LazyLibrary::LazyLibrary(std::initializer_list<const char*> names, const char* package)
    : m_names(names), m_package(package) {}

bool LazyLibrary::load() {
    std::call_once(m_once, [this] {
        QStringList tried;
        for (const char* name : m_names) {
            // RTLD_NOW binds every symbol now, so a library with a missing dependency fails here;
            // RTLD_LOCAL keeps its symbols from later libraries.
            m_handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (m_handle)
                return;
            tried.append(QString::fromLocal8Bit(::dlerror()));
        }
        m_failure = QStringLiteral("%1 is not installed (Debian package %2): %3")
                        .arg(QString::fromLatin1(m_names.front()), QString::fromLatin1(m_package),
                             tried.join(QStringLiteral("; ")));
        qWarning().noquote() << m_failure;
    });
    return m_handle != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
    if (!load())
        return nullptr;
    void* found = ::dlsym(m_handle, name);
    // Logged on every call for the name, not once.
    if (!found)
        qWarning().noquote() << QStringLiteral("%1 has no function %2")
                                    .arg(QString::fromLatin1(m_names.front()),
                                         QString::fromLatin1(name));
    return found;
}
