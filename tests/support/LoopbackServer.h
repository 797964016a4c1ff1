// An HTTP server on 127.0.0.1 (a free port) running on its own thread, for
// the tests of the update and news checks: each path answers with a fixed
// response, or with nothing at all, and every request is counted.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

// The answer a route gives: status, body, extra headers and how the connection behaves; the
// default is 200 with an empty body, and each builder returns the response itself so calls chain.
struct LoopbackResponse {
    LoopbackResponse(int status = 200, const QByteArray& body = {}) : status(status), body(body) {}
    LoopbackResponse& withHeader(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
        return *this;
    }
    // The end of the body is then the end of the connection.
    LoopbackResponse& withoutLength() {
        contentLength = false;
        return *this;
    }
    // Accepts the request and never answers.
    LoopbackResponse& silently() {
        silent = true;
        return *this;
    }
    // Sends the head and `bytes` of the body, then nothing more.
    LoopbackResponse& stallingAfter(qsizetype bytes) {
        stallAfter = bytes;
        return *this;
    }

    int status;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool contentLength = true;
    bool silent = false;
    // Negative means the whole body is sent; zero or more means that many body bytes follow the
    // head and the socket is then left open.
    qsizetype stallAfter = -1;
};

class LoopbackServer {
public:
    // The thread runs before the core moves onto it, so listen() runs there. Blocking until it
    // returns means the port is set before url() can be called; otherwise url() could build a URL
    // with port 0.
    LoopbackServer() {
        m_thread.start();
        m_core.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_core, [this] { m_core.listen(); }, Qt::BlockingQueuedConnection);
    }
    // The server is deleted on the thread that created it, and that thread is left idle, before it
    // is stopped and joined.
    ~LoopbackServer() {
        QMetaObject::invokeMethod(
            &m_core, [this] { m_core.stop(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // A later route for the same path replaces the earlier one. Paths are compared whole, query
    // included, with what follows the method in the request line.
    void route(const QString& path, const LoopbackResponse& response) {
        const QMutexLocker locker(&m_core.lock);
        m_core.routes.insert(path, response);
    }
    // The port is read without the lock because it is written only once, before the constructor
    // returns. `path` is appended as it is, so it should begin with "/".
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_core.port).arg(path));
    }
    QStringList requests() const {
        const QMutexLocker locker(&m_core.lock);
        return m_core.requests;
    }
    int requestCount() const { return int(requests().size()); }

private:
    // Lives on the server thread; `routes` and `requests` are shared with the test's thread and
    // are touched only under `lock`.
    class Core : public QObject {
    public:
        mutable QMutex lock;
        QHash<QString, LoopbackResponse> routes;
        QStringList requests;
        quint16 port = 0;

        void listen() {
            m_server = new QTcpServer(this);
            // Port 0 lets the system choose a free port, which is then read back.
            m_server->listen(QHostAddress::LocalHost, 0);
            port = m_server->serverPort();
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection())
                    serve(socket);
            });
        }
        void stop() {
            delete m_server;
            m_server = nullptr;
        }

    private:
        // Bytes are buffered per socket until the blank line that ends the head; any body is
        // ignored. For "GET /news?x=1 HTTP/1.1" the path is "/news?x=1". Each request is recorded
        // before its route is looked up, silent ones too, and an unknown path gets 404 "not here".
        void serve(QTcpSocket* socket) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray& buffer = m_buffers[socket];
                buffer += socket->readAll();
                if (!buffer.contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
                const QString path = QString::fromLatin1(words.value(1));
                // The buffer is dropped as soon as the head is complete, so a second request on
                // the same socket starts a fresh one.
                m_buffers.remove(socket);
                LoopbackResponse response;
                {
                    const QMutexLocker locker(&lock);
                    requests << path;
                    response = routes.value(path, LoopbackResponse(404, "not here"));
                }
                if (response.silent)
                    return;
                // The reason phrase is a fixed "X"; only the code varies.
                QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
                for (const auto& [name, value] : response.headers)
                    head += name + ": " + value + "\r\n";
                // Without a length, the close after the body is what tells the client where the
                // body ends.
                if (response.contentLength)
                    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                head += "Connection: close\r\n\r\n";
                // A stalled answer never disconnects, so the client waits with part of the body
                // until it gives up.
                if (response.stallAfter >= 0) {
                    socket->write(head + response.body.left(response.stallAfter));
                    return;
                }
                socket->write(head + response.body);
                socket->disconnectFromHost();
            });
        }

        QTcpServer* m_server = nullptr;
        QHash<QTcpSocket*, QByteArray> m_buffers;
    };

    QThread m_thread;
    Core m_core;
};
