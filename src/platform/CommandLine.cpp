#include "CommandLine.h"

#include "AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace CommandLine {

namespace {

const QString kGuidePath = QStringLiteral("guide-path");

// Where the user guide is, or the complaint that there is none: the check
// that an installation is whole.
Outcome guidePath() {
    const QString path = AppInfo::resourcePath(QStringLiteral("Help"), QStringLiteral("TWwrite"));
    if (path.isEmpty())
        return {1, {},
                QStringLiteral("duderud: no user guide beside %1\n")
                    .arg(QCoreApplication::applicationDirPath())};
    return {0, path + u'\n', {}};
}

} // namespace

Outcome parse(const QStringList& arguments, bool refuseUnknown) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "%1: a journal of your days, one entry a day.")
            .arg(AppInfo::displayName()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        kGuidePath, QCoreApplication::translate(
                        "CommandLine",
                        "Print where the user guide is and end; fails when there is none.")));

    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help))
        return {0, parser.helpText(), {}};
    if (parser.isSet(QStringLiteral("help-all")))
        return {0, parser.helpText(), {}};
    if (parser.isSet(version))
        return {0,
                QStringLiteral("%1 %2\n")
                    .arg(QCoreApplication::applicationName(), AppInfo::versionString()),
                {}};
    if (parser.isSet(kGuidePath))
        return guidePath();
    if (!refuseUnknown)
        return {};
    const QString name = QCoreApplication::applicationName();
    if (!parsed)
        return {2, {}, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(name, parser.errorText())};
    if (!parser.positionalArguments().isEmpty())
        return {2, {},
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
    return report(parse(QCoreApplication::arguments(), false));
}

} // namespace CommandLine
