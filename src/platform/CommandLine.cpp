#include "CommandLine.h"

#include "AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace CommandLine {

namespace {

const QString kGuidePath = QStringLiteral("guide-path");

// What QApplication, QGuiApplication and the X11 platform take from the
// command line (each also with two dashes); the values are theirs to check.
constexpr const char* kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "geometry",
                                               "qwindowtitle",
                                               "title",
                                               "qwindowicon",
                                               "icon",
                                               "session",
                                               "display",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "qmljsdebugger"};
constexpr const char* kQtSwitches[] = {"reverse",     "testability", "sync",
                                       "widgetcount", "nograb",      "dograb"};

// Where the user guide is, or the complaint that there is none: the check
// that an installation is whole.
Outcome guidePath() {
    const QString path = AppInfo::resourcePath(QStringLiteral("Help"), QStringLiteral("TWwrite"));
    if (path.isEmpty())
        return {1,
                {},
                QStringLiteral("duderud: no user guide beside %1\n")
                    .arg(QCoreApplication::applicationDirPath())};
    return {0, path + u'\n', {}};
}

} // namespace

Outcome parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are single words after one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "%1: a journal of your days, one entry a day.")
            .arg(AppInfo::displayName()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        kGuidePath,
        QCoreApplication::translate(
            "CommandLine", "Print where the user guide is and end; fails when there is none.")));
    // The options the application object and its platform take for
    // themselves, known here so that the whole command line is checked before
    // anything needs a display.
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const bool parsed = parser.parse(arguments);
    const QString name = QCoreApplication::applicationName();
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // The usage names the program as a person types it, not the path it
        // was started by.
        QString text = parser.helpText();
        const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().value(0);
        if (text.startsWith(started))
            text.replace(0, started.size(), QStringLiteral("Usage: ") + name);
        return {0, text, {}};
    }
    if (parser.isSet(version))
        return {0, QStringLiteral("%1 %2\n").arg(name, AppInfo::versionString()), {}};
    if (parser.isSet(kGuidePath))
        return guidePath();
    if (!parsed)
        return {2, {}, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(name, parser.errorText())};
    if (!parser.positionalArguments().isEmpty())
        return {2,
                {},
                QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help'.\n")
                    .arg(name, parser.positionalArguments().constFirst())};
    return {};
}

std::optional<int> report(const Outcome& outcome) {
    if (!outcome.output.isEmpty()) {
        std::fputs(outcome.output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!outcome.error.isEmpty())
        std::fputs(outcome.error.toLocal8Bit().constData(), stderr);
    return outcome.exitStatus;
}

std::optional<int> answerBeforeWindow(int argc, char* argv[]) {
    if (argc < 2)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    AppInfo::applyToApplication();
    return report(parse(QCoreApplication::arguments()));
}

} // namespace CommandLine
