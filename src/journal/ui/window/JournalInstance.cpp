#include "window/JournalInstance.h"

#include "MKMemory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownReply = "shown\n";
// A running copy answers from its event loop; reading a large journal at its
// start can hold the loop up for a few seconds.
constexpr int kConnectMilliseconds = 2000;
constexpr int kReplyMilliseconds = 10000;

// Sockets live in the user's runtime folder (private to the user), named
// after the folder's canonical path so that two names of one folder meet.
QString serverNameFor(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (runtime.isEmpty() ? QDir::tempPath() : runtime) + QStringLiteral("/duderud-") +
           QString::fromLatin1(hash);
}

} // namespace

JournalInstance::JournalInstance(const QString& folder, std::function<void()> showWindow)
    : m_serverName(serverNameFor(folder)), m_lock(folder + u'/' + lockFileName()),
      m_showWindow(std::move(showWindow)) {
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

JournalInstance::~JournalInstance() = default;

QString JournalInstance::lockFileName() {
    return QStringLiteral(".Duderud.lock");
}

JournalInstance::Claim JournalInstance::claim() {
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            QLocalSocket socket;
            socket.connectToServer(m_serverName);
            if (socket.waitForConnected(kConnectMilliseconds) &&
                socket.write(kShowRequest) == kShowRequest.size() &&
                socket.waitForBytesWritten(kConnectMilliseconds)) {
                while (!socket.canReadLine() && socket.waitForReadyRead(kReplyMilliseconds))
                    continue;
                if (socket.readLine() == kShownReply)
                    return Claim::HandedOver;
            }
            LogString(QStringLiteral("Another copy holds %1 but does not answer on %2")
                          .arg(m_lock.fileName(), m_serverName));
            return Claim::OtherSilent;
        }
        // A folder where no lock can be made (read only, say) cannot be
        // saved to either; the journal is still worth reading.
        LogString(
            QStringLiteral("Can't lock %1; going on without the lock").arg(m_lock.fileName()));
        return Claim::Owned;
    }
    // A socket file left by a copy that ended without cleaning up.
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName))
        LogString(
            QStringLiteral("Can't listen on %1: %2").arg(m_serverName, m_server.errorString()));
    return Claim::Owned;
}

void JournalInstance::answer(QLocalSocket* socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto serve = [this, socket] {
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == kShowRequest) {
            if (m_showWindow)
                m_showWindow();
            socket->write(kShownReply);
            socket->flush();
        }
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, serve);
    serve();
}
