/*
 * Test doubles for desktop services. FakeFileManager exports its slots at the file manager's D-Bus
 * path and name and records what ShowItems receives. UrlCatcher handles chosen URL schemes for
 * both Workspace and QDesktopServices and records the URLs it gets.
 */
#include "DesktopStandIns.h"

#include "TestSupport.h"

#include "Workspace.h"

#include <QDBusConnection>
#include <QDesktopServices>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kName = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

FakeFileManager::~FakeFileManager() {
    if (!m_served)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kName);
    bus.unregisterObject(kPath);
}

bool FakeFileManager::serve() {
    if (m_served)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name is claimed and unregistered if the claim fails, so
    // a failed serve leaves nothing to undo.
    if (!bus.isConnected() || !bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    if (!ClaimBusName(bus, kName)) {
        bus.unregisterObject(kPath);
        return false;
    }
    m_served = true;
    return true;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    shown << uris;
}

UrlCatcher::~UrlCatcher() {
    // Iterates over a copy because releaseScheme removes each scheme from m_schemes.
    for (const QString& scheme : QStringList(m_schemes))
        releaseScheme(scheme);
}

void UrlCatcher::catchScheme(const QString& scheme) {
    Workspace::setUrlHandler(scheme, this, "openUrl");
    QDesktopServices::setUrlHandler(scheme, this, "openUrl");
    if (!m_schemes.contains(scheme))
        m_schemes << scheme;
}

void UrlCatcher::releaseScheme(const QString& scheme) {
    // A scheme that was never caught returns here, leaving any handler set elsewhere in place.
    if (!m_schemes.removeOne(scheme))
        return;
    Workspace::unsetUrlHandler(scheme);
    QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::openUrl(const QUrl& url) {
    urls << url;
}
