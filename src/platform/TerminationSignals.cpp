/*
 * Turns the three termination signals into calls on the Qt event loop. The handler can reach no
 * object, so it writes each signal's number as one byte into a global non-blocking pipe. A socket
 * notifier on the read end then calls readPipe, which hands each byte to the receiver. The
 * destructor puts the old handlers back before closing the pipe, and takeUnread empties the pipe
 * without delivering anything.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe the handler writes into; both ends close on exec and never block.
int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> g_previous{};

void handleSignal(int signal) {
    // The handler can interrupt code that is about to read errno, and write may change it, so it
    // is restored.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(Receiver receiver) : m_receiver(std::move(receiver)) {
    // If the pipe fails, no handler is installed and m_notifier stays null, so the destructor and
    // takeUnread do nothing.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // Blocking system calls interrupted by the signal restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed descriptor.
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

const char* TerminationSignals::nameOf(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "a signal";
    }
}

void TerminationSignals::readPipe() {
    unsigned char byte = 0;
    // The pipe never blocks, so the read fails once it is empty; one activation delivers every
    // signal queued so far.
    while (::read(g_pipe[0], &byte, 1) == 1)
        m_receiver(byte);
}

int TerminationSignals::takeUnread() {
    if (!m_notifier)
        return 0;
    int first = 0;
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        if (!first)
            first = byte;
    return first;
}
