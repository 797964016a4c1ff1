#include "updates/MKNewsUpdater.h"

#include "AccessibleEvents.h"
#include "Defaults.h"
#include "updates/MKUpdateSettings.h"
#include "UpdateTestSupport.h"

#include <QApplication>
#include <QKeySequence>
#include <QPlainTextEdit>

namespace {

class NewsUpdaterTest : public UpdateTestBase {
protected:
    void SetUp() override {
        UpdateTestBase::SetUp();
        Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                     m_server.url(QStringLiteral("/news")).toString());
        const QByteArray picture = m_server.url(QStringLiteral("/picture.png")).toEncoded();
        m_server.route(QStringLiteral("/news"),
                       LoopbackResponse(
                           200, "<html><head><title>News</title></head><body>\n"
                                "<h1>TesslyWren news</h1>\n"
                                "<p>5/2/24: Duderud 2.2 is out. <a href=\"https://example.org/dl\">"
                                "Get it here</a>.<br><img src=\"" +
                                    picture +
                                    "\"></p>\n"
                                    "<p>4/1/2024: A new web site.</p>\n"
                                    "<p>Read the older news</p>\n<p>Copyright TesslyWren</p>\n"
                                    "</body></html>\n"));
    }
    // Runs the dialog through a manual check; answers the pane it ended on.
    MKNewsUpdater::Pane checkByHand(MKNewsUpdater& news) {
        MKNewsUpdater::Pane pane = MKNewsUpdater::Pane::Main;
        whileModal(
            news.window(),
            [&] {
                click(news.window()->currentPane(), "Check Now");
                ProcessEventsUntil([&] { return !news.isWorking(); }, 10000);
                pane = news.currentPane();
            },
            [&] { news.displayUpdateDialog(); });
        return pane;
    }

    const QDate m_today{2024, 5, 3};
};

} // namespace

TEST_F(NewsUpdaterTest, FirstCheckShowsEveryItemAsPlainTextAndRemembersIt) {
    MKNewsUpdater news;
    news.setClock([this] { return m_today; });
    EXPECT_EQ(checkByHand(news), MKNewsUpdater::Pane::NewsDisplay);
    EXPECT_EQ(news.newsText().toStdString(),
              std::string("5/2/24: Duderud 2.2 is out. Get it here.\n\n"
                          "4/1/2024: A new web site."));
    EXPECT_TRUE(news.newsView()->isReadOnly());
    EXPECT_EQ(news.window()->windowTitle(), QStringLiteral("TesslyWren News"));
    EXPECT_EQ(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsDateKey()), 20240502);
    EXPECT_EQ(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsCheckKey()), 20240503);
    EXPECT_EQ(news.lastUpdateText(), QStringLiteral("May 2, 2024"));
    // The picture and the link are never fetched or opened.
    ProcessEventsUntil([] { return false; }, 500);
    EXPECT_EQ(m_server.requests(), QStringList{"/news"});
    EXPECT_TRUE(m_opened.urls.isEmpty());

    // The same day an automatic check fetches nothing.
    news.setAutoCheck(true);
    news.startAutoCheck();
    ProcessEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(news.window()->isVisible());

    // A manual check of the same page finds nothing newer.
    EXPECT_EQ(checkByHand(news), MKNewsUpdater::Pane::UpToDate);
}

// The news of an automatic check comes when the person did not ask for it
// at that moment: it shows aside, without taking the keyboard, and a reader
// hears it come with the ways to reach it.
TEST_F(NewsUpdaterTest, AutomaticCheckOnANewDayShowsOnlyNewerItemsAside) {
    Defaults::shared().setInteger(MKUpdateSettings::lastNewsDateKey(), 20240401);
    Defaults::shared().setInteger(MKUpdateSettings::lastNewsCheckKey(), 20240502);
    Defaults::shared().setBool(MKUpdateSettings::autoNewsCheckKey(), true);
    MKNewsUpdater news;
    news.setClock([this] { return m_today; });
    AccessibleEvents events;
    // A window run modally would hold the test in its loop: it is looked for
    // from inside that run, and ended.
    bool ranModally = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != news.window())
            return;
        ranModally = true;
        news.window()->done(0);
    });
    watcher.start(10);
    news.startAutoCheck();
    ASSERT_TRUE(ProcessEventsUntil([&] { return news.window()->isVisible(); }, 10000));
    EXPECT_FALSE(ranModally);
    EXPECT_EQ(news.currentPane(), MKNewsUpdater::Pane::NewsDisplay);
    EXPECT_EQ(news.newsText().toStdString(), "5/2/24: Duderud 2.2 is out. Get it here.");
    EXPECT_EQ(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsDateKey()), 20240502);
    // Which window has the keyboard is the X11 tests' to see: the offscreen
    // platform gives it to every window that shows.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QStringList told;
    for (const AccessibleEvents::Event& event : events.ofType(QAccessible::ObjectShow)) {
        if (event.about && event.about->role() == QAccessible::Notification)
            told << event.about->text(QAccessible::Name);
    }
    const QString keys =
        QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft).toString(QKeySequence::NativeText);
    EXPECT_EQ(told, QStringList(QStringLiteral("There is news from TesslyWren. %1 or Window › "
                                               "Cycle Through Windows goes to it.")
                                    .arg(keys)));

    // Asked for by hand while it waits, the window comes forward as it is.
    news.displayUpdateDialog();
    EXPECT_FALSE(ranModally);
    EXPECT_TRUE(news.window()->isVisible());
    EXPECT_EQ(news.currentPane(), MKNewsUpdater::Pane::NewsDisplay);
    EXPECT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == news.window(); }));
    news.window()->done(0);
    EXPECT_FALSE(news.window()->isVisible());
}

TEST_F(NewsUpdaterTest, FailedOrCancelledChecks) {
    Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                 m_server.url(QStringLiteral("/gone")).toString());
    MKNewsUpdater news;
    news.setClock([this] { return m_today; });
    EXPECT_EQ(checkByHand(news), MKNewsUpdater::Pane::CheckFail);
    EXPECT_EQ(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsCheckKey()), 0);

    m_server.route(QStringLiteral("/quiet"), LoopbackResponse().silently());
    Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                 m_server.url(QStringLiteral("/quiet")).toString());
    MKNewsUpdater quiet;
    const QByteArray logBefore = log();
    whileModal(
        quiet.window(),
        [&] {
            click(quiet.window()->currentPane(), "Check Now");
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return m_server.requests().contains("/quiet"); }, 10000));
            click(quiet.window()->currentPane(), "Cancel");
        },
        [&] { quiet.displayUpdateDialog(); });
    ProcessEventsUntil([] { return false; }, 1000);
    EXPECT_FALSE(quiet.window()->isVisible());
    EXPECT_EQ(log(), logBefore);
}

TEST(NewsDates, EnglishMonthDayYear) {
    EXPECT_EQ(MKNewsUpdater::formatNewsDate(20240105), QStringLiteral("January 5, 2024"));
    EXPECT_EQ(MKNewsUpdater::formatNewsDate(20241231), QStringLiteral("December 31, 2024"));
    EXPECT_EQ(MKNewsUpdater::formatNewsDate(0), QString());
}
