// One running copy of the program per journal folder. The copy that holds
// the folder's lock file is the journal's owner and listens on a local
// socket named after the folder; a later start finds the lock held, asks the
// owner through the socket to bring its window to the front, and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

class JournalInstance : public QObject {
public:
    enum class Claim {
        Owned,       // this copy holds the lock and answers later starts
        HandedOver,  // a running copy holds it and has shown its window
        OtherSilent, // a running copy holds it but did not answer
    };

    // For the journal folder `folder`; `showWindow` is called when a later
    // start asks this copy to come to the front.
    JournalInstance(const QString& folder, std::function<void()> showWindow);
    ~JournalInstance() override;

    // Takes the lock (a lock left by a process that is gone is taken over),
    // or asks the copy that holds it to show its window.
    Claim claim();

    // The lock file's name in the journal folder.
    static QString lockFileName();

private:
    void answer(class QLocalSocket* socket);

    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
    std::function<void()> m_showWindow;
};
