/*
 * Tests path helpers: choosing a free file name in a folder, creating such a file from several
 * threads at once, splitting and rebuilding paths, deciding whether a name stays inside its
 * folder, shortening the home folder to "~", creating per-user folders under the XDG base
 * directories, removing items, and canonical paths of URLs. UniqueNameRequest carries the folder
 * in and the chosen full path out, so tests read fullPath after each call. Taken names are made
 * with touch inside temporary folders.
 */
#include "MKPaths.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

// One byte is enough to make the name taken; a failing ASSERT in this void helper ends only the
// helper, not the calling test.
void touch(const QString& folder, const QString& name) {
    ASSERT_TRUE(WriteFileBytes(folder + QLatin1Char('/') + name, QByteArray("x")));
}

} // namespace

TEST(Paths, UniqueNameCleansTheNameAndSkipsTakenOnes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    touch(folder.path(), QStringLiteral("abc.txt"));
    touch(folder.path(), QStringLiteral("abc-1.txt"));
    touch(folder.path(), QStringLiteral("untitled"));
    const struct {
        QString name;
        QString extension;
        QString expected;
    } cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("txt"), QStringLiteral("abc-2.txt")},
        {QString(), QString(), QStringLiteral("untitled-1")},
        {QStringLiteral("my.notes"), QStringLiteral("txt"), QStringLiteral("mynotes.txt")},
        {QStringLiteral("my.notes"), QString(), QStringLiteral("my.notes")},
        {QStringLiteral("archive.tar"), QStringLiteral("zip"), QStringLiteral("archive.tar.zip")},
        {QStringLiteral("a.b.tar"), QStringLiteral("ZIP"), QStringLiteral("ab.tar.ZIP")},
    };
    // "a/b:c" loses its '/' and ':' to become "abc", whose ".txt" and "-1.txt" are taken, so "-2"
    // is chosen; an empty name becomes "untitled", also taken, giving "untitled-1"; the other
    // cases show how dots in the name are handled with and without an extension, and that the
    // extension keeps its case.
    for (const auto& c : cases) {
        // fullPath starts empty and is filled with the folder, a slash and the chosen name.
        UniqueNameRequest request{folder.path(), QString()};
        EXPECT_EQ(UniqueName(c.name, c.extension, request), c.expected) << c.name.toStdString();
        EXPECT_EQ(request.fullPath, folder.path() + QLatin1Char('/') + c.expected);
    }
}

TEST(Paths, UniqueNameInACrowdedFolderFallsBackToAGuid) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    touch(folder.path(), QStringLiteral("photo.jpg"));
    // With photo.jpg and photo-1 to photo-98 taken, photo-99 is still free.
    for (int index = 1; index <= 98; ++index)
        touch(folder.path(), QStringLiteral("photo-%1.jpg").arg(index));
    UniqueNameRequest request{folder.path(), QString()};
    EXPECT_EQ(UniqueName(QStringLiteral("photo"), QStringLiteral("jpg"), request),
              QStringLiteral("photo-99.jpg"));

    // Once photo-99 is taken too, the name falls back to a 36-character uppercase GUID with the
    // extension; only a name is picked, so nothing exists at fullPath yet.
    touch(folder.path(), QStringLiteral("photo-99.jpg"));
    const QString name = UniqueName(QStringLiteral("photo"), QStringLiteral("jpg"), request);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}\\.jpg$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(request.fullPath));
}

TEST(Paths, CreateUniqueFileNeverHandsOutTheSameNameTwice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    touch(folder.path(), QStringLiteral("log.txt"));
    // Eight threads each create ten "log" files at once, and each file holds its writer's number,
    // so a name handed to two writers would show up as a duplicate path or as another writer's
    // number.
    constexpr int kWriters = 8;
    QStringList paths[kWriters];
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int round = 0; round < 10; ++round) {
                UniqueNameRequest request{folder.path(), QString()};
                std::unique_ptr<QFile> file =
                    CreateUniqueFile(QStringLiteral("log"), QStringLiteral("txt"), request);
                // A failed create is skipped, not retried.
                if (!file)
                    continue;
                file->write(QByteArray::number(writer));
                paths[writer] << request.fullPath;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    QStringList all;
    for (int writer = 0; writer < kWriters; ++writer) {
        for (const QString& path : paths[writer]) {
            EXPECT_EQ(ReadFileBytes(path), QByteArray::number(writer)) << path.toStdString();
            all << path;
        }
    }
    // 80 files: log-1 ... log-99 hold them all, each taken by exactly one writer.
    EXPECT_EQ(all.size(), kWriters * 10);
    all.removeDuplicates();
    EXPECT_EQ(all.size(), kWriters * 10);
    // The log.txt that was already there is left untouched.
    EXPECT_EQ(ReadFileBytes(folder.filePath(QStringLiteral("log.txt"))), QByteArray("x"));
}

TEST(Paths, CreateUniqueFileFailsInAMissingFolder) {
    UniqueNameRequest request{QStringLiteral("/nonexistent-folder/sub"), QString()};
    // Creating a file in a folder that doesn't exist answers null.
    EXPECT_EQ(CreateUniqueFile(QStringLiteral("a"), QStringLiteral("txt"), request), nullptr);
}

TEST(Paths, PathPieces) {
    // Only the last extension is removed, a leading dot does not start an extension, and a dot in
    // a folder name is ignored.
    EXPECT_EQ(fileNameMinusExtension(QStringLiteral("/a/b/report.final.pdf")),
              QStringLiteral("report.final"));
    EXPECT_EQ(fileNameMinusExtension(QStringLiteral("/a/b/.profile")), QStringLiteral(".profile"));
    EXPECT_EQ(fileNameMinusExtension(QStringLiteral("/a.d/readme")), QStringLiteral("readme"));
    EXPECT_EQ(
        stringByAppendingFile(QStringLiteral("/a/"), QStringLiteral("b"), QStringLiteral("xml")),
        QStringLiteral("/a/b.xml"));
    EXPECT_EQ(stringByAppendingFile(QStringLiteral("/a"), QStringLiteral("b"), QString()),
              QStringLiteral("/a/b"));
    // "xml_pp" replaces "xml" whole, and an empty extension on a name without one leaves the path
    // as it was.
    EXPECT_EQ(stringByReplacingExtension(QStringLiteral("/a/b.xml"), QStringLiteral("xml_pp")),
              QStringLiteral("/a/b.xml_pp"));
    EXPECT_EQ(stringByReplacingExtension(QStringLiteral("/a.d/b"), QString()),
              QStringLiteral("/a.d/b"));
    EXPECT_EQ(stringByReplacingFile(QStringLiteral("/a/b.xml"), QStringLiteral("c"),
                                    QStringLiteral("txt")),
              QStringLiteral("/a/c.txt"));
}

TEST(Paths, PlainFileNamesStayInsideTheirFolder) {
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("20230101.jpg"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("..."), true},
        {QStringLiteral("a..b"), true},
        {QStringLiteral("a\\b"), true},
        {QStringLiteral(" "), true},
        {QString(), false},
        {QStringLiteral(""), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("../a.jpg"), false},
        {QStringLiteral("a/b.jpg"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a.jpg/"), false},
        {QString::fromUtf16(u"a\0b", 3), false},
        {QString(QChar(0)), false},
    };
    // Names with dots, backslashes or spaces count as plain unless they are empty, null, "." or
    // "..", or hold a '/' or a NUL character anywhere.
    for (const auto& c : cases)
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

TEST(Paths, HomeFolderIsAbbreviatedOnlyAsAWholeLeadingFolder) {
    const QString home = HomeFolderPath();
    ASSERT_FALSE(home.isEmpty());
    // HomeFolderPath matches the password database entry for the effective user.
    EXPECT_EQ(home, QFile::decodeName(getpwuid(geteuid())->pw_dir));
    EXPECT_EQ(abbreviateHomeFolderPath(home + QStringLiteral("/Notes/a.txt")),
              QStringLiteral("~/Notes/a.txt"));
    // Only home followed by a slash becomes "~": home alone, a sibling that merely starts with the
    // same text, and home appearing later in a path are left as they are.
    EXPECT_EQ(abbreviateHomeFolderPath(home), home);
    EXPECT_EQ(abbreviateHomeFolderPath(home + QStringLiteral("x/a")), home + QStringLiteral("x/a"));
    EXPECT_EQ(abbreviateHomeFolderPath(QStringLiteral("/elsewhere") + home),
              QStringLiteral("/elsewhere") + home);
}

TEST(Paths, UserFoldersAreCreatedOnDemand) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Both XDG variables point into the temporary root, so the user folders are created there.
    const ScopedEnv data("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toUtf8());
    const ScopedEnv state("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toUtf8());
    const std::optional<QString> support = PathForUserFolder(UserFolder::MakerSupport);
    ASSERT_TRUE(support.has_value());
    // The folder is a fixed subfolder of the data home, created by the call if missing.
    EXPECT_EQ(*support, root.path() + QStringLiteral("/data/TesslyWren"));
    EXPECT_TRUE(QFileInfo(*support).isDir());
    const std::optional<QString> logs = PathForUserFolder(UserFolder::Logs);
    ASSERT_TRUE(logs.has_value());
    EXPECT_TRUE(QFileInfo(*logs).isDir());

    // A plain file where the data home should be makes folder creation impossible, so the lookup
    // answers nullopt.
    touch(root.path(), QStringLiteral("blocked"));
    const ScopedEnv blocked("XDG_DATA_HOME", (root.path() + QStringLiteral("/blocked")).toUtf8());
    EXPECT_EQ(PathForUserFolder(UserFolder::ApplicationSupport), std::nullopt);
}

TEST(Paths, RemoveItemRemovesFilesFoldersAndLinksButNotLinkTargets) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    touch(folder + QStringLiteral("/inner"), QStringLiteral("f"));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));

    // Removing the link removes only the link; the folder it points to and the file inside stay.
    EXPECT_TRUE(removeItemAtPath(link));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inner/f")).exists());
    EXPECT_TRUE(removeItemAtPath(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Removing a path that is already gone answers false.
    EXPECT_FALSE(removeItemAtPath(folder));
}

TEST(Paths, CanonicalPathDropsTheTrailingSlashOfFileUrls) {
    // A file URL loses its trailing slash; for another scheme the URL's path comes back as it is.
    EXPECT_EQ(canonicalPath(QUrl::fromLocalFile(QStringLiteral("/home/x/"))),
              QStringLiteral("/home/x"));
    EXPECT_EQ(canonicalPath(QUrl(QStringLiteral("https://example.org/a/"))), QStringLiteral("/a/"));
    EXPECT_TRUE(isCanonicallyEqual(QUrl::fromLocalFile(QStringLiteral("/home/x/")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/x"))));
    // Two empty URLs count as equal, while an empty URL never equals a file URL.
    EXPECT_TRUE(isCanonicallyEqual(QUrl(), QUrl()));
    EXPECT_FALSE(isCanonicallyEqual(QUrl::fromLocalFile(QStringLiteral("/a")), QUrl()));
}
