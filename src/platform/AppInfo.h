// Identity of the running program: its name, version and bundle identifier,
// and the reverse-domain prefix under which the maker's settings are kept.
#pragma once

#include <QString>

namespace AppInfo {

// "com.tesslywren." — every settings key of the maker's programs starts with it.
QString reverseDomainPrefix();
// "com.tesslywren.duderud": stamped on log lines, names the log file and the keychain service.
QString bundleIdentifier();
// "Tessly Duderud": the window title and the name shown to the user.
QString displayName();
// The short version string, such as "1.0.0".
QString versionString();
// The build number, set when the program is configured (DUDERUD_BUILD_NUMBER).
QString buildNumber();
// The copyright line of the about box.
QString copyright();

// The path of the program's resource `name`.`type` (the user guide is
// "Help" of type "TWwrite"): in <prefix>/share/duderud beside the installed
// program's <prefix>/bin, or in <build>/share/duderud when the program runs
// from <build>/src/app. Empty when neither holds it.
QString resourcePath(const QString& name, const QString& type);

// Puts the names above on the running QCoreApplication.
void applyToApplication();

} // namespace AppInfo
