/*
 * Turns a link's text into a URL and acts on it by scheme. Existing local files go to
 * Workspace::showItem, and http, https and mailto go to OpenLink. Every other case beeps. refuse
 * also logs the link text, while fail only beeps. Both return false, so a caller can end with
 * `return fail()`.
 */
#include "select/FollowHyperLink.h"

#include "MKMemory.h"
#include "MKPaths.h"
#include "MKWebLinks.h"
#include "SystemBeep.h"
#include "Workspace.h"

#include <QFileInfo>

namespace {

constexpr QStringView kHomeLinkPrefix = u"file:~/";

bool refuse(const QString& linkText) {
    SystemBeep();
    LogString(QStringLiteral("Refused link %1").arg(linkText));
    return false;
}

bool fail() {
    SystemBeep();
    return false;
}

} // namespace

QUrl LinkUrl(const QString& linkText) {
    if (linkText.startsWith(kHomeLinkPrefix)) {
        const QString relative =
            QUrl::fromPercentEncoding(linkText.mid(kHomeLinkPrefix.size()).toUtf8());
        // For example, "file:~/Notes%20A.txt" becomes "<home>/Notes A.txt".
        return QUrl::fromLocalFile(HomeFolderPath() + u'/' + relative);
    }
    // StrictMode makes malformed text an invalid URL instead of a repaired one, so
    // FollowHyperLink's validity check rejects it.
    return QUrl(linkText, QUrl::StrictMode);
}

bool FollowHyperLink(const QString& linkText) {
    const QUrl url = LinkUrl(linkText);
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty())
        return fail();
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file") {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !QFileInfo::exists(path))
            return refuse(linkText);
        // When the reveal fails, the link beeps but is not logged, unlike a missing file.
        return Workspace::showItem(path) || fail();
    }
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        OpenLink(url);
        return true;
    }
    return refuse(linkText);
}
