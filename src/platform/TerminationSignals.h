// SIGTERM, SIGHUP and SIGINT as events of the Qt event loop: the signal
// handler only writes the signal's number into a pipe, and a socket notifier
// on the pipe's other end calls the receiver from the loop, where it may do
// anything (save, write settings, quit).
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    using Receiver = std::function<void(int signal)>;

    // Installs the handlers; one object at a time. While it lives the three
    // signals no longer end the process at once.
    explicit TerminationSignals(Receiver receiver);
    // Puts the previous handlers back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The signal's name ("SIGTERM"), for the log.
    static const char* nameOf(int signal);

    // A signal that came but that the loop has not handed to the receiver
    // yet, taken so that it never is (the program ends before the loop
    // runs again); 0 when none. Any more that came are taken too.
    int takeUnread();

private:
    void readPipe();

    Receiver m_receiver;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
