#include "Workspace.h"
#include "DesktopStandIns.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

TEST(Workspace, ShowItemAsksTheFileManagerToSelectTheFile) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: run the tests through scripts/headless.sh";
    FakeFileManager manager;
    ASSERT_TRUE(manager.serve());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("a b.txt"));
    EXPECT_TRUE(Workspace::showItem(file));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
}

TEST(Workspace, ShowItemRefusesAnEmptyPath) {
    EXPECT_FALSE(Workspace::showItem(QString()));
}
