/*
 * Builds each setting key from the reverse-domain prefix, "shared." and a name. It reads the two
 * page addresses from the shared settings and falls back to built-in addresses when the stored one
 * is not permitted.
 */
#include "updates/MKUpdateSettings.h"

#include "AppInfo.h"
#include "Defaults.h"

namespace {

QString sharedKey(const char* name) {
    return AppInfo::reverseDomainPrefix() + QStringLiteral("shared.") + QLatin1String(name);
}

QUrl configuredUrl(const QString& key, const char* fallback) {
    // The stored text is trimmed and parsed strictly. An absent key, or an unparsable or host-less
    // value, fails isPermittedUrl, and the fallback is used.
    const QUrl stored(Defaults::shared().stringForKey(key).trimmed(), QUrl::StrictMode);
    return MKUpdateSettings::isPermittedUrl(stored) ? stored : QUrl(QLatin1String(fallback));
}

} // namespace

namespace MKUpdateSettings {

QString lastUpdateCheckKey() {
    return sharedKey("lastUpdateCheck");
}
QString autoUpdateKey() {
    return sharedKey("autoUpdate");
}
QString autoUpdateMonthlyKey() {
    return sharedKey("autoUpdateMonthly");
}
QString autoNewsCheckKey() {
    return sharedKey("autoNewsCheck");
}
QString lastNewsCheckKey() {
    return sharedKey("lastNewsCheck");
}
QString lastNewsDateKey() {
    return sharedKey("lastNewsDate");
}
QString updatePageUrlKey() {
    return sharedKey("updatePageURL");
}
QString newsPageUrlKey() {
    return sharedKey("newsPageURL");
}

QUrl updatePageUrl() {
    return configuredUrl(updatePageUrlKey(), "https://tesslywren.com/downloads");
}

QUrl newsPageUrl() {
    return configuredUrl(newsPageUrlKey(), "https://tesslywren.com/news");
}

bool isPermittedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

bool isPermittedRedirect(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace MKUpdateSettings
