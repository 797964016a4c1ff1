/*
 * Runs the journal program's launch, menus and shutdown through one controller made on first use.
 * run calls applicationWillFinishLaunching and then applicationDidFinishLaunching. That second
 * step resets shared journal state, finds the journal folders, reads the plain or enciphered
 * journal file or starts an entry for today, and then builds the Fields menu and places and shows
 * the window. On quit, the aboutToQuit connection saves the window frame and preferences.
 */
#include "PimAppController.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "DocumentVocabulary.h"
#include "EncipheredJournal.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKAlert.h"
#include "MKKernel.h"
#include "MKMemory.h"
#include "MKPasswordManager.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimJournalPassword.h"
#include "PimJournalWindow.h"
#include "PimMainMenu.h"
#include "PimPrefController.h"
#include "PimPrefWindow.h"
#include "PimSupportAddress.h"
#include "PimWindowController.h"
#include "SunCursor.h"
#include "UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <cmath>

namespace {

// Screens whose available width is below this are maximized on first run rather than given a
// frame.
constexpr int kFirstRunMinimumWidth = 1250;
constexpr float kFirstRunWidthShare = 0.67f;
// Only the first nine configurations get the Ctrl+1 to Ctrl+9 shortcuts.
constexpr int kNumberedConfigurations = 9;

// A function-local static holds the instance, so ResetAppController can destroy it and the next
// sharedInstance makes a new one.
std::unique_ptr<PimAppController>& instanceSlot() {
    static std::unique_ptr<PimAppController> instance;
    return instance;
}

QString inMakerFolder(const QString& name) {
    return UserFolders::makerSupportFolder() + u'/' + name;
}

} // namespace

PimAppController& PimAppController::sharedInstance() {
    std::unique_ptr<PimAppController>& slot = instanceSlot();
    if (!slot)
        slot.reset(new PimAppController());
    return *slot;
}

PimAppController::PimAppController() {
    // The kernel, made by the window controller, notes the delegate it finds.
    ActionRouter::setApplicationDelegate(this);
    PimPrefController::sharedInstance();
    m_windowController = std::make_unique<PimWindowController>();
    // Only the Fields menu is kept from the built menu bar; updateFieldsMenu rewrites its tail.
    m_fieldMenu = BuildMainMenu(m_windowController->window()->menuBar()).fieldMenu;
    // It takes the window controller by reference, so it is made after it.
    m_journalPassword = std::make_unique<PimJournalPassword>(*m_windowController);

    SetJournalHooks({[](const QString& message, const QString& moreInfo) {
        MKAlert::sharedInstance().giveAlertMessage(message, moreInfo);
    }});
    setActionHandler(QStringLiteral("terminate:"), [this](QObject*) { terminate(); });
    setActionHandler(QStringLiteral("showPreferences:"),
                     [](QObject*) { PimPrefWindow::showPreferences(); });
    setActionHandler(QStringLiteral("changePassword:"),
                     [this](QObject*) { m_journalPassword->changePassword(); });
    // Connected to aboutToQuit, the save runs on every quit, including the one terminate starts.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

PimAppController::~PimAppController() = default;

void PimAppController::applicationWillFinishLaunching() {
    MKKernel::sharedInstance();
}

bool PimAppController::applicationDidFinishLaunching() {
    PimWindowController& controller = windowController();
    // m_lastEntryDay becomes today, the day of the new entry made below when no file exists.
    dateEntries().clear();
    m_lastEntryDay = TodayDayIndex();
    for (int field : {kFieldLunch, kFieldMovies, kFieldProject1, kFieldProject2})
        AutoCompleteList(field)->clear();
    MKPasswordManager::sharedInstance().setDescription(QStringLiteral("Tessly Duderud password"));

    // Without an application support folder nothing can be read or made, so launch stops with the
    // failure alert.
    if (UserFolders::applicationSupport().isEmpty()) {
        LogString(QStringLiteral("Can't find ~/Library/Application Support"));
        return startupFailed();
    }
    // The layout is compact exactly when that file exists in the maker folder, and a compact
    // layout has no movie path.
    g_compactLayout = QFileInfo::exists(inMakerFolder(QStringLiteral("Duderud Wickmere")));
    if (g_compactLayout)
        g_moviePath.reset();
    else
        g_moviePath = inMakerFolder(QStringLiteral("Movies.xml"));
    const QString journalFolder = inMakerFolder(QStringLiteral("Duderud.REvudorer"));
    g_picturesPath = journalFolder + QStringLiteral("/Pictures");
    // mkpath makes the journal folder and its Pictures folder as needed; if that fails, launch
    // stops.
    if (!QDir().mkpath(g_picturesPath))
        return startupFailed();

    // Shared tables are emptied before the file is read; g_fieldNames holds one empty name per
    // journal field.
    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    g_importLibrary = PimPrefController::sharedInstance().importLibrary();

    g_databasePath = journalFolder + QStringLiteral("/Duderud.xml");
    const QString enciphered = journalFolder + QStringLiteral("/Duderud.xml_pp");
    // The plain file wins when both exist; the enciphered one is read only when the plain one is
    // absent, and g_databasePath then names it.
    if (QFileInfo::exists(g_databasePath)) {
        if (!ReadCurrentFile())
            return startupFailed();
    } else if (QFileInfo::exists(enciphered)) {
        g_databasePath = enciphered;
        if (!ReadEncipheredFile())
            return startupFailed();
    } else {
        dateEntries().insert(std::make_unique<PimDateEntry>(m_lastEntryDay));
    }

    controller.updateEditedMark();
    controller.selectDays();
    NotificationQueue::defaultQueue().enqueue({QString::fromLatin1(kLayoutEntriesNotification),
                                               this,
                                               {{QString::fromLatin1(kLayoutResetKey), true}}});
    // Built after the read, from g_configurations as it then stands.
    updateFieldsMenu();
    const QImage sun = SunCursorImage();
    g_sunCursor = sun.isNull()
                      ? QCursor(Qt::ArrowCursor)
                      : QCursor(QPixmap::fromImage(sun), kSunCursorHotSpot, kSunCursorHotSpot);
    RegisterDocumentVocabulary();
    // Placed before show, so the window first appears at its restored or first-run frame.
    placeWindow();

    PimJournalWindow* window = controller.window();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool PimAppController::startupFailed() {
    MKAlert::sharedInstance().giveAlertMessage(
        tr("Startup failed."),
        tr("I couldn't open the journal file or create a new one. Please contact Tessly Wren "
           "for help at %1.")
            .arg(QLatin1String(kMakerWebAddress)));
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
    // Runs once: after the flag is set, later launches without a saved frame leave the window as
    // made.
    if (defaults.boolForKey(key))
        return;
    PimJournalWindow* window = windowController().window();
    // The window's screen, else the primary one; with neither, or with a screen too narrow for
    // FirstRunFrame, the window is maximized.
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

// Example: a visible area 1920 wide gives floor(1920 × 0.67) = 1286 wide at its top-left, full
// height; one 1024 wide gives none.
std::optional<QRect> FirstRunFrame(const QRect& visible) {
    if (visible.width() < kFirstRunMinimumWidth)
        return std::nullopt;
    const int width = int(std::floor(float(visible.width()) * kFirstRunWidthShare));
    return QRect(visible.topLeft(), QSize(width, visible.height()));
}

bool PimAppController::validateAction(const QString& action, QAction* item) {
    if (action == QLatin1String("changePassword:"))
        return m_journalPassword->validateCommand(item);
    return Responder::validateAction(action, item);
}

bool PimAppController::applicationShouldTerminate() {
    // Quitting waits on the window controller: when it refuses, terminate does nothing.
    return windowController().windowShouldClose();
}

void PimAppController::applicationWillTerminate() {
    Defaults::standard().setObject(DirectPrefKey(PimDirectPref::WindowFrame),
                                   windowController().window()->saveGeometry());
    PimPrefController::sharedInstance().savePreferences();
}

int PimAppController::run() {
    applicationWillFinishLaunching();
    if (!applicationDidFinishLaunching())
        return EXIT_FAILURE;
    return QApplication::exec();
}

void PimAppController::terminate() {
    if (applicationShouldTerminate())
        QCoreApplication::quit();
}

void PimAppController::updateFieldsMenu() {
    const QString action = QStringLiteral("setConfiguration:");
    QList<QAction*> items = m_fieldMenu->actions();
    // Items from an earlier call are the trailing run with this action plus the separator before
    // them; they exist only when the last item carries the action.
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
    // With no configurations, no separator and no items are added, so the next call finds nothing
    // to strip.
    if (g_configurations.isEmpty())
        return;
    m_fieldMenu->addSeparator();
    for (qsizetype i = 0; i < g_configurations.size(); ++i) {
        const FieldConfiguration& configuration = g_configurations[i];
        // Index 0 gets Ctrl+1 and index 8 gets Ctrl+9; later ones get no shortcut.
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

// Destroys the instance and clears the hooks, vocabulary and cursor set during launch, so later
// launches start over.
void ResetAppController() {
    instanceSlot().reset();
    SetJournalHooks({});
    ResetDocumentVocabulary();
    g_sunCursor = QCursor();
}
