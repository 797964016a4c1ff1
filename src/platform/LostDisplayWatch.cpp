#include "LostDisplayWatch.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {

// Both of Qt's X11 warnings before its exit(): the event loop's, on finding
// the connection in error, and the one of Xlib's I/O error handler. Both go
// through plain qWarning(), the default category.
constexpr QLatin1StringView kX11ConnectionBroke("The X11 connection broke");
constexpr const char* kDefaultCategory = "default";

QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
// What the person's logging rules say of the default category's warnings,
// which the watch keeps enabled to hear Qt's.
std::atomic<bool> g_defaultWarningsShown = true;
LostDisplayWatch::Ending g_lostDisplayEnding;

bool isDefaultCategory(const char* category) {
    return !category || std::strcmp(category, kDefaultCategory) == 0;
}

// Qt drops a message of a category the rules switch off before any message
// handler sees it.
void keepDefaultWarnings(QLoggingCategory* category) {
    if (g_previousFilter)
        g_previousFilter(category);
    if (!isDefaultCategory(category->categoryName()))
        return;
    g_defaultWarningsShown = category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

[[noreturn]] void runEnding() {
    std::_Exit(g_lostDisplayEnding());
}

// The ending run from inside the message handler: Qt prints every message of
// that thread straight to stderr until the handler returns, which it never
// does. Nothing can be heard there, so the default category's warnings go
// back to what the person's rules say of them, and stay unprinted if off.
[[noreturn]] void runEndingInsideTheHandler() {
    if (!g_defaultWarningsShown)
        QLoggingCategory::defaultCategory()->setEnabled(QtWarningMsg, false);
    runEnding();
}

// Never returns: Qt's exit() follows the warning.
[[noreturn]] void endTheProgram(bool insideTheHandler) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) {
        if (insideTheHandler)
            runEndingInsideTheHandler();
        runEnding();
    }
    // Only the event loop's thread may save. This one would go on into
    // exit(): it waits for the ending to end the process.
    QMetaObject::invokeMethod(application, &runEnding, Qt::QueuedConnection);
    for (;;)
        ::pause();
}

void hearLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool shown =
        type != QtWarningMsg || !isDefaultCategory(context.category) || g_defaultWarningsShown;
    if (g_previousHandler && shown)
        g_previousHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(kX11ConnectionBroke) && g_lostDisplayEnding &&
        QCoreApplication::instance())
        endTheProgram(true);
}

// Xlib's I/O error handler, in place of Qt's while the watch lives. Qt's
// warns through qWarning(), which Qt prints straight to stderr, past every
// handler, while a message handler runs: where the ending runs (inside the
// handler, on hearing the event loop's warning) an X request it makes would
// go unheard into Xlib's exit(). This one hears it and goes on with the
// ending; it says what Qt's says, as the person's rules let Qt's through.
using XlibIOErrorHandler = int (*)(void* display);
using SetXlibIOErrorHandler = XlibIOErrorHandler (*)(XlibIOErrorHandler);
SetXlibIOErrorHandler g_setXlibIOErrorHandler = nullptr;
XlibIOErrorHandler g_previousXlibHandler = nullptr;

int hearXlibIOError(void*) {
    int code = 0;
    if (const auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* const connection = x11->connection())
            code = xcb_connection_has_error(connection);
    if (g_previousHandler && g_defaultWarningsShown)
        g_previousHandler(
            QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, kDefaultCategory),
            QStringLiteral("%1: I/O error (code %2)").arg(kX11ConnectionBroke).arg(code));
    endTheProgram(false);
}

// Xlib as Qt's X11 platform loaded it; none on another platform.
SetXlibIOErrorHandler xlibHandlerSetter() {
    void* const xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return xlib ? reinterpret_cast<SetXlibIOErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"))
                : nullptr;
}

} // namespace

// A write to the X server's closed connection raises SIGPIPE, which would
// end the program before its ending saved.
namespace {
struct sigaction g_previousPipeAction {};
} // namespace

LostDisplayWatch::LostDisplayWatch(Ending ending) {
    g_lostDisplayEnding = std::move(ending);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipeAction);
    g_previousHandler = qInstallMessageHandler(hearLostDisplay);
    // Qt makes the default category at its first message, and a filter
    // installed before that only hears of it then: Xlib may hear the end
    // first, with no message before, and the rules would go unread.
    QLoggingCategory::defaultCategory();
    g_previousFilter = QLoggingCategory::installFilter(keepDefaultWarnings);
    g_setXlibIOErrorHandler = xlibHandlerSetter();
    if (g_setXlibIOErrorHandler)
        g_previousXlibHandler = g_setXlibIOErrorHandler(hearXlibIOError);
}

LostDisplayWatch::~LostDisplayWatch() {
    if (g_setXlibIOErrorHandler)
        g_setXlibIOErrorHandler(g_previousXlibHandler);
    g_setXlibIOErrorHandler = nullptr;
    g_previousXlibHandler = nullptr;
    QLoggingCategory::installFilter(g_previousFilter);
    g_previousFilter = nullptr;
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_lostDisplayEnding = nullptr;
    ::sigaction(SIGPIPE, &g_previousPipeAction, nullptr);
}
