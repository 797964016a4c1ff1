// Pictures of the update and news dialogs and the about box for the documentation: run with
// DUDERUD_SCREENSHOT_DIR set, on a real display (QT_QPA_PLATFORM=xcb).
#include "Defaults.h"
#include "MKAboutController.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "updates/MKUpdateSettings.h"
#include "UpdateTestSupport.h"

#include <QScreen>

namespace {

// Waits 400 ms while events keep running so the window can finish drawing, then grabs the screen
// area under the window's frame geometry, title bar included, and saves it by that name into
// DUDERUD_SCREENSHOT_DIR. A failed save ends only this helper, not the calling test.
void shoot(QWidget* window, const QString& name) {
    QTest::qWait(400);
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(shot.save(QDir(qEnvironmentVariable("DUDERUD_SCREENSHOT_DIR")).filePath(name)));
}

// Adds nothing to UpdateTestBase, which supplies the private home, settings, loopback server and
// modal driver that the tests below use.
class UpdateScreenshots : public UpdateTestBase {};

} // namespace

TEST_F(UpdateScreenshots, AvailableAndNewsPanes) {
    // Without the variable, QDir of an empty path is the working directory, so the pictures would
    // land wherever the test runs.
    if (qEnvironmentVariableIsEmpty("DUDERUD_SCREENSHOT_DIR"))
        GTEST_SKIP() << "DUDERUD_SCREENSHOT_DIR not set";
    // The download page offers one archive link, and the check below must reach the Available pane
    // from it.
    m_server.route(QStringLiteral("/dl"),
                   LoopbackResponse(200, "<a href=\"Duderud_220.zip\">Duderud 2.2</a>"));
    m_server.route(QStringLiteral("/news"),
                   LoopbackResponse(200, "<h1>TesslyWren news</h1>"
                                         "<p>5/2/24: Duderud 2.2 is out. It prints a month on "
                                         "one page and reads pictures in HEIC.</p>"
                                         "<p>3/14/24: The user guide has a new chapter on "
                                         "anniversaries.</p><p>All the older news</p>"));
    // Both page addresses go into the shared domain as loopback URLs before any check runs, so no
    // real server is contacted.
    Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(),
                                 m_server.url(QStringLiteral("/dl")).toString());
    Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                 m_server.url(QStringLiteral("/news")).toString());

    // One updater serves both runs. The second run reopens the same window after only the address
    // has changed.
    MKAppUpdater updater;
    // The journal gives both windows a Help button for its guide's chapter.
    updater.window()->addHelpButton(38);
    // The steps run from a zero-delay timer inside the modal loop that displayUpdateDialog starts.
    // whileModal closes the dialog afterwards if it is still visible, so displayUpdateDialog
    // returns.
    whileModal(
        updater.window(),
        [&] {
            click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return updater.currentPane() == MKAppUpdater::Pane::Available; }, 10000));
            shoot(updater.window(), QStringLiteral("update-available.png"));
        },
        [&] { updater.displayUpdateDialog(); });

    // Without a way to the server.
    Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(),
                                 QStringLiteral("https://nowhere.invalid/downloads"));
    // The .invalid top-level domain never resolves, so the check fails and the CheckFail pane is
    // shown. This wait has a larger bound, 20000 instead of 10000.
    whileModal(
        updater.window(),
        [&] {
            click(updater.paneView(MKAppUpdater::Pane::Main), "Check Now");
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return updater.currentPane() == MKAppUpdater::Pane::CheckFail; }, 20000));
            shoot(updater.window(), QStringLiteral("update-unreachable.png"));
        },
        [&] { updater.displayUpdateDialog(); });

    MKNewsUpdater news;
    news.window()->addHelpButton(38);
    whileModal(
        news.window(),
        [&] {
            // The click goes to whatever pane the news window shows first.
            click(news.window()->currentPane(), "Check Now");
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return news.currentPane() == MKNewsUpdater::Pane::NewsDisplay; }, 10000));
            shoot(news.window(), QStringLiteral("news.png"));
        },
        [&] { news.displayUpdateDialog(); });
}

TEST_F(UpdateScreenshots, AboutBox) {
    if (qEnvironmentVariableIsEmpty("DUDERUD_SCREENSHOT_DIR"))
        GTEST_SKIP() << "DUDERUD_SCREENSHOT_DIR not set";
    // The description is given before the window is requested.
    MKAboutController::introduceTesslyApp(QStringLiteral("Multi-year personal journal."));
    MKAboutController* about = MKAboutController::aboutWindow();
    // Grabbing before the window is exposed would capture whatever was on screen beneath it.
    ASSERT_TRUE(about && QTest::qWaitForWindowExposed(about));
    shoot(about, QStringLiteral("about.png"));
    // The test deletes the window it was handed, so it does not outlive the test.
    delete about;
}
