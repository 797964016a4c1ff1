// One fetch for the update and news checks, on a thread of its own with its
// own network access: a page read into memory (at most kMaxPageBytes), or an
// update file written into a folder. The thread keeps no state the main
// thread reads; its end reaches the main thread as one queued `fetched`
// signal, and a cancelled fetch sends nothing at all and logs nothing.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>

struct MKFetchResult {
    bool success = false;
    QByteArray page; // a page fetch: the page
    QString path;    // a file fetch: the finished file
    // The fetch failed before the server answered: its name was not found,
    // it refused the connection, or the network did not carry it.
    bool unreachable = false;
};

class MKAppUpdaterThread : public QThread {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    // A page at `url`, given up after `timeoutMs` without data.
    MKAppUpdaterThread(const QUrl& url, int timeoutMs, QObject* parent = nullptr);
    // The update file at `url`, saved in `folder` under `fileName` (or a free
    // variant of it; an existing file is never replaced). It is written to an
    // exclusively created "<fileName>.part", renamed when complete and
    // removed when the fetch fails or is cancelled.
    MKAppUpdaterThread(const QUrl& url, int timeoutMs, const QString& folder,
                       const QString& fileName, QObject* parent = nullptr);
    ~MKAppUpdaterThread() override;

    // True for a page fetch (a check), false for an update file.
    bool checkRequest() const { return m_folder.isEmpty(); }
    // Stops the fetch; no `fetched` signal follows. Safe from any thread.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    // Starts `thread` as the fetch `current` of `receiver`: its result goes
    // to `done` on the receiver's thread once `current` is cleared, and the
    // thread deletes itself when it ends.
    static void startFor(QPointer<MKAppUpdaterThread>& current, MKAppUpdaterThread* thread,
                         QObject* receiver, std::function<void(const MKFetchResult&)> done);
    // Cancels the fetch `current` of `receiver`, if any, without a word to
    // the receiver, and clears `current`.
    static void dropFor(QPointer<MKAppUpdaterThread>& current, QObject* receiver);

Q_SIGNALS:
    void fetched(const MKFetchResult& result);
    // Bytes received so far and the size the server announced (0: none).
    void doneLengthChanged(qint64 doneLength, qint64 totalLength);

protected:
    void run() override;

private:
    QUrl m_url;
    int m_timeoutMs;
    QString m_folder;
    QString m_fileName;
    std::atomic<bool> m_cancelled{false};
    QMutex m_contextLock;
    // Both live on the worker while it fetches; m_abort runs only there.
    QObject* m_context = nullptr;
    std::function<void()> m_abort;
};

Q_DECLARE_METATYPE(MKFetchResult)
