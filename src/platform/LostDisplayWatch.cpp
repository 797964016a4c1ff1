#include "LostDisplayWatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>
#include <utility>

namespace {

// Both of Qt's X11 warnings before its exit(): the event loop's, on finding
// the connection in error, and the one of Xlib's I/O error handler.
constexpr QLatin1StringView kX11ConnectionBroke("The X11 connection broke");

QtMessageHandler g_previousHandler = nullptr;
LostDisplayWatch::Ending g_lostDisplayEnding;
bool g_displayGone = false;

void hearLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(kX11ConnectionBroke) || !g_lostDisplayEnding)
        return;
    // Only the thread of the event loop may save; Qt's exit() comes from
    // there, the Xlib warning of another thread is left to end as it does.
    const QCoreApplication* const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    const LostDisplayWatch::Ending ending = std::exchange(g_lostDisplayEnding, nullptr);
    g_displayGone = true;
    std::_Exit(ending());
}

} // namespace

LostDisplayWatch::LostDisplayWatch(Ending ending) {
    g_lostDisplayEnding = std::move(ending);
    g_previousHandler = qInstallMessageHandler(hearLostDisplay);
}

LostDisplayWatch::~LostDisplayWatch() {
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_lostDisplayEnding = nullptr;
}

bool LostDisplayWatch::displayGone() {
    return g_displayGone;
}
