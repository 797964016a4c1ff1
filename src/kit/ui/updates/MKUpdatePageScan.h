// Reading the maker's downloads page: the links whose file names carry a
// version of this program, the newest of them, and whether it is newer than
// the running version.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

struct UpdateVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    // major × 1000000 + minor × 10000 + patch: versions compare by this value.
    int64_t value() const { return int64_t(major) * 1000000 + int64_t(minor) * 10000 + patch; }
    // "2.1.5", or "2.2" when the patch is 0.
    QString text() const;
};

struct UpdatePageScan {
    bool success = false;  // the page held at least one link to this program
    UpdateVersion version; // the newest link's version
    QString link;          // that link: a bare file name such as "duderud_220.zip"
    QUrl updateUrl;        // the page's address, "/" and the link; empty unless newer
};

// The name the links start with: the part of `displayName` after "Tessly ",
// lower-cased, up to its first blank ("Tessly Duderud" → "duderud"); empty
// when there is no "Tessly ".
QString UpdateLinkName(const QString& displayName);

// The running version "major.minor.patch" (fewer parts count as 0; a patch
// that does not begin with a digit counts as 0); nothing for more than three parts.
std::optional<UpdateVersion> ParseRunningVersion(const QString& version);

// The version a link names: "<name>_<digits>" and one of ".deb",
// ".AppImage", ".tar.gz", ".tar.xz" or ".zip", 3 to 9 digits
// (the first is the major, the second the minor, the rest the patch), a bare
// file name with no "/", "\", "?", "#" or "%". Nothing for any other link.
std::optional<UpdateVersion> LinkVersion(const QString& link, const QString& name);

// Scans every `<a href="...">` of the UTF-8 `page`; the first valid link is
// taken, a later one only when its version is greater.
UpdatePageScan checkForNewVersion(const QByteArray& page, const QString& displayName,
                                  const QString& runningVersion, const QUrl& pageUrl);
