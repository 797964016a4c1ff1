#include "Defaults.h"
#include "Fonts.h"
#include "TestSupport.h"
#include "UserFolders.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Defaults, RegisteredDefaultsAnswerUntilAValueIsStored) {
    QTemporaryDir dir;
    Defaults d(dir.filePath("d.ini"));
    d.registerDefaults({{"journal.sortDescending", true}, {"journal.monthWidth", 180}});
    EXPECT_TRUE(d.boolForKey("journal.sortDescending"));
    EXPECT_EQ(d.integerForKey("journal.monthWidth"), 180);
    EXPECT_FALSE(d.hasStoredValue("journal.monthWidth"));
    d.setBool("journal.sortDescending", false);
    EXPECT_FALSE(d.boolForKey("journal.sortDescending"));
    d.removeObject("journal.sortDescending");
    EXPECT_TRUE(d.boolForKey("journal.sortDescending"));
    EXPECT_EQ(d.stringForKey("missing"), QString());
    EXPECT_EQ(d.integerForKey("missing"), 0);
}

TEST(Defaults, ValuesSurviveARestartWithTheirTypes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/d.ini");
    {
        Defaults d(path);
        d.setBool("b", true);
        d.setInteger("i", -123456789012LL);
        d.setDouble("x", 2.5);
        d.setString("s", "Tessly, \"Duderud\" = æøå");
        d.setObject("data", QByteArray("\x00\x01\xff", 3));
        d.setObject("list", QStringList{"a", "b c"});
        ASSERT_TRUE(d.sync());
    }
    Defaults d(path);
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_EQ(d.integerForKey("i"), -123456789012LL);
    EXPECT_DOUBLE_EQ(d.doubleForKey("x"), 2.5);
    EXPECT_EQ(d.stringForKey("s"), QString("Tessly, \"Duderud\" = æøå"));
    EXPECT_EQ(d.dataForKey("data"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.stringListForKey("list"), (QStringList{"a", "b c"}));
}

TEST(Defaults, StandardAndSharedDomainsAreSeparateFilesUnderXdgConfig) {
    QTemporaryDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    Defaults::resetDomains();
    Defaults::standard().setString("k", "own");
    Defaults::shared().setString("k", "shared");
    Defaults::resetDomains();
    EXPECT_EQ(Defaults::standard().stringForKey("k"), "own");
    EXPECT_EQ(Defaults::shared().stringForKey("k"), "shared");
    EXPECT_TRUE(Defaults::standard().filePath().startsWith(dir.path() + "/TesslyWren/"));
    Defaults::resetDomains();
}

TEST(UserFolders, FollowTheXdgVariables) {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/dd-data");
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/dd-config");
    ScopedEnv state("XDG_STATE_HOME", "/tmp/dd-state");
    EXPECT_EQ(UserFolders::applicationSupport(), "/tmp/dd-data");
    EXPECT_EQ(UserFolders::makerSupportFolder(), "/tmp/dd-data/TesslyWren");
    EXPECT_EQ(UserFolders::configuration(), "/tmp/dd-config");
    EXPECT_EQ(UserFolders::logs(), "/tmp/dd-state/TesslyWren/Logs");
}

TEST(UserFolders, FallBackUnderHomeWhenUnsetOrRelative) {
    ScopedEnv home("HOME", "/tmp/dd-home");
    ScopedEnv data("XDG_DATA_HOME", "relative/path");
    ScopedEnv state("XDG_STATE_HOME", "");
    EXPECT_EQ(UserFolders::applicationSupport(), "/tmp/dd-home/.local/share");
    EXPECT_EQ(UserFolders::logs(), "/tmp/dd-home/.local/state/TesslyWren/Logs");
}

TEST(Fonts, PointSizeIsDeviceIndependentPixels) {
    for (double points : {9.0, 12.0, 13.0, 24.0}) {
        QFont f = FontWithPointSize("DejaVu Sans", points);
        EXPECT_EQ(f.pixelSize(), int(points));
        EXPECT_DOUBLE_EQ(FontPointSize(f), points);
    }
    QFont half = FontWithPointSize("DejaVu Sans", 10.5);
    EXPECT_NEAR(FontPointSize(half), 10.5, 1e-9);
}
