#include "UserFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A folder named by the environment, taken as the bytes it is. A name that
// is not UTF-8 (a home made under a Latin-1 locale) has no QString that Qt
// turns back into the same bytes, so Qt cannot name it: such a folder, or
// the nearest folder above it that is there, is reached through a descriptor
// held open for the life of the process, "/proc/self/fd/<n>", followed by the
// rest of the name. Each such name is opened once.
QMutex& reachedMutex() {
    static QMutex mutex;
    return mutex;
}

// Each "/proc/self/fd/<n>" opened here, with the folder it stands for as a
// person reads its name.
QHash<QString, QString>& descriptorNames() {
    static QHash<QString, QString> names;
    return names;
}

QString folderNamed(const QByteArray& bytes) {
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) == bytes)
        return name;
    static QHash<QByteArray, QString> reached;
    const QMutexLocker lock(&reachedMutex());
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
    const QString descriptor = QStringLiteral("/proc/self/fd/") + QString::number(folder);
    const QString path = descriptor + restName;
    reached.insert(bytes, path);
    descriptorNames().insert(descriptor, UserFolders::readableName(existing));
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

QString readableName(const QByteArray& bytes) {
    QString readable;
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = uchar(bytes[at]);
        const qsizetype length = lead < 0x80             ? 1
                                 : (lead & 0xE0) == 0xC0 ? 2
                                 : (lead & 0xF0) == 0xE0 ? 3
                                 : (lead & 0xF8) == 0xF0 ? 4
                                                         : 0;
        if (length > 0 && at + length <= bytes.size()) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString character = utf8.decode(bytes.mid(at, length));
            if (!utf8.hasError()) {
                readable += character;
                at += length;
                continue;
            }
        }
        readable += QString::asprintf("\\x%02X", unsigned(lead));
        ++at;
    }
    return readable;
}

QString readablePaths(const QString& text) {
    const QMutexLocker lock(&reachedMutex());
    const QHash<QString, QString>& names = descriptorNames();
    if (names.isEmpty() || !text.contains(QStringLiteral("/proc/self/fd/")))
        return text;
    QString readable = text;
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        for (qsizetype at = 0; (at = readable.indexOf(name.key(), at)) >= 0;) {
            const qsizetype end = at + name.key().size();
            // "/proc/self/fd/3" is no part of "/proc/self/fd/31".
            if (end < readable.size() && readable[end].isDigit()) {
                at = end;
                continue;
            }
            readable.replace(at, name.key().size(), name.value());
            at += name.value().size();
        }
    }
    return readable;
}

} // namespace UserFolders
