/*
 * Fetches one URL on its own thread, either into memory as a page or into a file in a given
 * folder, and reports through fetched. run refuses addresses isPermittedUrl rejects, follows only
 * permitted redirects, caps pages at kMaxPageBytes and writes files to a uniquely named .part file
 * renamed to a free final name on success. cancel may come from another thread: it sets a flag and
 * queues an abort into the running fetch through m_context under a lock. startFor and dropFor keep
 * a caller's QPointer on the running thread and detach the caller from its result.
 */
#include "updates/MKAppUpdaterThread.h"

#include "MKMemory.h"
#include "MKPaths.h"
#include "updates/MKUpdateSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

// Writes the update file beside its final place and moves it there when whole.
class PartFile {
public:
    PartFile(const QString& folder, const QString& fileName)
        : m_folder(folder), m_fileName(fileName) {}
    // An unfinished part file is closed and removed when this goes away.
    ~PartFile() { discard(); }

    // Asks for a unique name built from the file name plus ".part" in the folder; fails when no
    // file could be created.
    bool open() {
        UniqueNameRequest request{m_folder, {}};
        m_file = CreateUniqueFile(m_fileName + QStringLiteral(".part"), QString(), request);
        m_partPath = request.fullPath;
        return m_file != nullptr;
    }
    // A short write counts as failure, so a partly written chunk stops the download.
    bool write(const QByteArray& bytes) { return m_file && m_file->write(bytes) == bytes.size(); }
    // The final path, or empty when the file could not be completed.
    QString finish() {
        // Splits at the last dot, e.g. "setup.tar.gz" gives extension "gz" and base "setup.tar"; a
        // name without a dot keeps no extension.
        if (!m_file || !m_file->flush())
            return {};
        m_file->close();
        const QString dot = m_fileName.contains(u'.') ? m_fileName.section(u'.', -1) : QString();
        const QString base = dot.isEmpty() ? m_fileName : m_fileName.chopped(dot.size() + 1);
        for (int attempt = 0; attempt < 3; ++attempt) {
            UniqueNameRequest request{m_folder, {}};
            UniqueName(base, dot, request);
            // rename() refuses an existing target, so a file that appeared
            // meanwhile is never replaced; pick again.
            if (QFile::rename(m_partPath, request.fullPath)) {
                // Dropping the file handle here keeps the destructor from removing the renamed
                // file; after three failed renames the part file stays open and is removed on
                // destruction.
                m_file.reset();
                return request.fullPath;
            }
        }
        return {};
    }
    void discard() {
        if (!m_file)
            return;
        m_file->close();
        QFile::remove(m_partPath);
        m_file.reset();
    }

private:
    QString m_folder;
    QString m_fileName;
    QString m_partPath;
    std::unique_ptr<QFile> m_file;
};

// Whether `error` means the request never reached a server that answered.
bool isUnreachableError(QNetworkReply::NetworkError error) {
    // Errors where no server answered; HTTP and other errors count as reached, so the updater
    // shows its ordinary failure text for them.
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

} // namespace

MKAppUpdaterThread::MKAppUpdaterThread(const QUrl& url, int timeoutMs, QObject* parent)
    : QThread(parent), m_url(url), m_timeoutMs(timeoutMs) {
    // Registered so fetched can carry the result across threads through queued connections.
    qRegisterMetaType<MKFetchResult>();
}

MKAppUpdaterThread::MKAppUpdaterThread(const QUrl& url, int timeoutMs, const QString& folder,
                                       const QString& fileName, QObject* parent)
    : MKAppUpdaterThread(url, timeoutMs, parent) {
    m_folder = folder;
    m_fileName = fileName;
}

// cancel then wait, so destroying the object blocks until run has returned.
MKAppUpdaterThread::~MKAppUpdaterThread() {
    cancel();
    wait();
}

void MKAppUpdaterThread::cancel() {
    // The flag is set before the lock, so a run that has not yet published m_context still sees it
    // at its own check after publishing.
    m_cancelled.store(true);
    const QMutexLocker locker(&m_contextLock);
    // The abort is queued to m_context, which lives on the fetch thread, so m_abort runs inside
    // that thread's event loop; the lock keeps run from clearing m_context meanwhile.
    if (m_context)
        QMetaObject::invokeMethod(
            m_context, [this] { m_abort(); }, Qt::QueuedConnection);
}

void MKAppUpdaterThread::run() {
    // Starts unsuccessful with no page or path, which is what every early return reports.
    MKFetchResult result;
    // Cancelled fetches fail silently.
    auto failed = [this](const QString& reason) {
        if (!isCancelled())
            LogString(QStringLiteral("Download %1 failed: %2")
                          .arg(m_url.toString(QUrl::RemoveUserInfo), reason));
    };
    if (!MKUpdateSettings::isPermittedUrl(m_url)) {
        failed(QStringLiteral("Only secure (HTTPS) addresses are fetched."));
        if (!isCancelled())
            Q_EMIT fetched(result);
        return;
    }

    // Exists only as the target for queued aborts and lives on this thread for the length of the
    // fetch.
    QObject context;
    QNetworkAccessManager network;
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_timeoutMs);
    // With this policy each redirect waits until redirectAllowed is emitted, which the redirected
    // handler does only for permitted targets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::PreferNetwork);
    // A part file is made only when checkRequest returns false; otherwise the body collects into
    // result.page.
    std::unique_ptr<PartFile> part;
    if (!checkRequest()) {
        part = std::make_unique<PartFile>(m_folder, m_fileName);
        if (!part->open()) {
            LogString(QStringLiteral("Can't find or create download folder"));
            if (!isCancelled())
                Q_EMIT fetched(result);
            return;
        }
    }

    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QString failure;
    qint64 total = 0;
    qint64 done = 0;
    // Only the first reason is kept. Aborting the reply makes finished fire, which ends the loop.
    auto stop = [&](const QString& reason) {
        if (failure.isEmpty())
            failure = reason;
        reply->abort();
    };
    // Captures locals by reference, so it may run only while the loop below runs; m_context is
    // cleared under the lock before they go away.
    m_abort = [&] { stop(QStringLiteral("cancelled")); };
    {
        const QMutexLocker locker(&m_contextLock);
        m_context = &context;
    }
    // Catches a cancel that came before m_context was set and so queued nothing.
    if (isCancelled())
        stop(QStringLiteral("cancelled"));
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (MKUpdateSettings::isPermittedRedirect(target))
            Q_EMIT reply->redirectAllowed();
        else
            stop(QStringLiteral("Refused a redirect to %1").arg(target.toString()));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        total = length.isValid() ? length.toLongLong() : 0;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Bodies of responses with status 300 or above, redirects and errors alike, are neither
        // read nor counted.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300)
            return;
        const QByteArray bytes = reply->readAll();
        done += bytes.size();
        if (part) {
            if (!part->write(bytes))
                stop(QStringLiteral("The file could not be written."));
            else
                Q_EMIT doneLengthChanged(done, total);
        } else {
            result.page += bytes;
            if (result.page.size() > kMaxPageBytes)
                stop(QStringLiteral("The page is larger than %1 bytes.").arg(kMaxPageBytes));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    {
        const QMutexLocker locker(&m_contextLock);
        m_context = nullptr;
    }

    // A reason set during the loop wins over the reply's error, and unreachable is taken only from
    // the reply's error. A response with no error but a status other than 200 also fails.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
        result.unreachable = isUnreachableError(reply->error());
    }
    if (failure.isEmpty() && status != 200)
        failure = QStringLiteral("HTTP status %1").arg(status);
    reply->deleteLater();
    // A cancelled fetch emits nothing; the part file's destructor then removes any partial file.
    if (isCancelled())
        return;
    if (!failure.isEmpty()) {
        failed(failure);
        result.page.clear();
    } else if (part) {
        // A file download succeeds only once the part file has been renamed to its final name.
        result.path = part->finish();
        if (result.path.isEmpty())
            failed(QStringLiteral("The file could not be saved in %1.").arg(m_folder));
        result.success = !result.path.isEmpty();
    } else {
        result.success = true;
    }
    if (!isCancelled())
        Q_EMIT fetched(result);
}

// current is cleared before done runs, so done may start another fetch. The thread deletes itself
// when run ends, and current becomes null if that happens first.
void MKAppUpdaterThread::startFor(QPointer<MKAppUpdaterThread>& current, MKAppUpdaterThread* thread,
                                  QObject* receiver,
                                  std::function<void(const MKFetchResult&)> done) {
    connect(thread, &MKAppUpdaterThread::fetched, receiver,
            [&current, done = std::move(done)](const MKFetchResult& result) {
                current = nullptr;
                done(result);
            });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    current = thread;
    thread->start();
}

// Detaches receiver from the thread's signals before cancelling, so no later result reaches it;
// the thread still finishes and deletes itself.
void MKAppUpdaterThread::dropFor(QPointer<MKAppUpdaterThread>& current, QObject* receiver) {
    if (MKAppUpdaterThread* thread = current) {
        current = nullptr;
        disconnect(thread, nullptr, receiver, nullptr);
        thread->cancel();
    }
}
