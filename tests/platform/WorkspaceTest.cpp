#include "Workspace.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file manager on the test session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

} // namespace

TEST(Workspace, ShowItemAsksTheFileManagerToSelectTheFile) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: run the tests through scripts/headless.sh";
    FakeFileManager manager;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(ClaimBusName(bus, QStringLiteral("org.freedesktop.FileManager1")));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("a b.txt"));
    EXPECT_TRUE(Workspace::showItem(file));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});

    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST(Workspace, ShowItemRefusesAnEmptyPath) {
    EXPECT_FALSE(Workspace::showItem(QString()));
}

#include "WorkspaceTest.moc"
