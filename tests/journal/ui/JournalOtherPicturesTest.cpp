// A day another program wrote in two entries that name two pictures, as the
// program meets it: the start tells once which picture the day shows and
// which it keeps, and counts that as no change of the person's; removing
// the shown picture shows the other, as the next start would, and Undo
// brings the first back.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PictureFiles.h"
#include "day/PimImageImport.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {

class OtherPicturesAtStart : public JournalApp {
protected:
    QString picture(const QString& name) const {
        return journalFolder() + QStringLiteral("/Pictures/") + name;
    }
    static std::optional<QString> shown() {
        const PimDateEntry* const day = dateEntries().findDay(20200101);
        return day ? day->imagePath() : std::nullopt;
    }
};

} // namespace

TEST_F(OtherPicturesAtStart, TheStartTellsOnceAndRemovingThePictureShowsTheOther) {
    const QString first = QStringLiteral("20200101.jpg");
    const QString other = QStringLiteral("20200101 2.jpg");
    ASSERT_TRUE(QDir().mkpath(journalFolder() + QStringLiteral("/Pictures")));
    ASSERT_TRUE(
        WriteFileBytes(picture(first), PictureFiles::encoded(QSize(24, 16), "jpeg", Qt::red)));
    ASSERT_TRUE(
        WriteFileBytes(picture(other), PictureFiles::encoded(QSize(24, 16), "jpeg", Qt::blue)));
    ASSERT_TRUE(WriteFileBytes(
        journalPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                       "<entries>\n<entry date=\"20200101\"><lunch>Soup</lunch><image>"
                       "20200101.jpg</image></entry>\n<entry date=\"20200101\"><dinner>Stew"
                       "</dinner><image>20200101 2.jpg</image></entry>\n</entries>\n</journal>\n"));

    ASSERT_TRUE(startAnswering({}));
    ASSERT_EQ(m_alerts.messages.size(), 1) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(m_alerts.messages[0], QStringLiteral("2020 January 1 names 2 pictures."));
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(QStringLiteral("The day shows the first, \"20200101.jpg\"; "
                                                    "its entry keeps naming \"20200101 2.jpg\"")))
        << explanation.toStdString();
    EXPECT_FALSE(g_dirty) << "the person changed nothing";
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);

    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(shown(), picture(first));

    g_dayIndex = 20200101;
    ASSERT_TRUE(ImportImage(20200101, nullptr));
    EXPECT_EQ(shown(), picture(other));
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(shown(), picture(first));
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(shown(), picture(other));
    controller().saveDocument();
    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(shown(), picture(other)) << "the next start shows what the run showed";

    g_dayIndex = 20200101;
    ASSERT_TRUE(ImportImage(20200101, nullptr));
    EXPECT_EQ(shown(), std::nullopt);
    controller().saveDocument();
    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(picture(other))) << "the backup names it";
}

namespace {

// A journal whose day is written in two entries naming two pictures, as the
// person finds it at a start: whole or damaged after the day, with or
// without a recovery file of an earlier run still to be named.
struct JoinedAtStartCase {
    const char* name;
    bool damaged;
    bool recoveryFile;
};

} // namespace

// The joining is the program's own: Ctrl+Q right after such a start asks no
// question (where Return would save), the journal file stays as it was,
// damaged or not, and a recovery file is named again at the next start.
TEST_F(OtherPicturesAtStart, CtrlQAfterTheStartAsksNothingAndKeepsTheFiles) {
    const JoinedAtStartCase cases[] = {
        {"whole", false, false},
        {"damaged", true, false},
        {"whole, with a recovery file", false, true},
        {"damaged, with a recovery file", true, true},
    };
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    const QString recoveries = state + "/TesslyWren";
    const QString recovered = QStringLiteral("Duderud (recovered 2023-07-02 10-00-00).xml");
    const QString recoveryAlert =
        QStringLiteral("Changes that could not be saved are kept in a recovery file.");
    bool again = false;
    for (const JoinedAtStartCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(QDir(journalFolder()).removeRecursively());
        ASSERT_TRUE(QDir(state).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(journalFolder() + QStringLiteral("/Pictures")));
        for (const char* name : {"20200101.jpg", "20200101 2.jpg"})
            ASSERT_TRUE(WriteFileBytes(picture(QString::fromUtf8(name)),
                                       PictureFiles::encoded(QSize(24, 16), "jpeg", Qt::red)));
        QByteArray journal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                           "<entries>\n<entry date=\"20200101\"><lunch>Soup</lunch><image>"
                           "20200101.jpg</image></entry>\n<entry date=\"20200102\"><lunch>Bread"
                           "</lunch></entry>\n<entry date=\"20200101\"><dinner>Stew</dinner>"
                           "<image>20200101 2.jpg</image></entry>\n");
        journal += test.damaged ? QByteArray("<entry date=\"20200103\"><lunch>Cut")
                                : QByteArray("</entries>\n</journal>\n");
        ASSERT_TRUE(WriteFileBytes(journalPath(), journal));
        if (test.recoveryFile) {
            ASSERT_TRUE(QDir().mkpath(recoveries));
            ASSERT_TRUE(WriteFileBytes(recoveries + u'/' + recovered,
                                       "<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                                       "<entry date=\"20200104\"><lunch>Kept</lunch></entry>"
                                       "</entries></journal>\n"));
            ASSERT_TRUE(WriteFileBytes(recoveries + "/Duderud recovered since the last save.txt",
                                       recovered.toUtf8() + '\n'));
        }
        // The damage alert's answer keeps what was read (no backup is offered).
        ASSERT_TRUE(startAnswering({}, again));
        again = true;
        EXPECT_TRUE(m_alerts.messages.contains(QStringLiteral("2020 January 1 names 2 pictures.")))
            << m_alerts.messages.join(u'\n').toStdString();
        EXPECT_EQ(m_alerts.messages.contains(QStringLiteral("The journal file is damaged.")),
                  test.damaged)
            << m_alerts.messages.join(u'\n').toStdString();
        EXPECT_EQ(m_alerts.messages.contains(recoveryAlert), test.recoveryFile)
            << m_alerts.messages.join(u'\n').toStdString();
        EXPECT_EQ(g_journalDamaged, test.damaged);
        EXPECT_FALSE(g_dirty) << "the person changed nothing";
        EXPECT_FALSE(controller().window()->isWindowModified());
        const QStringList filesAfterStart = QDir(journalFolder()).entryList(QDir::Files);

        // Ctrl+Q in the running event loop ends it; the watchdog ends it
        // with 1 when nothing quits. A question would be answered as
        // Return answers it, with Save.
        m_alerts.messages.clear();
        m_alerts.answers = {};
        PimJournalWindow* window = controller().window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTimer::singleShot(0, window,
                           [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(30000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'\n').toStdString();
        EXPECT_EQ(ReadFileBytes(journalPath()), journal) << "the journal file as it was";
        EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files), filesAfterStart);
        EXPECT_FALSE(QFileInfo::exists(journalFolder() + QStringLiteral("/Duderud~.xml")));

        // The next start finds the same journal, and names the recovery file again.
        ASSERT_TRUE(startAnswering({}, true));
        EXPECT_EQ(m_alerts.messages.contains(recoveryAlert), test.recoveryFile)
            << m_alerts.messages.join(u'\n').toStdString();
        if (test.recoveryFile) {
            EXPECT_TRUE(m_alerts.explanations.join(u'\n').contains(recoveries + u'/' + recovered))
                << m_alerts.explanations.join(u'\n').toStdString();
        }
        EXPECT_TRUE(dateEntries().findDay(20200101));
    }
}
