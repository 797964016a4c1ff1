// The program started as a user starts it: its own executable on an X server
// of its own (Xvfb), with a private home and no D-Bus session.
#include "TestSupport.h"
#include "XAtom.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// How long a wait on a server or a program of the session may take before
// the test counts what it waits for as not coming: only a safety net, ample
// on a machine whose every processor is busy several times over.
constexpr int kServerLimitMs = 120000;

// Whether a client can reach X display `number` through its socket.
bool acceptsClients(const QByteArray& number) {
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return false;
    const bool reached =
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return reached;
}

// An X server for one test; empty display() when it did not start.
class XServer {
public:
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // A display number of this process's own, away from the low ones a
        // desktop or another test's server takes first; a number already
        // taken, or a display no client can reach, is given up for the next.
        // No key repeats: the tests tap keys, and xdotool sends a key's press
        // and its release apart, so that on a busy machine the server may
        // make the release only after its repeat delay and type the letter
        // again, as for a key held down.
        const int first = 400 + int(::getpid() % 400);
        for (int attempt = 0; attempt < 8 && m_display.isEmpty(); ++attempt) {
            m_process.start(xvfb, {QStringLiteral(":%1").arg(first + attempt),
                                   QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-r"), QStringLiteral("-screen"),
                                   QStringLiteral("0"), QStringLiteral("1280x800x24")});
            // It prints the number once it takes clients, or ends when the
            // number is taken; on a busy machine either may take a long while.
            QElapsedTimer clock;
            clock.start();
            while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning &&
                   clock.elapsed() < kServerLimitMs)
                m_process.waitForReadyRead(100);
            const QByteArray number = m_process.readLine().trimmed();
            if (!number.isEmpty() && acceptsClients(number)) {
                m_display = QStringLiteral(":") + QString::fromLatin1(number);
            } else {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    ~XServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    // Ends the server, as when the session it belongs to ends.
    void end() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    // Pings the program whose window has the keyboard as a window manager
    // does: Qt answers as it reads the ping, after every event the server
    // sent before it, and hands those events to its widgets before its
    // event loop runs anything else. True once the answer came.
    bool pingWindowWithTheKeyboard() const;

private:
    QProcess m_process;
    QString m_display;
};

bool XServer::pingWindowWithTheKeyboard() const {
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(m_display.toLatin1().constData(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    xcb_connection_t* const c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [c](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    if (!focus || focus->focus == XCB_NONE || focus->focus == root)
        return false;
    // The answer goes to the root window, for a window manager: this
    // connection takes its place (the test runs none) until it ends.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const uint32_t stamp = uint32_t(::getpid());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = focus->focus;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = focus->focus;
    xcb_send_event(c, 0, focus->focus, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, 100);
        while (const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{
            xcb_poll_for_event(c), &std::free}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (answer->data.data32[0] == ping && answer->data.data32[1] == stamp)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
    }
    return false;
}

// Processes whose environment holds HOME=`home` and whose command is `name`.
QList<qint64> processesOf(const QString& name, const QString& home) {
    QList<qint64> found;
    const QByteArray homeEntry = "HOME=" + QFile::encodeName(home);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        if (ReadFileBytes(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() != name.toUtf8())
            continue;
        const QList<QByteArray> environment =
            ReadFileBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0');
        if (environment.contains(homeEntry))
            found << pid;
    }
    return found;
}

// The environment of a user's session in `session`: a private home with its
// XDG folders, and a private runtime folder unless `runtime` is off.
QProcessEnvironment privateSession(const QString& session, bool runtime) {
    const QString home = session + QStringLiteral("/home");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    if (runtime) {
        const QString folder = session + QStringLiteral("/runtime");
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    }
    EXPECT_TRUE(QDir().mkpath(home));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(sanitizer))
            environment.insert(QString::fromLatin1(sanitizer), qEnvironmentVariable(sanitizer));
    return environment;
}

// The same on `display`, through Qt's xcb platform.
QProcessEnvironment privateSession(const QString& session, const QString& display) {
    QProcessEnvironment environment = privateSession(session, true);
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// Runs xdotool on `display` with `arguments`: a person's keys on that X
// server, or a question to it. Answers what it printed.
QString xdotool(const QString& display, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // Cut short, it would leave keys of the words untyped.
    EXPECT_TRUE(tool.waitForFinished(kServerLimitMs)) << "xdotool did not end";
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// The name of the window that has the keyboard of `display`.
QString windowWithTheKeyboard(const QString& display) {
    return xdotool(display, {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

// The number of that window, which tells two windows of one name apart.
QString numberOfTheWindowWithTheKeyboard(const QString& display) {
    return xdotool(display, {QStringLiteral("getwindowfocus")});
}

// Waits until the started program has made the journal's folders (just
// before it shows its window) and has run on for a moment; then ends it.
// `whileShown` looks at the running program before it ends.
void runUntilShownThenEnd(QProcess& program, const QString& session,
                          const std::function<void()>& whileShown = {}) {
    const QString pictures =
        session + QStringLiteral("/home/data/TesslyWren/Duderud.REvudorer/Pictures");
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo(pictures).isDir() && program.state() == QProcess::Running &&
           clock.elapsed() < kServerLimitMs)
        program.waitForFinished(100);
    EXPECT_TRUE(QFileInfo(pictures).isDir());
    // Time for the window to show and for Qt and the platform theme to look for buses.
    program.waitForFinished(3000);
    EXPECT_EQ(program.state(), QProcess::Running);
    if (whileShown)
        whileShown();
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(5000);
}

TEST(App, StartedWithoutASessionBusLeavesNoBusBehind) {
    XServer x;
    ASSERT_FALSE(x.display().isEmpty())
        << "Xvfb did not start (scripts/install-deps.sh installs it)";
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString home = session.path() + QStringLiteral("/home");

    QProcess program;
    program.setProcessEnvironment(privateSession(session.path(), x.display()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    runUntilShownThenEnd(program, session.path());

    QList<qint64> left;
    for (const char* name : {"dbus-daemon", "dbus-launch"})
        left << processesOf(QString::fromLatin1(name), home);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " D-Bus processes were left behind";
    for (const qint64 pid : left)
        ::kill(pid_t(pid), SIGTERM);
}

// A root shell or a container announces no runtime folder: the program uses
// the one Qt would pick, without Qt's warning at every start.
TEST(App, StartedWithoutARuntimeFolderUsesAPrivateOneQuietly) {
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString temporary = session.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcessEnvironment environment = privateSession(session.path(), false);
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    runUntilShownThenEnd(program, session.path());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(error.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << error.toStdString();
    // The folder Qt would have picked, private to the user.
    const QStringList made = QDir(temporary).entryList({QStringLiteral("runtime-*")}, QDir::Dirs);
    ASSERT_EQ(made.size(), 1);
    const QString folder = temporary + u'/' + made.constFirst();
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFileInfo(folder).permissions(), owner | user);
}

// Speech, HEIF pictures and the keychain bring dozens of libraries that a
// start does not need: they are opened when first used, not at the start.
TEST(App, StartsWithoutTheLibrariesOfSpeechPicturesAndTheKeychain) {
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    QProcessEnvironment environment = privateSession(session.path(), true);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray maps;
    runUntilShownThenEnd(program, session.path(), [&] {
        maps = ReadFileBytes(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    });
    ASSERT_FALSE(maps.isEmpty());
    // Qt's own libraries are there, so the map was read while it ran.
    EXPECT_TRUE(maps.contains("libQt6Widgets"));
    for (const char* library : {"libflite", "libpulse", "libheif", "libde265", "libsecret-1"})
        EXPECT_FALSE(maps.contains(library)) << library << " was loaded at the start";
}

} // namespace

// The X server ends under the running program with a changed journal (one
// repaired as it was read: the layout's marker asks for the repair), as when
// a session ends without a logout question: the program saves it and ends
// without a crash.
TEST(App, AChangedJournalIsSavedWhenTheDisplayGoesAway) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool asks which window has the keyboard (scripts/install-deps.sh installs it)";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty())
        << "Xvfb did not start (scripts/install-deps.sh installs it)";
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QProcessEnvironment environment = privateSession(session.path(), x.display());
    const QString maker = session.path() + QStringLiteral("/home/data/TesslyWren");
    const QString folder = maker + QStringLiteral("/Duderud.REvudorer");
    const QString journal = folder + QStringLiteral("/Duderud.xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFileBytes(maker + QStringLiteral("/Duderud Wickmere"), ""));
    const QByteArray unrepaired("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                                "date=\"20230704\"><lunch>Soup</lunch></entry></entries>"
                                "</journal>\n");
    ASSERT_TRUE(WriteFileBytes(journal, unrepaired));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The journal is read, and repaired, before the window shows and takes
    // the keyboard.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return windowWithTheKeyboard(x.display()).contains(QLatin1String("Duderud")); },
        kServerLimitMs));
    ASSERT_EQ(program.state(), QProcess::Running);
    const QString lock = folder + QStringLiteral("/.Duderud.lock");
    ASSERT_TRUE(QFileInfo::exists(lock));

    x.end();
    ASSERT_TRUE(program.waitForFinished(kServerLimitMs));
    const QByteArray said = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.constData();
    EXPECT_EQ(program.exitCode(), 0) << said.constData();
    EXPECT_FALSE(said.contains("double free")) << said.constData();
    EXPECT_TRUE(ReadFileBytes(journal).contains("<fix>1</fix>")) << "the changed journal is saved";
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/Duderud~.xml")), unrepaired);
    EXPECT_FALSE(QFileInfo::exists(lock));
}

namespace {

// The text of the X selection `selection` on `display` as its owner gives
// it; empty when no one owns it or the owner does not answer.
QString selectionText(const QString& display, xcb_atom_t selection) {
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return {};
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    const xcb_atom_t property = InternAtom(connection, "DUDERUD_TEST_SELECTION");
    const xcb_window_t window = xcb_generate_id(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(connection, window, selection, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    QElapsedTimer clock;
    clock.start();
    bool converted = false;
    bool answered = false;
    while (!answered && clock.elapsed() < 10000 && !xcb_connection_has_error(connection)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            QThread::msleep(10);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            answered = true;
            converted =
                reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE;
        }
        std::free(event);
    }
    if (!converted)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, utf8, 0, 1024), nullptr);
    const auto freeReply = qScopeGuard([reply] { std::free(reply); });
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
}

// The program on its own X server with a person's words typed in it: words
// in today's first field, Return, Ctrl+S; then Tab to the next field and
// more words, the edit ended by Return when `endTheEdit`, else left open in
// the field's editor. Waits until the first save is on disk and the program
// has read every key.
void typeWordsAfterASave(const XServer& x, QProcess& program, const QString& journal,
                         bool endTheEdit) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool types the words (scripts/install-deps.sh installs it)";
    const auto type = [&x](const QString& words) {
        xdotool(x.display(),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), words});
    };
    const auto key = [&x](const QString& name) {
        xdotool(x.display(), {QStringLiteral("key"), name});
    };
    const auto titleWithTheKeyboard = [&x] { return windowWithTheKeyboard(x.display()); };
    // The journal window takes the keyboard, today's first field ready for words.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return titleWithTheKeyboard().contains(QLatin1String("Duderud")); }, kServerLimitMs))
        << "the keyboard is with \"" << titleWithTheKeyboard().toStdString() << "\" ("
        << numberOfTheWindowWithTheKeyboard(x.display()).toStdString()
        << "), the program's windows: "
        << xdotool(x.display(),
                   {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Duderud")})
               .simplified()
               .toStdString()
        << "; the program " << (program.state() == QProcess::Running ? "runs" : "ended")
        << ", it said: " << program.readAllStandardError().constData();
    type(QStringLiteral("Porridge and tea"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return ReadFileBytes(journal).contains("Porridge and tea"); }, kServerLimitMs));
    // The next field, Tab away.
    key(QStringLiteral("Tab"));
    type(QStringLiteral("Later words"));
    if (endTheEdit) {
        key(QStringLiteral("Return"));
        // The window's edited mark: the journal has the words, not yet saved.
        ASSERT_TRUE(ProcessEventsUntil([&] { return titleWithTheKeyboard().endsWith(u'*'); },
                                       kServerLimitMs));
    }
    ASSERT_TRUE(x.pingWindowWithTheKeyboard()) << "the program never read the keys";
}

// The journal's folder in the private home of `session`.
QString journalFolder(const QString& session) {
    return session + QStringLiteral("/home/data/TesslyWren/Duderud.REvudorer");
}

// The program's log, all its files.
QByteArray logOf(const QString& session) {
    const QString folder = session + QStringLiteral("/home/state/TesslyWren/Logs");
    QByteArray log;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        log += ReadFileBytes(folder + u'/' + name);
    return log;
}

// How a person may set Qt's logging rules, and whether Qt's warnings are
// then printed.
struct LoggingSetting {
    const char* name;
    // QT_LOGGING_RULES, when set.
    const char* rules;
    // A qtlogging.ini holding the rules switching warnings off: in
    // $XDG_CONFIG_HOME/QtProject/, or named by QT_LOGGING_CONF.
    enum class File { None, ConfigFolder, Named } file;
    bool warningsShown;
};

class WordsTypedAfterASave : public testing::TestWithParam<LoggingSetting> {};

// The person's logging rules for a program started in `session`.
void setLogging(QProcessEnvironment& environment, const QString& session,
                const LoggingSetting& setting) {
    if (setting.rules)
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(setting.rules));
    const QByteArray rulesFile("[Rules]\n*.warning=false\n");
    if (setting.file == LoggingSetting::File::ConfigFolder) {
        const QString qtFolder = session + QStringLiteral("/home/config/QtProject");
        ASSERT_TRUE(QDir().mkpath(qtFolder));
        ASSERT_TRUE(WriteFileBytes(qtFolder + QStringLiteral("/qtlogging.ini"), rulesFile));
    } else if (setting.file == LoggingSetting::File::Named) {
        const QString named = session + QStringLiteral("/quiet.ini");
        ASSERT_TRUE(WriteFileBytes(named, rulesFile));
        environment.insert(QStringLiteral("QT_LOGGING_CONF"), named);
    }
}

// How a session ends the program with no one to answer its alerts: with
// the date left in its field, or once the person stored it and the alert
// that refuses it is up.
enum class UnattendedEnd { Sigterm, Sighup, DisplayGone, SigtermWithTheAlertUp };

class UnattendedEnding : public ::testing::TestWithParam<UnattendedEnd> {};

} // namespace

// Words typed in a field after a first save are still unsaved when the X
// server ends under the program: they are saved all the same, while all that
// the save uses is alive (the first save made the writer's tables of names),
// and no half-written save is left behind. Qt's warning is how the program
// hears of it, also when the person switched Qt's warnings off; those
// warnings then stay unprinted.
TEST_P(WordsTypedAfterASave, AreSavedWhenTheDisplayGoesAway) {
    const LoggingSetting& setting = GetParam();
    XServer x;
    ASSERT_FALSE(x.display().isEmpty())
        << "Xvfb did not start (scripts/install-deps.sh installs it)";
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString folder = journalFolder(session.path());
    const QString journal = folder + QStringLiteral("/Duderud.xml");
    QProcessEnvironment environment = privateSession(session.path(), x.display());
    setLogging(environment, session.path(), setting);
    ASSERT_FALSE(HasFatalFailure());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    typeWordsAfterASave(x, program, journal, true);
    ASSERT_FALSE(HasFatalFailure());

    x.end();
    ASSERT_TRUE(program.waitForFinished(kServerLimitMs));
    const QByteArray said = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.constData();
    EXPECT_EQ(program.exitCode(), 0) << said.constData();
    EXPECT_FALSE(said.contains("Sanitizer") || said.contains("runtime error")) << said.constData();
    EXPECT_EQ(said.contains("The X11 connection broke"), setting.warningsShown) << said.constData();
    const QByteArray saved = ReadFileBytes(journal);
    EXPECT_TRUE(saved.contains("Porridge and tea") && saved.contains("Later words"))
        << saved.constData();
    EXPECT_TRUE(logOf(session.path()).contains("the display went away: saved the journal"))
        << logOf(session.path()).constData();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.Duderud.xml.saving")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.Duderud.lock")));
}

INSTANTIATE_TEST_SUITE_P(
    LoggingRules, WordsTypedAfterASave,
    testing::Values(
        LoggingSetting{"None", nullptr, LoggingSetting::File::None, true},
        LoggingSetting{"AllOff", "*=false", LoggingSetting::File::None, false},
        LoggingSetting{"WarningsOff", "*.warning=false", LoggingSetting::File::None, false},
        LoggingSetting{"DefaultWarningsOff", "default.warning=false", LoggingSetting::File::None,
                       false},
        LoggingSetting{"FileInConfigFolder", nullptr, LoggingSetting::File::ConfigFolder, false},
        LoggingSetting{"FileNamed", nullptr, LoggingSetting::File::Named, false}),
    [](const testing::TestParamInfo<LoggingSetting>& info) {
        return std::string(info.param.name);
    });

// SIGHUP and the X server's end at once, as when a terminal's session or a
// remote X connection ends, with words still in a field's editor: whichever
// ending runs first, the other may begin inside it at an X request, and the
// two end as one: the words are saved, as one line of the log says, which
// names the signal whichever ending heard it. The two meet by chance, so the
// program is ended so several times, under each way a person may switch
// Qt's warnings off, which then stay unprinted.
TEST(App, WordsInAFieldsEditorAreSavedWhenASignalAndTheDisplaysEndMeet) {
    const LoggingSetting settings[] = {
        {"None", nullptr, LoggingSetting::File::None, true},
        {"AllOff", "*=false", LoggingSetting::File::None, false},
        {"FileInConfigFolder", nullptr, LoggingSetting::File::ConfigFolder, false},
        {"FileNamed", nullptr, LoggingSetting::File::Named, false},
    };
    for (const LoggingSetting& setting : settings) {
        SCOPED_TRACE(setting.name);
        XServer x;
        ASSERT_FALSE(x.display().isEmpty())
            << "Xvfb did not start (scripts/install-deps.sh installs it)";
        QTemporaryDir session;
        ASSERT_TRUE(session.isValid());
        const QString folder = journalFolder(session.path());
        const QString journal = folder + QStringLiteral("/Duderud.xml");
        QProcessEnvironment environment = privateSession(session.path(), x.display());
        setLogging(environment, session.path(), setting);
        ASSERT_FALSE(HasFatalFailure());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(DUDERUD_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        typeWordsAfterASave(x, program, journal, false);
        ASSERT_FALSE(HasFatalFailure());

        ::kill(pid_t(program.processId()), SIGHUP);
        x.end();
        ASSERT_TRUE(program.waitForFinished(kServerLimitMs));
        const QByteArray said = program.readAllStandardError();
        const QByteArray log = logOf(session.path());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.constData();
        EXPECT_EQ(program.exitCode(), 0) << said.constData() << log.constData();
        const QByteArray saved = ReadFileBytes(journal);
        EXPECT_TRUE(saved.contains("Later words")) << saved.constData() << log.constData();
        // One line for the save, whichever ending made it.
        EXPECT_EQ(log.count(": saved the journal"), 1) << log.constData();
        EXPECT_FALSE(log.contains("no unsaved changes")) << log.constData();
        const qsizetype quitting = log.indexOf("Quitting");
        EXPECT_TRUE(quitting >= 0 && log.indexOf("SIGHUP", quitting) >= 0) << log.constData();
        if (!setting.warningsShown) {
            EXPECT_FALSE(said.contains("The X11 connection broke")) << said.constData();
        }
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.Duderud.lock")));
        if (HasFailure())
            return;
    }
}

// Words are typed in a field after a first save, then a date no day may take
// is typed in the day's Date field and left there, or stored, and the alert
// refusing it is up; the session ends the program. No alert shows or waits
// (the one up goes unanswered): the words are saved while all the save
// uses is alive (the first save made the writer's tables of names), the day
// keeps its date, the log names the date left out, and the program ends
// with the journal folder free and no half-written save behind.
TEST_P(UnattendedEnding, SavesTheWordsAndLeavesARefusedDateOut) {
    XServer x;
    ASSERT_FALSE(x.display().isEmpty())
        << "Xvfb did not start (scripts/install-deps.sh installs it)";
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString state = session.path() + QStringLiteral("/home/state/TesslyWren/Logs");
    const QString folder = journalFolder(session.path());
    const QString journal = folder + QStringLiteral("/Duderud.xml");

    QProcess program;
    program.setProcessEnvironment(privateSession(session.path(), x.display()));
    program.start(QStringLiteral(DUDERUD_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto end = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
    typeWordsAfterASave(x, program, journal, true);
    ASSERT_FALSE(HasFatalFailure());
    // Nothing was saved since the first save.
    const QByteArray firstSave = ReadFileBytes(journal);
    const auto key = [&x](const QString& keys) {
        xdotool(x.display(), {QStringLiteral("key"), keys});
    };
    // Back to the day's Date field: past the first field and the six others
    // of the date line in the fields shown at the first start.
    for (int field = 0; field < 8; ++field)
        key(QStringLiteral("shift+Tab"));
    // Text selected with the keyboard is the X server's primary selection:
    // once it is the date, the program has read every key before and the
    // Date field is being edited.
    const QString year = QString::number(QDate::currentDate().year());
    key(QStringLiteral("ctrl+a"));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return selectionText(x.display(), XCB_ATOM_PRIMARY).contains(year); },
        kServerLimitMs));
    const QString refused = QStringLiteral("zz 99 qq");
    xdotool(x.display(),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), refused});
    key(QStringLiteral("ctrl+a"));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return selectionText(x.display(), XCB_ATOM_PRIMARY) == refused; }, kServerLimitMs));

    switch (GetParam()) {
    case UnattendedEnd::SigtermWithTheAlertUp: {
        const QString window = numberOfTheWindowWithTheKeyboard(x.display());
        key(QStringLiteral("Return"));
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                const QString now = numberOfTheWindowWithTheKeyboard(x.display());
                return !now.isEmpty() && now != window;
            },
            kServerLimitMs))
            << "the alert took the keyboard";
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        break;
    }
    case UnattendedEnd::Sigterm:
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        break;
    case UnattendedEnd::Sighup:
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGHUP), 0);
        break;
    case UnattendedEnd::DisplayGone:
        x.end();
        break;
    }
    ASSERT_TRUE(program.waitForFinished(kServerLimitMs)) << "the program waits for an answer";
    const QByteArray said = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.constData();
    EXPECT_EQ(program.exitCode(), 0) << said.constData();
    EXPECT_FALSE(said.contains("Sanitizer") || said.contains("runtime error")) << said.constData();
    const QByteArray saved = ReadFileBytes(journal);
    EXPECT_TRUE(saved.contains("Porridge and tea") && saved.contains("Later words"))
        << saved.constData();
    // The one day, under the date it had at the first save.
    const qsizetype at = firstSave.indexOf("<entry date=");
    ASSERT_GE(at, 0) << firstSave.constData();
    const QByteArray day = firstSave.mid(at, firstSave.indexOf('>', at) - at);
    EXPECT_EQ(saved.count("<entry "), 1) << saved.constData();
    EXPECT_TRUE(saved.contains(day)) << day.constData() << "\n" << saved.constData();
    const QStringList logs = QDir(state).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1) << state.toStdString();
    const QString log = QString::fromUtf8(ReadFileBytes(state + u'/' + logs.front()));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Not a valid date. The date you typed, \"%1\"").arg(refused)))
        << log.toStdString();
    if (GetParam() == UnattendedEnd::SigtermWithTheAlertUp) {
        EXPECT_TRUE(
            log.contains(QStringLiteral("Not answered, no one to answer: Not a valid date.")))
            << log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.Duderud.lock")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.Duderud.xml.saving")));
}

INSTANTIATE_TEST_SUITE_P(Endings, UnattendedEnding,
                         ::testing::Values(UnattendedEnd::Sigterm, UnattendedEnd::Sighup,
                                           UnattendedEnd::DisplayGone,
                                           UnattendedEnd::SigtermWithTheAlertUp),
                         [](const ::testing::TestParamInfo<UnattendedEnd>& info) {
                             switch (info.param) {
                             case UnattendedEnd::Sigterm:
                                 return std::string("Sigterm");
                             case UnattendedEnd::Sighup:
                                 return std::string("Sighup");
                             case UnattendedEnd::DisplayGone:
                                 return std::string("DisplayGone");
                             case UnattendedEnd::SigtermWithTheAlertUp:
                                 return std::string("SigtermWithTheAlertUp");
                             }
                             return std::string();
                         });
