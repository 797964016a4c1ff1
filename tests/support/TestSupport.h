// Helpers shared by the test executables.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QDBusConnection;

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

// Points the settings ($XDG_CONFIG_HOME) at a fresh temporary folder and
// reopens the settings domains there; on destruction closes them again and
// restores the variable.
class ScopedSettingsFolder {
public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();
    ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// Puts the default locale back as it was when it is destroyed, so that a
// test may set its own (the constructor with a locale sets it at once).
class ScopedLocale {
public:
    ScopedLocale() = default;
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_kept); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_kept;
};

// Runs the event loop until `done` answers true or `timeoutMs` passes.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes a whole file; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// One of this process's memory figures from /proc/self/status ("VmRSS",
// "VmHWM", "VmSize" …), in KiB; 0 when it is not there.
qint64 ProcessStatusKiB(const QByteArray& field);

// Takes the well-known `name` on `bus` for a fake service. Test programs run
// side by side in one session, so another may hold the name for a moment:
// this waits up to `timeoutMs` for it to come free.
bool ClaimBusName(QDBusConnection& bus, const QString& name, int timeoutMs = 15000);
