#include "UserFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A folder named by the environment, taken as the bytes it is. A name that
// is not UTF-8 (a home made under a Latin-1 locale) has no QString that Qt
// turns back into the same bytes, so Qt cannot name it: such a folder, or
// the nearest folder above it that is there, is reached through a descriptor
// held open for the life of the process, "/proc/self/fd/<n>", followed by the
// rest of the name. Each such name is opened once.
QString folderNamed(const QByteArray& bytes) {
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) == bytes)
        return name;
    static QMutex mutex;
    static QHash<QByteArray, QString> reached;
    const QMutexLocker lock(&mutex);
    if (const auto known = reached.constFind(bytes); known != reached.cend())
        return *known;
    QByteArray existing = bytes;
    QByteArray rest;
    int folder = -1;
    while ((folder = ::open(existing.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0) {
        const qsizetype slash = existing.lastIndexOf('/');
        if (slash <= 0)
            return name;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString restName = QFile::decodeName(rest);
    if (QFile::encodeName(restName) != rest) {
        ::close(folder);
        return name;
    }
    const QString path = QStringLiteral("/proc/self/fd/") + QString::number(folder) + restName;
    reached.insert(bytes, path);
    return path;
}

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const QByteArray value = qgetenv(variable);
    if (value.startsWith('/'))
        return QDir::cleanPath(folderNamed(value));
    return QDir::cleanPath(UserFolders::home() + QLatin1Char('/') + QLatin1String(fallbackUnderHome));
}

} // namespace

namespace UserFolders {

QString home() {
    const QByteArray value = qgetenv("HOME");
    return value.startsWith('/') ? QDir::cleanPath(folderNamed(value)) : QDir::homePath();
}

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
