#include "AppInfo.h"

#include <QCoreApplication>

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
    QCoreApplication::setApplicationVersion(versionString());
}

} // namespace AppInfo
