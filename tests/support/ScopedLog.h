// Sends the program's log to a fresh file for the life of the object, so a
// test can read the lines it caused.
#pragma once

#include "MKLogger.h"
#include "TestSupport.h"

#include <QTemporaryDir>

class ScopedLog {
public:
    ScopedLog() { MKLogger::install(); }
    ~ScopedLog() { MKLogger::sharedInstance().resetState(); }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    QByteArray text() const { return ReadFileBytes(MKLogger::logFilePath()); }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_state{"XDG_STATE_HOME", m_dir.path().toUtf8()};
};
