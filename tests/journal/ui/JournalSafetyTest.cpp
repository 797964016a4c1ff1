// The journal as a person meets it at its edges: a second start of the
// program, a file changed behind its back, a save that fails, a logout and
// the signals that end a process.
#include "DateEntryList.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "PimFields.h"
#include "PimPrefSettings.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "window/JournalInstance.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Makes a folder unwritable for the life of the object. Root passes over
// permissions, so for root the process acts as "nobody" meanwhile, who may
// pass through the folders above and only read the folder itself.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path) {
        const bool root = geteuid() == 0;
        for (QDir folder(path); !folder.isRoot() && (m_modes.empty() || root); folder.cdUp()) {
            const QByteArray name = QFile::encodeName(folder.absolutePath());
            struct stat status {};
            if (stat(name.constData(), &status) != 0)
                return;
            const mode_t mode = status.st_mode & 07777;
            m_modes.emplace_back(name, mode);
            if (chmod(name.constData(), m_modes.size() == 1 ? 0555 : mode | 0111) != 0)
                return;
        }
        m_asNobody = root && seteuid(65534) == 0;
        m_ok = !root || m_asNobody;
    }
    ~UnwritableFolder() {
        if (m_asNobody) {
            EXPECT_EQ(seteuid(0), 0);
        }
        for (const auto& [name, mode] : m_modes)
            EXPECT_EQ(chmod(name.constData(), mode), 0);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    bool ok() const { return m_ok; }

private:
    std::vector<std::pair<QByteArray, mode_t>> m_modes;
    bool m_asNobody = false;
    bool m_ok = false;
};

class JournalSafety : public JournalApp {
protected:
    // A journal file with one entry, read by the start-up.
    bool startWithSavedJournal() {
        const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><date>20230704"
                                 "</date><view>3</view><entries><entry date=\"20230704\"><lunch>"
                                 "Soup</lunch></entry></entries></journal>\n");
        return QDir().mkpath(journalFolder()) && WriteFileBytes(journalPath(), journal) &&
               start() && QTest::qWaitForWindowActive(controller().window());
    }

    // The program itself on this test's home, settings and display.
    static std::unique_ptr<QProcess> startProgram() {
        auto program = std::make_unique<QProcess>();
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(QStringLiteral(DUDERUD_PROGRAM), {});
        return program;
    }

    // A child started with startProgram (or under another program that
    // ends in it) that has read the journal: the first-run size is written
    // once the journal has been read.
    static bool programHasReadTheJournal() {
        const QString settingsFile = Defaults::standard().filePath();
        return ProcessEventsUntil(
            [&] {
                return QSettings(settingsFile, QSettings::IniFormat)
                    .contains(DirectPrefKey(PimDirectPref::FirstRunDone));
            },
            30000);
    }

    // A journal that the start-up repairs in the compact layout: a change
    // not yet saved when a signal comes.
    QByteArray writeJournalTheStartRepairs() {
        const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                                 "<entry date=\"20230704\"><lunch>Soup</lunch><appt>Dentist</appt>"
                                 "</entry></entries></journal>\n");
        EXPECT_TRUE(QDir().mkpath(m_home.path() + "/data/TesslyWren/Duderud Wickmere"));
        EXPECT_TRUE(QDir().mkpath(journalFolder()));
        EXPECT_TRUE(WriteFileBytes(journalPath(), journal));
        return journal;
    }

    // The next start names the one recovery file in `folder` in its alert;
    // answers that file.
    QString nextStartNamesTheRecoveryFile(const QString& folder) {
        const QStringList copies =
            QDir(folder).entryList({"Duderud (recovered *).xml"}, QDir::Files);
        EXPECT_EQ(copies.size(), 1) << folder.toStdString();
        const QString copy = folder + u'/' + copies.value(0);
        EXPECT_TRUE(ReadFileBytes(copy).contains("<fix>1</fix>")) << "the repaired journal";
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        EXPECT_TRUE(start());
        EXPECT_EQ(m_alerts.messages,
                  QStringList{"Changes that could not be saved are kept in a recovery file."});
        EXPECT_TRUE(m_alerts.explanations.value(0).contains(copy))
            << m_alerts.explanations.value(0).toStdString();
        return copy;
    }

    // Ctrl+S with the window active again (the offscreen platform gives
    // the activation back to nothing once an alert is gone).
    static void pressSave() {
        controller().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
        QTest::keyClick(controller().window(), Qt::Key_S, Qt::ControlModifier);
    }
};

TEST_F(JournalSafety, SecondStartShowsTheRunningWindowAndEnds) {
    ASSERT_TRUE(startWithSavedJournal());
    PimJournalWindow* window = controller().window();
    window->setWindowState(Qt::WindowMinimized);
    const QByteArray journal = ReadFileBytes(journalPath());

    const std::unique_ptr<QProcess> second = startProgram();
    ASSERT_TRUE(ProcessEventsUntil([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized)
        << "the running window came to the front";
    EXPECT_EQ(ReadFileBytes(journalPath()), journal);
    EXPECT_EQ(dateEntries().findDay(20230704)->fieldValue(kFieldLunch), u"Soup");
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

TEST_F(JournalSafety, CopyThatDoesNotAnswerIsReportedAndTheJournalLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                             "<entry date=\"20230704\"><appt>Dentist</appt></entry></entries>"
                             "</journal>\n");
    ASSERT_TRUE(WriteFileBytes(journalPath(), journal));
    // A live process (this one) holds the lock, but nothing listens.
    QLockFile held(journalFolder() + u'/' + JournalInstance::lockFileName());
    ASSERT_TRUE(held.tryLock(0));

    EXPECT_FALSE(start());
    EXPECT_EQ(m_alerts.messages, QStringList{"Duderud is already open."});
    EXPECT_TRUE(dateEntries().isEmpty()) << "the journal was not read";
    EXPECT_EQ(ReadFileBytes(journalPath()), journal);
}

TEST_F(JournalSafety, LockOfAProcessThatIsGoneIsTakenOver) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    ASSERT_TRUE(WriteFileBytes(journalFolder() + u'/' + JournalInstance::lockFileName(),
                               QByteArray::number(gone) + "\nduderud\n" +
                                   QSysInfo::machineHostName().toUtf8() + '\n'));
    EXPECT_TRUE(start());
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

TEST_F(JournalSafety, LeftoversOfACutOffSaveGoAtTheNextStart) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QString leftovers[] = {journalFolder() + "/.Duderud.xml.saving",
                                 journalFolder() + "/.Duderud~.xml.saving"};
    for (const QString& leftover : leftovers)
        ASSERT_TRUE(WriteFileBytes(leftover, "<?xml version=\"1.0\"?>\n<jour"));
    ASSERT_TRUE(startWithSavedJournal());
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
}

TEST_F(JournalSafety, FileChangedBehindTheProgramsBackIsReplacedOnlyAfterAsking) {
    ASSERT_TRUE(startWithSavedJournal());
    controller().addEntryForDay(20230705);
    ASSERT_TRUE(g_dirty);
    const QByteArray outside("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                             "date=\"20230701\"><lunch>Written elsewhere</lunch></entry>"
                             "</entries></journal>\n");
    ASSERT_TRUE(WriteFileBytes(journalPath(), outside));

    m_alerts.answers = {0}; // Cancel
    pressSave();
    EXPECT_EQ(m_alerts.messages, QStringList{"The journal file was changed by another program."});
    EXPECT_TRUE(m_alerts.explanations.value(0).contains("\"Duderud.xml\" changed on disk"));
    EXPECT_EQ(ReadFileBytes(journalPath()), outside);
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());

    m_alerts.answers = {1}; // Replace
    pressSave();
    EXPECT_EQ(m_alerts.messages.size(), 2);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230705"));
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud~.xml"), outside);
    EXPECT_FALSE(g_dirty);

    // The program's own save is no change behind its back.
    controller().addEntryForDay(20230706);
    pressSave();
    EXPECT_EQ(m_alerts.messages.size(), 2);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230706"));
}

TEST_F(JournalSafety, FailedSaveIsShownAtOnceAndChangesNothing) {
    ASSERT_TRUE(startWithSavedJournal());
    controller().addEntryForDay(20230705);
    const QByteArray before = ReadFileBytes(journalPath());
    {
        const UnwritableFolder unwritable(journalFolder());
        ASSERT_TRUE(unwritable.ok());
        pressSave();
    }
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal could not be saved."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(QString::fromLocal8Bit(strerror(EACCES))))
        << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(journalFolder() + "/Duderud")) << explanation.toStdString();
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    EXPECT_EQ(ReadFileBytes(journalPath()), before);
    EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".Duderud.lock", "Duderud.xml"}));
}

// The alerts of a save name the file and the cause that really failed: a
// journal removed while open is said to be gone (there is nothing to keep
// as the backup), and a folder in the journal's place is the journal's
// fault, not the backup's.
TEST_F(JournalSafety, AJournalRemovedWhileOpenIsSaidToBeGone) {
    ASSERT_TRUE(startWithSavedJournal());
    const QByteArray backup("<?xml version=\"1.0\"?>\n<journal version=\"1\"/>\n");
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud~.xml", backup));
    ASSERT_TRUE(QFile::remove(journalPath()));
    controller().addEntryForDay(20230705);
    m_alerts.answers = {0}; // Cancel
    pressSave();
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is no longer there."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains("\"" + journalPath() + "\" was removed or moved"))
        << explanation.toStdString();
    EXPECT_FALSE(explanation.contains("is kept as the backup")) << explanation.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
    EXPECT_TRUE(g_dirty);

    m_alerts.answers = {1}; // Save
    pressSave();
    EXPECT_EQ(m_alerts.messages.size(), 2);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230705"));
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud~.xml"), backup);
    EXPECT_FALSE(g_dirty);
}

TEST_F(JournalSafety, AFolderInTheJournalsPlaceIsNamedAsTheCause) {
    ASSERT_TRUE(startWithSavedJournal());
    ASSERT_TRUE(QFile::remove(journalPath()));
    ASSERT_TRUE(QDir().mkpath(journalPath() + "/in the way"));
    controller().addEntryForDay(20230705);
    // Replace and save without the backup, should the program offer them.
    m_alerts.answers = {1, 1, 1};
    pressSave();
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal could not be saved."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains("\"" + journalPath() + "\" is no longer a file"))
        << explanation.toStdString();
    EXPECT_FALSE(explanation.contains("Duderud~")) << explanation.toStdString();
    EXPECT_TRUE(QFileInfo(journalPath() + "/in the way").isDir());
    EXPECT_TRUE(g_dirty);
}

// Quit's alert when the save fails gives the save's own reason, not a
// guess at a full disk.
TEST_F(JournalSafety, SaveFailedAtQuitGivesTheRealCause) {
    ASSERT_TRUE(startWithSavedJournal());
    controller().addEntryForDay(20230705);
    {
        const UnwritableFolder unwritable(journalFolder());
        ASSERT_TRUE(unwritable.ok());
        m_alerts.answers = {0, 0}; // Save, then the failure
        EXPECT_FALSE(controller().windowShouldClose());
    }
    ASSERT_EQ(m_alerts.messages, (QStringList{"Save changes to the journal?", "Save failed."}));
    const QString explanation = m_alerts.explanations.value(1);
    EXPECT_TRUE(explanation.contains(QString::fromLocal8Bit(strerror(EACCES))))
        << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(journalFolder() + "/Duderud")) << explanation.toStdString();
    EXPECT_FALSE(explanation.contains("hard disk is not full")) << explanation.toStdString();
    EXPECT_TRUE(g_dirty);
}

// A backup that cannot be replaced (here a folder stands in its place)
// is said to be the reason, and the journal can be saved without it.
TEST_F(JournalSafety, ABackupThatCannotBeReplacedOffersToSaveWithoutIt) {
    ASSERT_TRUE(startWithSavedJournal());
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Duderud~.xml/in the way"));
    for (const int answer : {0, 1}) {
        controller().addEntryForDay(20230705 + answer);
        const QByteArray before = ReadFileBytes(journalPath());
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        m_alerts.answers = {answer};
        pressSave();
        ASSERT_EQ(m_alerts.messages, QStringList{"The backup could not be replaced."}) << answer;
        EXPECT_TRUE(m_alerts.explanations.value(0).contains(journalFolder() + "/Duderud~.xml"))
            << m_alerts.explanations.value(0).toStdString();
        EXPECT_EQ(g_dirty, answer == 0);
        EXPECT_EQ(ReadFileBytes(journalPath()) == before, answer == 0);
        EXPECT_TRUE(QFileInfo(journalFolder() + "/Duderud~.xml/in the way").isDir());
    }
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230706"));
}

TEST_F(JournalSafety, LogoutAsksTheSaveQuestionOrSavesWhenNoOneCanAnswer) {
    ASSERT_TRUE(startWithSavedJournal());
    PimAppController& app = PimAppController::sharedInstance();
    controller().addEntryForDay(20230705);
    m_alerts.answers = {1}; // Cancel: the logout is cancelled
    EXPECT_FALSE(app.commitData(true));
    EXPECT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
    EXPECT_TRUE(g_dirty);

    m_alerts.answers = {0}; // Save
    EXPECT_TRUE(app.commitData(true));
    EXPECT_FALSE(g_dirty);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230705"));

    controller().addEntryForDay(20230706);
    EXPECT_TRUE(app.commitData(false));
    EXPECT_EQ(m_alerts.messages.size(), 2) << "no question when the session allows none";
    EXPECT_FALSE(g_dirty);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20230706"));
}

// A date left typed and refused in the Date field when a logout allows no
// question: no alert shows or waits, the words typed before are saved, the
// day keeps its date, the logout goes on, and the log names the date left
// out. Afterwards the program is attended again: an alert shows.
struct RefusedDateCase {
    const char* typed;
    const char* refusal;
};

class LogoutWithARefusedDate : public JournalSafety,
                               public ::testing::WithParamInterface<RefusedDateCase> {};

TEST_P(LogoutWithARefusedDate, SavesTheRestAndNamesTheDateInTheLog) {
    const RefusedDateCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    ASSERT_TRUE(WriteFileBytes(journalPath(),
                               "<?xml version=\"1.0\"?>\n<journal version=\"1\"><date>20230704"
                               "</date><view>3</view><entries><entry date=\"20230704\"><lunch>"
                               "Soup</lunch></entry><entry date=\"20230705\"/></entries>"
                               "</journal>\n"));
    ASSERT_TRUE(start() && QTest::qWaitForWindowActive(controller().window()));
    MKCompletionFieldEditor* editor = clickField(20230704, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and bread"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(g_dirty);
    editor = clickField(20230704, kFieldDate);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromLatin1(c.typed));

    QStringList log;
    SetLogSink([&log](const QString& line) { log << line; });
    EXPECT_TRUE(PimAppController::sharedInstance().commitData(false));
    SetLogSink(nullptr);
    EXPECT_TRUE(m_alerts.messages.isEmpty())
        << "an alert waited for an answer: " << m_alerts.messages.join(u' ').toStdString();
    EXPECT_FALSE(g_dirty);
    const QByteArray saved = ReadFileBytes(journalPath());
    // The words under the day's own date, the other day as it was.
    const qsizetype day = saved.indexOf("<entry date=\"20230704\">");
    ASSERT_GE(day, 0) << saved.constData();
    EXPECT_TRUE(saved.mid(day, saved.indexOf("</entry>", day) - day)
                    .contains("<lunch>Soup and bread</lunch>"))
        << saved.constData();
    EXPECT_TRUE(saved.contains("<entry date=\"20230705\"></entry>")) << saved.constData();
    const QString named = log.filter(QString::fromLatin1(c.typed)).join(u'\n');
    EXPECT_TRUE(named.contains(QString::fromLatin1(c.refusal))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains("the session ends: saved the journal"))
        << log.join(u'\n').toStdString();

    // The field offers the text again, selected, as after the alert.
    PimDayView* view = dayView(20230704);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->editingField() == kFieldDate; }));
    EXPECT_EQ(view->fieldEditor()->textCursor().selectedText(), QString::fromLatin1(c.typed));
    QTest::keyClicks(view->fieldEditor(), QString::fromLatin1(c.typed));
    QTest::keyClick(view->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(m_alerts.messages, QStringList{QString::fromLatin1(c.refusal)});
}

INSTANTIATE_TEST_SUITE_P(Refusals, LogoutWithARefusedDate,
                         ::testing::Values(RefusedDateCase{"zz 99 qq", "Not a valid date."},
                                           RefusedDateCase{"7/5/2023", "Date already in use."}),
                         [](const ::testing::TestParamInfo<RefusedDateCase>& info) {
                             return std::string(info.index == 0 ? "NoDate" : "AnotherDaysDate");
                         });

// Quit asked again while the save question of the first Quit is up (Ctrl+Q
// reaches the question's window too): one question, and Cancel keeps on.
TEST_F(JournalSafety, AQuitAskedWhileItsQuestionIsUpAsksOnce) {
    ASSERT_TRUE(startWithSavedJournal());
    PimAppController& app = PimAppController::sharedInstance();
    controller().addEntryForDay(20230705);
    ASSERT_TRUE(g_dirty);
    m_alerts.enabled = false;
    m_alerts.answers = {1, 1}; // Cancel
    bool askedAgain = false;
    QTimer again;
    again.setInterval(1);
    QObject::connect(&again, &QTimer::timeout, &again, [&] {
        if (askedAgain || !QApplication::activeModalWidget())
            return;
        askedAgain = true;
        m_alerts.enabled = true;
        app.terminate();
    });
    again.start();
    app.terminate();
    again.stop();
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isVisible());
}

TEST_F(JournalSafety, DontSaveAtALogoutAnotherProgramCancelsKeepsTheChangesMarked) {
    ASSERT_TRUE(startWithSavedJournal());
    PimAppController& app = PimAppController::sharedInstance();
    PimJournalWindow* window = controller().window();
    const QByteArray saved = ReadFileBytes(journalPath());
    controller().addEntryForDay(20230705);
    m_alerts.answers = {2}; // Don't Save
    EXPECT_TRUE(app.commitData(true));
    EXPECT_EQ(ReadFileBytes(journalPath()), saved);

    // Another program cancels the logout: the program goes on, changed.
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(window->isWindowModified());
    // A later Quit asks again (Cancel), and so does the close box.
    m_alerts.answers = {1};
    app.terminate();
    EXPECT_EQ(m_alerts.messages.size(), 2);
    EXPECT_TRUE(window->isVisible());
    m_alerts.answers = {1};
    QCloseEvent closeBox; // as the window system sends it
    QSpontaneKeyEvent::setSpontaneous(&closeBox);
    QApplication::sendEvent(window->windowHandle(), &closeBox);
    EXPECT_EQ(m_alerts.messages.size(), 3);
    EXPECT_TRUE(window->isVisible());
    // So does the next logout.
    m_alerts.answers = {1};
    EXPECT_FALSE(app.commitData(true));
    EXPECT_EQ(m_alerts.messages.size(), 4);

    // A logout that goes on after Don't Save ends the program without
    // a second question and without saving.
    m_alerts.answers = {2};
    EXPECT_TRUE(app.commitData(true));
    EXPECT_EQ(m_alerts.messages.size(), 5);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(m_alerts.messages.size(), 5);
    EXPECT_EQ(ReadFileBytes(journalPath()), saved);
    EXPECT_TRUE(g_dirty);
}

TEST_F(JournalSafety, SignalsSaveTheChangedJournalAndTheSettingsAndQuit) {
    // In the compact layout the start-up repairs this journal: a change
    // not yet saved when the signal comes.
    const QString makerFolder = m_home.path() + "/data/TesslyWren";
    ASSERT_TRUE(QDir().mkpath(makerFolder + "/Duderud Wickmere"));
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QString settingsFile = Defaults::standard().filePath();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        QFile::remove(settingsFile);
        // One setting chosen before; the rest follow their defaults.
        const QString chosen = PrefKey(PimPref::SubstituteDashes);
        QSettings(settingsFile, QSettings::IniFormat).setValue(chosen, true);
        ASSERT_TRUE(WriteFileBytes(journalPath(),
                                   "<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                                   "<entry date=\"20230704\"><appt>Dentist</appt></entry>"
                                   "</entries></journal>\n"));
        const std::unique_ptr<QProcess> program = startProgram();
        // The first-run size is written once the journal has been read.
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                return QSettings(settingsFile, QSettings::IniFormat)
                    .contains(DirectPrefKey(PimDirectPref::FirstRunDone));
            },
            30000))
            << signal;
        ASSERT_EQ(kill(pid_t(program->processId()), signal), 0);
        ASSERT_TRUE(program->waitForFinished(30000)) << signal;
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(program->exitCode(), 0) << signal;

        EXPECT_FALSE(ReadFileBytes(journalPath()).contains("<appt>"))
            << signal << ": the repaired journal was saved";
        // The settings are written as chosen: the choice kept, no default
        // of the locale or the desktop (the paper, the fonts) stored as one.
        const QSettings settings(settingsFile, QSettings::IniFormat);
        EXPECT_TRUE(settings.value(chosen).toBool()) << signal;
        for (const PimPref pref : {PimPref::Font, PimPref::PrintInfo, PimPref::PrintFont})
            EXPECT_FALSE(settings.contains(PrefKey(pref)))
                << signal << ": " << PrefKey(pref).toStdString();
    }
}

TEST_F(JournalSafety, SignalSaveThatFailsKeepsTheChangesInARecoveryFileTheNextStartNames) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    // In the compact layout the start-up repairs this journal: a change not
    // yet saved when the signal comes. A folder where the backup goes makes
    // the save fail, also for root.
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "/data/TesslyWren/Duderud Wickmere"));
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Duderud~.xml/in the way"));
    const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                             "<entry date=\"20230704\"><lunch>Soup</lunch><appt>Dentist</appt>"
                             "</entry></entries></journal>\n");
    ASSERT_TRUE(WriteFileBytes(journalPath(), journal));
    const QString settingsFile = Defaults::standard().filePath();
    const std::unique_ptr<QProcess> program = startProgram();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return QSettings(settingsFile, QSettings::IniFormat)
                .contains(DirectPrefKey(PimDirectPref::FirstRunDone));
        },
        30000));
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1) << "the save failed";
    EXPECT_EQ(ReadFileBytes(journalPath()), journal);

    const QString recoveryFolder = state + "/TesslyWren";
    const QStringList copies =
        QDir(recoveryFolder).entryList({"Duderud (recovered *).xml"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = recoveryFolder + u'/' + copies.front();
    const QByteArray recovered = ReadFileBytes(copy);
    EXPECT_TRUE(recovered.contains("<lunch>Soup</lunch>"));
    EXPECT_TRUE(recovered.contains("<fix>1</fix>")) << "the repaired journal";
    EXPECT_TRUE(recovered.endsWith("</journal>\n"));
    EXPECT_EQ(QDir(recoveryFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              copies + QStringList{"Duderud recovered since the last save.txt"})
        << "no temporary file stays, beside the record of the recovery files";

    // The next start says where the changes are, and where their new
    // pictures are when the recovery file has any.
    const QString pictures = RecoveryPicturesFolder(copy);
    for (const bool withPictures : {false, true}) {
        if (withPictures) {
            ASSERT_TRUE(QDir().mkpath(pictures));
            m_alerts.messages.clear();
            m_alerts.explanations.clear();
        }
        ASSERT_TRUE(withPictures ? restart() : start());
        ASSERT_EQ(m_alerts.messages,
                  QStringList{"Changes that could not be saved are kept in a recovery file."});
        const QString explanation = m_alerts.explanations.value(0);
        EXPECT_TRUE(explanation.contains(copy)) << explanation.toStdString();
        EXPECT_EQ(explanation.contains(pictures), withPictures) << explanation.toStdString();
    }
}

TEST_F(JournalSafety, SignalDuringTheDamageAlertEndsTheProgramAndChoosesNothing) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QByteArray backup("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                            "<entry date=\"20230704\"><lunch>Soup</lunch></entry><entry "
                            "date=\"20230705\"><lunch>Stew</lunch></entry></entries></journal>\n");
    const QByteArray damaged = backup.left(backup.indexOf("Stew"));
    ASSERT_TRUE(WriteFileBytes(journalPath(), damaged));
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud~.xml", backup));
    const std::unique_ptr<QProcess> program = startProgram();
    // The damaged file is kept aside just before the alert asks.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return !QDir(journalFolder())
                        .entryList({"Duderud (damaged *).xml"}, QDir::Files)
                        .isEmpty();
        },
        30000));
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000)) << "the program ended";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ReadFileBytes(journalPath()), damaged) << "the backup was not opened unasked";
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud~.xml"), backup);
}

// A journal whose time stamp lies ahead of the clock (copied from a
// machine whose clock was ahead): the recovery file a failed save on a
// signal writes is named at the next start all the same.
TEST_F(JournalSafety, ARecoveryFileIsNamedWhenTheJournalsTimeStampLiesAhead) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    const QByteArray journal = writeJournalTheStartRepairs();
    // A folder where the backup goes makes the save fail, also for root.
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Duderud~.xml/in the way"));
    QFile file(journalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(400),
                                 QFileDevice::FileModificationTime));
    file.close();
    const std::unique_ptr<QProcess> program = startProgram();
    ASSERT_TRUE(programHasReadTheJournal());
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitCode(), 1) << "the save failed";
    EXPECT_EQ(ReadFileBytes(journalPath()), journal);
    nextStartNamesTheRecoveryFile(state + "/TesslyWren");
}

// The person puts the recovery file in the journal's place, as its alert
// asks: the next start shows the journal with its changes and says nothing
// more of them.
TEST_F(JournalSafety, ARecoveryFilePutInPlaceIsNamedNoMore) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    writeJournalTheStartRepairs();
    // A folder where the backup goes makes the save fail, also for root.
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Duderud~.xml/in the way"));
    const std::unique_ptr<QProcess> program = startProgram();
    ASSERT_TRUE(programHasReadTheJournal());
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitCode(), 1) << "the save failed";
    const QString folder = state + "/TesslyWren";
    const QStringList copies = QDir(folder).entryList({"Duderud (recovered *).xml"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    ASSERT_TRUE(QFile::remove(journalPath()));
    ASSERT_TRUE(QFile::copy(folder + u'/' + copies[0], journalPath()));
    m_alerts.messages.clear();
    ASSERT_TRUE(start());
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.explanations.join('\n').toStdString();
    EXPECT_FALSE(g_dirty) << "the journal shown is the repaired one, which needs no repair";
}

// The journal changed by another program while the window had changes: a
// signal (a logout, say) asks nobody, so it never replaces that file; the
// changes go to a recovery file the next start names.
TEST_F(JournalSafety, ASignalNeverReplacesAJournalAnotherProgramChanged) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    writeJournalTheStartRepairs();
    const std::unique_ptr<QProcess> program = startProgram();
    ASSERT_TRUE(programHasReadTheJournal());
    const QByteArray outside("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                             "date=\"20230701\"><lunch>Written elsewhere</lunch></entry>"
                             "</entries></journal>\n");
    ASSERT_TRUE(WriteFileBytes(journalPath(), outside));
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitCode(), 1) << "the journal was not saved";
    EXPECT_EQ(ReadFileBytes(journalPath()), outside);
    EXPECT_FALSE(QFileInfo::exists(journalFolder() + "/Duderud~.xml"));
    nextStartNamesTheRecoveryFile(state + "/TesslyWren");
}

// Why a save on a signal left the changes in a recovery file, and what the
// next start then says the journal it shows is.
struct RecoveryCause {
    const char* name;
    // Made to happen while the program has the journal open; answers the
    // journal file as the next start finds it.
    QByteArray (*happen)(const QString& journalFolder, const QByteArray& journal);
    // Whether the journal file is another program's then.
    bool anotherProgramsFile;
};

class RecoveryWords : public JournalSafety, public ::testing::WithParamInterface<RecoveryCause> {};

// The next start says which journal it shows: the one from before the
// changes when the save failed; when another program had written the
// journal file, that program's file, and that putting the recovery file in
// its place replaces it.
TEST_P(RecoveryWords, TheNextStartSaysWhichJournalItShowsAndWhatTheCopyReplaces) {
    const QString state = m_home.path() + "/state";
    const ScopedEnv stateHome("XDG_STATE_HOME", state.toUtf8());
    const QByteArray journal = writeJournalTheStartRepairs();
    const std::unique_ptr<QProcess> program = startProgram();
    ASSERT_TRUE(programHasReadTheJournal());
    const QByteArray shown = GetParam().happen(journalFolder(), journal);
    ASSERT_EQ(kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitCode(), 1) << "the journal was not saved";
    ASSERT_EQ(ReadFileBytes(journalPath()), shown);
    nextStartNamesTheRecoveryFile(state + "/TesslyWren");
    const QString said = m_alerts.explanations.value(0);
    const QString otherProgramsFile =
        QStringLiteral("Another program had written \"%1\" while Duderud had it open, so "
                       "Duderud did not replace it: the journal shown now is that program's "
                       "file, without those changes.")
            .arg(journalPath());
    const QString replaces = QStringLiteral(
        "without those changes. Putting the recovery file in its place replaces that program's "
        "file: keep a copy of that file first if you want what it holds.");
    const QString fromBefore =
        QStringLiteral("(under that name). The journal shown now is the one from before those "
                       "changes.");
    EXPECT_EQ(said.contains(otherProgramsFile), GetParam().anotherProgramsFile)
        << said.toStdString();
    EXPECT_EQ(said.contains(replaces), GetParam().anotherProgramsFile) << said.toStdString();
    EXPECT_EQ(said.contains(fromBefore), !GetParam().anotherProgramsFile) << said.toStdString();
    EXPECT_EQ(dateEntries().findDay(20230701) != nullptr, GetParam().anotherProgramsFile)
        << "the journal shown is the file read";
}

const RecoveryCause kRecoveryCauses[] = {
    {"TheSaveFailed",
     [](const QString& folder, const QByteArray& journal) {
         // A folder where the backup goes makes the save fail, also for root.
         EXPECT_TRUE(QDir().mkpath(folder + "/Duderud~.xml/in the way"));
         return journal;
     },
     false},
    {"AnotherProgramWroteTheJournal",
     [](const QString& folder, const QByteArray&) {
         const QByteArray outside("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                                  "<entry date=\"20230701\"><lunch>Written elsewhere</lunch>"
                                  "</entry></entries></journal>\n");
         EXPECT_TRUE(WriteFileBytes(folder + "/Duderud.xml", outside));
         return outside;
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Causes, RecoveryWords, ::testing::ValuesIn(kRecoveryCauses),
                         [](const ::testing::TestParamInfo<RecoveryCause>& info) {
                             return std::string(info.param.name);
                         });

// A home remounted read-only: neither the journal folder nor the state
// folder can be written when the signal comes. The changes go to the
// runtime folder, or when that cannot be written either, to a folder of the
// user's own in the temporary folder; the next start names them there. The
// folders are made read-only by bind mounts in the child's own mount
// namespace, which needs root, unshare and nsenter.
class ReadOnlyHome : public JournalSafety {
protected:
    void SetUp() override {
        JournalSafety::SetUp();
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        ASSERT_TRUE(QFile::setPermissions(m_runtime,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(m_temporary));
        ASSERT_TRUE(QDir().mkpath(m_stateFolder));
    }

    // The program, in a mount namespace of its own, is sent SIGTERM once the
    // journal folder, the state folder and `alsoReadOnly` are read-only
    // there; the next start names the recovery file in `expected`.
    void signalWithFoldersReadOnly(const QStringList& alsoReadOnly, const QString& expected) {
        if (geteuid() != 0)
            GTEST_SKIP() << "making folders read-only in a mount namespace of its own needs root";
        QProcess probe;
        probe.start("unshare", {"--mount", "--propagation", "private", "true"});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "unshare can't make a mount namespace here";
        const QByteArray journal = writeJournalTheStartRepairs();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start("unshare", {"--mount", "--propagation", "private", DUDERUD_PROGRAM});
        ASSERT_TRUE(programHasReadTheJournal());
        // Read-only mounts laid over the folders: the files the program
        // holds open stay on the writable mounts below.
        QProcess remount;
        remount.start("nsenter",
                      QStringList{"-t", QString::number(program.processId()), "-m", "sh", "-c",
                                  "for folder; do mount --bind \"$folder\" \"$folder\" && "
                                  "mount -o remount,bind,ro \"$folder\" || exit 1; done",
                                  "sh", journalFolder(), m_stateFolder} +
                          alsoReadOnly);
        if (!remount.waitForFinished(10000) || remount.exitStatus() != QProcess::NormalExit ||
            remount.exitCode() != 0) {
            kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(30000);
            GTEST_SKIP() << "the folders could not be made read-only: "
                         << remount.readAllStandardError().toStdString();
        }
        ASSERT_EQ(kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 1) << "the journal was not saved";
        EXPECT_EQ(ReadFileBytes(journalPath()), journal);
        EXPECT_TRUE(QDir(m_stateFolder).entryList({"Duderud (recovered *)*"}).isEmpty());
        nextStartNamesTheRecoveryFile(expected.isEmpty() ? privateFolder() : expected);
    }

    // The folder of a new name the program made beside the temporary
    // folder's taken name; empty when there is not exactly one.
    QString privateFolder() const {
        const QStringList made = QDir(m_temporary)
                                     .entryList({m_lastPlaceName + "-??????"},
                                                QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
        EXPECT_EQ(made.size(), 1) << made.join(", ").toStdString();
        return made.size() == 1 ? m_temporary + u'/' + made.front() : QString();
    }

    const QString m_lastPlaceName = "TesslyWren-" + QString::number(geteuid());
    const QString m_runtime = m_home.path() + "/runtime";
    const QString m_temporary = m_home.path() + "/tmp";
    const QString m_stateFolder = m_home.path() + "/state/TesslyWren";
    const ScopedEnv m_stateHome{"XDG_STATE_HOME", (m_home.path() + "/state").toUtf8()};
    const ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.toUtf8()};
    const ScopedEnv m_temporaryFolder{"TMPDIR", m_temporary.toUtf8()};
};

TEST_F(ReadOnlyHome, ASignalKeepsTheChangesInTheRuntimeFolder) {
    signalWithFoldersReadOnly({}, m_runtime + "/TesslyWren");
}

TEST_F(ReadOnlyHome, ASignalWithTheRuntimeFolderReadOnlyTooKeepsThemInTheTemporaryFolder) {
    signalWithFoldersReadOnly({m_runtime}, m_temporary + u'/' + m_lastPlaceName);
}

// Another user made the folder of that name in the temporary folder first:
// nothing goes into it; the changes go to a private folder of a new name,
// which the next start names.
TEST_F(ReadOnlyHome, ASignalWithTheTemporaryFolderNameTakenKeepsThemInAPrivateFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const QString taken = m_temporary + u'/' + m_lastPlaceName;
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
    signalWithFoldersReadOnly({m_runtime}, QString());
    EXPECT_TRUE(QDir(taken).isEmpty()) << "nothing is written into another user's folder";
}

} // namespace
