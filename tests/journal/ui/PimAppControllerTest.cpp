/*
 * Exercises the journal application's start, quit, settings and menu behaviour through the
 * JournalApp fixture, whose start and restart helpers bring up the shared PimAppController against
 * a temporary home folder. Each case first arranges files, environment or globals, then starts the
 * app and checks the shared globals (view mode, day index, dirty flag, engine documents), the
 * window controller and the alerts the fixture records in m_alerts. Quit cases queue alert answers
 * in m_alerts.answers before calling applicationShouldTerminate or closing the window, or run the
 * real event loop under a five-second watchdog. Table-driven cases reset the controller and
 * journal state after each row so every start begins fresh.
 */
#include "window/PimAppController.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "EncipheredJournal.h"
#include "HelpState.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "KeychainItem.h"
#include "MKAboutController.h"
#include "MKLogger.h"
#include "MKMemory.h"
#include "MKPasswordManager.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "day/SunCursor.h"
#include "dialogs/PimPrefWindow.h"
#include "document/DocumentVocabulary.h"
#include "export/ClipboardDocument.h"
#include "properties/FontNames.h"
#include "reading/NativeReader.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Recomputed from the clock on every call; it is the day a start with no saved journal is expected
// to open on.
int32_t today() {
    return DayIndexForDate(QDateTime::currentDateTime());
}

using AppStart = JournalApp;

TEST_F(AppStart, FirstStartMakesTheFoldersAndShowsTodayInTheSameDayView) {
    QObject observer;
    QList<QVariantMap> layouts;
    // Registered before start so any layout posted during startup is caught; only each
    // notification's userInfo map is kept.
    NotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(kLayoutEntriesNotification),
        [&layouts](const Notification& n) { layouts << n.userInfo; });

    ASSERT_TRUE(start());
    EXPECT_TRUE(QFileInfo(journalFolder() + "/Pictures").isDir());
    EXPECT_FALSE(QFileInfo::exists(journalPath())); // nothing is written before a save
    ASSERT_EQ(dateEntries().count(), 1u);
    EXPECT_EQ(dateEntries().at(0).dayIndex(), today());
    // The same mode value is passed to ViewModeString for the header check below, so both checks
    // expect the same view.
    EXPECT_EQ(g_viewMode, 3);
    EXPECT_EQ(g_dayIndex, today());
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(g_compactLayout);
    // The catalogue path is built from the fixture's home folder; the compact-marker case shows it
    // stays unset when the marker folder exists.
    EXPECT_EQ(g_moviePath, m_home.path() + "/data/TesslyWren/Movies.xml");

    PimWindowController& controller = PimAppController::sharedInstance().windowController();
    EXPECT_EQ(controller.dayIndexes(), QList<int32_t>{today()});
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(controller.window()->isWindowModified());
    EXPECT_EQ(controller.window()->header()->text(), ViewModeString(3, today(), false));
    EXPECT_TRUE(m_alerts.messages.isEmpty());
    EXPECT_EQ(PimAppController::sharedInstance().lastEntryDay(), today());
    EXPECT_TRUE(Defaults::standard().boolForKey(DirectPrefKey(PimDirectPref::FirstRunDone)));

    // The list is laid out once the loop is idle, brought back to the current day.
    EXPECT_TRUE(layouts.isEmpty());
    // Flushing delivers the queued layout at once instead of waiting for the idle loop; exactly
    // one, carrying reset, must arrive.
    NotificationQueue::defaultQueue().flush();
    ASSERT_EQ(layouts.size(), 1);
    EXPECT_EQ(layouts[0], (QVariantMap{{QStringLiteral("reset"), true}}));

    // The decoder exists only when both engine documents were made, as the next case checks; the
    // lookup compares against a fixed expected value.
    ASSERT_NE(g_documentKeyDecoder, nullptr);
    EXPECT_EQ(g_documentKeyDecoder->value(QStringLiteral("korvel")), 1075);
    // The hot spot is the centre of the 16x16 cursor image checked in the SunCursor case.
    EXPECT_EQ(g_sunCursor.hotSpot(), QPoint(8, 8));
    EXPECT_FALSE(g_sunCursor.pixmap().isNull());
}

TEST_F(AppStart, TheEngineIsSetUpOnlyWhenBothOfItsDocumentsAreMade) {
    // Two passes: a plain start, then a restart with a one-shot clipboard-document failure armed
    // beforehand.
    for (const bool clipboardFails : {false, true}) {
        SCOPED_TRACE(clipboardFails);
        // The hook fails only the next global clipboard document, so it must be armed before the
        // restart that makes it.
        if (clipboardFails)
            detail::FailNextGlobalClipDocument();
        ASSERT_TRUE(clipboardFails ? restart() : start());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller().window()));
        ASSERT_NE(g_prefDoc, nullptr);
        EXPECT_EQ(g_prefDoc->kind, kPrefDoc);
        EXPECT_EQ(g_prefDoc->paneCount, 1u);
        // Clipboard document and key decoder are null exactly when the clipboard failed, while the
        // preference document is made on both passes.
        EXPECT_EQ(g_clipboardDoc == nullptr, clipboardFails);
        EXPECT_EQ(g_documentKeyDecoder == nullptr, clipboardFails);
    }
}

TEST_F(AppStart, PicturesOfSourceResourceComeFromTheGuidesPictures) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString guide = folder.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(QDir().mkpath(guide + QStringLiteral("/Images")));
    // Set before start so the engine's resource folder is taken from the guide's Images subfolder,
    // compared as an absolute path.
    SetBuiltInGuidePath(guide);
    ASSERT_TRUE(start());
    EXPECT_EQ(EngineResourceFolder(), QDir(guide + QStringLiteral("/Images")).absolutePath());
}

TEST_F(AppStart, CompactMarkerLeavesTheMovieCatalogueOutAndRepairsTheJournal) {
    // The marker folder beside the journal folder switches start to the compact layout and leaves
    // the movie catalogue unset.
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "/data/TesslyWren/Duderud Wickmere"));
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QByteArray journal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><date>20230704"
                             "</date><view>3</view><entries><entry date=\"20230704\"><appt>"
                             "Dentist</appt></entry></entries></journal>\n");
    // The journal holds an appointment on one day; start drops it as a repair, which the checks
    // below confirm.
    ASSERT_TRUE(WriteFileBytes(journalPath(), journal));
    ASSERT_TRUE(start());
    EXPECT_TRUE(g_compactLayout);
    EXPECT_FALSE(g_moviePath.has_value());
    // The repair counts as a change, shown by the edited mark.
    EXPECT_FALSE(dateEntries().findDay(20230704)->fieldValue(kFieldAppointments).has_value());
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(PimAppController::sharedInstance().windowController().window()->isWindowModified());
    // The file keeps its original bytes: the repair lives only in memory, marked dirty, until a
    // save.
    EXPECT_EQ(ReadFileBytes(journalPath()), journal);
}

TEST_F(AppStart, SecondStartReadsTheSavedJournal) {
    ASSERT_TRUE(start());
    PimWindowController& controller = PimAppController::sharedInstance().windowController();
    // Adding an entry and giving it a lunch value makes the journal dirty, so quitting asks the
    // save question.
    controller.addEntryForDay(20200505);
    dateEntries().findDay(20200505)->setValue(QStringLiteral("Soup"), kFieldLunch);
    EXPECT_TRUE(g_dirty);
    // Answers are consumed in order by the coming alerts; 0 chooses saving here.
    m_alerts.answers = {0};
    ASSERT_TRUE(PimAppController::sharedInstance().applicationShouldTerminate());
    ASSERT_TRUE(QFileInfo::exists(journalPath()));

    ASSERT_TRUE(restart());
    // The message list is not cleared by restart, so it still holds the quit's question and shows
    // the second start raised no alert.
    EXPECT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
    // When today is that same day the saved entry and today's coincide, giving 1; otherwise
    // today's entry plus the saved one give 2.
    ASSERT_EQ(dateEntries().count(), today() == 20200505 ? 1u : 2u);
    EXPECT_EQ(dateEntries().findDay(20200505)->fieldValue(kFieldLunch), QStringLiteral("Soup"));
    // The second start opens on the saved journal's day rather than on today.
    EXPECT_EQ(g_dayIndex, 20200505);
    EXPECT_EQ(PimAppController::sharedInstance().windowController().dayIndexes(),
              QList<int32_t>{20200505});
    EXPECT_FALSE(g_dirty);
}

TEST_F(AppStart, TheWindowKeepsItsFrameBetweenRuns) {
    ASSERT_TRUE(start());
    // This screen is narrower than 1250 points: the first run zooms the window.
    PimJournalWindow* window = PimAppController::sharedInstance().windowController().window();
    EXPECT_TRUE(window->isMaximized());

    window->showNormal();
    // A normal frame set before restart is restored exactly; the third start then shows a
    // maximized state is restored too.
    const QRect frame(30, 40, 640, 480);
    window->setGeometry(frame);
    ASSERT_EQ(window->geometry(), frame);
    ASSERT_TRUE(restart());
    window = PimAppController::sharedInstance().windowController().window();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), frame);

    window->showMaximized();
    ASSERT_TRUE(restart());
    window = PimAppController::sharedInstance().windowController().window();
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(AppStart, KeychainItemsAreDescribedAsTheJournalPassword) {
    ASSERT_TRUE(start());
    MKPasswordManager& keychain = MKPasswordManager::sharedInstance();
    EXPECT_EQ(keychain.description(), QStringLiteral("Tessly Duderud password"));
    // Keychain use is switched on so storePassword writes a real item; it is removed right after
    // the lookup, before any assertion can end the case early.
    keychain.setUseKeychain(true);
    keychain.storePassword(QStringLiteral("secret"), QStringLiteral("Duderud"));
    const std::optional<KeychainItem> item =
        KeychainItem::find(keychain.service(), QStringLiteral("Duderud"));
    KeychainItem::remove(keychain.service(), QStringLiteral("Duderud"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->description, QStringLiteral("Tessly Duderud password"));
    EXPECT_EQ(item->label, QStringLiteral("Tessly Duderud"));
}

TEST_F(AppStart, UnreadableJournalFailsAndIsLeftAsItWas) {
    // Rows of journal bytes with the alerts each must raise; the newer row carries journal version
    // 2.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList alerts;
    } cases[] = {
        {"newer",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"2\" app=\"9.0\">"
         "<entries><entry date=\"20200101\"><lunch>Soup</lunch></entry></entries></journal>\n",
         {"Duderud compatibility problem.", "Startup failed."}},
        // Another root element is met as a damaged journal (JournalUnreadFiles).
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(journalFolder()));
        ASSERT_TRUE(WriteFileBytes(journalPath(), c.bytes));
        // Cleared per row so only this start's alerts are compared.
        m_alerts.messages.clear();
        EXPECT_FALSE(start());
        EXPECT_EQ(m_alerts.messages, c.alerts);
        EXPECT_TRUE(m_alerts.explanations.back().startsWith(
            "I couldn't open the journal file or create a new one."));
        EXPECT_FALSE(PimAppController::sharedInstance().windowController().window()->isVisible());
        // A failed start must not rewrite the journal's bytes.
        EXPECT_EQ(ReadFileBytes(journalPath()), c.bytes);
        // Only the journal remains in the folder, so start made no backup or replacement beside
        // it.
        EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files), QStringList{"Duderud.xml"});
        // Both resets run before the next row so its start begins from scratch.
        ResetAppController();
        ResetJournalState();
    }
}

TEST_F(AppStart, JournalFolderThatCannotBeMadeFailsTheStart) {
    // A file where the journal folder should be.
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "/data/TesslyWren"));
    // A plain file sits where the journal folder belongs, so the folder can't be made; the file
    // must survive untouched.
    ASSERT_TRUE(WriteFileBytes(journalFolder(), "in the way"));
    EXPECT_FALSE(start());
    EXPECT_EQ(m_alerts.messages, QStringList{"Startup failed."});
    EXPECT_EQ(ReadFileBytes(journalFolder()), "in the way");
}

TEST_F(AppStart, StartupFailureNamesTheFileAndTheReasonInAlertAndLog) {
    const QString data = m_home.path() + "/data";
    const QString pictures = journalFolder() + "/Pictures";
    const QByteArray newer("<?xml version=\"1.0\"?>\n<journal version=\"2\"><entries/></journal>");
    // Each row has an arrange step, the path the alert and log must name, and the reason text that
    // must follow it.
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString file;
        QString reason;
    } cases[] = {
        // A plain journal this large is met as a damaged one (JournalUnreadFiles).
        {"enciphered, larger than any journal",
         [&] {
             QFile file(journalFolder() + "/Duderud.xml_pp");
             file.open(QIODevice::WriteOnly);
             // resize sets the length to 257 * 1024 * 1024 bytes, 257 MB, one above the 256 MB
             // limit named in the reason.
             file.resize(qint64(257) * 1024 * 1024);
         },
         journalFolder() + "/Duderud.xml_pp",
         "The file holds 257 MB, more than any journal can (Duderud reads up to "
         "256 MB): it is not read."},
        // A folder by the journal's name cannot be opened as a file, not even by root.
        {"unreadable", [&] { QDir().mkpath(journalPath()); }, journalPath(),
         "The file can't be read: "},
        {"newer version", [&] { WriteFileBytes(journalPath(), newer); }, journalPath(),
         "The journal was written by a newer version of Duderud (file version 2; this version "
         "reads up to 1)."},
        {"file in the way of the folder", [&] { WriteFileBytes(journalFolder(), "in the way"); },
         pictures, "The folder can't be made: "},
        {"enciphered, but no container",
         [&] { WriteFileBytes(journalFolder() + "/Duderud.xml_pp", "abcdef"); },
         journalFolder() + "/Duderud.xml_pp", "The file is not an enciphered journal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole data folder goes so no row sees an earlier row's files.
        ASSERT_TRUE(QDir(data).removeRecursively());
        // For the pictures row only the parent is made, letting arrange put a file where the
        // journal folder belongs.
        ASSERT_TRUE(QDir().mkpath(c.file == pictures ? data + "/TesslyWren" : journalFolder()));
        c.arrange();
        QStringList log;
        // The sink is installed only around start, so the captured lines come from this attempt
        // alone.
        SetLogSink([&log](const QString& line) { log << line; });
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        EXPECT_FALSE(start());
        SetLogSink(nullptr);
        ASSERT_FALSE(m_alerts.messages.isEmpty());
        EXPECT_EQ(m_alerts.messages.back(), "Startup failed.");
        const QString explanation = m_alerts.explanations.back();
        EXPECT_TRUE(
            explanation.startsWith("I couldn't open the journal file or create a new one."));
        // The explanation puts the path and reason on separate lines, while the log line below
        // joins them with colons after "Startup failed".
        EXPECT_TRUE(explanation.contains(c.file + "\n" + c.reason)) << explanation.toStdString();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.back().startsWith("Startup failed: " + c.file + ": " + c.reason))
            << log.back().toStdString();
        ResetAppController();
        ResetJournalState();
    }
}

TEST_F(AppStart, JournalFolderInAFolderNobodyMayWriteFailsWithTheReason) {
    // sysfs makes no folders on request, not even for root.
    const QString data = QStringLiteral("/sys/kernel");
    ASSERT_TRUE(QFileInfo(data).isDir());
    // Points the data home at a directory where mkpath fails, so the failure names the Pictures
    // folder under the journal folder.
    const ScopedEnv dataHome("XDG_DATA_HOME", data.toUtf8());
    EXPECT_FALSE(start());
    ASSERT_EQ(m_alerts.messages, QStringList{"Startup failed."});
    EXPECT_TRUE(m_alerts.explanations.back().contains(
        data + "/TesslyWren/Duderud.REvudorer/Pictures\nThe folder can't be made: "));
    // The failed start leaves no folder behind in that directory.
    EXPECT_FALSE(QFileInfo::exists(data + "/TesslyWren"));
}

TEST_F(AppStart, EncipheredJournalAloneIsNotReplacedByANewOne) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    // A fixed sample of comma-separated fields stored as the enciphered journal, with no plain
    // journal beside it.
    const QByteArray enciphered("aGFzaA==,hint,Y2lwaGVy");
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", enciphered));
    // The journal waits for its password.
    EXPECT_TRUE(start());
    // Start succeeds but waits for the password: no alert, no entries, and no plain journal
    // written over the enciphered one.
    EXPECT_TRUE(g_passwordPending);
    EXPECT_TRUE(m_alerts.messages.isEmpty());
    EXPECT_TRUE(dateEntries().isEmpty());
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud.xml_pp"), enciphered);
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
}

TEST_F(AppStart, QuitQuestionCancelDontSaveAndSave) {
    ASSERT_TRUE(start());
    PimAppController& app = PimAppController::sharedInstance();
    PimWindowController& controller = app.windowController();
    // Nothing changed: no question.
    EXPECT_TRUE(app.applicationShouldTerminate());
    EXPECT_TRUE(m_alerts.messages.isEmpty());

    controller.addEntryForDay(20190101);
    EXPECT_TRUE(controller.window()->isWindowModified());
    // Answer 0 saves, clears the dirty flag and the window's edited mark, and lets the quit
    // proceed.
    m_alerts.answers = {0};
    ASSERT_TRUE(app.applicationShouldTerminate());
    const QByteArray saved = ReadFileBytes(journalPath());
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(controller.window()->isWindowModified());

    controller.addEntryForDay(20190102);
    m_alerts.answers = {1};
    // Answer 1 cancels: the quit is refused and the changes stay dirty.
    EXPECT_FALSE(app.applicationShouldTerminate());
    EXPECT_TRUE(g_dirty);

    m_alerts.answers = {2};
    // Answer 2 lets the quit proceed without saving.
    EXPECT_TRUE(app.applicationShouldTerminate());
    // Nothing is saved, and the changes stay marked until the program ends.
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller.window()->isWindowModified());
    EXPECT_EQ(ReadFileBytes(journalPath()), saved);

    controller.addEntryForDay(20190103);
    m_alerts.answers = {0};
    EXPECT_TRUE(app.applicationShouldTerminate());
    const QByteArray resaved = ReadFileBytes(journalPath());
    EXPECT_NE(resaved, saved);
    EXPECT_TRUE(resaved.contains("20190103"));
    // Four questions in all, one per quit attempt with changes; the clean first attempt asked
    // none.
    EXPECT_EQ(m_alerts.messages, QStringList(4, QStringLiteral("Save changes to the journal?")));
    const QString explanation = QStringLiteral("Your changes will be lost if you don't save them.");
    EXPECT_EQ(m_alerts.explanations, QStringList(4, explanation));
}

TEST_F(AppStart, FailedSaveKeepsTheWindowOpen) {
    ASSERT_TRUE(start());
    PimWindowController& controller = PimAppController::sharedInstance().windowController();
    controller.addEntryForDay(20190101);
    // A path into a folder that does not exist makes the save fail.
    g_databasePath = m_home.path() + "/missing folder/Duderud.xml";
    // The first answer saves at the close question; the second is there for the failure alert.
    m_alerts.answers = {0, 0};
    // close returns false because the save failed, so the window stays visible and the changes
    // stay dirty.
    EXPECT_FALSE(controller.window()->close());
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(m_alerts.messages, (QStringList{"Save changes to the journal?", "Save failed."}));
    EXPECT_TRUE(m_alerts.explanations.back().startsWith("I can't save the journal file: "));
    EXPECT_TRUE(g_dirty);
}

TEST_F(AppStart, CtrlQQuitsTheRunningProgramAndWritesTheSettings) {
    ASSERT_TRUE(start());
    PimJournalWindow* window = PimAppController::sharedInstance().windowController().window();
    EXPECT_TRUE(window->windowTitle().startsWith("Tessly Duderud"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QString fieldsKey = PrefKey(PimPref::FieldMask);
    // No stored value before the run, so finding one afterwards shows the quit wrote it.
    EXPECT_FALSE(Defaults::standard().hasStoredValue(fieldsKey));
    // A view filter chosen in the run, kept only in the store until the
    // quit writes it; the journal font, never chosen, stays unwritten.
    PimPrefController::sharedInstance().setFieldMask(0x101u);

    // Ctrl+Q inside the running event loop must end it with exit code 0;
    // the watchdog ends it with 1 when nothing quits.
    QTimer::singleShot(0, window,
                       [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
    // Ends the loop with 1 after five seconds, so exit code 0 proves Ctrl+Q did the quitting.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    // Read back after resetting Defaults' domains, so the checks see what the quit wrote rather
    // than only the in-run store.
    Defaults::resetDomains();
    EXPECT_TRUE(Defaults::standard().hasStoredValue(fieldsKey));
    EXPECT_EQ(Defaults::standard().integerForKey(fieldsKey), 0x101);
    // A preference never chosen in the run gets no stored value.
    EXPECT_FALSE(Defaults::standard().hasStoredValue(PrefKey(PimPref::Font)));
}

TEST_F(AppStart, SettingsThatCannotBeWrittenAtQuitAreReportedInTheLogFile) {
    // Redirects the state folder into the temporary home, where the log file is expected.
    const ScopedEnv state("XDG_STATE_HOME", (m_home.path() + "/state").toUtf8());
    struct LoggerInstalled {
        // Before the controller is made, as the program does it.
        LoggerInstalled() { MKLogger::install(); }
        // Resets the logger state when the case ends, even when an assertion stops it early.
        ~LoggerInstalled() { MKLogger::sharedInstance().resetState(); }
    } logger;
    ASSERT_TRUE(start());
    // A folder where the settings file belongs makes writing it fail.
    const QString settings = Defaults::standard().filePath();
    QFile::remove(settings);
    // A folder at the settings file's path makes the write at quit fail.
    ASSERT_TRUE(QDir().mkpath(settings));

    // Posted before exec so the loop quits as soon as it runs, writing the settings on the way
    // out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QApplication::exec(), 0);
    const QByteArray log = ReadFileBytes(MKLogger::logFilePath());
    // The failure line names the settings path and ends with a newline.
    EXPECT_TRUE(log.contains(" Could not write the preferences to " + settings.toUtf8() + ".\n"))
        << log.toStdString();
    // The log is closed once the settings are written: a later line does not reach it.
    LogString(QStringLiteral("after the end"));
    EXPECT_EQ(ReadFileBytes(MKLogger::logFilePath()), log);
}

TEST_F(AppStart, ClosingTheJournalWindowQuitsWhilePreferencesAreOpen) {
    ASSERT_TRUE(start());
    PimJournalWindow* window = PimAppController::sharedInstance().windowController().window();
    PimPrefWindow::showPreferences();
    // Closing is queued so it happens inside the running loop while the preferences window is
    // still open.
    QTimer::singleShot(0, window, [window] { window->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AppStart, CtrlQInThePreferencesWindowQuits) {
    ASSERT_TRUE(start());
    PimPrefWindow::showPreferences();
    PimPrefWindow* preferences = PimPrefWindow::existingWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preferences));
    QTimer::singleShot(0, preferences, [preferences] {
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused widget when there is one, otherwise to the preferences
        // window itself.
        QTest::keyClick(focus ? focus : preferences, Qt::Key_Q, Qt::ControlModifier);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(AppStart, FieldsMenuListsTheConfigurationsWithTheirDigits) {
    ASSERT_TRUE(start());
    PimAppController& app = PimAppController::sharedInstance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.windowController().window()));
    QMenu* menu = app.fieldMenu();
    // Counts the fixed items so the configuration items can be found by offset after them.
    const int before = int(menu->actions().size());
    // Three configurations add a separator and three items with shortcuts Ctrl+1 to Ctrl+3, each
    // item's data holding its mask.
    g_configurations = {{0x40u, "Dates"}, {0x800u, "Meals & more"}, {0u, "All"}};
    app.updateFieldsMenu();
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), before + 4);
    EXPECT_TRUE(items[before]->isSeparator());
    for (int i = 0; i < 3; ++i) {
        const QAction* item = items[before + 1 + i];
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        EXPECT_EQ(uint32_t(item->data().toInt()), g_configurations[i].mask);
    }
    // The ampersand is doubled so Qt shows a literal & instead of treating it as a mnemonic
    // marker.
    EXPECT_EQ(items[before + 2]->text(), "Meals && more");

    // Removing the middle entry renumbers the rest: "All" moves up and takes Ctrl+2.
    g_configurations.removeAt(1);
    app.updateFieldsMenu();
    items = menu->actions();
    ASSERT_EQ(items.size(), before + 3);
    EXPECT_TRUE(items[before]->isSeparator());
    EXPECT_EQ(items[before + 2]->text(), "All");
    EXPECT_EQ(items[before + 2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));

    // Choosing one sets the view filter.
    items[before + 1]->trigger();
    EXPECT_EQ(app.windowController().fieldMask(), 0x40u);

    // With no configurations the separator goes too, leaving only the fixed items.
    g_configurations.clear();
    app.updateFieldsMenu();
    EXPECT_EQ(menu->actions().size(), before);
}

TEST(FirstRun, WideScreensGetTwoThirdsOfTheWidthOthersAreZoomed) {
    // At width 1250 or more a frame is returned with the screen's origin and height and a narrower
    // width, here 964 of 1440.
    EXPECT_EQ(FirstRunFrame(QRect(0, 25, 1440, 877)), QRect(0, 25, 964, 877));
    EXPECT_EQ(FirstRunFrame(QRect(10, 0, 1250, 700)), QRect(10, 0, 837, 700));
    // Below 1250, from 1249 down, no frame is returned and the first run zooms the window instead.
    EXPECT_EQ(FirstRunFrame(QRect(0, 0, 1249, 900)), std::nullopt);
    EXPECT_EQ(FirstRunFrame(QRect(0, 0, 1200, 900)), std::nullopt);
}

TEST(SunCursor, IsASunAroundItsHotSpot) {
    const QImage image = SunCursorImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    // The centre pixel has the sun's colour, the corner is fully transparent and the middle of the
    // right edge is opaque.
    EXPECT_EQ(image.pixelColor(8, 8), QColor(255, 204, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(image.pixelColor(15, 8).alpha(), 0); // a ray
}

} // namespace

TEST_F(AppStart, HelpAndWindowCommandsReachTheSharedHandlerAndNothingIsFetched) {
    // Starts with an empty journal so the menu items are checked on a fresh window.
    ASSERT_TRUE(startWithEmptyJournal());
    // Every listed action must exist in the menus and be enabled.
    for (const char* action :
         {"showAbout:", "nextWindow:", "checkUpdates:", "checkNewsUpdates:", "contactTesslyWren:",
          "copyLogs:", "emailLogs:", "visitWebsite:", "donations:"}) {
        QAction* item = menuItem(action);
        ASSERT_NE(item, nullptr) << action;
        EXPECT_TRUE(item->isEnabled()) << action;
    }
    menuItem("showAbout:")->trigger();
    MKAboutController* about = MKAboutController::aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->descriptionField()->text(), QStringLiteral("Multi-year personal journal."));
    // The about window is deleted here so it does not outlive the case.
    delete about;
    // The checks stay off the network until the user switches them on.
    EXPECT_FALSE(MKAppUpdater::sharedInstance().isWorking());
    // No automatic check timer exists, so no fetch is scheduled.
    EXPECT_EQ(MKAppUpdater::sharedInstance().autoCheckTimer(), nullptr);
    EXPECT_FALSE(MKNewsUpdater::sharedInstance().isWorking());
}
