#include "Workspace.h"

#include "SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace {

bool revealThroughFileManager(const QString& absolute) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

struct UrlHandler {
    QPointer<QObject> receiver;
    QByteArray method;
};

QHash<QString, UrlHandler>& urlHandlers() {
    static QHash<QString, UrlHandler> handlers;
    return handlers;
}

// The openers still running. One that outlives the program is left to run
// (a process object deleted while its program runs would end it), and
// reachable from here it is no leak.
QList<QProcess*>& runningOpeners() {
    static QList<QProcess*> openers;
    return openers;
}

} // namespace

namespace Workspace {

bool showItem(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Without a session bus there is no file manager service to ask.
    if (SessionBus::available() && revealThroughFileManager(absolute))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}

void openUrl(const QUrl& url, std::function<void(bool opened)> done) {
    const auto report = [done](bool opened) {
        if (done)
            done(opened);
    };
    if (!url.isValid()) {
        report(false);
        return;
    }
    if (const auto handler = urlHandlers().constFind(url.scheme().toLower());
        handler != urlHandlers().constEnd() && handler->receiver) {
        report(QMetaObject::invokeMethod(handler->receiver, handler->method.constData(),
                                         Qt::DirectConnection, Q_ARG(QUrl, url)));
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        report(false);
        return;
    }
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    // What the browser prints goes where this program's own output goes,
    // never into a pipe that nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    runningOpeners().append(process);
    // A start that fails reports an error and no end; a crash reports both.
    auto ended = std::make_shared<bool>(false);
    const auto finish = [process, ended, report](bool opened) {
        if (*ended)
            return;
        *ended = true;
        runningOpeners().removeOne(process);
        process->deleteLater();
        report(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int status, QProcess::ExitStatus exit) {
                         finish(exit == QProcess::NormalExit && status == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart || error == QProcess::Crashed)
                             finish(false);
                     });
    process->start();
}

void setUrlHandler(const QString& scheme, QObject* receiver, const char* method) {
    urlHandlers().insert(scheme.toLower(), UrlHandler{receiver, QByteArray(method)});
}

void unsetUrlHandler(const QString& scheme) {
    urlHandlers().remove(scheme.toLower());
}

} // namespace Workspace
