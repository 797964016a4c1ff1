// The program's command line as a user types it: "--help" and "--version"
// answer on standard output and end at once, without a display; an option
// it does not know is refused, with or without a display; with no display
// at all the program says it needs one and ends.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int status = -1;
    QString output;
    QString error;
};

// Runs the built program with `arguments` in a private home; `display` off
// leaves it no display of any kind but `xDisplay` when that is given.
Finished duderud(const QStringList& arguments, bool display, const QString& xDisplay = {}) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!xDisplay.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), xDisplay);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DUDERUD_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(CommandLine, HelpNamesEveryOptionWithoutADisplay) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Finished run = duderud({QString::fromLatin1(option)}, false);
        EXPECT_EQ(run.status, 0) << run.error.toStdString();
        // The program as a person types it, not the path it was started by.
        EXPECT_TRUE(run.output.startsWith(QStringLiteral("Usage: duderud [options]")))
            << run.output.toStdString();
        for (const char* named : {"--help", "--version", "--guide-path", "Tessly Duderud"})
            EXPECT_TRUE(run.output.contains(QString::fromLatin1(named)))
                << named << " missing from:\n"
                << run.output.toStdString();
    }
}

TEST(CommandLine, VersionPrintsTheProgramsVersion) {
    for (const char* option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const Finished run = duderud({QString::fromLatin1(option)}, false);
        EXPECT_EQ(run.status, 0) << run.error.toStdString();
        EXPECT_EQ(run.output, QStringLiteral("duderud " DUDERUD_VERSION "\n"));
    }
}

TEST(CommandLine, UnknownOptionsAndArgumentsAreRefusedWithAHint) {
    const struct {
        QStringList arguments;
        const char* complaint;
    } cases[] = {
        {{QStringLiteral("--frobnicate")}, "Unknown option 'frobnicate'"},
        {{QStringLiteral("--bogus")}, "Unknown option 'bogus'"},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")},
         "Unknown option 'bogus'"},
        {{QStringLiteral("journal.xml")}, "journal.xml"},
    };
    // Without a display the command line is refused the same way, before
    // anything asks for one.
    for (const bool display : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.join(u' ').toStdString() + (display ? " (display)" : ""));
            const Finished run = duderud(c.arguments, display);
            EXPECT_EQ(run.status, 2) << run.error.toStdString();
            EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
            EXPECT_TRUE(run.error.contains(QString::fromLatin1(c.complaint)))
                << run.error.toStdString();
            EXPECT_TRUE(run.error.contains(QStringLiteral("--help"))) << run.error.toStdString();
        }
    }
}

// Started over ssh or from a console: no window can open, so the program
// says what it needs and ends with a status of its own, not Qt's abort.
TEST(CommandLine, WithoutADisplayTheProgramSaysSoAndEndsCleanly) {
    const struct {
        QString xDisplay;
        const char* says;
    } cases[] = {
        {QString(), "Duderud needs a display: set DISPLAY or WAYLAND_DISPLAY"},
        // A display no X server serves (numbers this high are never in use here).
        {QStringLiteral(":3917"), "the display \":3917\" does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xDisplay.toStdString());
        const Finished run = duderud({}, false, c.xDisplay);
        EXPECT_EQ(run.status, 1) << run.error.toStdString();
        EXPECT_TRUE(run.error.contains(QString::fromLatin1(c.says))) << run.error.toStdString();
        EXPECT_FALSE(run.error.contains(QStringLiteral("Reinstalling"))) << run.error.toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    }
}

TEST(CommandLine, QtsOwnOptionsPassTheCheck) {
    const QStringList cases[] = {
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
        {QStringLiteral("--style=Fusion"), QStringLiteral("-reverse"), QStringLiteral("-v")},
        {QStringLiteral("-display"), QStringLiteral(":99"), QStringLiteral("-name"),
         QStringLiteral("diary"), QStringLiteral("--version")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Finished run = duderud(arguments, false);
        EXPECT_EQ(run.status, 0) << run.error.toStdString();
        EXPECT_EQ(run.output, QStringLiteral("duderud " DUDERUD_VERSION "\n"));
    }
}

} // namespace
