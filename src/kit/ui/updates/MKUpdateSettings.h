// Where the update and news checks look and what they remember: the keys of
// their settings, the two pages' addresses (kept in the maker's shared
// settings so that every program of the maker finds the same pages), and the
// rule for which addresses may be fetched at all.
#pragma once

#include <QString>
#include <QUrl>

namespace MKUpdateSettings {

// In Defaults::standard(): whole seconds since 1970 of the last successful update check.
QString lastUpdateCheckKey();
// In Defaults::shared(); each absent key reads as NO or 0.
QString autoUpdateKey();
QString autoUpdateMonthlyKey();
QString autoNewsCheckKey();
QString lastNewsCheckKey();
QString lastNewsDateKey();
QString updatePageUrlKey();
QString newsPageUrlKey();

// The downloads page and the news page: the shared setting when it holds a
// permitted address, else the maker's own HTTPS page.
QUrl updatePageUrl();
QUrl newsPageUrl();

// HTTPS with certificate checks; plain HTTP only to 127.0.0.1, the address
// the tests serve their pages from.
bool isPermittedUrl(const QUrl& url);
// A redirect may only lead to HTTPS.
bool isPermittedRedirect(const QUrl& url);

} // namespace MKUpdateSettings
