#include "PimAppController.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "DocumentVocabulary.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKAlert.h"
#include "MKKernel.h"
#include "MKLogger.h"
#include "MKMemory.h"
#include "MKPasswordManager.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimJournalWindow.h"
#include "PimMainMenu.h"
#include "PimPrefController.h"
#include "PimPrefWindow.h"
#include "PimWindowController.h"
#include "SunCursor.h"
#include "UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Where the start-up failure sends the user for help.
const char* const kMakerWebAddress = "https://tesslywren.com/support";
constexpr int kFirstRunMinimumWidth = 1250;
constexpr float kFirstRunWidthShare = 0.67f;
constexpr int kNumberedConfigurations = 9;

std::unique_ptr<PimAppController>& instanceSlot() {
    static std::unique_ptr<PimAppController> instance;
    return instance;
}

QString inMakerFolder(const QString& name) {
    return UserFolders::makerSupportFolder() + u'/' + name;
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
    m_fieldMenu = BuildMainMenu(m_windowController->window()->menuBar()).fieldMenu;

    SetJournalHooks({[](const QString& message, const QString& moreInfo) {
        MKAlert::sharedInstance().giveAlertMessage(message, moreInfo);
    }});
    setActionHandler(QStringLiteral("terminate:"), [this](QObject*) { terminate(); });
    setActionHandler(QStringLiteral("showPreferences:"),
                     [](QObject*) { PimPrefWindow::showPreferences(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

PimAppController::~PimAppController() = default;

void PimAppController::applicationWillFinishLaunching() {
    MKKernel::sharedInstance();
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
    if (const std::optional<QString> failure = makeFolder(g_picturesPath))
        return startupFailed(g_picturesPath, tr("The folder can't be made: %1.").arg(*failure));

    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    g_importLibrary = PimPrefController::sharedInstance().importLibrary();

    g_databasePath = journalFolder + QStringLiteral("/Duderud.xml");
    const QString enciphered = journalFolder + QStringLiteral("/Duderud.xml_pp");
    if (QFileInfo::exists(g_databasePath)) {
        QString failure;
        if (!ReadCurrentFile(&failure))
            return startupFailed(g_databasePath, failure);
    } else if (QFileInfo::exists(enciphered)) {
        // This build cannot open an enciphered journal; starting a new one
        // beside it would hide it behind an empty journal.
        return startupFailed(enciphered,
                             tr("This version of Duderud can't read an enciphered journal."));
    } else {
        dateEntries().insert(std::make_unique<PimDateEntry>(m_lastEntryDay));
    }

    controller.updateEditedMark();
    controller.selectDays();
    NotificationQueue::defaultQueue().enqueue({QString::fromLatin1(kLayoutEntriesNotification),
                                               this,
                                               {{QString::fromLatin1(kLayoutResetKey), true}}});
    updateFieldsMenu();
    const QImage sun = SunCursorImage();
    g_sunCursor = sun.isNull()
                      ? QCursor(Qt::ArrowCursor)
                      : QCursor(QPixmap::fromImage(sun), kSunCursorHotSpot, kSunCursorHotSpot);
    RegisterDocumentVocabulary();
    placeWindow();

    PimJournalWindow* window = controller.window();
    window->show();
    window->raise();
    window->activateWindow();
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

bool PimAppController::applicationShouldTerminate() {
    return windowController().windowShouldClose();
}

void PimAppController::applicationWillTerminate() {
    Defaults::standard().setObject(DirectPrefKey(PimDirectPref::WindowFrame),
                                   windowController().window()->saveGeometry());
    PimPrefController::sharedInstance().savePreferences();
    // Last, so that a failure to write the settings still reaches the log.
    MKLogger::sharedInstance().shutDown();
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
    instanceSlot().reset();
    SetJournalHooks({});
    ResetDocumentVocabulary();
    g_sunCursor = QCursor();
}
