/*
 * Gives the program's fixed identity: names and the settings prefix as literal strings, version
 * and build number from macros set when the build is configured. resourcePath looks for a file in
 * two share folders relative to the executable's folder and returns the first that exists.
 * applyToApplication copies names and version onto QCoreApplication, where QSettings and the
 * command-line parser read them.
 */
#include "AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppInfo {

QString reverseDomainPrefix() {
    return QStringLiteral("com.tesslywren.");
}

QString bundleIdentifier() {
    return reverseDomainPrefix() + QStringLiteral("duderud");
}

QString displayName() {
    return QStringLiteral("Tessly Duderud");
}

QString versionString() {
    return QStringLiteral(DUDERUD_VERSION);
}

QString resourcePath(const QString& name, const QString& type) {
    const QDir program(QCoreApplication::applicationDirPath());
    // The first folder fits an installed program in bin, the second one run from src/app of the
    // build tree.
    for (const char* folder : {"../share/duderud", "../../share/duderud"}) {
        const QString path =
            QDir::cleanPath(program.filePath(QLatin1String(folder) + u'/' + name + u'.' + type));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString buildNumber() {
    return QStringLiteral(DUDERUD_BUILD_NUMBER);
}

QString copyright() {
    return QStringLiteral("Copyright © 2026 TesslyWren. All rights reserved.");
}

void applyToApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("TesslyWren"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tesslywren.com"));
    QCoreApplication::setApplicationName(QStringLiteral("duderud"));
    // The same version string versionString returns.
    QCoreApplication::setApplicationVersion(versionString());
}

} // namespace AppInfo
