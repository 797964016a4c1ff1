/*
 * Creates and announces a private runtime folder when the environment names none.
 */
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

void announce() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t user = ::geteuid();
    const passwd* entry = ::getpwuid(user);
    // Falls back to the numeric user id when no named password entry exists, so uid 1000 gives
    // runtime-1000.
    const QString name = entry && entry->pw_name && *entry->pw_name
                             ? QFile::decodeName(entry->pw_name)
                             : QString::number(user);
    const QByteArray path =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name);
    ::mkdir(path.constData(), 0700);
    struct stat status {};
    // lstat refuses a symbolic link at the path, and a mkdir that failed because the folder exists
    // is judged here.
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != user)
        return;
    // Only a wrong mode is changed, and a failed chmod leaves the variable unset.
    if ((status.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
}

} // namespace RuntimeFolder
