/*
 * Checks three parts. Defaults is a settings store whose registered values answer until one is
 * stored, whose typed values survive a reopen, and whose standard and shared domains are files
 * under XDG_CONFIG_HOME. UserFolders builds folders from the XDG variables, falls back under HOME,
 * and reaches a home whose name is not UTF-8 through a /proc/self/fd path. Its readableName and
 * readablePaths turn such names back into text. The font helpers treat a point size as that many
 * pixels.
 */
#include "Defaults.h"
#include "Fonts.h"
#include "TestSupport.h"
#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(Defaults, RegisteredDefaultsAnswerUntilAValueIsStored) {
    QTemporaryDir dir;
    Defaults d(dir.filePath("d.ini"));
    // Registered values answer reads without being stored. A stored value overrides them, and
    // removing it brings the registered value back.
    d.registerDefaults({{"journal.sortDescending", true}, {"journal.monthWidth", 180}});
    EXPECT_TRUE(d.boolForKey("journal.sortDescending"));
    EXPECT_EQ(d.integerForKey("journal.monthWidth"), 180);
    EXPECT_FALSE(d.hasStoredValue("journal.monthWidth"));
    d.setBool("journal.sortDescending", false);
    EXPECT_FALSE(d.boolForKey("journal.sortDescending"));
    d.removeObject("journal.sortDescending");
    EXPECT_TRUE(d.boolForKey("journal.sortDescending"));
    // A key with no stored or registered value reads as an empty string or 0.
    EXPECT_EQ(d.stringForKey("missing"), QString());
    EXPECT_EQ(d.integerForKey("missing"), 0);
}

TEST(Defaults, ValuesSurviveARestartWithTheirTypes) {
    QTemporaryDir dir;
    // The subfolder does not exist yet, and sync succeeding shows it is created.
    const QString path = dir.filePath("sub/d.ini");
    {
        Defaults d(path);
        d.setBool("b", true);
        // The integer is beyond the 32-bit range, the string mixes quotes, a comma, an equals sign
        // and non-ASCII letters, and the data holds a zero byte.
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
    // resetDomains drops the cached domains, so the next standard() or shared() reads
    // XDG_CONFIG_HOME again. The final call keeps later tests off this temporary folder.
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
    // Each folder follows its own variable. The maker folder and Logs add TesslyWren below it.
    EXPECT_EQ(UserFolders::applicationSupport(), "/tmp/dd-data");
    EXPECT_EQ(UserFolders::makerSupportFolder(), "/tmp/dd-data/TesslyWren");
    EXPECT_EQ(UserFolders::configuration(), "/tmp/dd-config");
    EXPECT_EQ(UserFolders::logs(), "/tmp/dd-state/TesslyWren/Logs");
}

// A home whose name is not UTF-8 (made under a Latin-1 locale) is the
// folder its bytes name: what is written under it lands there, and no
// second folder named with U+FFFD appears beside it.
TEST(UserFolders, AHomeNamedInBytesThatAreNotUtf8IsThatFolder) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // The temporary folder's own path is valid text, and only the last part adds a byte that is
    // not UTF-8.
    const QByteArray home = QFile::encodeName(top.path()) + "/h\xe9me";
    ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
    const ScopedEnv homeEnv("HOME", home);
    // An empty XDG_DATA_HOME falls back to .local/share under the home.
    const ScopedEnv data("XDG_DATA_HOME", "");
    const ScopedEnv state("XDG_STATE_HOME", home + "/state");
    const struct {
        QString folder;
        QByteArray bytes;
    } folders[] = {
        {UserFolders::home(), home},
        {UserFolders::makerSupportFolder(), home + "/.local/share/TesslyWren"},
        {UserFolders::logs(), home + "/state/TesslyWren/Logs"},
    };
    // Each folder is written through the QString path the program uses. access on the raw bytes
    // then shows the file landed under the real folder.
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.bytes.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder.folder));
        QFile file(folder.folder + "/written.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("here"), 4);
        file.close();
        EXPECT_EQ(::access((folder.bytes + "/written.txt").constData(), F_OK), 0);
    }
    std::vector<std::string> named;
    // The listing must hold only the one folder, so no lookalike folder was created beside it.
    for (const auto& entry : std::filesystem::directory_iterator(top.path().toStdString()))
        named.push_back(entry.path().filename().string());
    EXPECT_EQ(named, std::vector<std::string>{"h\xe9me"});
    // QTemporaryDir cannot name the folder to remove it.
    std::error_code error;
    // The error_code overload reports failure there instead of throwing.
    std::filesystem::remove_all(home.toStdString(), error);
}

// What a person is told names such a folder by its own path, never by the
// descriptor the program reaches it through: UTF-8 as its characters, each
// other byte as "\xE9".
TEST(UserFolders, MessagesNameAFolderNamedNotInUtf8ByItsOwnPath) {
    // Valid UTF-8, including a four-byte character, stays as it is. Every byte of a cut-off,
    // surrogate or overlong sequence is written as an uppercase \xHH escape.
    const struct {
        QByteArray bytes;
        const char* readable;
    } names[] = {
        {"h\xe9me", "h\\xE9me"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xf0\x9f\x93\x94 notes", "\xf0\x9f\x93\x94 notes"},
        {"cut \xc3", "cut \\xC3"},
        {"\xed\xa0\x80 half", "\\xED\\xA0\\x80 half"},
        {"\xc0\xaf", "\\xC0\\xAF"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.readable);
        EXPECT_EQ(UserFolders::readableName(name.bytes), QString::fromUtf8(name.readable));
    }

    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QByteArray home = QFile::encodeName(top.path()) + "/h\xe9me";
    ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv state("XDG_STATE_HOME", home + "/state");
    const QString logs = UserFolders::logs();
    // For such a home, logs is reached through a descriptor path under /proc/self/fd.
    ASSERT_TRUE(logs.startsWith("/proc/self/fd/")) << logs.toStdString();
    const QString readableHome = top.path() + "/h\\xE9me";
    // Every descriptor path in the message, including the one behind HOME, is replaced by the
    // folder's readable path.
    EXPECT_EQ(UserFolders::readablePaths("Can't write \"" + logs + "/Duderud.log\"; home " +
                                         UserFolders::home() + "."),
              "Can't write \"" + readableHome + "/state/TesslyWren/Logs/Duderud.log\"; home " +
                  readableHome + ".");
    // Another descriptor's number that begins with the same digits is not it.
    const QString other = logs.section(u'/', 0, 4) + "9/x";
    // section keeps "/proc/self/fd/N"; for example, with N = 5 the other path is
    // "/proc/self/fd/59/x", which names a different descriptor and stays unchanged.
    EXPECT_EQ(UserFolders::readablePaths(other), other);
    EXPECT_EQ(UserFolders::readablePaths("/tmp/plain"), "/tmp/plain");
    std::error_code error;
    std::filesystem::remove_all(home.toStdString(), error);
}

TEST(UserFolders, FallBackUnderHomeWhenUnsetOrRelative) {
    ScopedEnv home("HOME", "/tmp/dd-home");
    // A relative XDG_DATA_HOME and an empty XDG_STATE_HOME are ignored in favour of the defaults
    // under HOME.
    ScopedEnv data("XDG_DATA_HOME", "relative/path");
    ScopedEnv state("XDG_STATE_HOME", "");
    EXPECT_EQ(UserFolders::applicationSupport(), "/tmp/dd-home/.local/share");
    EXPECT_EQ(UserFolders::logs(), "/tmp/dd-home/.local/state/TesslyWren/Logs");
}

TEST(Fonts, PointSizeIsDeviceIndependentPixels) {
    for (double points : {9.0, 12.0, 13.0, 24.0}) {
        QFont f = FontWithPointSize("DejaVu Sans", points);
        // Whole point sizes become that pixel size. 10.5 cannot be an int pixel size, yet
        // FontPointSize still gives it back.
        EXPECT_EQ(f.pixelSize(), int(points));
        EXPECT_DOUBLE_EQ(FontPointSize(f), points);
    }
    QFont half = FontWithPointSize("DejaVu Sans", 10.5);
    EXPECT_NEAR(FontPointSize(half), 10.5, 1e-9);
}
