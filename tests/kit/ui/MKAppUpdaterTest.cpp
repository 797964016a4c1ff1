/*
 * Tests for the application and news update checkers, run against a loopback HTTP server that the
 * fixture's update page setting points at. Each test routes paths on that server, builds a
 * checker, and drives its pane window with whileModal: one lambda clicks buttons and pumps events
 * with ProcessEventsUntil, and the other opens the dialog. The tests then check the server's
 * request log, the files in the downloads folder, the log text and the stored settings. One test
 * runs MKAppUpdaterThread on its own to see which addresses and page sizes it refuses.
 */
#include "updates/MKAppUpdater.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "updates/MKAppUpdaterThread.h"
#include "updates/MKNewsUpdater.h"
#include "updates/MKUpdateSettings.h"
#include "UpdateTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QStackedWidget>
#include <QTcpServer>
#include <QSignalSpy>

#include <memory>

namespace {

// A listing with an old link, a newer link written with an upper-case tag and a capitalised name,
// and another program's link; the tests expect 2.2 to be offered and fetch page +
// "/Duderud_220.zip".
const QByteArray kPage = "<html><body>\n"
                         "<a href=\"duderud_099.zip\">old</a>\n"
                         "<A HREF=\"Duderud_220.zip\">new</A>\n"
                         "<a href=\"otherapp_990.zip\">other</a>\n"
                         "</body></html>\n";
// A single link, used where the tests expect the check to find nothing newer.
const QByteArray kCurrentPage = "<a href=\"duderud_100.zip\">this version</a>\n";

// After the base setup, every test starts with the update page at the loopback "/dl"; a test that
// needs another path calls usePage before it builds an updater.
class AppUpdaterTest : public UpdateTestBase {
protected:
    void SetUp() override {
        UpdateTestBase::SetUp();
        usePage(QStringLiteral("/dl"));
    }
    // Stores the full loopback URL, with host and port, under the update page key in the shared
    // defaults.
    void usePage(const QString& path) {
        Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(),
                                     m_server.url(path).toString());
    }
    // Only files are listed, sorted by name, so comparing with a fixed QStringList does not depend
    // on directory order.
    QStringList downloadedFiles() const {
        return QDir(downloads()).entryList(QDir::Files, QDir::Name);
    }
};

// The bytes of an update file: large enough to arrive in several parts.
QByteArray updateFile() {
    // Appends decimal counters until there are at least 3 MiB, then trims to exactly 3 * 1024 *
    // 1024 = 3145728 bytes, the size the download test expects to see as "3.00 MB".
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += QByteArray::number(i) + '\n';
    return bytes.left(3 * 1024 * 1024);
}

} // namespace

// Auto-checking is off at first: no timer and no request. Switched on, it makes exactly one
// request. A last check stamped "now" then stops a new updater from asking again.
TEST_F(AppUpdaterTest, NothingIsFetchedUntilTheUserSwitchesItOn) {
    m_server.route(QStringLiteral("/dl"), LoopbackResponse(200, kCurrentPage));
    Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                 m_server.url(QStringLiteral("/news")).toString());
    {
        MKAppUpdater updater;
        MKNewsUpdater news;
        updater.startAutoCheck();
        news.startAutoCheck();
        // The predicate never holds, so this just pumps events for the whole 5000 ms to give any
        // stray request time to arrive.
        ProcessEventsUntil([] { return false; }, 5000);
        EXPECT_EQ(m_server.requestCount(), 0);
        EXPECT_EQ(updater.autoCheckTimer(), nullptr);
        EXPECT_FALSE(updater.isWorking() || news.isWorking());
    }

    Defaults::shared().setBool(MKUpdateSettings::autoUpdateKey(), true);
    {
        MKAppUpdater updater;
        updater.startAutoCheck();
        EXPECT_NE(updater.autoCheckTimer(), nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !updater.isWorking(); }, 10000));
        // A further half second after the check ends, so a late second request would still show up
        // in requests().
        ProcessEventsUntil([] { return false; }, 500);
        EXPECT_EQ(m_server.requests(), QStringList{"/dl"});
        // Nothing newer: no window, but the check is remembered.
        EXPECT_FALSE(updater.window()->isVisible());
        EXPECT_TRUE(updater.lastCheckDate().isValid());
    }

    // The last check time lives in the standard defaults, not the shared ones, as seconds since
    // the epoch written as text.
    Defaults::standard().setString(MKUpdateSettings::lastUpdateCheckKey(),
                                   QString::number(QDateTime::currentSecsSinceEpoch()));
    {
        MKAppUpdater updater;
        updater.startAutoCheck();
        ProcessEventsUntil([] { return false; }, 1000);
        EXPECT_EQ(m_server.requestCount(), 1);
    }
}

// The same steps run for both checkers through the MKPageChecker base. The dynamic_cast result
// separates the application updater, which also has the monthly combo box, from the news checker.
TEST_F(AppUpdaterTest, TheDialogStoresTheAutomaticCheckAndStartsItsTimer) {
    m_server.route(QStringLiteral("/dl"), LoopbackResponse(200, kCurrentPage));
    // A 404 for the news page makes the news check end at once, instead of waiting for a timeout.
    m_server.route(QStringLiteral("/news"), LoopbackResponse(404, QByteArray()));
    Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                 m_server.url(QStringLiteral("/news")).toString());
    const struct {
        const char* name;
        std::function<std::unique_ptr<MKPageChecker>()> make;
        QString key;
    } cases[] = {
        {"update", [] { return std::make_unique<MKAppUpdater>(); },
         MKUpdateSettings::autoUpdateKey()},
        {"news", [] { return std::make_unique<MKNewsUpdater>(); },
         MKUpdateSettings::autoNewsCheckKey()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MKPageChecker> checker = c.make();
        auto* updater = dynamic_cast<MKAppUpdater*>(checker.get());
        MKPaneWindow* window = checker->window();
        // Ticks the auto-check box and, for the updater, picks combo index 1. The test then
        // expects the monthly key to be set, and both choices to be stored even though the dialog
        // is left with Cancel.
        whileModal(
            window,
            [&] {
                QTest::mouseClick(window->findChild<QCheckBox*>(), Qt::LeftButton);
                if (updater)
                    window->findChild<QComboBox*>()->setCurrentIndex(1);
                click(window->currentPane(), "Cancel");
            },
            [&] {
                if (updater)
                    updater->displayUpdateDialog();
                else
                    static_cast<MKNewsUpdater*>(checker.get())->displayUpdateDialog();
            });
        EXPECT_TRUE(checker->autoCheck());
        EXPECT_TRUE(Defaults::shared().boolForKey(c.key));
        EXPECT_NE(checker->autoCheckTimer(), nullptr);
        if (updater) {
            EXPECT_TRUE(Defaults::shared().boolForKey(MKUpdateSettings::autoUpdateMonthlyKey()));
        }
        // Waits for any check the new timer set off, so the checker is not destroyed while it is
        // still working.
        ProcessEventsUntil([&] { return !checker->isWorking(); }, 10000);
        checker.reset();
        // The next run reads the choice and runs the timer from the start.
        checker = c.make();
        EXPECT_TRUE(checker->autoCheck());
        checker->startAutoCheck();
        EXPECT_NE(checker->autoCheckTimer(), nullptr);
        ProcessEventsUntil([&] { return !checker->isWorking(); }, 10000);
        checker->setAutoCheck(false);
        checker->startAutoCheck();
        EXPECT_EQ(checker->autoCheckTimer(), nullptr);
    }
}

// Three ways of serving the same file: with a length, without one (only the received amount is
// shown), and with a Content-Disposition name that must be ignored.
TEST_F(AppUpdaterTest, ManualCheckOffersTheNewVersionAndDownloadsItBesideAnOldFile) {
    const QByteArray file = updateFile();
    const struct {
        const char* page;
        LoopbackResponse response;
        const char* amount;
    } cases[] = {
        {"/dl", LoopbackResponse(200, file), "3.00 MB of 3.00 MB"},
        {"/nolength", LoopbackResponse(200, file).withoutLength(), "3.00 MB"},
        {"/named",
         LoopbackResponse(200, file).withHeader("Content-Disposition",
                                                "attachment; filename=\"evil.sh\""),
         "3.00 MB of 3.00 MB"},
    };
    ASSERT_TRUE(m_busServed) << "run the tests through scripts/headless.sh";
    // A file already named Duderud_220.zip, whose content must survive every case, forces each
    // download to a numbered name.
    ASSERT_TRUE(QDir().mkpath(downloads()));
    ASSERT_TRUE(WriteFileBytes(downloads() + "/Duderud_220.zip", "keep me"));
    // Counts the files expected in the folder, starting with the kept one.
    int expectedFiles = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QString page = QString::fromLatin1(c.page);
        usePage(page);
        m_server.route(page, LoopbackResponse(200, kPage));
        m_server.route(page + "/Duderud_220.zip", c.response);
        // Cleared so that each case sees only the file manager reveal of its own download.
        m_fileManager.shown.clear();
        MKAppUpdater updater;
        QString offered;
        QString amount;
        whileModal(
            updater.window(),
            [&] {
                ASSERT_EQ(updater.currentPane(), MKAppUpdater::Pane::Main);
                click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
                ASSERT_TRUE(ProcessEventsUntil(
                    [&] { return updater.currentPane() == MKAppUpdater::Pane::Available; }, 10000));
                offered = updater.availableText();
                click(updater.paneView(MKAppUpdater::Pane::Available), "Download");
                ASSERT_TRUE(ProcessEventsUntil(
                    [&] { return updater.currentPane() == MKAppUpdater::Pane::Downloaded; },
                    20000));
                amount = updater.downloadAmountText();
                click(updater.paneView(MKAppUpdater::Pane::Downloaded), "OK");
            },
            [&] { updater.displayUpdateDialog(); });
        EXPECT_TRUE(offered.contains(AppInfo::displayName() + " 2.2 is available"))
            << offered.toStdString();
        EXPECT_EQ(amount, QString::fromLatin1(c.amount));
        ++expectedFiles;
        // Case 1 expects 2 files and saves to "-1", case 2 to "-2", case 3 to "-3": each run picks
        // the next free number.
        const QString saved =
            downloads() + QStringLiteral("/Duderud_220-%1.zip").arg(expectedFiles - 1);
        EXPECT_EQ(ReadFileBytes(saved), file);
        EXPECT_EQ(updater.updatePath(), saved);
        EXPECT_EQ(m_fileManager.shown, QStringList{QUrl::fromLocalFile(saved).toString()});
        EXPECT_EQ(ReadFileBytes(downloads() + "/Duderud_220.zip"), "keep me");
        EXPECT_EQ(downloadedFiles().size(), expectedFiles)
            << downloadedFiles().join(' ').toStdString();
        EXPECT_FALSE(updater.window()->isVisible());
        EXPECT_TRUE(updater.lastCheckDate().isValid());
    }
    EXPECT_FALSE(downloadedFiles().join(' ').contains(".part"));
    EXPECT_FALSE(downloadedFiles().contains("evil.sh"));
    EXPECT_TRUE(m_opened.urls.isEmpty()) << "the download was opened";
}

// Nothing is routed at "/missing", so the check fails. A failed check is logged with its URL and
// is not stored as the last check date.
TEST_F(AppUpdaterTest, MissingPageShowsTheFailurePaneAndLogsIt) {
    usePage(QStringLiteral("/missing"));
    MKAppUpdater updater;
    MKAppUpdater::Pane pane = MKAppUpdater::Pane::Main;
    whileModal(
        updater.window(),
        [&] {
            click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
            ProcessEventsUntil([&] { return !updater.isWorking(); }, 10000);
            pane = updater.currentPane();
        },
        [&] { updater.displayUpdateDialog(); });
    EXPECT_EQ(pane, MKAppUpdater::Pane::CheckFail);
    const QByteArray expected =
        "Download " + m_server.url(QStringLiteral("/missing")).toEncoded() + " failed: ";
    EXPECT_TRUE(log().contains(expected)) << log().toStdString();
    EXPECT_FALSE(updater.lastCheckDate().isValid());
}

// A check that never reaches the server says that it could not be reached,
// and names it; one the server answered with a failure says only that the
// check failed.
TEST_F(AppUpdaterTest, AServerThatCannotBeReachedIsSaidToBeOutOfReach) {
    // A port on which nothing listens: one just given up.
    QTcpServer closed;
    // Listening on port 0 gets a free local port. Closing it at once leaves a port with nothing
    // listening on it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 freePort = closed.serverPort();
    closed.close();
    const struct {
        const char* name;
        QUrl page;
        bool unreachable;
    } cases[] = {
        {"no such host", QUrl(QStringLiteral("https://nowhere.invalid/dl")), true},
        {"nothing listening", QUrl(QStringLiteral("http://127.0.0.1:%1/dl").arg(freePort)), true},
        {"a missing page", m_server.url(QStringLiteral("/missing")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(), c.page.toString());
        MKAppUpdater updater;
        MKAppUpdater::Pane pane = MKAppUpdater::Pane::Main;
        QString said;
        whileModal(
            updater.window(),
            [&] {
                click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
                ProcessEventsUntil([&] { return !updater.isWorking(); }, 20000);
                pane = updater.currentPane();
                said =
                    updater.paneView(MKAppUpdater::Pane::CheckFail)->findChild<QLabel*>()->text();
            },
            [&] { updater.displayUpdateDialog(); });
        EXPECT_EQ(pane, MKAppUpdater::Pane::CheckFail);
        EXPECT_TRUE(said.startsWith("The check for a newer version of " + AppInfo::displayName() +
                                    " failed"))
            << said.toStdString();
        // Only the unreachable cases name the host. Only the answered failure tells the user to
        // try again later.
        EXPECT_EQ(said.contains("the server " + c.page.host() + " could not be reached"),
                  c.unreachable)
            << said.toStdString();
        EXPECT_EQ(said.contains("try again later"), !c.unreachable) << said.toStdString();
        EXPECT_TRUE(log().contains("Download " + c.page.toEncoded() + " failed: "))
            << log().toStdString();
    }
}

// Each pane's buttons and check box have underlined letters of their own,
// Alt with one presses it, and a Help button, once given, stands in every
// pane and never is the default button.
TEST_F(AppUpdaterTest, EveryPaneHasItsLettersAndAHelpButton) {
    // The check sent by Alt+N stays in the Checking pane until Alt+C ends it, because the "/dl"
    // route is silent.
    m_server.route(QStringLiteral("/dl"), LoopbackResponse().silently());
    MKAppUpdater updater;
    MKNewsUpdater news;
    for (MKPaneWindow* window : {updater.window(), news.window()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // Called twice on purpose: the count below still expects exactly one "&Help" button per
        // pane.
        window->addHelpButton(38);
        window->addHelpButton(38);
        // The direct children of the stacked widget are the panes; the updater and the news
        // checker each have at least five.
        const QList<QWidget*> panes = window->findChild<QStackedWidget*>()->findChildren<QWidget*>(
            Qt::FindDirectChildrenOnly);
        ASSERT_GE(panes.size(), 5);
        for (QWidget* pane : panes) {
            QPushButton* help = window->helpButton(pane);
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->text(), "&Help");
            EXPECT_EQ(help->property("helpTopic").toInt(), 38);
            int helpButtons = 0;
            QStringList letters;
            for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
                helpButtons += button->text() == "&Help";
                // mnemonic gives the Alt shortcut for the '&' letter, or an empty sequence if
                // there is none. Each button needs one, and no two buttons in a pane may share it.
                const QKeySequence key = QKeySequence::mnemonic(button->text());
                EXPECT_FALSE(key.isEmpty()) << button->text().toStdString();
                EXPECT_FALSE(letters.contains(key.toString())) << button->text().toStdString();
                letters << key.toString();
            }
            EXPECT_EQ(helpButtons, 1);
            // The Help button must not be the default even after its pane has become the current
            // one.
            window->setPane(pane);
            EXPECT_FALSE(help->isDefault());
        }
    }
    // Alt+N is Check Now.
    whileModal(
        updater.window(),
        [&] {
            updater.window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(updater.window()));
            // Alt+N presses Check Now, and Alt+C then presses Cancel in the Checking pane, which
            // closes the window.
            QTest::keyClick(updater.window(), Qt::Key_N, Qt::AltModifier);
            EXPECT_TRUE(ProcessEventsUntil(
                [&] { return updater.currentPane() == MKAppUpdater::Pane::Checking; }, 5000));
            QTest::keyClick(updater.window(), Qt::Key_C, Qt::AltModifier);
            ProcessEventsUntil([&] { return !updater.window()->isVisible(); }, 5000);
        },
        [&] { updater.displayUpdateDialog(); });
    EXPECT_FALSE(updater.isWorking());
}

// The silent route takes the request but never answers. Cancelling must stop the work and log no
// "Download ... failed" line.
TEST_F(AppUpdaterTest, CancelDuringASilentCheckEndsQuietly) {
    m_server.route(QStringLiteral("/dl"), LoopbackResponse().silently());
    MKAppUpdater updater;
    whileModal(
        updater.window(),
        [&] {
            click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
            // Cancels only after the server has the request, so the fetch is already under way.
            ASSERT_TRUE(ProcessEventsUntil([&] { return m_server.requestCount() == 1; }, 10000));
            click(updater.paneView(MKAppUpdater::Pane::Checking), "Cancel");
        },
        [&] { updater.displayUpdateDialog(); });
    EXPECT_FALSE(updater.isWorking());
    // Waits 1.5 s so that a failure reported late, or a window shown again, would be caught.
    ProcessEventsUntil([] { return false; }, 1500);
    EXPECT_FALSE(updater.window()->isVisible());
    EXPECT_FALSE(log().contains("Download")) << log().toStdString();
}

TEST_F(AppUpdaterTest, CancelledDownloadLeavesNoPartialFile) {
    m_server.route(QStringLiteral("/dl"), LoopbackResponse(200, kPage));
    // The server stops sending after 100000 bytes, so the download stays in the Download pane
    // until it is cancelled.
    m_server.route(QStringLiteral("/dl/Duderud_220.zip"),
                   LoopbackResponse(200, updateFile()).stallingAfter(100000));
    MKAppUpdater updater;
    QStringList whileRunning;
    whileModal(
        updater.window(),
        [&] {
            click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return updater.currentPane() == MKAppUpdater::Pane::Available; }, 10000));
            click(updater.paneView(MKAppUpdater::Pane::Available), "Download");
            // A non-empty amount text means bytes have arrived, so the partial file exists by now.
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return !updater.downloadAmountText().isEmpty(); }, 10000));
            whileRunning = downloadedFiles();
            click(updater.paneView(MKAppUpdater::Pane::Download), "Cancel");
        },
        [&] { updater.displayUpdateDialog(); });
    // While it runs, the file is written under its final name plus ".part", without a number
    // because no file of that name exists yet.
    EXPECT_EQ(whileRunning, QStringList{"Duderud_220.zip.part"});
    // After Cancel the partial file must be removed within 5 s, and the cancel is not logged as a
    // failed download.
    EXPECT_TRUE(ProcessEventsUntil([&] { return downloadedFiles().isEmpty(); }, 5000))
        << downloadedFiles().join(' ').toStdString();
    EXPECT_FALSE(log().contains("Download")) << log().toStdString();
}

TEST_F(AppUpdaterTest, InsecureAddressesAndOversizedPagesAreRefused) {
    m_server.route(QStringLiteral("/dl"), LoopbackResponse(200, kPage));
    m_server.route(QStringLiteral("/redirect"),
                   LoopbackResponse(302).withHeader(
                       "Location", m_server.url(QStringLiteral("/dl")).toEncoded()));
    m_server.route(QStringLiteral("/big"), LoopbackResponse(200, QByteArray(2 * 1024 * 1024, 'x')));
    // The same server and path under the host name "localhost" instead of 127.0.0.1. This case is
    // refused as insecure, while the tests above fetch over plain HTTP from 127.0.0.1.
    QUrl otherHost = m_server.url(QStringLiteral("/dl"));
    otherHost.setHost(QStringLiteral("localhost"));
    const struct {
        QUrl url;
        const char* logged;
    } cases[] = {
        {otherHost, "Only secure (HTTPS) addresses are fetched."},
        {m_server.url(QStringLiteral("/redirect")), "Refused a redirect to http://127.0.0.1"},
        {m_server.url(QStringLiteral("/big")), "The page is larger than 1048576 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        // Runs the fetch thread directly, with the updater's page timeout, to look at its single
        // fetched signal.
        MKAppUpdaterThread thread(c.url, MKAppUpdater::kPageTimeoutMs);
        QSignalSpy spy(&thread, &MKAppUpdaterThread::fetched);
        thread.start();
        // A refusal may be sent before a wait for the signal could start: wait for the end.
        ASSERT_TRUE(ProcessEventsUntil([&] { return thread.isFinished(); }, 10000));
        ASSERT_EQ(spy.size(), 1);
        // Every refusal comes as one failed result with an empty page, and its reason is written
        // to the log.
        EXPECT_FALSE(spy.front().front().value<MKFetchResult>().success);
        EXPECT_TRUE(spy.front().front().value<MKFetchResult>().page.isEmpty());
        EXPECT_TRUE(log().contains(c.logged)) << log().toStdString();
    }
    // No case reached "/dl": not the localhost one, and not the redirect, which is refused before
    // it is followed.
    EXPECT_FALSE(m_server.requests().contains("/dl"));
    EXPECT_FALSE(MKUpdateSettings::isPermittedUrl(QUrl("http://example.org/dl")));
    EXPECT_TRUE(MKUpdateSettings::isPermittedUrl(QUrl("https://example.org/dl")));
    // A stored plain-HTTP page on another host falls back to the maker's secure page.
    Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(), "http://example.org/dl");
    EXPECT_EQ(MKUpdateSettings::updatePageUrl().scheme(), QStringLiteral("https"));
}

TEST_F(AppUpdaterTest, CheckIsDueAWeekOrAMonthAfterTheLastAtMidnight) {
    // Last check at 15:30 on 31 January 2024. Checks fall due at midnight, not 15:30.
    const QDateTime last(QDate(2024, 1, 31), QTime(15, 30));
    Defaults::standard().setString(MKUpdateSettings::lastUpdateCheckKey(),
                                   QString::number(last.toSecsSinceEpoch()));
    const struct {
        bool monthly;
        QDateTime now;
        bool due;
    } cases[] = {
        {false, QDateTime(QDate(2024, 2, 6), QTime(23, 59, 59)), false},
        {false, QDateTime(QDate(2024, 2, 7), QTime(0, 0)), true},
        {true, QDateTime(QDate(2024, 2, 7), QTime(0, 0)), false},
        {true, QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59)), false},
        {true, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), true},
    };
    MKAppUpdater updater;
    // The stored whole seconds read back equal to `last`, which has no milliseconds.
    ASSERT_EQ(updater.lastCheckDate(), last);
    for (const auto& c : cases) {
        updater.setCheckMonthly(c.monthly);
        // The clock captures c by reference. It stays valid because isCheckDue is called before
        // the loop moves on.
        updater.setClock([&] { return c.now; });
        EXPECT_EQ(updater.isCheckDue(), c.due) << c.now.toString().toStdString() << c.monthly;
    }
    EXPECT_EQ(MKAppUpdater::nextCheckDay(last, true), QDate(2024, 2, 29));
    // With no stored last check, a new updater reports a check as due at once.
    Defaults::standard().removeObject(MKUpdateSettings::lastUpdateCheckKey());
    EXPECT_TRUE(MKAppUpdater().isCheckDue());
}
