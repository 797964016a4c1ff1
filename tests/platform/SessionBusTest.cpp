/*
 * Checks SessionBus::available and SessionBus::preventAutolaunch against the pairs of
 * DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR values a session may start with. A given address
 * counts as available. Without one, only a socket named bus in an absolute runtime folder counts
 * as a bus, and every other case leaves the address set to disabled:.
 */
#include "SessionBus.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A listening socket file at `path`, as a session bus leaves in XDG_RUNTIME_DIR.
class SocketFile {
public:
    explicit SocketFile(const QString& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address struct was zeroed and the copy stops one byte short, so sun_path stays
        // NUL-terminated even for a path too long to fit.
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        // False when socket() or bind() failed; the test asserts on it before relying on the file.
        m_bound = m_fd >= 0 &&
                  ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copies are deleted so one descriptor is never closed twice.
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

TEST(SessionBus, AnnouncedBusIsKeptAMissingOneIsDisabled) {
    QTemporaryDir withSocket;
    QTemporaryDir withFile;
    QTemporaryDir empty;
    ASSERT_TRUE(withSocket.isValid() && withFile.isValid() && empty.isValid());
    const SocketFile socket(withSocket.path() + "/bus");
    ASSERT_TRUE(socket.bound());
    // A plain file with the same name must not count as a bus.
    ASSERT_TRUE(WriteFileBytes(withFile.path() + "/bus", "not a socket"));

    const struct {
        const char* name;
        QByteArray address;
        QByteArray runtime;
        bool available;
        QByteArray addressAfter;
    } cases[] = {
        {"address given", "unix:path=/run/user/1000/bus", "", true, "unix:path=/run/user/1000/bus"},
        {"already disabled", "disabled:", withSocket.path().toUtf8(), false, "disabled:"},
        {"socket in the runtime folder", "", withSocket.path().toUtf8(), true, ""},
        {"plain file in the runtime folder", "", withFile.path().toUtf8(), false, "disabled:"},
        {"runtime folder without a bus", "", empty.path().toUtf8(), false, "disabled:"},
        {"relative runtime folder", "", "run/user", false, "disabled:"},
        {"nothing at all", "", "", false, "disabled:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(SessionBus::available(), c.available);
        SessionBus::preventAutolaunch();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.addressAfter);
        // Asked again after preventAutolaunch, the answer must not change, whatever the address
        // now holds.
        EXPECT_EQ(SessionBus::available(), c.available);
    }
}

} // namespace
