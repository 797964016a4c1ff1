/*
 * Checks Workspace's two ways of handing things to the desktop: showItem asks a file manager on
 * the session bus to select a file, and openUrl runs the xdg-open found on PATH and reports
 * through a callback whether it ended with status 0, unless a handler catches the link's scheme
 * first. Each openUrl case points PATH at a temporary folder so the only opener found is a shell
 * script written for that case, which records the address it got.
 */
#include "Workspace.h"
#include "DesktopStandIns.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

TEST(Workspace, ShowItemAsksTheFileManagerToSelectTheFile) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nothing to call, so the test is skipped rather than failed.
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: run the tests through scripts/headless.sh";
    FakeFileManager manager;
    ASSERT_TRUE(manager.serve());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The name holds a space and the file is never created; the file manager must get the
    // percent-encoded file URL.
    const QString file = folder.filePath(QStringLiteral("a b.txt"));
    EXPECT_TRUE(Workspace::showItem(file));
    // Exactly one URL must have been sent.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
}

TEST(Workspace, ShowItemRefusesAnEmptyPath) {
    EXPECT_FALSE(Workspace::showItem(QString()));
}

// A link goes to xdg-open, and the outcome is the opener's: opened only when
// it ends with status 0. Failing to find a program (status 3, as xdg-open
// does without a browser), being killed, a missing opener and an invalid
// address all fail.
TEST(Workspace, OpenUrlTellsWhetherTheOpenerSucceeded) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString asked = folder.filePath(QStringLiteral("asked"));
    const QString opener = folder.filePath(QStringLiteral("xdg-open"));
    // PATH holds only the temporary folder, so any opener found is the script written below.
    const ScopedEnv path("PATH", folder.path().toUtf8());
    // A space and an encoded query check that the opener receives the address in encoded form.
    const QUrl page(QStringLiteral("https://example.org/a b?c=d&e=%C3%A9"));
    const struct {
        const char* what;
        const char* ending; // the opener's last line; null for no opener
        QUrl url;
        bool opened;
    } cases[] = {
        {"status 0", "exit 0", page, true},
        {"status 3", "exit 3", page, false},
        {"killed", "kill -9 $$", page, false},
        {"no opener", nullptr, page, false},
        {"invalid address", "exit 0", QUrl(QStringLiteral("http://[bad")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files from the previous case are removed, so "no opener" really finds none and the
        // record is fresh.
        QFile::remove(asked);
        QFile::remove(opener);
        if (c.ending) {
            // The script writes its first argument to the record file, then ends with the case's
            // last line.
            ASSERT_TRUE(WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" +
                                                   asked.toUtf8() + "'\n" + c.ending + "\n"));
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        std::optional<bool> outcome;
        Workspace::openUrl(c.url, [&outcome](bool opened) { outcome = opened; });
        // The outcome arrives through the callback once the opener ends, so events are processed
        // until it is set.
        ASSERT_TRUE(ProcessEventsUntil([&outcome] { return outcome.has_value(); }, 20000));
        EXPECT_EQ(*outcome, c.opened);
        // The record is checked only where a script exists and the address is valid.
        if (c.ending && c.url.isValid()) {
            EXPECT_EQ(ReadFileBytes(asked), page.toEncoded() + "\n");
        }
    }
}

// A handler set for a scheme takes its links instead of the opener.
TEST(Workspace, AUrlHandlerTakesTheLinksOfItsScheme) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // PATH points at an empty folder, so a link not taken by a handler finds no opener.
    const ScopedEnv path("PATH", folder.path().toUtf8());
    UrlCatcher catcher;
    catcher.catchScheme(QStringLiteral("mailto"));
    std::optional<bool> outcome;
    Workspace::openUrl(QUrl(QStringLiteral("mailto:a@example.org")),
                       [&outcome](bool opened) { outcome = opened; });
    // The outcome is checked right after the call with no events processed, so the handler's
    // success is reported during the call.
    EXPECT_EQ(outcome, std::optional<bool>(true));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:a@example.org"))});
    catcher.releaseScheme(QStringLiteral("mailto"));
    Workspace::openUrl(QUrl(QStringLiteral("mailto:a@example.org")),
                       [&outcome](bool opened) { outcome = opened; });
    // After the release the same link goes to the missing opener and fails, again during the call,
    // and the handler gets nothing more.
    EXPECT_EQ(outcome, std::optional<bool>(false));
    EXPECT_EQ(catcher.urls.size(), 1);
}
