#include "MKActionHandler.h"

#include "AppInfo.h"
#include "KeyboardFocus.h"
#include "MKAboutController.h"
#include "MKAppSingleton.h"
#include "MKEscapes.h"
#include "MKLayoutKeys.h"
#include "MKMailLink.h"
#include "MKProblemReport.h"
#include "MKWebLinks.h"
#include "alerts/MKPopoverBaseVC.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSysInfo>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

const char* const kExcludedProperty = "duderud.excludedFromWindowsMenu";
constexpr int kSecondKeyboardTryMs = 150;

// Windows the cycle never brings forward.
bool isPassedOver(const QWidget* window) {
    if (const QVariant marked = window->property(kExcludedProperty); marked.isValid())
        return marked.toBool();
    const Qt::WindowType type = window->windowType();
    return type == Qt::Tool || type == Qt::Dialog || type == Qt::Popup || type == Qt::ToolTip ||
           type == Qt::SplashScreen || qobject_cast<const QDialog*>(window) ||
           IsExcludedFromWindowsMenu(window);
}

// The key above Tab (TLDE in XKB's names): keycode 49 in the X server's
// numbering from the kernel's key codes and in the older one alike.
constexpr xcb_keycode_t kKeyAboveTab = 49;

// The window cycle's keys as desktops have them: the key above Tab with Ctrl,
// or with Ctrl and Shift, whatever the keyboard's layout types with it. Under
// the German layout it is a dead ^, which Qt's composing takes in before any
// shortcut sees it; under the Hebrew one a ;. The X server's own key presses
// are read as they come off the connection, before Qt makes keys of them, and
// one that the window with the keyboard has a cycle item for (its Window
// menu's, a window shown aside's) runs that item and goes no further, unless
// the layout makes it the key of another shortcut the window lists (under
// the Hungarian layout the key types 0, and Ctrl+0 shows all fields): that
// shortcut runs. A ` typed by another key reaches the items' shortcuts as
// before.
class KeyAboveTab : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" ||
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) !=
                XCB_KEY_PRESS)
            return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        // Caps Lock and Num Lock change nothing; Alt, the logo key and
        // AltGr make another command.
        constexpr uint16_t kCommandKeys = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                          XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
        const uint16_t held = press->state & kCommandKeys;
        if (press->detail != kKeyAboveTab || (held & ~XCB_MOD_MASK_SHIFT) != XCB_MOD_MASK_CONTROL)
            return false;
        const QWidget* found = QWidget::find(press->event);
        QWidget* window = found ? found->window() : QApplication::activeWindow();
        if (!window || listsAnotherShortcutFor(window, press) ||
            !runCycleItem(window, held & XCB_MOD_MASK_SHIFT))
            return false;
        CountKeyTakenBeforeQt(press->detail, press->time);
        return true;
    }

private:
    static bool isCycleItem(const QAction* item) {
        const QList<QKeySequence> keys = item->shortcuts();
        return keys.contains(MKActionHandler::nextWindowKeys()) ||
               keys.contains(MKActionHandler::previousWindowKeys());
    }

    // Whether `window` lists a shortcut, not a cycle item's, on a key the
    // layout makes `press` as Qt's shortcut matching will read it.
    static bool listsAnotherShortcutFor(const QWidget* window, const xcb_key_press_event_t* press) {
        const QList<QKeySequence> typed = LayoutKeysOfPress(
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(),
            press->detail, press->state);
        if (typed.isEmpty())
            return false;
        for (const QAction* item : window->findChildren<QAction*>()) {
            if (isCycleItem(item))
                continue;
            for (const QKeySequence& keys : item->shortcuts()) {
                if (typed.contains(keys))
                    return true;
            }
        }
        return false;
    }

    static bool runCycleItem(QWidget* window, bool backwards) {
        const QKeySequence keys =
            backwards ? MKActionHandler::previousWindowKeys() : MKActionHandler::nextWindowKeys();
        for (QAction* item : window->findChildren<QAction*>()) {
            if (item->isEnabled() && item->shortcuts().contains(keys)) {
                item->trigger();
                return true;
            }
        }
        return false;
    }
};

void FollowKeyAboveTab() {
    static QPointer<KeyAboveTab> follower;
    if (follower || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    follower = new KeyAboveTab(qGuiApp);
    qGuiApp->installNativeEventFilter(follower);
}

} // namespace

void SetExcludedFromWindowsMenu(QWidget* window, bool excluded) {
    window->setProperty(kExcludedProperty, excluded);
}

bool IsExcludedFromWindowsMenu(const QWidget* window) {
    return window->property(kExcludedProperty).toBool();
}

MKActionHandler& MKActionHandler::sharedInstance() {
    return AppSingleton<MKActionHandler>();
}

const QStringList& MKActionHandler::actionNames() {
    static const QStringList names = {
        QStringLiteral("showAbout:"),        QStringLiteral("nextWindow:"),
        QStringLiteral("previousWindow:"),   QStringLiteral("checkUpdates:"),
        QStringLiteral("checkNewsUpdates:"), QStringLiteral("contactTesslyWren:"),
        QStringLiteral("copyLogs:"),         QStringLiteral("emailLogs:"),
        QStringLiteral("visitWebsite:"),     QStringLiteral("donations:")};
    return names;
}

MKActionHandler::MKActionHandler() : m_aboutString(tr("A TesslyWren app.")) {
    qApp->installEventFilter(this);
    FollowKeyAboveTab();
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [](QWindow* focus) { PassKeyboardToBlockingModal(focus); });
    setActionHandler(QStringLiteral("showAbout:"),
                     [this](QObject*) { MKAboutController::introduceTesslyApp(m_aboutString); });
    setActionHandler(QStringLiteral("nextWindow:"), [this](QObject*) { nextWindow(); });
    setActionHandler(QStringLiteral("previousWindow:"), [this](QObject*) { previousWindow(); });
    setActionHandler(QStringLiteral("checkUpdates:"),
                     [](QObject*) { MKAppUpdater::sharedInstance().displayUpdateDialog(); });
    setActionHandler(QStringLiteral("checkNewsUpdates:"),
                     [](QObject*) { MKNewsUpdater::sharedInstance().displayUpdateDialog(); });
    setActionHandler(QStringLiteral("contactTesslyWren:"),
                     [this](QObject* sender) { contactTesslyWren(sender); });
    setActionHandler(QStringLiteral("copyLogs:"), [](QObject*) { CopyProblemReport(); });
    setActionHandler(QStringLiteral("emailLogs:"), [](QObject*) { MailProblemReport(); });
    setActionHandler(QStringLiteral("visitWebsite:"), [this](QObject*) { visitWebsite(); });
    setActionHandler(QStringLiteral("donations:"), [this](QObject*) { donate(); });
}

bool MKActionHandler::validateAction(const QString& action, QAction*) {
    MKPopoverBaseVC::closePopovers();
    if (action == QLatin1String("visitWebsite:"))
        return true;
    return actionNames().contains(action) && !QApplication::activeModalWidget();
}

bool MKActionHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* hidden = static_cast<QWidget*>(watched);
        giveKeyboardBack(hidden);
        // A window given the keyboard while the popup was open is made
        // active once the popup has gone.
        if (hidden->windowType() == Qt::Popup)
            QTimer::singleShot(0, this, [] { TakeUpActivationLostToPopup(); });
    }
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow()) {
            m_activationOrder.removeIf(
                [window](const QPointer<QWidget>& w) { return !w || w == window; });
            m_activationOrder.prepend(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void MKActionHandler::giveKeyboardBack(QWidget* closed) {
    // A window manager hands the keyboard back by itself. Without one the X
    // server gives it to no window when the dialog that had it goes: Qt then
    // has no active window, so no shortcut or menu key works, every command
    // of the window is disabled, and typing lands wherever the pointer is.
    // Qt has already let go of the dialog when it hides, so what had the
    // keyboard is the window activated last.
    if (!closed->isWindow() || m_activationOrder.isEmpty() || m_activationOrder.first() != closed)
        return;
    // A dialog, sheet or panel gives it to its owner; one without an owner
    // (the about box, the Fonts panel, the update and news checks) and a
    // window of its own (the help window) to the window that had the
    // keyboard before it.
    const Qt::WindowType type = closed->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool && type != Qt::Window)
        return;
    QWidget* owner = type != Qt::Window && closed->parentWidget() ? closed->parentWidget()->window()
                                                                  : previouslyActive(closed);
    // Qt may already count the owner as active again while the X server
    // has not given it the keyboard; any other window keeps what it has.
    const QWidget* active = QApplication::activeWindow();
    if (active && active != closed && active != owner)
        return;
    if (!owner || !owner->isVisible())
        return;
    GiveKeyboardTo(owner);
    // Once more when the focus changes the dialog's going set off have
    // settled, unless the owner has it or another window took it.
    QTimer::singleShot(kSecondKeyboardTryMs, owner, [owner] {
        if (owner->isVisible() && !QApplication::activeWindow())
            GiveKeyboardTo(owner);
    });
}

QWidget* MKActionHandler::previouslyActive(const QWidget* closed) const {
    for (const QPointer<QWidget>& window : m_activationOrder) {
        if (window && window != closed && window->isVisible())
            return window;
    }
    return nullptr;
}

QList<QWidget*> MKActionHandler::windowsFrontToBack() const {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_activationOrder) {
        if (window && window->isVisible())
            windows << window;
    }
    // Windows never activated stand behind the others.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !windows.contains(window))
            windows << window;
    }
    return windows;
}

QKeySequence MKActionHandler::nextWindowKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft);
}

QKeySequence MKActionHandler::previousWindowKeys() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_QuoteLeft);
}

void MKActionHandler::nextWindow() {
    QWidget* main = QApplication::activeWindow();
    const QList<QWidget*> windows = windowsFrontToBack();
    if (!main || windows.size() < 2 || !windows.contains(main))
        return;
    // No window belongs to a tab group (MKWindowTabManager), so none is passed over for that.
    for (auto it = windows.rbegin(); it != windows.rend() && *it != main; ++it) {
        QWidget* window = *it;
        if (isPassedOver(window) ||
            (m_shouldBringWindowForward && !m_shouldBringWindowForward(window)))
            continue;
        window->raise();
        window->activateWindow();
        return;
    }
}

void MKActionHandler::previousWindow() {
    QWidget* main = QApplication::activeWindow();
    const QList<QWidget*> windows = windowsFrontToBack();
    if (!main || windows.size() < 2 || !windows.contains(main))
        return;
    for (auto it = windows.begin() + windows.indexOf(main) + 1; it != windows.end(); ++it) {
        QWidget* window = *it;
        if (isPassedOver(window) ||
            (m_shouldBringWindowForward && !m_shouldBringWindowForward(window)))
            continue;
        // The front window goes to the back, so that going on walks the
        // cycle backwards instead of swapping the two front windows.
        m_activationOrder.removeIf([main](const QPointer<QWidget>& w) { return !w || w == main; });
        m_activationOrder.append(main);
        window->raise();
        window->activateWindow();
        main->lower();
        return;
    }
}

void MKActionHandler::contactTesslyWren(QObject* sender) {
    const bool problem = sender && sender->property("isTWProblem").toBool();
    const QString kind = problem ? tr("Problem report") : tr("Question or comment");
    const QString product =
        QStringLiteral("%1 %2").arg(AppInfo::displayName(), AppInfo::versionString());
    const QString subject = QStringLiteral("%1 (%2)").arg(kind, product);
    const QString body = tr("--- Please do not delete this line: %1, Linux %2 ---\n\n")
                             .arg(product, QSysInfo::prettyProductName());
    const MailLink link = MakeMailLink(SupportAddress(), subject, body, QString());
    OpenLink(
        link.url, tr("Contact failed."),
        tr("I can't send email to TesslyWren. Please visit our website, %1, or send email to %2.")
            .arg(MKAboutController::webSiteHost(), SupportAddress()));
}

void MKActionHandler::visitWebsite() {
    const QUrl page(MKAboutController::webSiteAddress());
    OpenLink(page, tr("Visit Website failed."),
             tr("I can't open the TesslyWren website. Please visit %1 in your web browser.")
                 .arg(TypedAddress(page)));
}

void MKActionHandler::donate() {
    const QUrl page(MKAboutController::donationAddress());
    OpenLink(page, tr("Donate failed."),
             tr("I can't open the TesslyWren donation page. Please visit %1 in your web browser.")
                 .arg(TypedAddress(page)));
}
