#include "UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(UserFolders::home() + QLatin1Char('/') + QLatin1String(fallbackUnderHome));
}

} // namespace

namespace UserFolders {

QString home() { return QDir::homePath(); }

QString applicationSupport() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

QString configuration() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

QString state() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }

QString makerFolderName() { return QStringLiteral("TesslyWren"); }

QString makerSupportFolder() { return applicationSupport() + QLatin1Char('/') + makerFolderName(); }

QString logs() { return state() + QLatin1Char('/') + makerFolderName() + QStringLiteral("/Logs"); }

QString downloads() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return path.isEmpty() ? home() + QStringLiteral("/Downloads") : path;
}

QString temporary() { return QDir::tempPath(); }

} // namespace UserFolders
