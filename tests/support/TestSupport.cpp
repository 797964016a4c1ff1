/*
 * Implements the shared test helpers: scopes for an environment variable and for the settings
 * folder that put things back on destruction, a wait loop that pumps events, whole-file read and
 * write, a bus-name claim that retries through that loop, and a reader of memory figures from
 * /proc/self/status.
 */
#include "TestSupport.h"

#include "Defaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

// The old value and whether the variable was set are both taken before it is overwritten, so the
// destructor can tell an empty variable from an unset one.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_old(qgetenv(name)), m_hadValue(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (m_hadValue)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

// m_dir is declared before m_env, so the folder exists before its path is handed to the variable.
ScopedSettingsFolder::ScopedSettingsFolder() : m_env("XDG_CONFIG_HOME", m_dir.path().toUtf8()) {
    Defaults::resetDomains();
}

// The domains are reset while the variable still names the temporary folder; m_env is destroyed
// only after this body, so the variable is restored afterwards.
ScopedSettingsFolder::~ScopedSettingsFolder() {
    Defaults::resetDomains();
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // `done` is asked before the clock, so a condition already true returns true even with a
    // timeout of 0. Each pass runs events for up to 20 ms, then sleeps 1 ms.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool ClaimBusName(QDBusConnection& bus, const QString& name, int timeoutMs) {
    // registerService is tried again on each pass of the wait loop until it succeeds or the time
    // runs out.
    return ProcessEventsUntil([&] { return bus.registerService(name); }, timeoutMs);
}

qint64 ProcessStatusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon makes the name match exactly. For "VmRSS:   1234 kB", mid drops "VmRSS:",
        // trimmed gives "1234 kB", and the first word gives 1234.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
