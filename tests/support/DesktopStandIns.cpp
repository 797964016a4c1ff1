#include "DesktopStandIns.h"

#include "TestSupport.h"

#include <QDBusConnection>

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

void UrlCatcher::openUrl(const QUrl& url) {
    urls << url;
}
