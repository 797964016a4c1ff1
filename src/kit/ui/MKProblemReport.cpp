#include "MKProblemReport.h"

#include "AppInfo.h"
#include "MKAlert.h"
#include "MKLogger.h"
#include "MKMailLink.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>

#include <optional>

namespace {

std::optional<QString> gatherReport() {
    const QString name = MKLogger::defaultAppName();
    std::optional<QString> report = MKLogger::sharedInstance().allLogsForApp(name);
    if (!report)
        MKAlert::sharedInstance().giveAlertMessage(
            QObject::tr("No log information."),
            QObject::tr("I could not find any crash reports or log entries for %1.").arg(name));
    return report;
}

} // namespace

bool CopyProblemReport() {
    const std::optional<QString> report = gatherReport();
    if (!report)
        return false;
    QGuiApplication::clipboard()->setText(*report);
    return true;
}

bool MailProblemReport() {
    const std::optional<QString> report = gatherReport();
    if (!report)
        return false;
    const QString subject =
        QObject::tr("Logs for %1 %2").arg(AppInfo::displayName(), AppInfo::versionString());
    const QString note = QObject::tr(
        "\n\n[The report was too long for a mail message and was cut here. The full report is "
        "on the clipboard; please paste it in place of this note.]");
    const MailLink link = MakeMailLink(SupportAddress(), subject, *report, note);
    if (link.shortened)
        QGuiApplication::clipboard()->setText(*report);
    if (link.url.isValid() && QDesktopServices::openUrl(link.url))
        return true;
    MKAlert::sharedInstance().giveAlertMessage(
        QObject::tr("Contact failed."),
        QObject::tr("I can't send email to TesslyWren. Please copy the logs instead (Help > "
                    "Copy Logs) and email them to %1.")
            .arg(SupportAddress()));
    return false;
}
