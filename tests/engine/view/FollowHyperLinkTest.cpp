/*
 * Checks FollowHyperLink and LinkUrl. The first test sends real links through the session bus to a
 * FakeFileManager, which records the files it was asked to show, and a UrlCatcher, which records
 * the URLs handed over for the caught schemes. Each case also counts system beeps and captures the
 * log. The second test checks how a "file:~/" link is mapped into the home folder.
 */
#include "select/FollowHyperLink.h"

#include "DesktopStandIns.h"
#include "MKPaths.h"
#include "ScopedLog.h"
#include "SystemBeep.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These schemes are caught for the whole test and released at its end. The refused schemes are
// caught too, so a link that was wrongly followed would show up in catcher.urls.
constexpr const char* kCaughtSchemes[] = {"http", "https", "mailto", "file", "smb", "tesslywren"};

} // namespace

TEST(FollowHyperLink, OpensWebAndMailRevealsExistingFilesAndRefusesTheRest) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus neither the file manager nor the URL catching can work, so the test is
    // skipped rather than failed.
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: run the tests through scripts/headless.sh";
    FakeFileManager manager;
    ASSERT_TRUE(manager.serve());
    UrlCatcher catcher;
    for (const char* scheme : kCaughtSchemes)
        catcher.catchScheme(QLatin1String(scheme));

    QTemporaryDir folder;
    // A space and a percent sign in the name check that the fully encoded file link round-trips to
    // the same path.
    const QString file = folder.filePath(QStringLiteral("a b%.txt"));
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    const QString fileLink = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const QString missingLink =
        QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt"))).toString();

    const struct {
        const char* link;
        bool followed;
        const char* opened; // what the desktop was asked to open, or null
        bool revealed;      // the file was shown in its folder
        bool refusedInLog;
    } cases[] = {
        {"https://tesslywren.com/duderud", true, "https://tesslywren.com/duderud", false,
         false},
        {"http://example.org/a?b=c", true, "http://example.org/a?b=c", false, false},
        {"mailto:support@tesslywren.com", true, "mailto:support@tesslywren.com", false,
         false},
        {"FILE", true, nullptr, true, false},
        {"MISSING", false, nullptr, false, true},
        {"smb://server/share/setup.exe", false, nullptr, false, true},
        {"tesslywren:run", false, nullptr, false, true},
        {"ht tp://bad", false, nullptr, false, false},
        {"", false, nullptr, false, false},
    };
    // A followed link gives no beep, and a refused or failed one gives exactly one. An existing
    // file is shown in its folder, not opened. A missing file, smb and an unknown scheme are
    // refused with a log line, while a malformed or empty link fails without one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        QString link = QString::fromUtf8(c.link);
        // FILE and MISSING are placeholders, replaced by the real file links made above.
        if (link == u"FILE")
            link = fileLink;
        else if (link == u"MISSING")
            link = missingLink;
        // The records are cleared and the beep count is read anew for each case, so each
        // expectation sees only that case's effect.
        catcher.urls.clear();
        manager.shown.clear();
        const uint64_t beeps = SystemBeepCount();
        const ScopedLog log;
        EXPECT_EQ(FollowHyperLink(link), c.followed);
        EXPECT_EQ(SystemBeepCount(), beeps + (c.followed ? 0 : 1));
        if (c.opened)
            EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QString::fromUtf8(c.opened))});
        else
            EXPECT_TRUE(catcher.urls.isEmpty());
        EXPECT_EQ(manager.shown,
                  c.revealed ? QStringList{QUrl::fromLocalFile(file).toString()} : QStringList{});
        EXPECT_EQ(log.text().contains("Refused link " + link.toUtf8()), c.refusedInLog)
            << log.text().toStdString();
    }

    for (const char* scheme : kCaughtSchemes)
        catcher.releaseScheme(QLatin1String(scheme));
}

TEST(FollowHyperLink, AHomeLinkIsAPathInsideTheHomeFolder) {
    const struct {
        const char* link;
        QString path;
    } cases[] = {
        {"file:~/Documents/notes.txt", HomeFolderPath() + QStringLiteral("/Documents/notes.txt")},
        {"file:~/My%20Files/100%25 sure.txt",
         HomeFolderPath() + QStringLiteral("/My Files/100% sure.txt")},
        {"file:~/", HomeFolderPath() + u'/'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QUrl url = LinkUrl(QString::fromUtf8(c.link));
        ASSERT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), c.path);
    }
    // A link that is not a home link comes back as the same URL.
    EXPECT_EQ(LinkUrl(QStringLiteral("https://a.example/x")),
              QUrl(QStringLiteral("https://a.example/x")));
}
