/*
 * Exercises the shared action handler through its commands: which ones validate, window cycling
 * forwards and backwards, the single About window, and mail and web links with their failure
 * alerts. The fixture gives each test its own settings folder, state folder and PATH, and resets
 * popovers, alerts and the logger. Links with the mailto, https and file schemes are caught, so
 * their URLs collect in m_links.urls. Releasing a scheme sends its links to the desktop, where
 * they fail because PATH holds only an empty folder. The alert that follows is answered either by
 * answerAlert's zero timer or by a polling timer.
 */
#include "MKActionHandler.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "DesktopStandIns.h"
#include "MKAboutController.h"
#include "alerts/MKAlert.h"
#include "MKLogger.h"
#include "MKMailLink.h"
#include "MKMemory.h"
#include "alerts/MKPopoverBaseVC.h"
#include "tabs/MKWindowTabManager.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ActionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // This folder becomes the entire PATH below, so it starts empty and no mail program or
        // opener can be found unless a test writes one into it.
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/bin")));
        // Popovers, alerts and the logger are process-wide, so each test starts with no popover,
        // fresh alert state and an empty log, with the logger installed again.
        ResetPopovers();
        MKAlert::resetState();
        MKLogger::sharedInstance().resetState();
        MKLogger::install();
        // Until a test releases a scheme, links of these schemes are recorded in m_links.urls
        // instead of reaching the desktop.
        for (const char* scheme : {"mailto", "https", "file"})
            m_links.catchScheme(QLatin1String(scheme));
    }
    void TearDown() override {
        for (const char* scheme : {"mailto", "https", "file"})
            m_links.releaseScheme(QLatin1String(scheme));
        // The About window is a single shared window that would outlive the test; deleting it lets
        // the next test create a fresh one.
        if (MKAboutController* about = MKAboutController::aboutWindow())
            delete about;
        MKLogger::sharedInstance().resetState();
        ResetPopovers();
    }

    // Closes the next alert with Return and notes its texts.
    void answerAlert() {
        // The zero timer fires inside the alert's modal loop, so this must be called before the
        // command that raises the alert. It records the message and info texts as a two-item list,
        // then presses Return.
        QTimer::singleShot(0, [this] {
            auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            m_alertTexts = {alert->messageField()->text(), alert->infoField()->text()};
            QTest::keyClick(alert, Qt::Key_Return);
        });
    }
    static bool validate(const char* action) {
        QAction item;
        // validateAction needs a menu item to update, and a throwaway QAction serves for that.
        return MKActionHandler::sharedInstance().validateAction(QLatin1String(action), &item);
    }
    QUrlQuery lastMailQuery() const {
        // The query of the most recently caught URL, or an empty query when nothing was caught.
        return m_links.urls.isEmpty() ? QUrlQuery() : QUrlQuery(m_links.urls.back());
    }

    // m_dir is declared before the two environment members because they build their paths from it,
    // and members are initialized in declaration order.
    QTemporaryDir m_dir;
    ScopedSettingsFolder m_settings;
    // Points XDG_STATE_HOME into the temporary folder, so state written by the handler stays
    // inside it.
    ScopedEnv m_stateEnv{"XDG_STATE_HOME", (m_dir.path() + QStringLiteral("/state")).toUtf8()};
    // No mail program to fall back on.
    ScopedEnv m_pathEnv{"PATH", (m_dir.path() + QStringLiteral("/bin")).toUtf8()};
    UrlCatcher m_links;
    QStringList m_alertTexts;
};

} // namespace

TEST_F(ActionHandlerTest, ModalWindowLeavesOnlyTheWebSiteAndValidationClosesPopovers) {
    const char* commands[] = {
        "showAbout:",        "nextWindow:",        "previousWindow:", "checkUpdates:",
        "checkNewsUpdates:", "contactTesslyWren:", "copyLogs:",       "emailLogs:",
        "visitWebsite:",     "donations:"};
    // With no modal window, every listed command validates, while a command the handler does not
    // know, such as paste:, does not.
    for (const char* command : commands)
        EXPECT_TRUE(validate(command)) << command;
    EXPECT_FALSE(validate("paste:"));

    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    // Each round opens a fresh popup as a popover, so the test can see validation close it whether
    // or not the command is allowed.
    for (const char* command : commands) {
        MKPopoverBaseVC controller;
        QWidget popup(nullptr, Qt::Popup);
        popup.show();
        controller.setPopover(&popup);
        ASSERT_EQ(MKPopoverBaseVC::popoverCount(), 1u);
        // Under a modal dialog, visitWebsite: is the only command of the list that stays enabled.
        EXPECT_EQ(validate(command), QByteArray(command) == "visitWebsite:") << command;
        EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 0u) << command;
        EXPECT_FALSE(popup.isVisible()) << command;
    }
}

TEST_F(ActionHandlerTest, NextWindowAlternatesBetweenDocumentWindows) {
    MKActionHandler& handler = MKActionHandler::sharedInstance();
    QMainWindow first;
    QMainWindow second;
    QWidget tool(nullptr, Qt::Tool);
    QMainWindow hidden;
    SetExcludedFromWindowsMenu(&hidden, true);
    // Showing and activating the windows in this order leaves second in front and tool at the
    // back.
    for (QWidget* window : {static_cast<QWidget*>(&tool), static_cast<QWidget*>(&hidden),
                            static_cast<QWidget*>(&first), static_cast<QWidget*>(&second)}) {
        window->resize(200, 100);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Back to front: tool, hidden, first, second.
    handler.nextWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    handler.nextWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    handler.nextWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
    EXPECT_EQ(handler.windowsFrontToBack().front(), &first);

    // With a third, the back-most comes forward, not the one behind the front window.
    QMainWindow third;
    third.resize(200, 100);
    third.show();
    third.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&third));
    // After the earlier steps the stacking from the front is third, first, second, so second comes
    // forward and first does not.
    handler.nextWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&second));
}

TEST_F(ActionHandlerTest, PreviousWindowWalksTheCycleBackwards) {
    MKActionHandler& handler = MKActionHandler::sharedInstance();
    QMainWindow first;
    QMainWindow second;
    QMainWindow third;
    QWidget tool(nullptr, Qt::Tool);
    for (QWidget* window : {static_cast<QWidget*>(&first), static_cast<QWidget*>(&tool),
                            static_cast<QWidget*>(&second), static_cast<QWidget*>(&third)}) {
        window->resize(200, 100);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Front to back: third, second, tool, first. Backwards visits every
    // window in turn, passing over the tool window.
    for (QMainWindow* expected : {&second, &first, &third, &second}) {
        // The command is sent by name through performAction, so both the dispatch and the step are
        // checked.
        handler.performAction(QStringLiteral("previousWindow:"), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(expected));
    }
    // Forwards undoes the last step backwards.
    handler.nextWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&third));
}

TEST_F(ActionHandlerTest, AboutBoxIsOneWindowThatOpensLinksOnlyWhenClicked) {
    MKActionHandler& handler = MKActionHandler::sharedInstance();
    handler.setAboutString(QStringLiteral("Multi-year personal journal."));
    handler.performAction(QStringLiteral("showAbout:"), nullptr);
    MKAboutController* about = MKAboutController::aboutWindow();
    ASSERT_NE(about, nullptr);
    handler.setAboutString(QStringLiteral("Another text"));
    // The second showAbout reuses the open window, which keeps its first description, as checked
    // below.
    handler.performAction(QStringLiteral("showAbout:"), nullptr);
    EXPECT_EQ(MKAboutController::aboutWindow(), about);
    int shown = 0;
    // Counts the visible About windows among all top-level widgets, to prove that no second one
    // appeared.
    for (QWidget* window : QApplication::topLevelWidgets())
        shown += window->isVisible() && dynamic_cast<MKAboutController*>(window) != nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->versionField()->text(),
              QStringLiteral("%1 (%2)").arg(AppInfo::versionString(), AppInfo::buildNumber()));
    EXPECT_EQ(AppInfo::versionString(), QStringLiteral("1.0.0"));
    EXPECT_EQ(about->descriptionField()->text(), QStringLiteral("Multi-year personal journal."));
    // Waits long enough that a link opened on its own would have been caught by now; showing the
    // box opens nothing.
    QTest::qWait(200);
    EXPECT_TRUE(m_links.urls.isEmpty());

    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // Clicking the centre of the license label is what opens the license address.
    QTest::mouseClick(about->licenseLinkView(), Qt::LeftButton, {},
                      about->licenseLinkView()->rect().center());
    EXPECT_EQ(m_links.urls, QList<QUrl>{QUrl(MKAboutController::licenseAddress())});
}

TEST_F(ActionHandlerTest, ContactOpensAMailDraftToSupport) {
    // The support address is read from Defaults, so setting it here decides the path of the mail
    // URL.
    Defaults::shared().setString(SupportAddressKey(), QStringLiteral("help@example.org"));
    // A plain QObject sender has no isTWProblem property, so the subject is a question or comment.
    QObject plain;
    MKActionHandler::sharedInstance().contactTesslyWren(&plain);
    ASSERT_EQ(m_links.urls.size(), 1);
    EXPECT_EQ(m_links.urls.front().path(), QStringLiteral("help@example.org"));
    // FullyDecoded turns percent-escapes back into text before the comparison.
    EXPECT_EQ(lastMailQuery().queryItemValue("subject", QUrl::FullyDecoded),
              QStringLiteral("Question or comment (Tessly Duderud 1.0.0)"));
    EXPECT_EQ(lastMailQuery().queryItemValue("body", QUrl::FullyDecoded),
              QStringLiteral("--- Please do not delete this line: Tessly Duderud 1.0.0, Linux %1 "
                             "---\r\n\r\n")
                  .arg(QSysInfo::prettyProductName()));

    QObject problem;
    // When the sender has isTWProblem set, the subject becomes a problem report instead.
    problem.setProperty("isTWProblem", true);
    MKActionHandler::sharedInstance().contactTesslyWren(&problem);
    EXPECT_TRUE(lastMailQuery()
                    .queryItemValue("subject", QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("Problem report (")));
}

TEST_F(ActionHandlerTest, EmailLogsCarriesTheExactReport) {
    // The logged line is full of characters that carry meaning in a URL, so an exact match of the
    // decoded body shows that each one was escaped.
    LogString(QStringLiteral("a # b ? c = d + e & f % g"));
    // The report is taken before the command runs, so it is exactly what the mail should carry.
    const QString report = *MKLogger::sharedInstance().allLogsForApp(MKLogger::defaultAppName());
    MKActionHandler::sharedInstance().performAction(QStringLiteral("emailLogs:"), nullptr);
    ASSERT_EQ(m_links.urls.size(), 1);
    QString expected = report;
    // The mail body uses CRLF line ends, so each newline in the report becomes CRLF in the
    // expected text.
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(lastMailQuery().queryItemValue("body", QUrl::FullyDecoded), expected);
    EXPECT_EQ(lastMailQuery().queryItemValue("subject", QUrl::FullyDecoded),
              QStringLiteral("Logs for Tessly Duderud 1.0.0"));
}

TEST_F(ActionHandlerTest, UnopenableMailLinkShowsContactFailed) {
    // With mailto released, the link goes to the desktop, and because PATH holds only the empty
    // bin folder, no mail program opens it.
    m_links.releaseScheme(QStringLiteral("mailto"));
    answerAlert();
    // A null sender is accepted and gets the same failure alert.
    MKActionHandler::sharedInstance().contactTesslyWren(nullptr);
    ASSERT_EQ(m_alertTexts.size(), 2);
    EXPECT_EQ(m_alertTexts.front(), QStringLiteral("Contact failed."));
    EXPECT_EQ(m_alertTexts.back(),
              QStringLiteral("I can't send email to TesslyWren. Please visit our website, "
                             "tesslywren.com, or send email to %1.")
                  .arg(SupportAddress()));
}

// Visit Website and Donate, with no browser to start (none on the path and
// none named), tell the person so and where to go instead, as Contact does;
// with one, the page opens and nothing is said.
TEST_F(ActionHandlerTest, UnopenableWebPagesSayWhatFailed) {
    // Empty BROWSER and DEFAULT_BROWSER leave no browser named, and PATH finds none.
    const ScopedEnv browser("BROWSER", QByteArray());
    const ScopedEnv defaultBrowser("DEFAULT_BROWSER", QByteArray());
    const struct {
        const char* command;
        QString address;
        QString message;
        QString info;
    } cases[] = {
        {"visitWebsite:", MKAboutController::webSiteAddress(),
         QStringLiteral("Visit Website failed."),
         QStringLiteral("I can't open the TesslyWren website. Please visit "
                        "tesslywren.com in your web browser.")},
        {"donations:", MKAboutController::donationAddress(), QStringLiteral("Donate failed."),
         QStringLiteral("I can't open the TesslyWren donation page. Please visit "
                        "tesslywren.com/donate in your web browser.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Both lists are cleared so that each case checks only its own link and alert.
        m_links.urls.clear();
        m_alertTexts.clear();
        MKActionHandler::sharedInstance().performAction(QLatin1String(c.command), nullptr);
        EXPECT_EQ(m_links.urls, QList<QUrl>{QUrl(c.address)});
        EXPECT_TRUE(m_alertTexts.isEmpty());

        // Releasing https sends the same command to the desktop, where it fails. The scheme is
        // caught again afterwards so the next case starts in the caught state.
        m_links.releaseScheme(QStringLiteral("https"));
        answerAlert();
        MKActionHandler::sharedInstance().performAction(QLatin1String(c.command), nullptr);
        EXPECT_EQ(m_alertTexts, (QStringList{c.message, c.info}));
        m_links.catchScheme(QStringLiteral("https"));
    }
}

namespace {

// Opens the About box and follows one of its links with Return.
void followAboutLink(QLabel* (MKAboutController::*link)() const) {
    // The About window is activated because a label can take keyboard focus only in the active
    // window.
    MKAboutController::introduceTesslyApp(QStringLiteral("A journal."));
    MKAboutController* about = MKAboutController::aboutWindow();
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QLabel* label = (about->*link)();
    label->setFocus(Qt::TabFocusReason);
    // Taking focus by Tab selects the link text, and Return then follows the link.
    ASSERT_TRUE(label->hasSelectedText());
    QTest::keyClick(label, Qt::Key_Return);
}

} // namespace

// Every link and web command hands its address to the desktop's opener.
// When there is none, or it ends in failure as xdg-open does when it finds
// no program for the address (status 3), an alert says so and gives the
// address; the About box's links, followed by Return, do the same.
TEST_F(ActionHandlerTest, EveryLinkSaysWhenTheOpenerFails) {
    // All three schemes are released, so every address reaches the desktop opener.
    for (const char* scheme : {"mailto", "https", "file"})
        m_links.releaseScheme(QLatin1String(scheme));
    // The logged line gives Email Logs a report to send.
    LogString(QStringLiteral("a line to report"));
    // Wraps a command name in a callable. The captured pointer is a string literal, so it outlives
    // the cases table.
    const auto command = [](const char* action) -> std::function<void()> {
        return [action] {
            MKActionHandler::sharedInstance().performAction(QLatin1String(action), nullptr);
        };
    };
    const QString bin = m_dir.path() + QStringLiteral("/bin");
    const QString asked = m_dir.path() + QStringLiteral("/asked");
    const QString cantMail =
        QStringLiteral(
            "I can't send email to TesslyWren. Please visit our website, tesslywren.com, or send "
            "email to %1.")
            .arg(SupportAddress());
    const QString cantMailLogs =
        QStringLiteral("I can't send email to TesslyWren. Please copy the logs instead (Help > "
                       "Copy Logs) and email them to %1.")
            .arg(SupportAddress());
    const struct {
        const char* what;
        std::function<void()> follow;
        QString address; // what the opener is asked to open, to its first '?'
        QStringList alert;
    } cases[] = {
        {"Visit Website",
         command("visitWebsite:"),
         MKAboutController::webSiteAddress(),
         {QStringLiteral("Visit Website failed."),
          QStringLiteral("I can't open the TesslyWren website. Please visit tesslywren.com in "
                         "your web browser.")}},
        {"Donate",
         command("donations:"),
         MKAboutController::donationAddress(),
         {QStringLiteral("Donate failed."),
          QStringLiteral("I can't open the TesslyWren donation page. Please visit "
                         "tesslywren.com/donate in your web browser.")}},
        {"Contact TesslyWren",
         command("contactTesslyWren:"),
         QStringLiteral("mailto:") + SupportAddress(),
         {QStringLiteral("Contact failed."), cantMail}},
        {"Email Logs",
         command("emailLogs:"),
         QStringLiteral("mailto:") + SupportAddress(),
         {QStringLiteral("Contact failed."), cantMailLogs}},
        {"About's web site link",
         [] { followAboutLink(&MKAboutController::linkView); },
         MKAboutController::webSiteAddress(),
         {QStringLiteral("The link could not be opened."),
          QStringLiteral("I can't open tesslywren.com. Please visit it in your web browser.")}},
        {"About's License link",
         [] { followAboutLink(&MKAboutController::licenseLinkView); },
         MKAboutController::licenseAddress(),
         {QStringLiteral("The link could not be opened."),
          QStringLiteral("I can't open tesslywren.com/license. Please visit it in your web "
                         "browser.")}},
    };
    // An opener that notes what it was asked and finds no program for it.
    const QByteArray failingOpener =
        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + asked.toUtf8() + "'\n" +
        "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    // The first round has no xdg-open at all. The second installs the failing script. Each case
    // must give exactly one alert in both rounds.
    for (const bool installed : {false, true}) {
        // The script is removed at the start of every round, so the first round's bin folder is
        // empty.
        QFile::remove(bin + QStringLiteral("/xdg-open"));
        if (installed) {
            ASSERT_TRUE(WriteFileBytes(bin + QStringLiteral("/xdg-open"), failingOpener));
            // The owner execute bit lets the shell run the script when it is found on PATH.
            QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (installed ? ", opener exits 3" : ", no opener"));
            // The asked file is removed first, so it holds only the address for this case.
            QFile::remove(asked);
            QList<QStringList> alerts;
            // The alert comes once the opener has ended, whenever that is: at
            // once, running modally, or later, shown aside.
            QTimer answerer;
            // Polls every 10 ms for any visible alert, modal or shown aside. The answered property
            // keeps one alert from being recorded twice while it is still closing.
            QObject::connect(&answerer, &QTimer::timeout, [&alerts] {
                MKAlertController* alert = nullptr;
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* shown = dynamic_cast<MKAlertController*>(window);
                        shown && shown->isVisible())
                        alert = shown;
                }
                if (!alert || alert->property("answered").toBool())
                    return;
                alert->setProperty("answered", true);
                alerts << QStringList{alert->messageField()->text(), alert->infoField()->text()};
                QTest::keyClick(alert, Qt::Key_Return);
            });
            answerer.start(10);
            c.follow();
            // Allows up to 20 seconds, since the opener runs as a separate process and the alert
            // comes only after it ends.
            EXPECT_TRUE(ProcessEventsUntil([&alerts] { return !alerts.isEmpty(); }, 20000));
            // Exactly one alert per case, with the expected message and info.
            EXPECT_EQ(alerts, QList<QStringList>{c.alert});
            if (installed) {
                // The script appended its first argument. Trimming drops the newline, and cutting
                // at the first '?' drops a mail URL's query.
                EXPECT_EQ(QString::fromUtf8(ReadFileBytes(asked)).trimmed().section(u'?', 0, 0),
                          c.address);
            }
            // The About window is deleted after each case, so the next About case opens a new one.
            if (MKAboutController* about = MKAboutController::aboutWindow())
                delete about;
        }
    }
}

TEST(WindowTabManager, AStoredTabListIsNeitherRestoredNorKept) {
    // This test is outside the fixture, so it sets up its own settings folder.
    ScopedSettingsFolder settings;
    MKWindowTabManager& manager = MKWindowTabManager::sharedInstance();
    QWidget window;
    Defaults::standard().setObject(MKWindowTabManager::windowTabsKey(),
                                   QStringList{QStringLiteral("stale")});
    // A tab list already stored under the key is not loaded.
    manager.loadWindowTabDicts();
    EXPECT_TRUE(manager.windowTabDicts().isEmpty());
    manager.prepareToSaveState();
    manager.registerWindowTab(&window, QStringLiteral("/a/b"));
    // The key is absent after a save that follows registering a tab, so the stale list was removed
    // and the new tab was not written.
    manager.saveStateToPrefs();
    EXPECT_FALSE(Defaults::standard().hasStoredValue(MKWindowTabManager::windowTabsKey()));
}
