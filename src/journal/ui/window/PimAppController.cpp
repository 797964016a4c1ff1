#include "window/PimAppController.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "HelpState.h"
#include "HelpTopics.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "LostDisplayWatch.h"
#include "MKActionHandler.h"
#include "MKButtonKeys.h"
#include "MKContextHelp.h"
#include "MKDialogMnemonics.h"
#include "MKEscapes.h"
#include "MKKernel.h"
#include "MKLogger.h"
#include "MKMemory.h"
#include "MKMenuKey.h"
#include "MKPasswordManager.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "TerminationSignals.h"
#include "UserFolders.h"
#include "alerts/MKAlert.h"
#include "day/PimImageImport.h"
#include "day/SunCursor.h"
#include "dialogs/PimHelp.h"
#include "dialogs/PimPrefWindow.h"
#include "document/EngineAlert.h"
#include "document/EngineSetUp.h"
#include "reading/NativeReader.h"
#include "text/LineSegments.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "views/MKScreenFit.h"
#include "window/JournalInstance.h"
#include "window/PimAccessibility.h"
#include "window/PimJournalPassword.h"
#include "window/PimJournalWindow.h"
#include "window/PimMainMenu.h"
#include "window/PimSupportAddress.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace {

constexpr int kFirstRunMinimumWidth = 1250;
constexpr float kFirstRunWidthShare = 0.67f;
constexpr int kNumberedConfigurations = 9;

// A plain pointer, not an object of its own: a static object would be
// destroyed inside exit(), after Qt's own clean-up has begun.
PimAppController*& instanceSlot() {
    static PimAppController* instance = nullptr;
    return instance;
}

QString inMakerFolder(const QString& name) {
    return UserFolders::makerSupportFolder() + u'/' + name;
}

// Where the changes a save on a signal could not put in the journal are
// written: the maker's folder in the state folder.
QString recoveryFolder() {
    return UserFolders::state() + u'/' + UserFolders::makerFolderName();
}

// Where they go when the state folder cannot be written (a home remounted
// read-only): the maker's folder in the runtime folder, then a folder of
// this user's in the temporary folder, which every user shares.
QStringList lastRecoveryPlaces() {
    QStringList places;
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        places.append(runtime + u'/' + UserFolders::makerFolderName());
    places.append(QDir::tempPath() + u'/' + UserFolders::makerFolderName() + u'-' +
                  QString::number(::geteuid()));
    return places;
}

// Tells of changes a save on a signal could not put in the journal.
void tellOfRecoveryCopies() {
    const QStringList copies = RecoveryCopiesSinceLastSave();
    if (copies.isEmpty())
        return;
    LogString(
        QStringLiteral("Unsaved changes are kept in %1").arg(copies.join(QStringLiteral(", "))));
    const QString journalFolder = QFileInfo(g_databasePath).absolutePath();
    const QString copy = QDir::toNativeSeparators(copies.back());
    const QString journal = QDir::toNativeSeparators(journalFolder + QStringLiteral("/Duderud.") +
                                                     QFileInfo(copies.back()).suffix());
    // A save refused as too large leaves a copy as large: it is no journal
    // the start reads, and its changes are had another way.
    const std::optional<SizeTooLarge> tooLarge = SizeTooLargeToRead(copies.back());
    // A copy written because another program had written the journal file
    // while it was open: the journal shown is that program's file, and the
    // copy put in its place replaces it.
    const bool overAnotherProgramsFile = RecoveredOverAnotherProgramsFile(copies.back());
    const QString shown =
        overAnotherProgramsFile
            ? PimAppController::tr(
                  "Another program had written \"%1\" while Duderud had it open, so Duderud did "
                  "not replace it: the journal shown now is that program's file, without those "
                  "changes.")
                  .arg(journal)
            : PimAppController::tr("The journal shown now is the one from before those changes.");
    const QString replaces =
        overAnotherProgramsFile
            ? u' ' + PimAppController::tr("Putting the recovery file in its place replaces that "
                                          "program's file: keep a copy of that file first if "
                                          "you want what it holds.")
            : QString();
    QString moreInfo;
    if (!tooLarge) {
        moreInfo = PimAppController::tr(
                       "When Duderud last ended, the journal could not be saved, and its changes "
                       "were written to \"%1\". It is a whole journal: to use it, quit Duderud "
                       "and put it in place of \"%2\" (under that name).")
                       .arg(copy, journal) +
                   u' ' + shown + replaces;
    } else if (copies.back().endsWith(QStringLiteral(".xml"))) {
        moreInfo =
            PimAppController::tr(
                "When Duderud last ended, the journal could not be saved, and its changes were "
                "written to \"%1\". That file holds %2, more than any journal Duderud reads (%3 "
                "at most), so it cannot take the place of \"%4\" as it is. It is plain text: to "
                "have your typing, open it in a text editor and copy what you want from it into "
                "the journal shown now; or delete entries you no longer need from it there until "
                "it holds %3 at most, then quit Duderud and put it in place of \"%4\" (under "
                "that name).")
                .arg(copy, tooLarge->size, tooLarge->largest, journal) +
            u' ' + shown + replaces;
    } else {
        moreInfo =
            PimAppController::tr(
                "When Duderud last ended, the journal could not be saved, and its changes were "
                "written to \"%1\". That file holds %2, more than any journal Duderud reads (%3 "
                "at most), so Duderud cannot open it, and it cannot take the place of \"%4\". "
                "It is enciphered with the journal's password, so no other program shows its "
                "text either: it is kept as it is.")
                .arg(copy, tooLarge->size, tooLarge->largest, journal) +
            u' ' + shown;
    }
    if (const QString pictures = RecoveryPicturesFolder(copies.back()); QFileInfo(pictures).isDir())
        moreInfo +=
            u' ' + PimAppController::tr("Its new pictures are in \"%1\": put them in "
                                        "\"%2\" with it.")
                       .arg(QDir::toNativeSeparators(pictures),
                            QDir::toNativeSeparators(journalFolder + QStringLiteral("/Pictures")));
    MKAlert::sharedInstance().giveAlertMessage(
        PimAppController::tr("Changes that could not be saved are kept in a recovery file."),
        moreInfo);
}

// Tells of pictures a failed save left outside the journal at the last quit.
void tellOfKeptPictures() {
    const std::optional<QString> kept = TakeKeptImportFolder();
    if (!kept)
        return;
    LogString(QStringLiteral("Pictures not saved in the journal are kept in %1").arg(*kept));
    MKAlert::sharedInstance().giveAlertMessage(
        PimAppController::tr("Pictures that could not be saved are kept in a folder."),
        PimAppController::tr(
            "When Duderud last ended, pictures added to the journal could not be moved into its "
            "\"Pictures\" folder. They are in \"%1\", a temporary folder: copy any you want to "
            "keep, and add them to their days again.")
            .arg(QDir::toNativeSeparators(*kept)));
}

// Makes `path` with the folders above it; the system's reason when that fails.
std::optional<QString> makeFolder(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error)
        return std::nullopt;
    return QString::fromLocal8Bit(error.message());
}

} // namespace

PimAppController& PimAppController::sharedInstance() {
    PimAppController*& slot = instanceSlot();
    if (!slot)
        slot = new PimAppController();
    return *slot;
}

PimAppController::PimAppController() {
    // Before any window: an interface is made once per widget and kept.
    InstallAccessibility();
    // The kernel, made by the window controller, notes the delegate it finds.
    ActionRouter::setApplicationDelegate(this);
    PimPrefController::sharedInstance();
    m_windowController = std::make_unique<PimWindowController>();
    m_fieldMenu = BuildMainMenu(m_windowController->window()->menuBar()).fieldMenu;
    m_journalPassword =
        std::make_unique<PimJournalPassword>(*m_windowController, [this] { return journalRead(); });

    SetJournalHooks(
        {[](const QString& message, const QString& moreInfo) {
             MKAlert::sharedInstance().giveAlertMessage(message, moreInfo);
         },
         [](const QString& message, const QString& moreInfo, const QStringList& buttons) {
             return int(MKAlert::sharedInstance().giveAlertMessage(message, moreInfo, buttons));
         }});
    setActionHandler(QStringLiteral("terminate:"), [this](QObject*) { terminate(); });
    setActionHandler(QStringLiteral("showPreferences:"),
                     [](QObject*) { PimPrefWindow::showPreferences(); });
    setActionHandler(QStringLiteral("showHelp:"), [](QObject*) { showHelp(); });
    setActionHandler(QString::fromLatin1(kShowNonContextualHelpAction),
                     [](QObject*) { showHelp(); });
    setActionHandler(QString::fromLatin1(kShowHelpTopicAction), [](QObject* sender) {
        if (sender)
            showHelpTopic(sender->property(kHelpTopicProperty).toInt());
    });
    setActionHandler(QStringLiteral("changePassword:"),
                     [this](QObject*) { m_journalPassword->changePassword(); });
    MKActionHandler::sharedInstance().setAboutString(tr("Multi-year personal journal."));
    MKScreenFit::install();
    for (const QString& action : MKActionHandler::actionNames()) {
        setActionHandler(action, [action](QObject* sender) {
            MKActionHandler::sharedInstance().performAction(action, sender);
        });
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!commitData(manager.allowsInteraction()))
                manager.cancel();
            manager.release();
        });
    }
}

PimAppController::~PimAppController() = default;

void PimAppController::applicationWillFinishLaunching() {
    MKKernel::sharedInstance();
    TurnContextHelpIntoHelpRequests();
    KeepAltLettersOutOfFields();
    PressFocusedButtonsWithReturn();
    KeepEditsThroughEscapes();
    OpenMenuKeyMenusInKeyOrder();
}

bool PimAppController::applicationDidFinishLaunching() {
    PimWindowController& controller = windowController();
    dateEntries().clear();
    m_lastEntryDay = TodayDayIndex();
    for (int field : {kFieldLunch, kFieldMovies, kFieldProject1, kFieldProject2})
        AutoCompleteList(field)->clear();
    MKPasswordManager::sharedInstance().setDescription(QStringLiteral("Tessly Duderud password"));

    if (UserFolders::applicationSupport().isEmpty()) {
        LogString(QStringLiteral("Can't find ~/Library/Application Support"));
        return startupFailed(QStringLiteral("$XDG_DATA_HOME"),
                             tr("The folder for application data can't be found."));
    }
    g_compactLayout = QFileInfo::exists(inMakerFolder(QStringLiteral("Duderud Wickmere")));
    if (g_compactLayout)
        g_moviePath.reset();
    else
        g_moviePath = inMakerFolder(QStringLiteral("Movies.xml"));
    const QString journalFolder = inMakerFolder(QStringLiteral("Duderud.REvudorer"));
    g_picturesPath = journalFolder + QStringLiteral("/Pictures");
    SetRecoveryFolder(recoveryFolder(), lastRecoveryPlaces());
    if (const std::optional<QString> failure = makeFolder(g_picturesPath))
        return startupFailed(g_picturesPath, tr("The folder can't be made: %1.").arg(*failure));
    if (!claimJournalFolder(journalFolder))
        return false;

    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    g_importLibrary = PimPrefController::sharedInstance().importLibrary();

    const JournalChoice choice = ChooseJournalFile(journalFolder);
    if (choice.stop) {
        if (choice.quit)
            m_startupExitCode = EXIT_SUCCESS;
        return false;
    }
    g_databasePath = choice.path;
    // A plain journal too large to read is met as a damaged one by its read.
    if (const std::optional<QString> tooLarge = JournalFileTooLarge(g_databasePath);
        tooLarge && !g_databasePath.endsWith(QStringLiteral(".xml")))
        return startupFailed(g_databasePath, *tooLarge);
    if (g_databasePath.endsWith(QStringLiteral(".xml"))) {
        QString failure;
        if (!ReadCurrentFile(&failure))
            return startupFailed(g_databasePath, failure);
    } else if (!g_databasePath.isEmpty()) {
        QString failure;
        if (!ReadEncipheredFile(&failure))
            return startupFailed(g_databasePath, failure);
    } else {
        g_databasePath = journalFolder + QStringLiteral("/Duderud.xml");
        g_databaseStamp.reset();
        dateEntries().insert(std::make_unique<PimDateEntry>(m_lastEntryDay));
    }
    // An enciphered journal whose password is still to be given is read
    // once it is; until then nothing in the folder changes.
    if (!g_passwordPending && !journalRead())
        return false;

    tellOfRecoveryCopies();
    tellOfKeptPictures();
    controller.updateEditedMark();
    controller.selectDays();
    NotificationQueue::defaultQueue().enqueue({QString::fromLatin1(kLayoutEntriesNotification),
                                               this,
                                               {{QString::fromLatin1(kLayoutResetKey), true}}});
    // A journal read has made its menu; one waiting for its password has
    // the standard one until then.
    if (g_passwordPending)
        updateFieldsMenu();
    const QImage sun = SunCursorImage();
    g_sunCursor = sun.isNull()
                      ? QCursor(Qt::ArrowCursor)
                      : QCursor(QPixmap::fromImage(sun), kSunCursorHotSpot, kSunCursorHotSpot);
    SetEngineAlertHandler([](const QString& message, const QString& moreInfo) {
        MKAlert::sharedInstance().giveAlertMessage(message, moreInfo);
    });
    // Without the engine only the help fails to read; the journal goes on.
    SetUpEngine();
    // Pictures of source "resource" are the guide's own.
    SetEngineResourceFolder(BuiltInGuidePictureFolder());
    placeWindow();
    showWindow();
    // Their windows' Help opens the guide's chapter on updates and news.
    MKAppUpdater::sharedInstance().window()->addHelpButton(HelpTopic::Support);
    MKNewsUpdater::sharedInstance().window()->addHelpButton(HelpTopic::Support);
    // Neither check touches the network unless the user switched it on.
    MKAppUpdater::sharedInstance().startAutoCheck();
    MKNewsUpdater::sharedInstance().startAutoCheck();
    return true;
}

bool PimAppController::claimJournalFolder(const QString& folder) {
    m_instance = std::make_unique<JournalInstance>(folder, [this] { showWindow(); });
    switch (m_instance->claim()) {
    case JournalInstance::Claim::Owned:
        break;
    case JournalInstance::Claim::HandedOver:
        LogString(QStringLiteral("Duderud is already open on %1; showed its window").arg(folder));
        m_instance.reset();
        m_startupExitCode = EXIT_SUCCESS;
        return false;
    case JournalInstance::Claim::OtherSilent:
        m_instance.reset();
        MKAlert::sharedInstance().giveAlertMessage(
            tr("Duderud is already open."),
            tr("Another copy of Duderud has this journal open but does not answer. Quit it, or "
               "end it, and start Duderud again."));
        m_startupExitCode = EXIT_FAILURE;
        return false;
    }
    // What a save that was cut off left behind; only the owner may remove it.
    for (const QString& extension : {QStringLiteral("xml"), QStringLiteral("xml_pp")})
        RemoveReplacementLeftovers(folder + QStringLiteral("/Duderud.") + extension,
                                   folder + QStringLiteral("/Duderud~.") + extension);
    return true;
}

void PimAppController::showWindow() {
    PimJournalWindow* window = windowController().window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool PimAppController::journalRead() {
    if (const std::optional<QString> failure = KeepOtherFormAside()) {
        LogString(*failure);
        MKAlert::sharedInstance().giveAlertMessage(
            tr("The other form of the journal could not be kept."), *failure);
        return false;
    }
    // The journal's own configurations and field names.
    updateFieldsMenu();
    return true;
}

bool PimAppController::startupFailed(const QString& file, const QString& reason) {
    LogString(QStringLiteral("Startup failed: %1: %2").arg(file, reason));
    MKAlert::sharedInstance().giveAlertMessage(
        tr("Startup failed."),
        tr("I couldn't open the journal file or create a new one.\n\n%1\n%2\n\nPlease contact "
           "Tessly Wren for help at %3.")
            .arg(QDir::toNativeSeparators(file), reason, QLatin1String(kMakerWebAddress)));
    return false;
}

void PimAppController::placeWindow() {
    const QByteArray frame =
        Defaults::standard().dataForKey(DirectPrefKey(PimDirectPref::WindowFrame));
    if (frame.isEmpty() || !windowController().window()->restoreGeometry(frame))
        sizeWindowOnFirstRun();
}

void PimAppController::sizeWindowOnFirstRun() {
    Defaults& defaults = Defaults::standard();
    const QString key = DirectPrefKey(PimDirectPref::FirstRunDone);
    if (defaults.boolForKey(key))
        return;
    PimJournalWindow* window = windowController().window();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> frame =
        screen ? FirstRunFrame(screen->availableGeometry()) : std::nullopt;
    if (frame)
        window->setGeometry(*frame);
    else if (!window->isMaximized())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    defaults.setBool(key, true);
    defaults.sync();
}

std::optional<QRect> FirstRunFrame(const QRect& visible) {
    if (visible.width() < kFirstRunMinimumWidth)
        return std::nullopt;
    const int width = int(std::floor(float(visible.width()) * kFirstRunWidthShare));
    return QRect(visible.topLeft(), QSize(width, visible.height()));
}

bool PimAppController::validateAction(const QString& action, QAction* item) {
    if (action == QLatin1String("changePassword:"))
        return m_journalPassword->validateCommand(item);
    if (MKActionHandler::actionNames().contains(action))
        return MKActionHandler::sharedInstance().validateAction(action, item);
    return Responder::validateAction(action, item);
}

bool PimAppController::applicationShouldTerminate() {
    return windowController().windowShouldClose();
}

void PimAppController::applicationWillTerminate() {
    m_willTerminate = true;
    // A picture no save put in the journal stays where it waits while an
    // entry names it, unless the person chose not to save.
    EndImportFolder(windowController().closesUnsaved());
    Defaults::standard().setObject(DirectPrefKey(PimDirectPref::WindowFrame),
                                   windowController().window()->saveGeometry());
    PimPrefController::sharedInstance().savePreferences();
    // Last, so that a failure to write the settings still reaches the log.
    MKLogger::sharedInstance().shutDown();
}

void PimAppController::watchTerminationSignals() {
    m_signals =
        std::make_unique<TerminationSignals>([this](int signal) { terminateOnSignal(signal); });
}

int PimAppController::run() {
    watchTerminationSignals();
    applicationWillFinishLaunching();
    if (!applicationDidFinishLaunching())
        return m_startupExitCode;
    // A signal that came during an alert of the start-up ended only that
    // alert's loop: the program ends as soon as its own loop runs.
    if (m_signalExitCode)
        QTimer::singleShot(0, qApp, [code = *m_signalExitCode] { QCoreApplication::exit(code); });
    // Qt ends the program with exit() when the display goes away: the event
    // loop never returns. What a signal gets is done once Qt has warned, before
    // exit() begins destroying what the save uses.
    const LostDisplayWatch lostDisplay([this] { return endOnLostDisplay(); });
    return QApplication::exec();
}

int PimAppController::endOnLostDisplay() {
    MKAlert::endWithNoOneToAnswer();
    // Qt ends the program as soon as this returns, so an ending this one
    // began inside (a signal's, or this one's own at an X request it made)
    // is finished here, and so is a signal's that came first but was not
    // read yet: the log names both causes.
    const QString gone = QStringLiteral("the display went away");
    if (m_endingCause.isEmpty()) {
        const QString signal = takeUnreadSignal();
        m_endingCause = signal.isEmpty() ? gone : QStringLiteral("%1, then %2").arg(signal, gone);
    } else if (!m_endingCause.endsWith(gone)) {
        m_endingCause = QStringLiteral("%1, then %2").arg(m_endingCause, gone);
    }
    if (!m_endingSaved)
        m_endingSaved = saveUnasked(m_endingCause);
    // One that came while this one saved is done with it.
    if (const QString signal = takeUnreadSignal(); !signal.isEmpty())
        m_endingCause = QStringLiteral("%1, then %2").arg(m_endingCause, signal);
    LogString(QStringLiteral("Quitting: %1").arg(m_endingCause));
    if (!m_willTerminate)
        applicationWillTerminate();
    // The journal folder is free for the next start at once.
    m_instance.reset();
    return *m_endingSaved ? EXIT_SUCCESS : EXIT_FAILURE;
}

bool PimAppController::commitData(bool interactionAllowed) {
    // Each logout asks anew: an earlier one may have been cancelled.
    windowController().forgetDontSave();
    if (!interactionAllowed) {
        // Only while it saves: another program may still cancel the logout,
        // and the program then goes on with the person.
        const bool noOneBefore = MKAlert::noOneToAnswer();
        MKAlert::setNoOneToAnswer(true);
        saveUnasked(QStringLiteral("the session ends"));
        MKAlert::setNoOneToAnswer(noOneBefore);
        return true;
    }
    return applicationShouldTerminate();
}

QString PimAppController::takeUnreadSignal() {
    const int signal = m_signals ? m_signals->takeUnread() : 0;
    return signal ? QString::fromLatin1(TerminationSignals::nameOf(signal)) : QString();
}

void PimAppController::terminateOnSignal(int signal) {
    MKAlert::endWithNoOneToAnswer();
    m_endingCause = QString::fromLatin1(TerminationSignals::nameOf(signal));
    m_endingSaved.reset();
    const bool saved = saveUnasked(m_endingCause);
    m_endingSaved = saved;
    LogString(
        QStringLiteral("Quitting on %1").arg(QLatin1String(TerminationSignals::nameOf(signal))));
    // Not quit(): that closes the window, which would ask the save question
    // after a failed save, and no one is there to answer it. Leaving the
    // event loop writes the settings (aboutToQuit); any alert's loop ends too.
    m_signalExitCode = saved ? EXIT_SUCCESS : EXIT_FAILURE;
    QCoreApplication::exit(*m_signalExitCode);
}

bool PimAppController::saveUnasked(const QString& why) {
    if (m_unaskedSave) {
        if (m_unaskedSave->answered)
            return *m_unaskedSave->answered;
        // Its save is in the file; it had yet to say so.
        if (m_unaskedSave->savingChanges && !g_dirty) {
            LogString(QStringLiteral("%1: saved the journal").arg(why));
            m_unaskedSave->answered = true;
            return true;
        }
    }
    const std::optional<UnaskedSave> interrupted = std::exchange(m_unaskedSave, UnaskedSave{});
    const auto restore = qScopeGuard([this, interrupted] { m_unaskedSave = interrupted; });
    // Answered before the line is written: an ending begun at once says
    // nothing more.
    const auto answer = [this](const QString& line, bool saved) {
        m_unaskedSave->answered = saved;
        LogString(line);
        return saved;
    };
    // Every day view ends its field edit, so that the typed text is saved.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNormalizeNotification));
    if (!g_dirty)
        return answer(QStringLiteral("%1: the journal has no unsaved changes").arg(why), true);
    if (windowController().closesUnsaved())
        return answer(QStringLiteral("%1: the changes were not to be saved").arg(why), true);
    m_unaskedSave->savingChanges = true;
    // A file another program wrote is not replaced unasked, and no one is
    // there to ask.
    const bool changedOnDisk = JournalFileChangedOnDisk();
    const std::optional<SaveResult> saved =
        changedOnDisk ? std::nullopt : std::optional(SaveJournal());
    if (!saved || !*saved) {
        if (changedOnDisk)
            LogString(QStringLiteral("%1: the journal file %2 was changed by another program and "
                                     "is not replaced")
                          .arg(why, g_databasePath));
        else
            LogString(QStringLiteral("%1: could not save the journal: %2").arg(why, saved->reason));
        // No one is there to try again: the changes go to a recovery file,
        // and the next start says where it is.
        QString recoveryFailure;
        if (const std::optional<RecoveryCopy> copy =
                SaveRecoveryCopy(&recoveryFailure, changedOnDisk)) {
            LogString(QStringLiteral("%1: wrote the unsaved journal to %2").arg(why, copy->path));
            if (!copy->picturesLeftOut.isEmpty())
                LogString(
                    QStringLiteral("%1: the recovery file %2 lacks the pictures %3, which "
                                   "could not be kept with it")
                        .arg(why, copy->path, copy->picturesLeftOut.join(QStringLiteral(", "))));
        } else {
            LogString(QStringLiteral("%1: could not write the unsaved journal to %2: %3")
                          .arg(why, recoveryFolder(), recoveryFailure));
        }
        m_unaskedSave->answered = false;
        return false;
    }
    // Before the window's mark, whose X request may begin the display's
    // ending: the log says what was saved.
    answer(QStringLiteral("%1: saved the journal").arg(why), true);
    windowController().updateEditedMark();
    return true;
}

void PimAppController::terminate() {
    if (m_terminating)
        return;
    m_terminating = true;
    windowController().forgetDontSave();
    const bool quit = applicationShouldTerminate();
    m_terminating = false;
    if (quit)
        QCoreApplication::quit();
}

void PimAppController::updateFieldsMenu() {
    RetitleFieldRows(m_fieldMenu);
    const QString action = QStringLiteral("setConfiguration:");
    QList<QAction*> items = m_fieldMenu->actions();
    if (!items.isEmpty() && ActionRouter::actionOf(items.back()) == action) {
        while (!items.isEmpty() && ActionRouter::actionOf(items.back()) == action) {
            m_fieldMenu->removeAction(items.back());
            items.back()->deleteLater();
            items.removeLast();
        }
        if (!items.isEmpty()) {
            m_fieldMenu->removeAction(items.back());
            items.back()->deleteLater();
        }
    }
    if (g_configurations.isEmpty())
        return;
    m_fieldMenu->addSeparator();
    for (qsizetype i = 0; i < g_configurations.size(); ++i) {
        const FieldConfiguration& configuration = g_configurations[i];
        const QKeySequence shortcut = i < kNumberedConfigurations
                                          ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(i)))
                                          : QKeySequence();
        QString title = configuration.string;
        QAction* item = ActionRouter::addMenuAction(
            m_fieldMenu, title.replace(u'&', QStringLiteral("&&")), action, shortcut);
        item->setData(int32_t(configuration.mask));
        item->setCheckable(true);
    }
}

void ResetAppController() {
    delete std::exchange(instanceSlot(), nullptr);
    SetJournalHooks({});
    ResetEngineSetUp();
    ResetEngineAlert();
    ResetLineSegments();
    g_sunCursor = QCursor();
}
