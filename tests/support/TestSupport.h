// Helpers shared by the test executables.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_hadValue;
};

// Runs the event loop until `done` answers true or `timeoutMs` passes.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes a whole file; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
