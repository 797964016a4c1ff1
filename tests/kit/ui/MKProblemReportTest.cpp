/*
 * Tests copying and mailing a problem report built from the app's log. The fixture points the XDG
 * state and config directories into a temporary directory and sets PATH to hold only an empty bin
 * directory there. Logging therefore starts from fresh files, and mailto links are caught by a
 * UrlCatcher instead of being opened. With nothing logged, both calls show an alert and return
 * false. Otherwise, copying puts the log file's text on the clipboard. Mailing opens a mailto link
 * to the support address; when the report is too long for it, the body is cut and the whole report
 * is copied.
 */
#include "MKProblemReport.h"

#include "Defaults.h"
#include "DesktopStandIns.h"
#include "alerts/MKAlert.h"
#include "MKLogger.h"
#include "MKMailLink.h"
#include "MKMemory.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

class ProblemReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ScopedEnv members are already built when SetUp runs, so the logger is reset and
        // installed with the environment pointing into m_dir.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/bin")));
        MKLogger::sharedInstance().resetState();
        MKLogger::install();
        MKAlert::resetState();
        // Cleared so that each test can tell whether a report was copied.
        QGuiApplication::clipboard()->clear();
        // From here on, mailto links are appended to m_mail.urls rather than opened.
        m_mail.catchScheme(QStringLiteral("mailto"));
    }
    void TearDown() override {
        m_mail.releaseScheme(QStringLiteral("mailto"));
        MKLogger::sharedInstance().resetState();
        Defaults::resetDomains();
    }

    // Closes the next alert with Return and notes its texts.
    void answerAlert() {
        // The alert is modal and blocks inside its own loop, so the answer is queued with a zero
        // timer that fires in that loop; each call answers one alert.
        QTimer::singleShot(0, [this] {
            auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            m_alertTexts = {alert->messageField()->text(), alert->infoField()->text()};
            // Return takes the alert's default button, which lets the blocked report call return.
            QTest::keyClick(alert, Qt::Key_Return);
        });
    }

    // Must stay declared before the ScopedEnv members, whose initialisers read its path; members
    // are built in declaration order.
    QTemporaryDir m_dir;
    ScopedEnv m_stateEnv{"XDG_STATE_HOME", (m_dir.path() + QStringLiteral("/state")).toUtf8()};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8()};
    ScopedEnv m_pathEnv{"PATH", (m_dir.path() + QStringLiteral("/bin")).toUtf8()};
    UrlCatcher m_mail;
    QStringList m_alertTexts;
};

} // namespace

TEST_F(ProblemReportTest, NothingToReportTellsTheUser) {
    Defaults::resetDomains();
    answerAlert();
    // With neither crash reports nor log entries, the copy fails after telling the user; a second
    // answerAlert is queued before the mail call because each one answers only one alert.
    EXPECT_FALSE(CopyProblemReport());
    EXPECT_EQ(m_alertTexts, (QStringList{"No log information.",
                                         "I could not find any crash reports or log entries for " +
                                             MKLogger::defaultAppName() + "."}));
    answerAlert();
    EXPECT_FALSE(MailProblemReport());
    // The failed mail call opened no link and copied nothing.
    EXPECT_TRUE(m_mail.urls.isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ProblemReportTest, CopyPutsTheWholeReportOnTheClipboard) {
    // The &, %, + and # check that the clipboard gets the log file's text unchanged.
    LogString(QStringLiteral("disk full & 50% + #3"));
    ASSERT_TRUE(CopyProblemReport());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8(ReadFileBytes(MKLogger::logFilePath())));
}

TEST_F(ProblemReportTest, MailOpensALinkToTheSupportAddress) {
    Defaults::resetDomains();
    Defaults::shared().setString(SupportAddressKey(), QStringLiteral("help@example.org"));
    // Non-ASCII and URL-special characters must survive the mailto encoding; the body is read back
    // fully decoded.
    LogString(QStringLiteral("Grüße & 1+1 #2"));
    ASSERT_TRUE(MailProblemReport());
    ASSERT_EQ(m_mail.urls.size(), 1);
    const QUrl url = m_mail.urls.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("help@example.org"));
    const QString body = QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded);
    // The logged line ends the body, after a space and before CRLF.
    EXPECT_TRUE(body.endsWith(QStringLiteral(" Grüße & 1+1 #2\r\n"))) << body.toStdString();
    EXPECT_TRUE(QUrlQuery(url).queryItemValue("subject").startsWith("Logs for "));
    // A report short enough for the mail is not copied.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ProblemReportTest, ReportTooLongForMailIsCutAndCopiedWhole) {
    // 300 lines make the report longer than the mail body may be.
    for (int i = 0; i < 300; ++i)
        LogString("a long report line number %d", i);
    ASSERT_TRUE(MailProblemReport());
    ASSERT_EQ(m_mail.urls.size(), 1);
    const QString whole = QString::fromUtf8(ReadFileBytes(MKLogger::logFilePath()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    const QString body = QUrlQuery(m_mail.urls.front()).queryItemValue("body", QUrl::FullyDecoded);
    // The body is shorter than the whole report and mentions the clipboard, which holds the full
    // text.
    EXPECT_LT(body.size(), whole.size());
    EXPECT_TRUE(body.contains(QStringLiteral("clipboard")));
    // The header and the newest lines, the ones about the problem, are kept.
    EXPECT_TRUE(body.startsWith(QStringLiteral("Problem report: "))) << body.left(80).toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("a long report line number 299\r\n")));
    EXPECT_FALSE(body.contains(QStringLiteral("a long report line number 0\r\n")));
}
